// Code 11 symbol characters.
#pragma once

#include <array>
#include <string_view>

namespace corvantile {

inline constexpr std::string_view kCode11Chars = "0123456789-";

// AIM USS Code 11 character table: five elements bar, space, bar, space, bar.
inline constexpr std::array<std::string_view, 11> kCode11Elements = {
    "NNNNW", "WNNNW", "NWNNW", "WWNNN", "NNWNW", "WNWNN",
    "NWWNN", "NNNWW", "WNNWN", "WNNNN", "NNWNN"};

// AIM USS Code 11: the start/stop character.
inline constexpr std::string_view kCode11StartStop = "NNWWN";

}  // namespace corvantile
