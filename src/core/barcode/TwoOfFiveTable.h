// Element widths shared by the 2 of 5 family.
#pragma once

#include <array>
#include <string_view>

namespace corvantile {

// ISO/IEC 16390:2007 Table 1 (Interleaved 2 of 5), the same for every 2 of 5 variant: five
// elements per digit, N narrow, W wide.
inline constexpr std::array<std::string_view, 10> kTwoOfFiveWidths = {
    "NNWWN", "WNNNW", "NWNNW", "WWNNN", "NNWNW", "WNWNN", "NWWNN", "NNNWW", "WNNWN", "NWNWN"};

// ISO/IEC 16390:2007 (Interleaved 2 of 5): the start and stop patterns, bar first.
inline constexpr std::string_view kInterleavedStart = "NNNN";
inline constexpr std::string_view kInterleavedStop = "WNN";

}  // namespace corvantile
