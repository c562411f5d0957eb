#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <iomanip>
#include <limits>
#include <memory>

#include "pages/PagePrinterTest.h"
#include "pages/WinPrinter.h"
#include "platform/Failure.h"
#include "platform/Serial.h"
#include "support/LabelTesting.h"
#include "support/Process.h"

namespace corvantile {
namespace {

using namespace std::chrono_literals;
using testing::Description;
using testing::Read;
using testing::ReadFile;
using testing::TempDir;
using L = TLabelImage;

std::u16string U(const char* utf8) {
  return Utf8ToUtf16(utf8);
}

// Label objects here have a page printer: a private scheduler lists one printer, which also
// takes the print jobs for a loopback "printer".
class PageTest : public testing::PagePrinterTest {
 protected:
  std::pair<int32_t, int32_t> Size() {
    return {Read(*label, &L::get_WinPageWidth), Read(*label, &L::get_WinPageHeight)};
  }
  const PlacedPicture& PictureAt(int page, size_t index) {
    return std::get<PlacedPicture>(doc().page(page).objects.at(index));
  }

  TempDir dir;
};

TEST_F(PageTest, NamedPapersAndOrientation) {
  EXPECT_EQ(Size(), std::make_pair(210, 297));  // A4 portrait at the start
  struct Case {
    int32_t paper, orientation, width, height;
  } cases[] = {{9, 1, 210, 297}, {0, 1, 210, 297}, {2, 3, 210, 297}, {1, 2, 420, 297},
               {3, 1, 148, 210}, {4, 1, 105, 148}, {5, 1, 176, 250}, {6, 1, 162, 229},
               {7, 1, 216, 356}, {8, 1, 216, 279}, {8, 2, 279, 216}, {-4, 7, 210, 297}};
  for (auto c : cases) {
    ASSERT_EQ(label->WinSetPageSize(c.paper, c.orientation), S_OK);
    EXPECT_EQ(Size(), std::make_pair(c.width, c.height)) << c.paper << "/" << c.orientation;
  }
  ASSERT_EQ(label->WinSetPageSize(5, 1), S_OK);
  EXPECT_EQ(label->PagePrinter()->Printer().paperCode, 13);
  EXPECT_EQ(doc().paper(), Paper::B5);
}

TEST_F(PageTest, CustomSizesAndTheirOrientationRule) {
  struct Case {
    int32_t w, h, orientation, width, height;
  } cases[] = {{100, 50, 1, 50, 100}, {100, 50, 0, 100, 50}, {50, 100, 2, 100, 50}};
  for (auto c : cases) {
    ASSERT_EQ(label->WinSetCustomPageSize(c.w, c.h, c.orientation), S_OK);
    EXPECT_EQ(Size(), std::make_pair(c.width, c.height));
    EXPECT_EQ(doc().paper(), Paper::Custom);
  }
  ASSERT_EQ(label->WinNewPage(), S_OK);  // later pages take the custom size too
  EXPECT_EQ(Size(), std::make_pair(100, 50));
}

TEST_F(PageTest, LabelsArePlacedAtTrueSizeAndKeepTheirState) {
  ASSERT_EQ(label->WinAddCurrentLabel(10, 15), S_OK);
  const PlacedPicture& first = PictureAt(1, 0);
  EXPECT_EQ(std::make_tuple(first.leftMm, first.topMm, first.rightMm, first.bottomMm),
            std::make_tuple(10.0, 15.0, 40.0, 35.0));
  size_t before = label->LabelPicture().recordCount();
  ASSERT_EQ(label->DrawLine(0, 0, 30, 20, 4), S_OK);
  ASSERT_EQ(label->WinAddCurrentLabel(50, 15), S_OK);
  EXPECT_EQ(doc().storeSize(), 2u);
  EXPECT_EQ(doc().storedPicture(PictureAt(1, 0).store).recordCount(), before);
  EXPECT_EQ(doc().storedPicture(PictureAt(1, 1).store).recordCount(), before + 1);
  // A new label and a paper change move nothing already placed.
  ASSERT_EQ(label->BeginLabel(50, 50), S_OK);
  ASSERT_EQ(label->WinSetPageSize(1, 2), S_OK);
  EXPECT_EQ(PictureAt(1, 0).rightMm, 40.0);
  EXPECT_EQ(RoundMm(doc().pageWidthMm(1)), 420);
}

TEST_F(PageTest, DeletingPages) {
  ASSERT_EQ(label->WinAddCurrentLabel(1, 1), S_OK);
  ASSERT_EQ(label->WinDeleteCurrentPage(), S_OK);
  EXPECT_EQ(doc().pageCount(), 1);
  EXPECT_TRUE(doc().page(1).objects.empty());

  auto threePages = [&] {
    ASSERT_EQ(label->WinBeginNewDocument(), S_OK);
    for (int n = 1; n <= 3; ++n) {
      if (n > 1) {
        ASSERT_EQ(label->WinNewPage(), S_OK);
      }
      std::u16string number(1, static_cast<char16_t>(u'0' + n));
      ASSERT_EQ(label->WinDrawText(0, 0, number, u"Arial", 10, u"", 0), S_OK);
    }
  };
  threePages();
  ASSERT_EQ(doc().currentPage(), 3);
  ASSERT_EQ(label->WinDeleteCurrentPage(), S_OK);
  EXPECT_EQ(doc().pageCount(), 2);
  EXPECT_EQ(doc().currentPage(), 2);
  threePages();
  doc().setCurrentPage(1);
  ASSERT_EQ(label->WinDeleteCurrentPage(), S_OK);
  EXPECT_EQ(doc().currentPage(), 1);
  EXPECT_EQ(std::get<PlacedText>(doc().page(1).objects.at(0)).text, u"2");
  doc().setCurrentPage(7);  // ignored
  EXPECT_EQ(doc().currentPage(), 1);
}

TEST_F(PageTest, UpdateBracket) {
  int refreshes = 0;
  doc().onRefresh = [&] { ++refreshes; };
  ASSERT_EQ(label->WinEndUpdate(), S_OK);  // closing a closed bracket does nothing
  EXPECT_EQ(doc().updateDepth(), 0);
  ASSERT_EQ(label->WinBeginUpdate(), S_OK);
  ASSERT_EQ(label->WinBeginUpdate(), S_OK);
  ASSERT_EQ(label->WinDrawText(5, 5, u"a", u"Arial", 10, u"", 0), S_OK);
  ASSERT_EQ(label->WinSetPageSize(1, 1), S_OK);
  ASSERT_EQ(label->WinLoadFromFile(u"/no/such.mxd"), S_OK);  // fails, still closes its level
  EXPECT_EQ(doc().updateDepth(), 2);
  EXPECT_EQ(refreshes, 0);
  ASSERT_EQ(label->WinEndUpdate(), S_OK);
  EXPECT_EQ(refreshes, 0);
  ASSERT_EQ(label->WinEndUpdate(), S_OK);
  EXPECT_EQ(refreshes, 1);
}

TEST_F(PageTest, TextStyleWordsAndCharacterSets) {
  ASSERT_EQ(label->WinDrawText(10, 20, u"Текст", u"DejaVu Sans", 12, u"  bold,underline ", 7),
            S_OK);
  const auto& t = std::get<PlacedText>(doc().page(1).objects.at(0));
  EXPECT_TRUE(t.font.bold && t.font.underline && !t.font.italic && !t.font.strikeOut);
  EXPECT_EQ(t.font.charSet, 204);
  EXPECT_EQ(t.font.face, "DejaVu Sans");
  EXPECT_EQ(t.pointSize, 12);
  EXPECT_EQ(std::make_pair(t.leftMm, t.topMm), std::make_pair(10.0, 20.0));
}

TEST_F(PageTest, SaveAndLoadKeepEveryObject) {
  ASSERT_EQ(label->DrawEllipse(2, 2, 28, 18, 3), S_OK);
  ASSERT_EQ(label->DrawText(1, 1, 29, 10, u"Надпись", u"Arial", 10, u"italic", 204, 0, 1, 1, 0, 0),
            S_OK);
  ASSERT_EQ(label->WinSetCustomPageSize(150, 100, 2), S_OK);
  ASSERT_EQ(label->WinAddCurrentLabel(10, 15), S_OK);
  ASSERT_EQ(label->WinNewPage(), S_OK);
  ASSERT_EQ(label->WinDrawText(5, 6, u"line", u"Arial", 9, u"strikeout", 0), S_OK);
  ASSERT_EQ(label->WinAddCurrentLabel(60, 40), S_OK);
  std::string path = dir.file("doc.mxd");
  ASSERT_EQ(label->WinSaveToFile(Utf8ToUtf16("  " + path + "\t")), S_OK);
  EXPECT_EQ(Read(*label, &L::get_ErrorType), 0) << Utf16ToUtf8(Description(*label));
  std::string saved = doc().save();
  EXPECT_EQ(ReadFile(path), saved);
  doc().setCurrentPage(1);  // a loaded document opens at page 1
  saved = doc().save();

  TLabelImage other;
  ASSERT_EQ(other.WinLoadFromFile(Utf8ToUtf16(path)), S_OK);
  EXPECT_EQ(Read(other, &L::get_ErrorType), 0) << Utf16ToUtf8(Description(other));
  PageDocument& loaded = other.PagePrinter()->Document();
  EXPECT_EQ(loaded.pageCount(), 2);
  EXPECT_EQ(loaded.currentPage(), 1);
  EXPECT_EQ(loaded.paper(), Paper::Custom);
  EXPECT_EQ(Read(other, &L::get_WinPageWidth), 150);
  EXPECT_EQ(loaded.page(2).objects.size(), 2u);
  EXPECT_EQ(RenderPicture(loaded.storedPicture(1)), RenderPicture(doc().storedPicture(1)));
  EXPECT_EQ(loaded.save(), saved);
}

TEST_F(PageTest, BadFilesLeaveTheOpenDocument) {
  ASSERT_EQ(label->WinAddCurrentLabel(10, 15), S_OK);
  ASSERT_EQ(label->WinNewPage(), S_OK);
  std::string good = doc().save();
  auto replaceAt = [&](size_t at, std::string_view bytes) {
    std::string b = good;
    b.replace(at, bytes.size(), bytes);
    return b;
  };
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"foreign", "\x89PNG\r\n\x1A\n0000000000000000"},
      {"truncated", good.substr(0, good.size() / 2)},
      {"newer version", replaceAt(4, std::string("\x09\0\0\0", 4))},
      {"huge store count", replaceAt(4 + 4 + 2 + 16 + 32, "\xFF\xFF\xFF\x7F")},
      {"trailing data", good + "x"},
      {"bad paper", replaceAt(8, "\x63")},
  };
  for (const auto& c : cases) {
    std::string path = dir.write("bad.mxd", c.bytes);
    ASSERT_EQ(label->WinLoadFromFile(Utf8ToUtf16(path)), S_OK);
    EXPECT_EQ(Read(*label, &L::get_ErrorType), 1) << c.what;
    const std::u16string prefix = U("ошибка загрузки документа : ");
    EXPECT_EQ(Description(*label).substr(0, prefix.size()), prefix) << c.what;
    EXPECT_EQ(doc().pageCount(), 2) << c.what;
    EXPECT_EQ(doc().save(), good) << c.what;
    EXPECT_EQ(doc().updateDepth(), 0);
  }
  ASSERT_EQ(label->WinLoadFromFile(u"/no/such/doc.mxd"), S_OK);
  EXPECT_EQ(Description(*label), U("ошибка загрузки документа : cannot open /no/such/doc.mxd"));
  // The size read-outs leave a failure readable.
  EXPECT_EQ(Read(*label, &L::get_WinPageWidth), 210);
  EXPECT_EQ(Read(*label, &L::get_ErrorType), 1);
  // A failed save keeps an earlier file.
  ASSERT_EQ(label->WinSaveToFile(Utf8ToUtf16(dir.file("no/folder/x.mxd"))), S_OK);
  const std::u16string savePrefix = U("ошибка сохранения документа : ");
  EXPECT_EQ(Description(*label).substr(0, savePrefix.size()), savePrefix);
}

