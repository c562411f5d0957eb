#include "core/label/Text.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <utility>

#include "core/Codec.h"
#include "core/Rounding.h"
#include "support/SessionTesting.h"

namespace corvantile {
namespace {

using testing::BlackCount;
using testing::Description;
using testing::IsBlack;
using testing::Render;
using testing::TestLabel;

std::vector<record::Text> Runs(const LabelSession& label) {
  std::vector<record::Text> runs;
  label.LabelPicture().forEachRecord([&](const Record& r) {
    if (auto* t = std::get_if<record::Text>(&r)) runs.push_back(*t);
  });
  return runs;
}

struct Args {
  int32_t left = 1, top = 1, right = 29, bottom = 19;
  std::u16string text = u"Hello";
  std::u16string font = u"Arial";
  int32_t size = 10;
  std::u16string style = u"";
  int32_t charSet = 204, rotation = 0, hAlign = 1, vAlign = 1, wordWrap = 0, wordBreak = 0;
};

void Draw(LabelSession& label, const Args& a) {
  label.DrawText(TextArgs{a.left, a.top, a.right, a.bottom, a.text, a.font, a.size, a.style,
                          a.charSet, a.rotation, a.hAlign, a.vAlign, a.wordWrap, a.wordBreak});
}

TEST(TextStyle, StyleWordsAnywhereInAnySpelling) {
  for (const char16_t* style :
       {u"bold italic", u"Bold,Italic", u"ITALICBOLD", u"  bold italic \t"}) {
    FontStyle s = ParseFontStyle(style);
    EXPECT_TRUE(s.bold && s.italic && !s.underline && !s.strikeOut);
  }
  FontStyle foreign = ParseFontStyle(u"жирный курсив");
  EXPECT_FALSE(foreign.bold || foreign.italic || foreign.underline || foreign.strikeOut);
  FontStyle lines = ParseFontStyle(u"underline+strikeout");
  EXPECT_TRUE(lines.underline && lines.strikeOut && !lines.bold);
}

TEST(TextStyle, CharacterSetsAndHeights) {
  for (int32_t known :
       {0, 1, 2, 77, 128, 129, 130, 134, 136, 161, 162, 163, 177, 178, 186, 204, 222, 238, 255})
    EXPECT_EQ(CharSetOrCyrillic(known), known);
  for (int32_t other : {5, -1, 3, 256, 1000})
    EXPECT_EQ(CharSetOrCyrillic(other), 204);
  EXPECT_EQ(PointsToDots(10), 13);
  EXPECT_EQ(PointsToDots(12), 16);
  EXPECT_EQ(PointsToDots(9), 12);

  TestLabel label;
  Args a;
  a.charSet = 5;
  a.style = u"bold";
  Draw(label, a);
  auto runs = Runs(label);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].font.charSet, 204);
  EXPECT_EQ(runs[0].font.height, 13);
  EXPECT_TRUE(runs[0].font.bold);
  EXPECT_EQ(runs[0].font.face, "Arial");
}

TEST(TextLines, BreaksAndFinalBreak) {
  struct Case {
    const char16_t* text;
    std::vector<std::u16string> lines;
  } cases[] = {{u"a\rb\nc\r\nd\u2028e", {u"a", u"b", u"c", u"d", u"e"}},
               {u"a\r\n", {u"a"}},
               {u"a\n\nb", {u"a", u"", u"b"}},
               {u"", {u""}},
               {u"\n", {u""}}};
  for (const auto& c : cases)
    EXPECT_EQ(SplitLines(c.text), c.lines);
}

TEST(TextLayout, TextSitsInsideTheBoxWithItsGaps) {
  TestLabel label;
  Args a;
  a.text = u"HHHH";
  Draw(label, a);
  auto runs = Runs(label);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_DOUBLE_EQ(runs[0].x, 8 + 2);  // box left + gap
  EXPECT_EQ(runs[0].clip, (Rect{8, 8, 232, 152}));
  QImage image = Render(label);
  EXPECT_GT(BlackCount(image), 20);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (IsBlack(image, x, y)) {
        ASSERT_GE(x, 10);
        ASSERT_GE(y, 9);
        ASSERT_LT(y, 9 + 16);  // within one line of 13-dot characters
      }
}

