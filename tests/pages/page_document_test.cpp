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
#include <tuple>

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

// Each page member reaches the composer with its arguments in their order, and what the
// composer records is the object's error state. The composer's own rules are tested in
// composer_tests.
TEST_F(PageTest, EachPageMemberReachesTheComposer) {
  EXPECT_EQ(Size(), std::make_pair(210, 297));  // A4 portrait at the start
  ASSERT_EQ(label->WinSetPageSize(1, 2), S_OK);
  EXPECT_EQ(doc().paper(), Paper::A3);
  EXPECT_EQ(Size(), std::make_pair(420, 297));
  EXPECT_EQ(label->Composer()->Printer().paperCode, 8);
  EXPECT_EQ(label->Composer()->Printer().orientation, Orientation::Landscape);
  ASSERT_EQ(label->WinSetCustomPageSize(100, 50, 1), S_OK);
  EXPECT_EQ(doc().paper(), Paper::Custom);
  EXPECT_EQ(Size(), std::make_pair(50, 100));

  // The label added is the current one at the time of the call.
  ASSERT_EQ(label->WinAddCurrentLabel(10, 15), S_OK);
  const PlacedPicture& first = PictureAt(1, 0);
  EXPECT_EQ(std::make_tuple(first.leftMm, first.topMm, first.rightMm, first.bottomMm),
            std::make_tuple(10.0, 15.0, 40.0, 35.0));
  const size_t before = label->LabelPicture().recordCount();
  ASSERT_EQ(label->DrawLine(0, 0, 30, 20, 4), S_OK);
  ASSERT_EQ(label->WinAddCurrentLabel(50, 15), S_OK);
  EXPECT_EQ(doc().storedPicture(PictureAt(1, 0).store).recordCount(), before);
  EXPECT_EQ(doc().storedPicture(PictureAt(1, 1).store).recordCount(), before + 1);
  EXPECT_EQ(RenderPicture(doc().storedPicture(PictureAt(1, 1).store)), testing::Render(*label));

  ASSERT_EQ(label->WinDrawText(10, 20, u"Текст", u"DejaVu Sans", 12, u"  bold,underline ", 7),
            S_OK);
  const auto& t = std::get<PlacedText>(doc().page(1).objects.at(2));
  EXPECT_TRUE(t.font.bold && t.font.underline && !t.font.italic && !t.font.strikeOut);
  EXPECT_EQ(t.font.charSet, 204);
  EXPECT_EQ(t.font.face, "DejaVu Sans");
  EXPECT_EQ(t.text, u"Текст");
  EXPECT_EQ(t.pointSize, 12);
  EXPECT_EQ(std::make_pair(t.leftMm, t.topMm), std::make_pair(10.0, 20.0));

  ASSERT_EQ(label->WinNewPage(), S_OK);
  EXPECT_EQ(std::make_pair(doc().pageCount(), doc().currentPage()), std::make_pair(2, 2));
  ASSERT_EQ(label->WinDeleteCurrentPage(), S_OK);
  EXPECT_EQ(std::make_pair(doc().pageCount(), doc().currentPage()), std::make_pair(1, 1));

  int refreshes = 0;
  doc().onRefresh = [&] { ++refreshes; };
  ASSERT_EQ(label->WinBeginUpdate(), S_OK);
  EXPECT_EQ(doc().updateDepth(), 1);
  ASSERT_EQ(label->WinNewPage(), S_OK);
  EXPECT_EQ(refreshes, 0);
  ASSERT_EQ(label->WinEndUpdate(), S_OK);
  EXPECT_EQ(doc().updateDepth(), 0);
  EXPECT_EQ(refreshes, 1);
  doc().onRefresh = nullptr;

  const std::string path = dir.file("doc.mxd");
  ASSERT_EQ(label->WinSaveToFile(Utf8ToUtf16("  " + path + "\t")), S_OK);
  EXPECT_EQ(Read(*label, &L::get_ErrorType), 0) << Utf16ToUtf8(Description(*label));
  const std::string saved = doc().save();
  EXPECT_EQ(ReadFile(path), saved);
  ASSERT_EQ(label->WinBeginNewDocument(), S_OK);
  EXPECT_EQ(doc().pageCount(), 1);
  EXPECT_TRUE(doc().page(1).objects.empty());
  ASSERT_EQ(label->WinLoadFromFile(Utf8ToUtf16(path)), S_OK);
  EXPECT_EQ(Read(*label, &L::get_ErrorType), 0) << Utf16ToUtf8(Description(*label));
  EXPECT_EQ(doc().pageCount(), 2);
  EXPECT_EQ(doc().page(1).objects.size(), 3u);

  // A failure the composer records is the object's, and the size read-outs leave it readable.
  const std::string good = doc().save();
  ASSERT_EQ(
      label->WinLoadFromFile(Utf8ToUtf16(dir.write("bad.mxd", good.substr(0, good.size() / 2)))),
      S_OK);
  EXPECT_EQ(Read(*label, &L::get_ErrorType), 1);
  const std::u16string prefix = U("ошибка загрузки документа : the file is damaged");
  EXPECT_EQ(Description(*label).substr(0, prefix.size()), prefix);
  EXPECT_EQ(doc().save(), good);
  EXPECT_EQ(Read(*label, &L::get_WinPageWidth), 50);
  EXPECT_EQ(Read(*label, &L::get_WinPageHeight), 100);
  EXPECT_EQ(Read(*label, &L::get_ErrorType), 1);
  ASSERT_EQ(label->WinSaveToFile(Utf8ToUtf16(dir.file("no/folder/x.mxd"))), S_OK);
  const std::u16string savePrefix = U("ошибка сохранения документа : ");
  EXPECT_EQ(Description(*label).substr(0, savePrefix.size()), savePrefix);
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