// Page sides the interface can give, zero and negative ones included, up to the ends of the
// 32-bit range: each document saved comes back from its file as it was.
TEST_F(PageTest, EveryAcceptedPageSizeLoadsBackAsSaved) {
  constexpr int32_t kLeast = std::numeric_limits<int32_t>::min();
  constexpr int32_t kGreatest = std::numeric_limits<int32_t>::max();
  struct Case {
    int32_t w, h, orientation;
  } cases[] = {{-10, 20, 1},           {0, 0, 1},          {30000, 100, 2},
               {2000000000, 1, 1},     {-7, -3, 0},        {kGreatest, kGreatest, 1},
               {kLeast, kGreatest, 2}, {kLeast, kLeast, 1}};
  ASSERT_EQ(label->WinAddCurrentLabel(10, 15), S_OK);
  ASSERT_EQ(label->WinDrawText(5, 6, u"line", u"Arial", 9, u"", 0), S_OK);
  ASSERT_EQ(label->WinNewPage(), S_OK);
  ASSERT_EQ(label->WinAddCurrentLabel(60, 40), S_OK);
  for (auto c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h << " / " << c.orientation);
    ASSERT_EQ(label->WinSetCustomPageSize(c.w, c.h, c.orientation), S_OK);
    ASSERT_EQ(Read(*label, &L::get_ErrorType), 0) << Utf16ToUtf8(Description(*label));
    // Portrait puts the shorter side across, every other orientation value the longer one.
    auto [shorter, longer] = std::minmax(c.w, c.h);
    auto expected =
        c.orientation == 1 ? std::make_pair(shorter, longer) : std::make_pair(longer, shorter);
    EXPECT_EQ(Size(), expected);
    doc().setCurrentPage(1);  // as a loaded document opens
    std::string path = dir.file("sizes.mxd");
    ASSERT_EQ(label->WinSaveToFile(Utf8ToUtf16(path)), S_OK);
    ASSERT_EQ(Read(*label, &L::get_ErrorType), 0) << Utf16ToUtf8(Description(*label));

    TLabelImage other;
    ASSERT_EQ(other.WinLoadFromFile(Utf8ToUtf16(path)), S_OK);
    ASSERT_EQ(Read(other, &L::get_ErrorType), 0) << Utf16ToUtf8(Description(other));
    PageDocument& loaded = other.PagePrinter()->Document();
    ASSERT_EQ(loaded.pageCount(), 2);
    for (int n = 1; n <= 2; ++n) {
      EXPECT_EQ(loaded.pageWidthMm(n), doc().pageWidthMm(n));
      EXPECT_EQ(loaded.pageHeightMm(n), doc().pageHeightMm(n));
      EXPECT_EQ(loaded.page(n).objects.size(), doc().page(n).objects.size());
    }
    EXPECT_EQ(std::make_pair(Read(other, &L::get_WinPageWidth), Read(other, &L::get_WinPageHeight)),
              expected);
    EXPECT_EQ(loaded.paper(), Paper::Custom);
    EXPECT_EQ(loaded.orientation(), doc().orientation());
    EXPECT_EQ(loaded.save(), doc().save());
    std::string again = dir.file("again.mxd");
    ASSERT_EQ(other.WinSaveToFile(Utf8ToUtf16(again)), S_OK);
    EXPECT_EQ(ReadFile(again), ReadFile(path));
  }
}

