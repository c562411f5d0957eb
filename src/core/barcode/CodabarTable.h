// Codabar symbol characters.
#pragma once

#include <array>
#include <string_view>

namespace corvantile {

// Position = the character's value for the check character.
inline constexpr std::string_view kCodabarChars = "0123456789-$:/.+ABCD";
// ABC Codabar also admits a space, which separates concatenated symbols.
inline constexpr std::string_view kAbcCodabarChars = "0123456789-$:/.+ABCD ";

// EN 798 (Codabar) character table: seven elements bar, space, ... bar; N narrow, W wide.
inline constexpr std::array<std::string_view, 20> kCodabarElements = {
    "NNNNNWW", "NNNNWWN", "NNNWNNW", "WWNNNNN", "NNWNNWN", "WNNNNWN", "NWNNNNW",
    "NWNNWNN", "NWWNNNN", "WNNWNNN", "NNNWWNN", "NNWWNNN", "WNNNWNW", "WNWNNNW",
    "WNWNWNN", "NNWNWNW", "NNWWNWN", "NWNWNNW", "NNNWNWW", "NNNWWWN"};

}  // namespace corvantile
