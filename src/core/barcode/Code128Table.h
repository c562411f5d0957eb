// Code 128 symbol character widths and the byte alphabet that carries Code 128 values.
#pragma once

#include <array>
#include <string_view>

#include "core/barcode/Modules.h"

namespace corvantile {

// ISO/IEC 15417:2007 Table 1: widths bar, space, bar, space, bar, space of values 0 to 105.
inline constexpr std::array<std::string_view, 106> kCode128Widths = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212",
    "221213", "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221",
    "223211", "221132", "221231", "213212", "223112", "312131", "311222", "321122", "321221",
    "312212", "322112", "322211", "212123", "212321", "232121", "111323", "131123", "131321",
    "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331", "132131",
    "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131",
    "311123", "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111",
    "111224", "111422", "121124", "121421", "141122", "141221", "112214", "112412", "122114",
    "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111", "111242",
    "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232"};

// ISO/IEC 15417:2007 Table 1: the stop character with its termination bar.
inline constexpr std::string_view kCode128StopWidths = "2331112";

inline constexpr int kCode128StartB = 104;
inline constexpr int kCode128StartC = 105;
inline constexpr int kCode128Fnc1 = 102;

// Position = Code 128 value: printable ASCII for 0 to 94, then Windows-1251 bytes standing for
// DEL, FNC3, FNC2, SHIFT, CODE C, FNC4, CODE A and FNC1.
inline constexpr std::string_view kCode128Chars =
    " !\"#$%&'()*+,-./"
    "0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"
    "\x9A\xE8\x9D\x9E\xFD\xE1\xED\xE9";
static_assert(kCode128Chars.size() == 103 && kCode128Chars.substr(0, 95) == kPrintableAscii);

}  // namespace corvantile