// The setters and the loader follow one rule for a page side: a value one of them refuses the
// other refuses too. Sides are given in millimetres and kept in inches.
TEST_F(PageTest, TheLoaderRefusesThePageSizesTheSettersRefuse) {
  ASSERT_EQ(label->WinSetCustomPageSize(100, 50, 1), S_OK);
  const std::string good = doc().save();  // one blank page, nothing stored
  constexpr size_t kCustomWidthAt = 4 + 4 + 1 + 1;
  constexpr size_t kPageWidthAt = kCustomWidthAt + 16 + 32 + 4 + 4 + 4;
  auto f64 = [](double v) {
    ByteWriter o;
    o.f64(v);
    return o.str();
  };
  ASSERT_EQ(good.substr(kCustomWidthAt, 8), f64(100 / kMmPerInch));
  ASSERT_EQ(good.substr(kPageWidthAt, 8), f64(doc().page(1).widthInches));
  auto loads = [&](size_t at, double inches) {
    std::string bytes = good;
    bytes.replace(at, 8, f64(inches));
    std::string path = dir.write("patched.mxd", bytes);
    TLabelImage other;
    EXPECT_EQ(other.WinLoadFromFile(Utf8ToUtf16(path)), S_OK);
    if (Read(other, &L::get_ErrorType) == 0) return true;
    EXPECT_EQ(Description(other),
              U("ошибка загрузки документа : the file is damaged: a page size is out of range"));
    return false;
  };
  auto setterTakes = [&](auto set, double mm) {
    const std::string before = doc().save();
    try {
      (doc().*set)(mm, 10.0);
    } catch (const Failure& e) {
      EXPECT_EQ(doc().save(), before) << "a refused size changes nothing";
      EXPECT_STREQ(e.what(), "a page size is out of range");
      return false;
    }
    return true;
  };
  const double least = std::numeric_limits<int32_t>::min();
  const double greatest = std::numeric_limits<int32_t>::max();
  struct Case {
    double mm;
    bool accepted;
  } cases[] = {{greatest, true},   {least, true},         {0, true},      {-10, true},
               {25400, true},      {30000, true},         {0.5, true},    {greatest + 1, false},
               {least - 1, false}, {4 * greatest, false}, {1e300, false}, {-1e300, false}};
  for (auto c : cases) {
    SCOPED_TRACE(::testing::Message() << std::setprecision(17) << c.mm << " mm");
    EXPECT_EQ(setterTakes(&PageDocument::setCustomSize, c.mm), c.accepted);
    EXPECT_EQ(setterTakes(&PageDocument::setPageSizeExactly, c.mm), c.accepted);
    ASSERT_EQ(label->WinSetCustomPageSize(100, 50, 1), S_OK);
    EXPECT_EQ(loads(kCustomWidthAt, c.mm / kMmPerInch), c.accepted);
    EXPECT_EQ(loads(kPageWidthAt, c.mm / kMmPerInch), c.accepted);
  }
  for (double mm : {std::numeric_limits<double>::infinity(), std::nan("")}) {
    EXPECT_FALSE(setterTakes(&PageDocument::setCustomSize, mm)) << mm;
    EXPECT_FALSE(setterTakes(&PageDocument::setPageSizeExactly, mm)) << mm;
  }
  // The very next side in inches beyond either end is refused by the loader.
  const double greatestInches = greatest / kMmPerInch, leastInches = least / kMmPerInch;
  EXPECT_TRUE(loads(kPageWidthAt, greatestInches));
  EXPECT_TRUE(loads(kPageWidthAt, leastInches));
  EXPECT_FALSE(loads(kPageWidthAt, std::nextafter(greatestInches, 2 * greatestInches)));
  EXPECT_FALSE(loads(kPageWidthAt, std::nextafter(leastInches, 2 * leastInches)));
}

