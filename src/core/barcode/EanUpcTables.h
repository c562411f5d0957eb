// Number sets and parity tables of the EAN/UPC symbology.
#pragma once

#include <array>
#include <string_view>

namespace corvantile {

// ISO/IEC 15420 guard patterns, 1 = bar: the normal guard at both ends, the centre guard, the
// special guard that ends UPC-E, the add-on start guard and the delineator between add-on digits.
inline constexpr std::string_view kEanNormalGuard = "101";
inline constexpr std::string_view kEanCentreGuard = "01010";
inline constexpr std::string_view kUpcESpecialGuard = "010101";
inline constexpr std::string_view kAddOnGuard = "1011";
inline constexpr std::string_view kAddOnDelineator = "01";

// ISO/IEC 15420 number set A (odd parity), seven modules per digit, 1 = bar.
inline constexpr std::array<std::string_view, 10> kEanSetA = {
    "0001101", "0011001", "0010011", "0111101", "0100011",
    "0110001", "0101111", "0111011", "0110111", "0001011"};

// ISO/IEC 15420 number set B (even parity).
inline constexpr std::array<std::string_view, 10> kEanSetB = {
    "0100111", "0110011", "0011011", "0100001", "0011101",
    "0111001", "0000101", "0010001", "0001001", "0010111"};

// ISO/IEC 15420 number set C (right-hand characters).
inline constexpr std::array<std::string_view, 10> kEanSetC = {
    "1110010", "1100110", "1101100", "1000010", "1011100",
    "1001110", "1010000", "1000100", "1001000", "1110100"};

// ISO/IEC 15420 EAN-13: sets of digits 2 to 7, chosen by the leading digit.
inline constexpr std::array<std::string_view, 10> kEan13Parity = {
    "AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB",
    "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"};

// ISO/IEC 15420 UPC-E number system 0: A odd, B even, chosen by the check digit.
inline constexpr std::array<std::string_view, 10> kUpcE0Parity = {
    "BBBAAA", "BBABAA", "BBAABA", "BBAAAB", "BABBAA",
    "BAABBA", "BAAABB", "BABABA", "BABAAB", "BAABAB"};

// ISO/IEC 15420 UPC-E number system 1 (the complement of number system 0).
inline constexpr std::array<std::string_view, 10> kUpcE1Parity = {
    "AAABBB", "AABABB", "AABBAB", "AABBBA", "ABAABB",
    "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"};

// ISO/IEC 15420 two-digit add-on: sets chosen by the add-on value mod 4.
inline constexpr std::array<std::string_view, 4> kAddOn2Parity = {"AA", "AB", "BA", "BB"};

// ISO/IEC 15420 five-digit add-on: sets chosen by the weighted sum mod 10.
inline constexpr std::array<std::string_view, 10> kAddOn5Parity = {
    "BBAAA", "BABAA", "BAABA", "BAAAB", "ABBAA", "AABBA", "AAABB", "ABABA", "ABAAB", "AABAB"};

}  // namespace corvantile
