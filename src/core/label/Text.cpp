#include "core/label/Text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/Codec.h"
#include "core/Failure.h"
#include "core/Rounding.h"
#include "core/graphics/Passing.h"
#include "core/label/FontCache.h"
#include "core/label/LabelPicture.h"

namespace corvantile {
namespace {

int32_t DifferenceMm(int32_t to, int32_t from) {
  int64_t d = int64_t{to} - from;
  if (d < std::numeric_limits<int32_t>::min() || d > std::numeric_limits<int32_t>::max())
    throw OverflowFailure("Integer overflow: " + std::to_string(to) + " - " + std::to_string(from));
  return static_cast<int32_t>(d);
}

struct Line {
  std::u16string text;
  bool endsParagraph = true;
};

bool IsSpace(char16_t c) {
  return c == u' ' || c == u'\t';
}

class Wrapper {
 public:
  Wrapper(const MeasuredFontF& font, double available, bool wordBreak)
      : font_(font), available_(available), wordBreak_(wordBreak) {}

  std::vector<Line> Wrap(const std::u16string& paragraph) {
    std::vector<Line> lines;
    std::u16string current;
    size_t i = 0;
    while (i < paragraph.size()) {
      size_t spaceStart = i;
      while (i < paragraph.size() && IsSpace(paragraph[i]))
        ++i;
      std::u16string spaces = paragraph.substr(spaceStart, i - spaceStart);
      size_t wordStart = i;
      while (i < paragraph.size() && !IsSpace(paragraph[i]))
        ++i;
      std::u16string word = paragraph.substr(wordStart, i - wordStart);
      if (word.empty()) {  // trailing blanks stay on the line
        current += spaces;
        break;
      }
      std::u16string candidate = current + spaces + word;
      if (current.empty() || Fits(candidate)) {
        current = candidate;
      } else {
        lines.push_back({current, false});
        current = word;
      }
      if (wordBreak_ && current.size() > 1) BreakWord(current, lines);
    }
    lines.push_back({current, true});
    return lines;
  }

 private:
  bool Fits(std::u16string_view text) const { return font_.advance(text) <= available_; }

  // A line too long for the room is cut into lines of the longest start that fits, at least one
  // character each, until the rest fits; the rest stays the current line. Each cut measures
  // starts of about a line's length only, from a guess of the last line's length, so a long
  // word costs time in proportion to its length, not to its square.
  void BreakWord(std::u16string& current, std::vector<Line>& lines) const {
    if (Fits(current)) return;
    std::u16string_view rest = current;
    size_t cut = 0;  // characters of current already given to lines
    std::ptrdiff_t guess = 1;
    while (rest.size() > 1) {
      const auto size = static_cast<std::ptrdiff_t>(rest.size());
      const std::ptrdiff_t passing = FewestPassing(size, available_, guess, [&](std::ptrdiff_t n) {
        return font_.advance(rest.substr(0, static_cast<size_t>(n)));
      });
      if (passing > size) break;  // the whole rest fits
      const auto keep = static_cast<size_t>(std::max<std::ptrdiff_t>(1, passing - 1));
      lines.push_back({std::u16string(rest.substr(0, keep)), false});
      rest.remove_prefix(keep);
      cut += keep;
      guess = passing;
    }
    current.erase(0, cut);
  }

