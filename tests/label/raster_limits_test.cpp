// The label's own ways out through a raster, on a label session: saves of labels whose raster
// would pass the library's bitmap limit are refused before anything of that size is allocated,
// the metafiles keep to their own range rules, and text beyond its box costs no painting.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <string>

#include "support/Process.h"
#include "support/RasterLimits.h"
#include "support/SessionTesting.h"

namespace corvantile {
namespace {

using testing::AddressSpaceBudget;
using testing::Description;
using testing::kBudget;
using testing::kOversized;
using testing::Oversized;
using testing::ReadFile;
using testing::TempDir;
using testing::TestLabel;

class SaveLimitsTest : public ::testing::Test {
 protected:
  // As the interface's BeginLabel does, each label starts with the error state cleared.
  void Begin(const Oversized& c) {
    label.Thermal().SetPrinterTypeCode(c.printerType);
    label.Errors().Clear();
    ASSERT_NO_THROW(label.BeginLabel(c.widthMm, c.heightMm)) << c.what;
    ASSERT_EQ(label.WidthMm(), c.widthMm);
    ASSERT_NO_THROW(label.DrawEllipse({1, 1, 20, 15, 3}));
  }
  // What a save reports: empty when it saved, else the failure after the export's prefix. The
  // error state is cleared first, as the interface's SaveLabelToFile does.
  std::string Save(const std::string& path) {
    label.Errors().Clear();
    {
      AddressSpaceBudget budget(kBudget);
      EXPECT_NO_THROW(label.SaveLabelToFile(Utf8ToUtf16(path))) << path;
    }
    if (label.Errors().ErrorType == 0) return "";
    const std::string prefix = "ошибка сохранения этикетки в файл : ";
    std::string description = Utf16ToUtf8(Description(label));
    EXPECT_EQ(description.substr(0, prefix.size()), prefix);
    return description.substr(std::min(prefix.size(), description.size()));
  }

  TestLabel label;
  TempDir dir;
};

TEST_F(SaveLimitsTest, RasterExportsAreRefusedAndKeepTheOldFile) {
  for (const auto& c : kOversized) {
    Begin(c);
    for (const char* name : {"label.bmp", "label.pcx"}) {
      std::string path = dir.write(name, "earlier");
      EXPECT_EQ(Save(path), c.pictureRefusal) << c.what << ", " << name;
      EXPECT_EQ(ReadFile(path), "earlier") << c.what << ", " << name;
    }
  }
}

// The metafiles hold the picture as drawn, without a raster: what their fields can hold saves,
// and reads back with independent readers.
TEST_F(SaveLimitsTest, MetafilesKeepToTheirOwnRanges) {
  for (const auto& c : kOversized) {
    Begin(c);
    const int64_t width = int64_t{c.widthMm} * 8, height = int64_t{c.heightMm} * 8;
    std::string wmf = dir.write("label.wmf", "earlier");
    if (c.wmfRefusal != nullptr) {
      EXPECT_EQ(Save(wmf), c.wmfRefusal) << c.what;
      EXPECT_EQ(ReadFile(wmf), "earlier") << c.what;
    } else {
      ASSERT_EQ(Save(wmf), "") << c.what;
      auto svg = testing::RunCapture({"/usr/bin/wmf2svg", "-o", dir.file("w.svg"), wmf});
      ASSERT_EQ(svg.status, 0) << c.what << ": " << svg.err;
      EXPECT_NE(ReadFile(dir.file("w.svg")).find("<ellipse"), std::string::npos) << c.what;
    }
    std::string emf = dir.write("label.emf", "earlier");
    if (c.emfRefusal != nullptr) {
      EXPECT_EQ(Save(emf), c.emfRefusal) << c.what;
      EXPECT_EQ(ReadFile(emf), "earlier") << c.what;
    } else {
      ASSERT_EQ(Save(emf), "") << c.what;
      std::string bytes = ReadFile(emf);
      ASSERT_GE(bytes.size(), 40u);
      auto i32 = [&](size_t at) {
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i)
          v |= uint32_t{static_cast<uint8_t>(bytes[at + i])} << (8 * i);
        return static_cast<int64_t>(static_cast<int32_t>(v));
      };
      // The frame in 0.01 mm, a dot taken as a pixel of a 96-per-inch screen.
      EXPECT_EQ(i32(32), std::llround(static_cast<double>(width) * 2540 / 96)) << c.what;
      EXPECT_EQ(i32(36), std::llround(static_cast<double>(height) * 2540 / 96)) << c.what;
      auto svg = testing::RunCapture({"/usr/bin/emf2svg-conv", "-i", emf, "-o", dir.file("e.svg")});
      ASSERT_EQ(svg.status, 0) << c.what << ": " << svg.err;
      EXPECT_NE(ReadFile(dir.file("e.svg")).find("<ellipse"), std::string::npos) << c.what;
    }
  }
}

// Text beyond its box costs no painting: a line of a million characters, or a word of a million
// broken over tens of thousands of lines, saves as an image within a budget far below what painting
// all of it takes, and comes out dot for dot as the same block with only a few hundred characters
// beyond the box does.
TEST(TextBeyondTheBox, CostsNoPaintingAndShowsWhatAShortRunShows) {
  struct Case {
    const char* what;
    int32_t rotation, hAlign, wordWrap;
    std::u16string head, repeated, tail;
  } cases[] = {
      {"a long line from the left", 0, 1, 0, u"Start ", u"W", u""},
      {"a long line from the right", 0, 2, 0, u"", u"W", u" end"},
      {"a long line in the middle", 0, 3, 0, u"(", u"WW", u")"},
      {"a long line turned", 90, 1, 0, u"Start ", u"W", u""},
      {"a long line turned from the right", 180, 2, 0, u"", u"W", u" end"},
      {"a word broken over many lines", 0, 1, 1, u"", u"Wil.m", u""},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const auto draw = [&](TestLabel& label, size_t repeats) {
      std::u16string text = c.head;
      for (size_t i = 0; i < repeats; ++i)
        text += c.repeated;
      text += c.tail;
      EXPECT_NO_THROW(label.BeginLabel(30, 20)) << c.what;
      EXPECT_NO_THROW(label.DrawText({1, 1, 29, 19, text, u"DejaVu Sans", 10, u"", 204, c.rotation,
                                      c.hAlign, 1, c.wordWrap, c.wordWrap}))
          << c.what;
      EXPECT_EQ(label.Errors().ErrorType, 0) << c.what;
    };
    TestLabel huge, small;
    draw(huge, c.wordWrap != 0 ? 200'000 : 1'000'000);
    draw(small, c.wordWrap != 0 ? 400 : 200);
    const std::string path = dir.file("text.bmp");
    {
      AddressSpaceBudget budget(rlim_t{256} << 20);
      EXPECT_NO_THROW(huge.SaveLabelToFile(Utf8ToUtf16(path))) << c.what;
    }
    EXPECT_EQ(huge.Errors().ErrorType, 0) << c.what << ": " << Utf16ToUtf8(Description(huge));
    const QImage shown = testing::Render(huge);
    EXPECT_GT(testing::BlackCount(shown), 100) << c.what;
    EXPECT_TRUE(shown == testing::Render(small)) << c.what;
  }
}

}  // namespace
}  // namespace corvantile