// Files of earlier versions could hold pages of another size after the first (pages appended
// after an exact custom size); loaded, the document has its first page's size throughout.
TEST_F(PageTest, PagesOfAFileTakeTheFirstPageSize) {
  ASSERT_EQ(label->WinSetCustomPageSize(100, 50, 0), S_OK);
  ASSERT_EQ(label->WinNewPage(), S_OK);
  const std::string good = doc().save();  // two blank pages, nothing stored
  constexpr size_t kSecondPageAt = 4 + 4 + 1 + 1 + 16 + 32 + 4 + 4 + 4 + 20;
  ByteWriter shape;
  shape.f64(50 / kMmPerInch), shape.f64(100 / kMmPerInch);
  std::string bytes = good;
  ASSERT_EQ(bytes.substr(kSecondPageAt - 20, 16), bytes.substr(kSecondPageAt, 16));
  bytes.replace(kSecondPageAt, 16, shape.str());
  TLabelImage other;
  ASSERT_EQ(other.WinLoadFromFile(Utf8ToUtf16(dir.write("older.mxd", bytes))), S_OK);
  ASSERT_EQ(Read(other, &L::get_ErrorType), 0) << Utf16ToUtf8(Description(other));
  ASSERT_EQ(other.WinNewPage(), S_OK);
  PageDocument& loaded = other.PagePrinter()->Document();
  ASSERT_EQ(loaded.pageCount(), 3);
  for (int n = 1; n <= 3; ++n)
    EXPECT_EQ(std::make_pair(RoundMm(loaded.pageWidthMm(n)), RoundMm(loaded.pageHeightMm(n))),
              std::make_pair(100, 50))
        << "page " << n;
}