TEST(TextLayout, AlignmentCodes) {
  auto runX = [](int32_t hAlign) {
    TestLabel label;
    Args a;
    a.hAlign = hAlign;
    Draw(label, a);
    return Runs(label).at(0).x;
  };
  double left = runX(1), right = runX(2), centre = runX(3);
  EXPECT_LT(left, centre);
  EXPECT_LT(centre, right);
  EXPECT_NEAR(centre - left, right - centre, 1.0);

  auto baseline = [](int32_t vAlign) {
    TestLabel label;
    Args a;
    a.vAlign = vAlign;
    Draw(label, a);
    return Runs(label).at(0).y;
  };
  EXPECT_LT(baseline(1), baseline(3));
  EXPECT_LT(baseline(3), baseline(2));
  EXPECT_EQ(baseline(7), baseline(1));  // unknown codes are top
}

TEST(TextLayout, WrappingAndBreakingArguments) {
  const std::u16string longLine = u"several words that will never fit on one line of this box";
  auto lines = [&](int32_t wordWrap, int32_t wordBreak, const std::u16string& text) {
    TestLabel label;
    Args a;
    a.text = text;
    a.wordWrap = wordWrap;
    a.wordBreak = wordBreak;
    Draw(label, a);
    std::set<double> baselines;
    for (const auto& r : Runs(label))
      baselines.insert(r.y);
    return baselines.size();
  };
  EXPECT_EQ(lines(1, 0, longLine), 1u);  // WordWrap alone breaks nothing: one clipped line
  EXPECT_GE(lines(0, 1, longLine), 2u);  // WordBreak wraps at word boundaries
  const std::u16string oneWord = u"Supercalifragilisticexpialidocious-and-more-and-more";
  EXPECT_EQ(lines(0, 1, oneWord), 1u);  // a word that does not fit stays whole...
  EXPECT_GT(lines(1, 1, oneWord), 1u);  // ...unless words may be broken too
}

