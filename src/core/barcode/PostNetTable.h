// POSTNET digit bars.
#pragma once

#include <array>
#include <string_view>

namespace corvantile {

// USPS Publication 25 (POSTNET): five bars per digit, 1 full bar, 0 half bar.
inline constexpr std::array<std::string_view, 10> kPostNetBars = {
    "11000", "00011", "00101", "00110", "01001", "01010", "01100", "10001", "10010", "10100"};

}  // namespace corvantile