// The printed job arrives as PDF; pdfinfo counts its pages, pdftoppm shows where the ink is.
TEST_F(PageTest, ThreePagesPrintAsOneJobWithTheLabelInPlace) {
  ASSERT_EQ(label->DrawLine(-5, 10, 40, 10, 200), S_OK);  // a label filled black
  ASSERT_EQ(label->WinAddCurrentLabel(10, 15), S_OK);
  ASSERT_EQ(label->WinNewPage(), S_OK);
  ASSERT_EQ(label->WinDrawText(20, 20, u"page two", u"DejaVu Sans", 14, u"", 0), S_OK);
  ASSERT_EQ(label->WinNewPage(), S_OK);
  std::vector<std::pair<int, int>> progress;
  PrintRequest request;
  request.printerName = "office";
  ASSERT_TRUE(label->PagePrinter()->PrintPages(
      request, [&](int done, int total) { progress.emplace_back(done, total); }));
  EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
  auto job = printer().nextJob(60s);
  ASSERT_TRUE(job.has_value()) << "nothing arrived at the printer";
  ASSERT_EQ(job->substr(0, 5), "%PDF-");
  std::string pdf = dir.write("job.pdf", *job);
  auto info = testing::RunCapture({"/usr/bin/pdfinfo", pdf});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("Pages:           3"), std::string::npos) << info.out;
  auto page = testing::RunCapture(
      {"/usr/bin/pdftoppm", "-r", "50.8", "-f", "1", "-l", "1", "-gray", pdf, dir.file("p")});
  ASSERT_EQ(page.status, 0) << page.err;
  QImage image(QString::fromStdString(dir.file("p-1.pgm")));
  ASSERT_FALSE(image.isNull());
  auto black = [&](double xMm, double yMm) {
    return qGray(image.pixel(int(xMm * 2), int(yMm * 2))) < 128;
  };
  EXPECT_TRUE(black(12, 17));
  EXPECT_TRUE(black(38, 33));
  EXPECT_FALSE(black(8, 25));
  EXPECT_FALSE(black(42, 25));
  EXPECT_FALSE(black(25, 13));
  EXPECT_FALSE(black(25, 37));
}

TEST(PageWithoutPrinters, EveryWinOperationDoesNothing) {
  TLabelImage label;
  ASSERT_FALSE(label.HasPagePrinter());
  ASSERT_EQ(Read(label, &L::get_ErrorType), 2);
  ASSERT_EQ(label.WinAddCurrentLabel(10, 10), S_OK);
  EXPECT_EQ(Read(label, &L::get_ErrorType), 0);
  EXPECT_EQ(label.WinLoadFromFile(u"/no/such.mxd"), S_OK);
  EXPECT_EQ(label.WinSaveToFile(u""), S_OK);
  EXPECT_EQ(label.WinDrawText(0, 0, u"x", u"Arial", 10, u"", 0), S_OK);
  EXPECT_EQ(label.WinSetPageSize(1, 2), S_OK);
  EXPECT_EQ(Read(label, &L::get_ErrorType), 0);
  EXPECT_EQ(Read(label, &L::get_WinPageWidth), 0);
  EXPECT_EQ(Read(label, &L::get_WinPageHeight), 0);
}

}  // namespace
}  // namespace corvantile
