#include <gtest/gtest.h>
#include <unistd.h>

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iomanip>
#include <limits>
#include <memory>
#include <sstream>

#include "core/Failure.h"
#include "core/pages/DocumentFile.h"
#include "pages/PagePrinterTest.h"
#include "support/LabelTesting.h"
#include "support/Process.h"
#include "windows/PagePreview.h"
#include "windows/PagePrinting.h"
#include "windows/WinPrinter.h"

namespace corvantile {
namespace {

using namespace std::chrono_literals;
using testing::Description;
using testing::InChild;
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
  EXPECT_EQ(label->Composer()->Printer().paperCode, 13);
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

// The holder closes its level on every way out, and the views refresh once, at the outermost.
TEST(UpdateBracketHolder, ClosesItsLevelOnEveryWayOut) {
  PageDocument document;
  int refreshes = 0;
  document.onRefresh = [&] { ++refreshes; };
  {
    const UpdateBracket outer(document);
    {
      const UpdateBracket inner(document);
      document.appendPage();
      EXPECT_EQ(document.updateDepth(), 2);
    }
    EXPECT_EQ(document.updateDepth(), 1);
    EXPECT_EQ(refreshes, 0);
  }
  EXPECT_EQ(document.updateDepth(), 0);
  EXPECT_EQ(refreshes, 1);

  const auto fail = [](const char* what) { throw Failure(what); };
  try {
    const UpdateBracket held(document);
    fail("work");
  } catch (const Failure& e) {
    EXPECT_STREQ(e.what(), "work");
  }
  EXPECT_EQ(document.updateDepth(), 0);
  EXPECT_EQ(refreshes, 2);

  // A refresh that fails on a normal exit reaches the caller; while the work's own failure
  // unwinds, that failure is the one that leaves.
  document.onRefresh = [&] { fail("refresh"); };
  for (const char* work : {"", "work"}) {
    try {
      {
        const UpdateBracket held(document);
        if (*work) fail(work);
      }
      ADD_FAILURE() << "the refresh failure was lost";
    } catch (const Failure& e) {
      EXPECT_STREQ(e.what(), *work ? work : "refresh");
    }
    EXPECT_EQ(document.updateDepth(), 0);
  }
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
  PageDocument& loaded = other.Composer()->Document();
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
    PageDocument& loaded = other.Composer()->Document();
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
  PageDocument& loaded = other.Composer()->Document();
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

// Page 1 painted as the preview and the printer paint it, s device pixels a millimetre, through
// a painter the caller may have transformed.
QImage Painted(const PageDocument& document, double s, const QTransform& device = QTransform()) {
  QImage image(1200, 1000, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setTransform(device);
  PaintPage(painter, document, 1, s);
  painter.end();
  return image;
}

constexpr double kPreviewAt50 = 96 / kMmPerInch * 0.5, kPreviewAt600 = 96 / kMmPerInch * 6;
constexpr double kPrinterAt1200 = 1200 / kMmPerInch;

// A label of 10 x 5 mm, black all over, with a line of white text.
Picture BlackLabel() {
  record::Text run;
  run.text = u"Label";
  run.font.face = "DejaVu Sans";
  run.font.height = 24;
  run.color = kWhite;
  run.x = 4, run.y = 30;
  run.clip = Rect{0, 0, 80, 40};
  return Picture(80, 40).appended({record::FillRect{Rect{0, 0, 80, 40}, kBlack}, run});
}

// Five dots across stretched over 49 m and two billion dots down pressed into 40 mm, with a
// text run: drawn so, each glyph would be tens of thousands of pixels wide and a hair high.
Picture SqueezedPicture() {
  constexpr int32_t kHeight = 1'970'426'880;
  record::Text run;
  run.text = u"Squeezed";
  run.font.face = "DejaVu Sans";
  run.y = kHeight / 2.0;
  run.clip = Rect{0, 0, 5, kHeight};
  return Picture(5, kHeight).appended({run});
}

int BlackOutside(const QImage& image, const QRect& area) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      n += !area.contains(x, y) && testing::IsBlack(image, x, y);
  return n;
}

TEST_F(PageTest, SqueezedPicturesAreRefusedAndNeverPainted) {
  PageDocument squeezed;
  squeezed.addPicture(BlackLabel(), 10, 10, 20, 15);  // at true size
  squeezed.addPicture(SqueezedPicture(), 0, 0, 49000, 40);
  const std::string path = dir.write("squeezed.mxd", squeezed.save());
  ASSERT_EQ(label->WinAddCurrentLabel(10, 15), S_OK);
  const std::string open = doc().save();

  ASSERT_EQ(label->WinLoadFromFile(Utf8ToUtf16(path)), S_OK);
  EXPECT_EQ(Read(*label, &L::get_ErrorType), 1);
  EXPECT_EQ(Description(*label), U("ошибка загрузки документа : the file is damaged: a picture is "
                                   "placed at a scale that cannot be drawn"));
  EXPECT_EQ(doc().save(), open);
  // Loaded and previewed as the user would: in a child, where a crash ends only the child.
  ASSERT_EQ(InChild([&] {
              label->WinLoadFromFile(Utf8ToUtf16(path));
              label->WinPreview();
              label->PagePrinter()->Preview().findChild<QWidget*>("Document")->grab();
              return 0;
            }),
            "exited 0");

  // The same document built in memory: the painter leaves the squeezed picture out and draws
  // the rest, in the preview and on the printer's scale.
  ASSERT_EQ(InChild([&] {
              for (double s : {kPreviewAt50, kPreviewAt600, kPrinterAt1200})
                Painted(squeezed, s);
              return 0;
            }),
            "exited 0");
  const QImage page = Painted(squeezed, 10);
  EXPECT_TRUE(testing::IsBlack(page, 101, 101));
  EXPECT_EQ(BlackOutside(page, QRect(100, 100, 100, 50)), 0);
  const auto refresh = doc().onRefresh;
  doc() = squeezed;
  doc().onRefresh = refresh;
  ASSERT_EQ(label->WinPreview(), S_OK);
  QImage shown = label->PagePrinter()->Preview().findChild<QWidget*>("Document")->grab().toImage();
  EXPECT_FALSE(shown.isNull());
  label->PagePrinter()->Preview().hide();
}

// One rule decides what the loader takes and what the painter draws: each axis of a placed
// picture between 1/8 and 8 times its true size (a dot to 1/8 mm), every position within 2^32 mm
// of the paper's corner.
TEST_F(PageTest, ThePlacementRuleDecidesWhatLoadsAndWhatIsPainted) {
  constexpr double kBeyond = 1 + 1e-9;
  const double far = std::ldexp(1.0, 32);
  const char* const kScale =
      "the file is damaged: a picture is placed at a scale that cannot be drawn";
  const char* const kFar = "the file is damaged: an object is placed too far from the page";
  // Loaded from its file: empty when it loads, else the failure's message.
  auto refusal = [](const PageDocument& d) -> std::string {
    try {
      PageDocument::load(d.save());
    } catch (const Failure& e) {
      return e.what();
    }
    return "";
  };
  struct Case {
    double xScale, yScale, left;
    const char* refused;
  } cases[] = {
      {1, 1, 10, nullptr},          {0.125, 0.125, 10, nullptr}, {8, 8, 10, nullptr},
      {8, 0.125, 10, nullptr},      {0.125, 8, 10, nullptr},     {0.125 / kBeyond, 1, 10, kScale},
      {1, 8 * kBeyond, 10, kScale}, {0, 1, 10, kScale},          {1, 0, 10, kScale},
      {-1, 1, 10, kScale},          {1, -1, 10, kScale},         {64, 1, 10, kScale},
      {1, 1e-6, 10, kScale},        {1, 1, -far, nullptr},       {1, 1, far - 10, nullptr},
      {1, 1, -far * kBeyond, kFar}, {1, 1, far, kFar},           {1, 1, 1e300, kFar},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.xScale << " x " << c.yScale << " at " << c.left);
    PageDocument d;
    d.addPicture(BlackLabel(), c.left, 10, c.left + 10 * c.xScale, 10 + 5 * c.yScale);
    EXPECT_EQ(refusal(d), c.refused ? c.refused : "");
    if (c.left == 10) {
      EXPECT_EQ(testing::BlackCount(Painted(d, 10)) > 0, c.refused == nullptr);
    }
  }
  // Texts keep to the same positions.
  for (double left : {-far, far, -far * kBeyond, far * kBeyond, 1e300}) {
    SCOPED_TRACE(left);
    PageDocument d;
    PlacedText t;
    t.leftMm = left;
    t.text = u"far";
    d.addText(t);
    EXPECT_EQ(refusal(d), std::abs(left) == far ? "" : kFar);
    Painted(d, kPrinterAt1200);
  }
}

// Whatever the interface places stays loadable and printable: labels and texts at the ends of
// the 32-bit range, the widest label there is, text of the greatest sizes.
TEST_F(PageTest, EveryPlacementTheInterfaceMakesLoadsAndPaints) {
  constexpr int32_t kLeast = std::numeric_limits<int32_t>::min();
  constexpr int32_t kGreatest = std::numeric_limits<int32_t>::max();
  auto ok = [&](HRESULT hr) {
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(Read(*label, &L::get_ErrorType), 0) << Utf16ToUtf8(Description(*label));
  };
  ok(label->DrawText(1, 1, 29, 19, u"big", u"DejaVu Sans", 1'000'000'000, u"", 204, 0, 1, 1, 0, 0));
  ok(label->WinAddCurrentLabel(kLeast, kLeast));
  ok(label->WinAddCurrentLabel(kGreatest, kGreatest));
  ok(label->WinAddCurrentLabel(-10, 40));
  ok(label->WinDrawText(kLeast, kGreatest, u"far", u"DejaVu Sans", kGreatest, u"bold", 204));
  ok(label->WinDrawText(5, 5, u"near", u"DejaVu Sans", kGreatest, u"", 0));
  ok(label->WinDrawText(5, 5, u"none", u"DejaVu Sans", kLeast, u"", 0));
  constexpr int32_t kWidest = kGreatest / 8;  // mm: 2^31 - 8 dots
  ok(label->BeginLabel(kWidest, 1));
  ok(label->DrawLine(0, 0, kWidest, 1, 16));
  ok(label->WinAddCurrentLabel(kLeast, 10));
  ok(label->WinAddCurrentLabel(kGreatest, 10));
  ok(label->WinAddCurrentLabel(-kWidest / 2, 10));
  doc().setCurrentPage(1);
  const std::string path = dir.file("extremes.mxd");
  ok(label->WinSaveToFile(Utf8ToUtf16(path)));
  TLabelImage other;
  ASSERT_EQ(other.WinLoadFromFile(Utf8ToUtf16(path)), S_OK);
  ASSERT_EQ(Read(other, &L::get_ErrorType), 0) << Utf16ToUtf8(Description(other));
  const PageDocument& loaded = other.Composer()->Document();
  EXPECT_EQ(loaded.save(), doc().save());
  for (double s : {kPreviewAt50, kPrinterAt1200}) {
    // The widest label's line crosses the page at 10 to 11 mm down.
    const QImage page = Painted(loaded, s);
    int inBand = 0;
    for (int x = 0; x < page.width(); ++x)
      for (int y = static_cast<int>(10 * s); y <= static_cast<int>(11 * s) && y < page.height();
           ++y)
        inBand += testing::IsBlack(page, x, y);
    EXPECT_GT(inBand, page.width() / 2) << s;
  }
}

// Text a caller's own painter squeezes beyond what Qt can rasterise is filled from its outlines,
// and drawn as ever otherwise: a label at true size through a painter squeezed 2^24 to 1.
TEST_F(PageTest, TextSqueezedByThePaintersTransformIsDrawnFromOutlines) {
  PageDocument d;
  d.addPicture(BlackLabel(), 10, 10, 20, 15);
  const QImage plain = Painted(d, 10);
  int white = 0;
  for (int y = 100; y < 150; ++y)
    for (int x = 100; x < 200; ++x)
      white += plain.pixel(x, y) == qRgb(255, 255, 255);
  EXPECT_GT(white, 20) << "the label's text is drawn";
  for (const QTransform& squeeze :
       {QTransform::fromScale(4096, 1.0 / 4096), QTransform::fromScale(1.0 / 4096, 4096),
        QTransform::fromScale(4096, 1.0 / 4096).rotate(30)}) {
    EXPECT_EQ(InChild([&] {
                Painted(d, 10, squeeze);
                return 0;
              }),
              "exited 0");
  }
}

// A sample of a script no installed font covers, or nothing: Qt draws its glyphs as boxes it
// rasterises whatever their size.
std::u16string UncoveredScriptSample() {
  for (auto system : {QFontDatabase::Devanagari, QFontDatabase::Bengali, QFontDatabase::Gurmukhi,
                      QFontDatabase::Gujarati, QFontDatabase::Oriya, QFontDatabase::Tamil,
                      QFontDatabase::Telugu, QFontDatabase::Kannada, QFontDatabase::Malayalam})
    if (QFontDatabase::families(system).isEmpty())
      return QFontDatabase::writingSystemSample(system).toStdU16String();
  return {};
}

long StatusKiB(const std::string& field) {
  std::istringstream status(ReadFile("/proc/self/status"));
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(field + ":")) return std::stol(line.substr(field.size() + 1));
  return -1;
}

// How far the resident set grew at its peak while work ran in a child process: the child's exit
// status gives the MiB (255 for that or more).
std::string PeakGrowthMiB(const std::function<void()>& work) {
  return InChild([&] {
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
    const long before = StatusKiB("VmRSS");
    work();
    return static_cast<int>(std::clamp<long>((StatusKiB("VmHWM") - before) / 1024, 0, 255));
  });
}

// Large glyphs Qt draws as rasterised boxes are filled from their outlines: painting them costs
// no glyph image of their size squared, on a placed label and in a page text.
TEST_F(PageTest, LargeGlyphsOfUncoveredScriptsCostNoGlyphImages) {
  const std::u16string sample = UncoveredScriptSample();
  if (sample.empty()) GTEST_SKIP() << "every Indic script has an installed font here";
  record::Text run;
  run.text = sample;
  run.font.face = "DejaVu Sans";
  run.font.height = 16000;
  run.y = 16000;
  run.clip = Rect{0, 0, 32000, 20000};
  PageDocument onLabel;
  onLabel.addPicture(Picture(32000, 20000).appended({run}), 0, 0, 4000, 2500);
  PageDocument onPage;
  PlacedText text;
  text.text = sample;
  text.font.face = "DejaVu Sans";
  text.pointSize = 12000;
  onPage.addText(text);
  for (const PageDocument* d : {&onLabel, &onPage}) {
    const std::string growth = PeakGrowthMiB([&] { Painted(*d, kPreviewAt50); });
    ASSERT_TRUE(growth.starts_with("exited ")) << growth;
    EXPECT_LT(std::stoi(growth.substr(7)), 64) << "MiB";
    EXPECT_GT(testing::BlackCount(Painted(*d, kPreviewAt50)), 0) << "the boxes are drawn";
  }
}

// A bitmap with no area is 0 x 0: one that gives a row count without a row length is refused
// before a row is read (2^31 - 1 rows of no bytes took the loader minutes).
TEST_F(PageTest, BitmapsWithoutAreaAreRefusedBeforeTheirRowsAreRead) {
  constexpr int32_t kGreatest = std::numeric_limits<int32_t>::max();
  const Rect marker{111, 222, 333, 444};
  PageDocument d;
  d.addPicture(Picture(8, 8).appended({record::Bitmap{marker, std::make_shared<MonoBitmap>()}}), 0,
               0, 1, 1);
  const std::string good = d.save();
  ByteWriter m;
  m.i32(111), m.i32(222), m.i32(333), m.i32(444);
  const size_t markerAt = good.find(m.str());
  ASSERT_NE(markerAt, std::string::npos);
  auto withSides = [&](int32_t w, int32_t h) {
    ByteWriter sides;
    sides.i32(w), sides.i32(h);
    std::string b = good;
    b.replace(markerAt + 16, 8, sides.str());
    return b;
  };
  const std::string hostile = withSides(0, kGreatest);
  EXPECT_EQ(InChild(
                [&] {
                  try {
                    PageDocument::load(hostile);
                    return 1;
                  } catch (const Failure&) {
                    return 0;
                  }
                },
                60),
            "exited 0");
  struct Case {
    int32_t w, h;
    bool accepted;
  } cases[] = {
      {0, 0, true}, {0, kGreatest, false}, {kGreatest, 0, false}, {0, 1, false}, {1, 0, false}};
  for (auto c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
    std::string path = dir.write("bitmap.mxd", withSides(c.w, c.h));
    TLabelImage other;
    ASSERT_EQ(other.WinLoadFromFile(Utf8ToUtf16(path)), S_OK);
    if (c.accepted) {
      EXPECT_EQ(Read(other, &L::get_ErrorType), 0) << Utf16ToUtf8(Description(other));
    } else {
      const std::string expected = "ошибка загрузки документа : the file is damaged: a bitmap of " +
                                   std::to_string(c.w) + " x " + std::to_string(c.h) +
                                   " dots has no area";
      EXPECT_EQ(Description(other), U(expected.c_str()));
    }
  }
  // A bitmap of no area built in memory is saved as 0 x 0, so its document loads back.
  PageDocument built;
  auto rows = std::make_shared<MonoBitmap>(13, 3);
  rows->setBlack(12, 2);
  built.addPicture(
      Picture(16, 8).appended({record::Bitmap{marker, std::make_shared<MonoBitmap>(0, 5)},
                               record::Bitmap{Rect{0, 0, 13, 3}, rows}}),
      0, 0, 2, 1);
  const PageDocument back = PageDocument::load(built.save());
  EXPECT_EQ(back.save(), built.save());
  EXPECT_EQ(RenderPicture(back.storedPicture(0)), RenderPicture(built.storedPicture(0)));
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
