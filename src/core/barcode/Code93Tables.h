// Code 93 symbol characters and its Full ASCII representation.
#pragma once

#include <array>
#include <string_view>

namespace corvantile {

// Position = Code 93 value; "&", '"', "(" and ")" stand for the shifts ($), (%), (/) and (+).
inline constexpr std::string_view kCode93Chars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%&\"()";
static_assert(kCode93Chars.size() == 47);

// ANSI/AIM BC5-1995 (USS-93) character table: widths bar, space, bar, space, bar, space.
inline constexpr std::array<std::string_view, 47> kCode93Widths = {
    "131112", "111213", "111312", "111411", "121113", "121212", "121311", "111114",
    "131211", "141111", "211113", "211212", "211311", "221112", "221211", "231111",
    "112113", "112212", "112311", "122112", "132111", "111123", "111222", "111321",
    "121122", "131121", "212112", "212211", "211122", "211221", "221121", "222111",
    "112122", "112221", "122121", "123111", "121131", "311112", "311211", "321111",
    "112131", "113121", "211131", "121221", "312111", "311121", "122211"};

// ANSI/AIM BC5-1995: start and stop character (the stop adds a termination bar).
inline constexpr std::string_view kCode93StartStopWidths = "111141";

// ANSI/AIM BC5-1995 Full ASCII table for codes 0 to 127, written with the shift characters
// of kCode93Chars: & = ($), " = (%), ( = (/), ) = (+).
inline constexpr std::array<std::string_view, 128> kCode93FullAscii = {
    "\"U", "&A",  "&B",  "&C",  "&D",  "&E",  "&F",  "&G",  "&H",  "&I",  "&J",  "&K",  "&L",
    "&M",  "&N",  "&O",  "&P",  "&Q",  "&R",  "&S",  "&T",  "&U",  "&V",  "&W",  "&X",  "&Y",
    "&Z",  "\"A", "\"B", "\"C", "\"D", "\"E", " ",   "(A",  "(B",  "(C",  "$",   "%",   "(F",
    "(G",  "(H",  "(I",  "(J",  "+",   "(L",  "-",   ".",   "/",   "0",   "1",   "2",   "3",
    "4",   "5",   "6",   "7",   "8",   "9",   "(Z",  "\"F", "\"G", "\"H", "\"I", "\"J", "\"V",
    "A",   "B",   "C",   "D",   "E",   "F",   "G",   "H",   "I",   "J",   "K",   "L",   "M",
    "N",   "O",   "P",   "Q",   "R",   "S",   "T",   "U",   "V",   "W",   "X",   "Y",   "Z",
    "\"K", "\"L", "\"M", "\"N", "\"O", "\"W", ")A",  ")B",  ")C",  ")D",  ")E",  ")F",  ")G",
    ")H",  ")I",  ")J",  ")K",  ")L",  ")M",  ")N",  ")O",  ")P",  ")Q",  ")R",  ")S",  ")T",
    ")U",  ")V",  ")W",  ")X",  ")Y",  ")Z",  "\"P", "\"Q", "\"R", "\"S", "\"T"};

}  // namespace corvantile