  const MeasuredFontF& font_;
  double available_;
  bool wordBreak_;
};

// Line layout: the block's paragraphs, each wrapped to `available` when the block asks for it.
std::vector<Line> LayOutLines(const TextBlock& block, const MeasuredFontF& font, double available) {
  std::vector<Line> lines;
  for (const std::u16string& paragraph : SplitLines(block.text)) {
    if (!block.lineWrap) {
      lines.push_back({paragraph, true});
      continue;
    }
    for (Line& l : Wrapper(font, available, block.wordBreak).Wrap(paragraph))
      lines.push_back(std::move(l));
  }
  return lines;
}

// A run in the laid-out frame: the frame's origin at its top-left corner, x along the lines.
struct Run {
  std::u16string text;
  double x = 0, baseline = 0;
};

std::vector<std::u16string> Words(const std::u16string& text) {
  std::vector<std::u16string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsSpace(text[i]))
      ++i;
    size_t start = i;
    while (i < text.size() && !IsSpace(text[i]))
      ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// Justification: a wrapped line stretched to `available` by widening the blanks between its
// words, one run a word. The last line of a paragraph, and a line of one word, stays as it is.
std::vector<Run> JustifiedRuns(const Line& line, const MeasuredFontF& font, double available,
                               double baseline) {
  const std::vector<std::u16string> words = Words(line.text);
  if (line.endsParagraph || words.size() < 2) return {{line.text, kGapX, baseline}};
  double inked = 0;
  for (const auto& w : words)
    inked += font.advance(w);
  const double gap = (available - inked) / static_cast<double>(words.size() - 1);
  std::vector<Run> runs;
  double x = kGapX;
  for (const auto& w : words) {
    runs.push_back({w, x, baseline});
    x += font.advance(w) + gap;
  }
  return runs;
}

// The runs of one line at the block's horizontal alignment; `available` is the room between
// the gaps.
std::vector<Run> LineRuns(const Line& line, HAlign align, const MeasuredFontF& font,
                          double available, double baseline) {
  const double lineWidth = font.advance(line.text);
  switch (align) {
    case HAlign::Left:
      return {{line.text, kGapX, baseline}};
    case HAlign::Right:
      return {{line.text, kGapX + available - lineWidth, baseline}};
    case HAlign::Centre:
      return {{line.text, kGapX + (available - lineWidth) / 2, baseline}};
    case HAlign::Justify:
      return JustifiedRuns(line, font, available, baseline);
  }
  return {};
}

// The block of lines placed in the laid-out frame: its runs, the horizontal extent of their ink
// and the block's top and height.
struct Frame {
  std::vector<Run> runs;
  double inkLeft = std::numeric_limits<double>::infinity();
  double inkRight = -std::numeric_limits<double>::infinity();
  double blockTop = 0, blockHeight = 0;
};

// Placement in the frame: every line at the block's horizontal alignment, the block at its
// vertical alignment in a frame `boxH` high. Empty runs are left out.
Frame PlaceLines(const std::vector<Line>& lines, const TextBlock& block, const MeasuredFontF& font,
                 double available, double boxH) {
  Frame frame;
  const QFontMetricsF& metrics = font.metrics();
  const double lineHeight = metrics.height();
  const double count = static_cast<double>(lines.size());
  frame.blockHeight = count * lineHeight + (count - 1) * kLineSpacing;
  double y = kGapY;
  if (block.vAlign == VAlign::Bottom) y = boxH - kGapY - frame.blockHeight;
  if (block.vAlign == VAlign::Centre) y = (boxH - frame.blockHeight) / 2;
  frame.blockTop = y;
  for (const Line& line : lines) {
    for (Run& run : LineRuns(line, block.hAlign, font, available, y + metrics.ascent())) {
      if (run.text.empty()) continue;
      frame.inkLeft = std::min(frame.inkLeft, run.x);
      frame.inkRight = std::max(frame.inkRight, run.x + font.advance(run.text));
      frame.runs.push_back(std::move(run));
    }
    y += lineHeight + kLineSpacing;
  }
  return frame;
}

// A rectangle relative to the box's centre, in page units.
struct Span {
  double left = 0, top = 0, right = 0, bottom = 0;
};

// The upright extent of `frame` (relative to the centre) turned counter-clockwise by the angle
// whose cosine and sine are c and s.
Span TurnedSpan(const Span& frame, double c, double s) {
  Span out{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
           -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (double dx : {frame.left, frame.right})
    for (double dy : {frame.top, frame.bottom}) {
      const double x = dx * c + dy * s, y = -dx * s + dy * c;
      out.left = std::min(out.left, x), out.right = std::max(out.right, x);
      out.top = std::min(out.top, y), out.bottom = std::max(out.bottom, y);
    }
  return out;
}

// Rounding in the turn is far below a dot; a turned frame this much larger still fits.
constexpr double kSlack = 1e-6;

// The shift within [low, high] that moves a block furthest along `direction`: its low end for a
// negative direction, its high end for a positive one, the middle when the direction is across.
// A block larger than the box keeps the side it is aligned to and loses the other.
double Shift(double direction, double low, double high) {
  if (direction < -kSlack) return low;
  if (direction > kSlack) return high;
  return (low + high) / 2;
}

// Placement on the page: how far the centre of the frame, turned by the angle whose cosine and
// sine are c and s about the centre of the box (`width` by `height` dots), moves from that
// centre. Where the turned frame is the box itself (quarter turns that follow the layout rule)
// it stays; otherwise it sticks out of the box, and the block of lines is moved back inside,
// towards the sides its alignment names.
struct Offset {
  double x = 0, y = 0;
};

Offset ShiftIntoBox(const Frame& frame, const TextBlock& block, double boxW, double boxH,
                    int32_t width, int32_t height, double c, double s) {
  const double frameW = std::fabs(c) * boxW + std::fabs(s) * boxH;
  const double frameH = std::fabs(s) * boxW + std::fabs(c) * boxH;
  if (frameW <= width + kSlack && frameH <= height + kSlack) return {};
  const Span span = TurnedSpan(
      {frame.inkLeft - kGapX - boxW / 2, frame.blockTop - kGapY - boxH / 2,
       frame.inkRight + kGapX - boxW / 2, frame.blockTop + frame.blockHeight + kGapY - boxH / 2},
      c, s);
  // Which way the start of the lines (-1) or their end (+1) and the top of the block (-1) or
  // its bottom (+1) lie, on the page.
  const double along = block.hAlign == HAlign::Right ? 1 : block.hAlign == HAlign::Centre ? 0 : -1;
  const double across = block.vAlign == VAlign::Bottom   ? 1
                        : block.vAlign == VAlign::Centre ? 0
                                                         : -1;
  return {Shift(along * c + across * s, -width / 2.0 - span.left, width / 2.0 - span.right),
          Shift(-along * s + across * c, -height / 2.0 - span.top, height / 2.0 - span.bottom)};
}

}  // namespace

FontStyle ParseFontStyle(std::u16string_view style) {
  std::u16string key = UpperAscii(TrimControls(style));
  auto has = [&](std::u16string_view word) { return key.find(word) != std::u16string::npos; };
  return FontStyle{has(u"BOLD"), has(u"ITALIC"), has(u"UNDERLINE"), has(u"STRIKEOUT")};
}

uint8_t CharSetOrCyrillic(int32_t charSet) {
  switch (charSet) {
    case 0:
    case 1:
    case 2:
    case 77:
    case 128:
    case 129:
    case 130:
    case 134:
    case 136:
    case 161:
    case 162:
    case 163:
    case 177:
    case 178:
    case 186:
    case 204:
    case 222:
    case 238:
    case 255:
      return static_cast<uint8_t>(charSet);
    default:
      return 204;
  }
}

std::vector<std::u16string> SplitLines(std::u16string_view text) {
  std::vector<std::u16string> lines;
  std::u16string current;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c == u'\r' || c == u'\n' || c == u'\u2028') {
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      lines.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty() || lines.empty()) lines.push_back(std::move(current));
  return lines;
}

FontArguments ReadFontArguments(std::u16string_view name, int32_t points, std::u16string_view style,
                                int32_t charSet) {
  return FontArguments{Utf16ToUtf8(name), points, ParseFontStyle(style),
                       CharSetOrCyrillic(charSet)};
}

FontSpec FontOf(const FontArguments& font, int32_t heightDots) {
  return FontSpec{font.face,         heightDots,           font.style.bold,
                  font.style.italic, font.style.underline, font.style.strikeOut,
                  font.charSet};
}

FontSpec TextFont(const FontArguments& font) {
  return FontOf(font, PointsToDots(font.points));
}

int32_t PointsToDots(int32_t points) {
  return RoundToInt32(PointsToScreenDots(points));  // RangeFailure when huge
}

void DrawTextBlock(Picture& picture, const TextBlock& block) {
  const int32_t height = MillimetresToDots(DifferenceMm(block.bottom, block.top));
  const int32_t width = MillimetresToDots(DifferenceMm(block.right, block.left));
  const int32_t left = MillimetresToDots(block.left);
  const int32_t top = MillimetresToDots(block.top);
  // The far corner is a coordinate of dots too, range-checked as every other member's corners.
  const int32_t right = RoundToInt32(static_cast<double>(left) + width);
  const int32_t bottom = RoundToInt32(static_cast<double>(top) + height);
  AppendStep(picture, [&](Canvas& canvas) {
    if (width <= 0 || height <= 0 || block.text.empty()) return;
    const int32_t turn = block.rotation % 360;
    const bool alongHeight = (turn >= 90 && turn <= 179) || (turn >= 270 && turn <= 359);
    const double boxW = alongHeight ? height : width;  // the box the lines are laid out in
    const double boxH = alongHeight ? width : height;

    const MeasuredFontF font(block.font);
    const double available = boxW - 2 * kGapX;
    Frame frame = PlaceLines(LayOutLines(block, font, available), block, font, available, boxH);
    if (frame.runs.empty()) return;

    const double theta = turn * std::numbers::pi / 180.0;
    const double c = std::cos(theta), s = std::sin(theta);
    const Offset shift = ShiftIntoBox(frame, block, boxW, boxH, width, height, c, s);
    const double originX = left + width / 2.0 + shift.x, originY = top + height / 2.0 + shift.y;
    const Rect clip{left, top, right, bottom};
    for (Run& r : frame.runs) {
      double dx = r.x - boxW / 2, dy = r.baseline - boxH / 2;
      record::Text run;
      run.text = std::move(r.text);
      run.font = block.font;
      run.color = kBlack;
      run.x = originX + dx * c + dy * s;
      run.y = originY - dx * s + dy * c;
      run.angle = turn;
      run.clip = clip;
      canvas.text(std::move(run));
    }
  });
}

}  // namespace corvantile
