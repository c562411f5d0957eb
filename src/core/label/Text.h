// Text in a box on the label: font, style words, character set, alignment, line wrapping and
// word breaking, rotation. Lines are laid out with Qt's font metrics and recorded as text runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/graphics/Picture.h"

namespace corvantile {

struct FontStyle {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
};

// The words BOLD, ITALIC, UNDERLINE and STRIKEOUT anywhere in the trimmed, upper-cased text.
FontStyle ParseFontStyle(std::u16string_view style);
// The character sets a font may ask for; any other value is Cyrillic (204).
uint8_t CharSetOrCyrillic(int32_t charSet);
// Lines split at CR, LF, CR LF and U+2028; a break at the very end adds no empty line.
std::vector<std::u16string> SplitLines(std::u16string_view text);
// Point sizes become character heights in dots as on a 96-per-inch device; RangeFailure for a
// size whose height does not fit 32 bits.
int32_t PointsToDots(int32_t points);

// The four font arguments of a drawing call, read once: the face (UTF-8), the size in points as
// given, the style words and the character set.
struct FontArguments {
  std::string face;
  int32_t points = 0;
  FontStyle style;
  uint8_t charSet = 204;
};
FontArguments ReadFontArguments(std::u16string_view name, int32_t points, std::u16string_view style,
                                int32_t charSet);
// The font of the arguments at a height in dots.
FontSpec FontOf(const FontArguments& font, int32_t heightDots);
// The font text blocks are drawn in: the points as a height in dots (PointsToDots).
FontSpec TextFont(const FontArguments& font);

enum class HAlign { Left, Right, Centre, Justify };
enum class VAlign { Top, Bottom, Centre };

struct TextBlock {
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // mm
  std::u16string text;
  FontSpec font;
  int32_t rotation = 0;  // degrees, counter-clockwise
  HAlign hAlign = HAlign::Left;
  VAlign vAlign = VAlign::Top;
  bool lineWrap = false;   // wrap long lines at word boundaries
  bool wordBreak = false;  // split a word that does not fit (with lineWrap)
};

// Draws the block through the append step; range and overflow failures are thrown. Lines run
// along the box's height for turns of 90-179 and 270-359 degrees, along its width otherwise;
// where the frame so laid out, once turned, is not the box, the block of lines is moved inside
// the box towards the sides its alignment names, so that text which fits is seen whole.
void DrawTextBlock(Picture& picture, const TextBlock& block);

// The inner gaps of the box and the extra space between lines, in dots.
inline constexpr int kGapX = 2;
inline constexpr int kGapY = 1;
inline constexpr int kLineSpacing = 2;

}  // namespace corvantile