// A word broken over lines: every line but the last is the longest start of the rest that fits
// the room between the gaps, and together the lines are the word, also for a word of hundreds
// of thousands of characters.
TEST(TextLayout, BrokenWordTakesTheLongestFittingLines) {
  for (const size_t length : {size_t{60}, size_t{2000}, size_t{300'000}}) {
    std::u16string word;
    for (size_t i = 0; i < length; ++i)
      word.push_back(u"Wil.m"[i % 5]);
    TestLabel label;
    Args a;
    a.text = word;
    a.wordWrap = 1;
    a.wordBreak = 1;
    Draw(label, a);
    const auto runs = Runs(label);
    ASSERT_GT(runs.size(), 1u) << length;
    const QFontMetricsF metrics(ToQtFont(runs.front().font));
    const double available = MillimetresToDots(a.right - a.left) - 2 * kGapX;
    std::u16string joined;
    for (size_t i = 0; i < runs.size(); ++i) {
      const QString line = QString::fromStdU16String(runs[i].text);
      EXPECT_LE(metrics.horizontalAdvance(line), available) << length << ", line " << i;
      if (i + 1 < runs.size()) {
        const QString longer = line + QChar(runs[i + 1].text.front());
        EXPECT_GT(metrics.horizontalAdvance(longer), available) << length << ", line " << i;
      }
      joined += runs[i].text;
    }
    EXPECT_EQ(joined, word) << length;
  }
}

TEST(TextLayout, JustifiedLinesReachTheRightEdge) {
  TestLabel label;
  Args a;
  a.text = u"aaa bbb ccc ddd eee fff ggg hhh iii jjj kkk lll mmm nnn ooo";
  a.hAlign = 4;
  a.wordBreak = 1;
  Draw(label, a);
  auto runs = Runs(label);
  ASSERT_GT(runs.size(), 3u);
  EXPECT_EQ(runs.front().text, u"aaa");  // one run a word on stretched lines
}

TEST(TextLayout, Rotation) {
  auto runs = [](int32_t rotation) {
    TestLabel label;
    Args a;
    a.rotation = rotation;
    Draw(label, a);
    return Runs(label);
  };
  auto r90 = runs(90), r450 = runs(450), rm90 = runs(-90), r0 = runs(0);
  ASSERT_EQ(r90.size(), 1u);
  EXPECT_EQ(r450.at(0).angle, 90);
  EXPECT_DOUBLE_EQ(r450.at(0).x, r90.at(0).x);
  EXPECT_DOUBLE_EQ(r450.at(0).y, r90.at(0).y);
  // 90 reads upwards from the bottom of the box: the run starts low in the box.
  EXPECT_GT(r90.at(0).y, 100);
  EXPECT_EQ(rm90.at(0).angle, -90);

  TestLabel up;
  Args a;
  a.text = u"HHHHHHHH";
  a.rotation = 90;
  Draw(up, a);
  QImage image = Render(up);
  int minX = 1000, maxX = -1, minY = 1000, maxY = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (IsBlack(image, x, y)) {
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
      }
  EXPECT_GT(maxY - minY, maxX - minX) << "the text runs vertically";
  EXPECT_LT(maxX, 8 + 30) << "laid out along the box's height, at its left";
}

struct Ink {
  int count = 0;
  int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
  int width() const { return count ? maxX - minX + 1 : 0; }
  int height() const { return count ? maxY - minY + 1 : 0; }
};

Ink InkOf(const QImage& image) {
  Ink ink;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (IsBlack(image, x, y)) {
        ++ink.count;
        ink.minX = std::min(ink.minX, x), ink.maxX = std::max(ink.maxX, x);
        ink.minY = std::min(ink.minY, y), ink.maxY = std::max(ink.maxY, y);
      }
  return ink;
}

// A short text in a box of `w` x `h` mm at (5, 5) on a label of 50 x 40 mm.
Ink TurnedInk(int32_t w, int32_t h, int32_t rotation, int32_t hAlign = 1, int32_t vAlign = 1) {
  TestLabel label;
  label.BeginLabel(50, 40);
  Args a;
  a.left = 5, a.top = 5, a.right = 5 + w, a.bottom = 5 + h;
  a.text = u"HHHH";
  a.size = 14;
  a.rotation = rotation;
  a.hAlign = hAlign;
  a.vAlign = vAlign;
  Draw(label, a);
  return InkOf(Render(label));
}

// A text that fits its box is seen whole at every angle, whichever way the box is turned
// against the lines: all of its ink, inside the box.
TEST(TextLayout, TurnedTextStaysWholeInsideItsBox) {
  const struct { int32_t w, h; } boxes[] = {{10, 16}, {16, 10}, {30, 10}};
  const int32_t angles[] = {0,   90,  180,  270, -90, -180, -270, 45,   135, -45,
                            225, 315, -135, 30,  450, 630,  -450, 1125, 359, -1};
  for (const auto& box : boxes) {
    const Ink upright = TurnedInk(box.w, box.h, 0);
    ASSERT_GT(upright.count, 100);
    for (int32_t angle : angles) {
      SCOPED_TRACE(::testing::Message() << box.w << " x " << box.h << " mm at " << angle);
      const Ink ink = TurnedInk(box.w, box.h, angle);
      EXPECT_GT(ink.count, 0);
      if (ink.count == 0) continue;
      EXPECT_GE(ink.minX, 40);
      EXPECT_GE(ink.minY, 40);
      EXPECT_LT(ink.maxX, 40 + 8 * box.w);
      EXPECT_LT(ink.maxY, 40 + 8 * box.h);
      // Strokes turned a little without antialiasing may come out a dot thinner.
      EXPECT_NEAR(ink.count, upright.count, upright.count * 0.25);
      // The ink of "HHHH" fills its corners, so it spans the upright block's turned extent.
      const double t = angle * std::numbers::pi / 180.0;
      const double c = std::fabs(std::cos(t)), s = std::fabs(std::sin(t));
      EXPECT_NEAR(ink.width(), c * upright.width() + s * upright.height(), 3.0);
      EXPECT_NEAR(ink.height(), s * upright.width() + c * upright.height(), 3.0);
    }
  }
}

// -90 and 270 turn the same way and differ only in the side the lines are laid out along; a
// short line fits either way, so both put it in the same place for every alignment. So do -270
// and 90.
TEST(TextLayout, AlignmentAppliesInTheTurnedFrame) {
  const struct { int32_t w, h; } boxes[] = {{10, 16}, {30, 10}};
  for (const auto& box : boxes)
    for (int32_t hAlign : {1, 2, 3, 4})
      for (int32_t vAlign : {1, 2, 3})
        for (auto [negative, positive] : {std::pair{-90, 270}, std::pair{-270, 90}}) {
          SCOPED_TRACE(::testing::Message() << box.w << " x " << box.h << " mm at " << negative
                                            << ", alignment " << hAlign << "/" << vAlign);
          const Ink a = TurnedInk(box.w, box.h, negative, hAlign, vAlign);
          const Ink b = TurnedInk(box.w, box.h, positive, hAlign, vAlign);
          ASSERT_GT(b.count, 100);
          EXPECT_NEAR(a.count, b.count, b.count * 0.02);
          EXPECT_NEAR(a.minX, b.minX, 1);
          EXPECT_NEAR(a.maxX, b.maxX, 1);
          EXPECT_NEAR(a.minY, b.minY, 1);
          EXPECT_NEAR(a.maxY, b.maxY, 1);
        }
}

TEST(TextLayout, EmptyOrNegativeBoxesDrawNothing) {
  TestLabel label;
  Args a;
  a.left = 20;
  a.right = 5;
  Draw(label, a);
  a = Args();
  a.text = u"";
  Draw(label, a);
  EXPECT_TRUE(Runs(label).empty());
  EXPECT_EQ(BlackCount(Render(label)), 0);
}

// Coordinates out of range are recorded failures and draw nothing: a corner whose dots do not
// fit 32 bits, a difference that overflows before any conversion, a far corner (left + width
// in dots) beyond 32 bits, a font height beyond 32 bits.
TEST(TextFailures, RangeFailureIsRecorded) {
  struct Case {
    Args args;
    std::string message;
  };
  auto with = [](auto change) {
    Args a;
    change(a);
    return a;
  };
  const Case cases[] = {
      {with([](Args& a) { a.left = 268435456; }),
       "Range check error: 2147483648 does not fit a 32-bit integer"},
      {with([](Args& a) { a.left = -2147483647, a.right = 10; }),
       "Integer overflow: 10 - -2147483647"},
      {with([](Args& a) { a.left = 200000000, a.right = 400000000; }),
       "Range check error: 3200000000 does not fit a 32-bit integer"},
      {with([](Args& a) { a.top = 200000000, a.bottom = 400000000; }),
       "Range check error: 3200000000 does not fit a 32-bit integer"},
      {with([](Args& a) { a.left = -268435456, a.right = -1; }),
       ""},  // in range: drawn off the label
      {with([](Args& a) { a.size = 2147483647; }),
       "Range check error: 2863311529 does not fit a 32-bit integer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    TestLabel label;
    label.DrawRectangle({1, 1, 5, 5, 2});
    const QImage before = Render(label);
    Draw(label, c.args);
    if (c.message.empty()) {
      EXPECT_NE(label.Errors().ErrorType, 1) << Utf16ToUtf8(Description(label));
      continue;
    }
    EXPECT_EQ(label.Errors().ErrorType, 1);
    EXPECT_EQ(Utf16ToUtf8(Description(label)), "ошибка печати текста : " + c.message);
    EXPECT_TRUE(Render(label) == before) << "a refused text draws nothing";
  }
}

}  // namespace
}  // namespace corvantile
