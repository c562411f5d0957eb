// MSI/Plessey characters.
#pragma once

#include <array>
#include <string_view>

namespace corvantile {

inline constexpr std::string_view kMsiChars = "0123456789ABCDEF";

// MSI Data Corporation Plessey code: four bits per character, most significant first.
inline constexpr std::array<std::string_view, 16> kMsiBits = {
    "0000", "0001", "0010", "0011", "0100", "0101", "0110", "0111",
    "1000", "1001", "1010", "1011", "1100", "1101", "1110", "1111"};

}  // namespace corvantile
