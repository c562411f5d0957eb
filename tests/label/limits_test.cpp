// Labels whose raster would pass the library's bitmap limit: every way out of the library that
// needs the raster refuses them cleanly, before it allocates anything of that size; the vector
// forms keep to their own range rules.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "pages/PagePrinterTest.h"
#include "support/LabelTesting.h"
#include "support/ModalScript.h"
#include "support/Process.h"
#include "windows/LabelPreview.h"
#include "windows/PagePreview.h"
#include "windows/WinPrinter.h"

namespace corvantile {
namespace {

using namespace std::chrono_literals;
using testing::Description;
using testing::PublishedDescription;
using testing::Read;
using testing::ReadFile;
using testing::TempDir;
using L = TLabelImage;

std::u16string U(const std::string& utf8) {
  return Utf8ToUtf16(utf8);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// While it lives, the process may map only a little more than it has now: far less than one
// raster of these labels would take, so any attempt to allocate one fails visibly instead of
// filling the machine. (The address sanitizer's shadow memory does not go with such a limit.)
class AddressSpaceBudget {
 public:
  explicit AddressSpaceBudget(rlim_t bytes) {
    if (kSanitized) return;
    // Every new thread would otherwise reserve a malloc arena of 64 MiB of address space, and Qt
    // starts a thread a core when it paints: on a many-core machine that alone passes the budget.
    mallopt(M_ARENA_MAX, 1);
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    EXPECT_EQ(getrlimit(RLIMIT_AS, &saved_), 0);
    rlimit limited = saved_;
    limited.rlim_cur = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + bytes;
    if (saved_.rlim_max != RLIM_INFINITY && limited.rlim_cur > saved_.rlim_max)
      limited.rlim_cur = saved_.rlim_max;
    active_ = setrlimit(RLIMIT_AS, &limited) == 0;
    EXPECT_TRUE(active_);
  }
  ~AddressSpaceBudget() {
    if (active_) setrlimit(RLIMIT_AS, &saved_);
  }
  AddressSpaceBudget(const AddressSpaceBudget&) = delete;
  AddressSpaceBudget& operator=(const AddressSpaceBudget&) = delete;

 private:
  rlimit saved_{};
  bool active_ = false;
};

// Well below one RGB raster of any label here (more than 1 GB each).
constexpr rlim_t kBudget = rlim_t{768} << 20;

// Labels the interface takes whose raster passes the limit. The printers' raster is the
// picture's, except that EZ2 labels 56 to 58 mm wide are printed 440 dots wide.
struct Oversized {
  const char* what;
  int32_t printerType;  // interface code: 1 EZ2, 2 EZ4, 3 CITIZEN521
  int32_t widthMm, heightMm;
  const char* pictureRefusal;  // what the bitmap limit says of the label's own raster
  const char* printRefusal;    // and of the printer's
  const char* wmfRefusal;      // nullptr: a Windows metafile holds it
  const char* emfRefusal;      // nullptr: an enhanced metafile holds it
};
const Oversized kOversized[] = {
    {"EZ2, as wide as it may be", 1, 58, 80000,
     "Out of memory: a bitmap of 464 x 640000 pixels exceeds the limit of 268435456 pixels",
     "Out of memory: a bitmap of 440 x 640000 pixels exceeds the limit of 268435456 pixels",
     "the label height in dots 640000 does not fit the 16-bit field of a Windows metafile "
     "(-32768 to 32767)",
     nullptr},
    {"EZ4", 2, 2100, 2100,
     "Out of memory: a bitmap of 16800 x 16800 pixels exceeds the limit of 268435456 pixels",
     "Out of memory: a bitmap of 16800 x 16800 pixels exceeds the limit of 268435456 pixels",
     nullptr, nullptr},
    {"CITIZEN521", 3, 2100, 2100,
     "Out of memory: a bitmap of 16800 x 16800 pixels exceeds the limit of 268435456 pixels",
     "Out of memory: a bitmap of 16800 x 16800 pixels exceeds the limit of 268435456 pixels",
     nullptr, nullptr},
    {"the largest label there is", 2, 268435455, 268435455,
     "Out of memory: a bitmap of 2147483640 x 2147483640 pixels exceeds the limit of 268435456 "
     "pixels",
     "Out of memory: a bitmap of 2147483640 x 2147483640 pixels exceeds the limit of 268435456 "
     "pixels",
     "the label width in dots 2147483640 does not fit the 16-bit field of a Windows metafile "
     "(-32768 to 32767)",
     "the frame right edge (0.01 mm) 56818837975 does not fit the 32-bit field of an enhanced "
     "metafile (-2147483648 to 2147483647)"},
};

class LimitsTest : public testing::PagePrinterTest {
 protected:
  void Begin(const Oversized& c) {
    ASSERT_EQ(label->put_PrinterType(c.printerType), S_OK);
    ASSERT_EQ(label->BeginLabel(c.widthMm, c.heightMm), S_OK) << c.what;
    ASSERT_EQ(Read(*label, &L::get_Width), c.widthMm);
    ASSERT_EQ(label->DrawEllipse(1, 1, 20, 15, 3), S_OK);
  }
  int32_t ErrorType() { return Read(*label, &L::get_ErrorType); }
  // What a save reports: empty when it saved, else the failure after the export's prefix.
  std::string Save(const std::string& path) {
    {
      AddressSpaceBudget budget(kBudget);
      EXPECT_EQ(label->SaveLabelToFile(U(path)), S_OK) << path;
    }
    if (ErrorType() == 0) return "";
    const std::string prefix = "ошибка сохранения этикетки в файл : ";
    std::string description = Utf16ToUtf8(Description(*label));
    EXPECT_EQ(description.substr(0, prefix.size()), prefix);
    return description.substr(std::min(prefix.size(), description.size()));
  }

  TempDir dir;
};

// Anything up to 32 bits of dots is a label; only beyond that BeginLabel fails.
TEST_F(LimitsTest, BeginLabelTakesEveryLabelOfThirtyTwoBitDots) {
  EXPECT_EQ(label->BeginLabel(268435455, 268435455), S_OK);
  EXPECT_EQ(Read(*label, &L::get_Height), 268435455);
  EXPECT_EQ(label->BeginLabel(268435456, 20), E_UNEXPECTED);
}

TEST_F(LimitsTest, RasterExportsAreRefusedAndKeepTheOldFile) {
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
TEST_F(LimitsTest, MetafilesKeepToTheirOwnRanges) {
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

// Nothing is built, so nothing is written or logged; the call fails as exhausted resources do.
TEST_F(LimitsTest, PrintingRefusesTheRaster) {
  label->put_EnableLog(1);
  std::string log = dir.file("jobs.log");
  label->put_LogFile(Variant(U(log)).get());
  for (const auto& c : kOversized) {
    Begin(c);
    for (const char16_t* type : {u"FILE_REWRITE", u"FILE_APPEND"}) {
      std::string path = dir.write("job.prn", "earlier");
      HRESULT result;
      {
        AddressSpaceBudget budget(kBudget);
        result = label->EZPrintLabel(1, Variant(type).get(), Variant(U(path)).get());
      }
      EXPECT_EQ(result, E_UNEXPECTED) << c.what;
      EXPECT_EQ(Utf16ToUtf8(PublishedDescription()), c.printRefusal) << c.what;
      EXPECT_EQ(ErrorType(), 0) << c.what;
      EXPECT_EQ(ReadFile(path), "earlier") << c.what;
    }
  }
  EXPECT_NE(access(log.c_str(), F_OK), 0) << "a job that was never built is not logged";
}

// The window is never built: its image would be the raster.
TEST_F(LimitsTest, PreviewRefusesTheRaster) {
  for (const auto& c : kOversized) {
    Begin(c);
    testing::ModalScript noWindow({});
    HRESULT result;
    {
      AddressSpaceBudget budget(kBudget);
      result = label->PreviewLabel();
    }
    EXPECT_EQ(result, E_UNEXPECTED) << c.what;
    EXPECT_EQ(Utf16ToUtf8(PublishedDescription()), c.pictureRefusal) << c.what;
  }
}

// The preview holds the label at its zoom as an image of its own; a zoom that would make that
// image pass the limit is not taken, and the view keeps what it showed.
TEST_F(LimitsTest, PreviewZoomStopsShortOfTheLimit) {
  std::vector<std::string> seen;  // zoom and the size of the view's image after each step
  testing::ModalScript script({[&](QWidget& w) {
    auto& window = dynamic_cast<TfmPreviewLabel&>(w);
    auto* view = testing::Find<QLabel>(w, "ImageView");
    AddressSpaceBudget budget(kBudget);
    for (int zoom : {400, 10000, 150}) {
      window.setZoom(zoom);
      QSize size = view->pixmap().size();
      seen.push_back(std::to_string(window.zoom()) + " %: " + std::to_string(size.width()) + " x " +
                     std::to_string(size.height()));
    }
    window.accept();
  }});
  ASSERT_EQ(label->PreviewLabel(), S_OK) << Utf16ToUtf8(PublishedDescription());
  // 240 x 160 dots at 10000 % would be 384 million pixels.
  EXPECT_EQ(seen,
            (std::vector<std::string>{"400 %: 960 x 640", "400 %: 960 x 640", "150 %: 360 x 240"}));
}

// The page document plays the label as vectors at the page's resolution, with no raster of the
// label: on the screen and on paper, where the part of it on the page shows in its place.
TEST_F(LimitsTest, PageDocumentPlaysTheLabelWithoutItsRaster) {
  for (const auto& c : kOversized) {
    Begin(c);
    ASSERT_EQ(label->DrawLine(-5, 10, 40, 10, 200), S_OK);  // black from the top to 22 mm down
    ASSERT_EQ(label->WinBeginNewDocument(), S_OK);
    AddressSpaceBudget budget(kBudget);
    ASSERT_EQ(label->WinAddCurrentLabel(10, 15), S_OK);
    EXPECT_EQ(ErrorType(), 0) << c.what << ": " << Utf16ToUtf8(Description(*label));
    ASSERT_EQ(label->WinPreview(), S_OK) << Utf16ToUtf8(PublishedDescription());
    label->PagePrinter()->Preview().grab();  // paints the page on the screen
    testing::ModalScript script({[](QWidget& w) {
      auto* dialog = qobject_cast<QPrintDialog*>(&w);
      ASSERT_NE(dialog, nullptr);
      dialog->printer()->setPrinterName("office");
      dialog->accept();
    }});
    ASSERT_EQ(label->WinPrint(), S_OK) << Utf16ToUtf8(PublishedDescription());
    EXPECT_EQ(ErrorType(), 0) << c.what << ": " << Utf16ToUtf8(Description(*label));
    label->PagePrinter()->Preview().close();
    auto job = printer().nextJob(60s);
    ASSERT_TRUE(job.has_value()) << c.what;
    std::string pdf = dir.write("job.pdf", *job);
    auto page = testing::RunCapture(
        {"/usr/bin/pdftoppm", "-r", "50.8", "-f", "1", "-l", "1", "-gray", pdf, dir.file("p")});
    ASSERT_EQ(page.status, 0) << c.what << ": " << page.err;
    QImage image(QString::fromStdString(dir.file("p-1.pgm")));
    ASSERT_FALSE(image.isNull()) << c.what;
    auto black = [&](double xMm, double yMm) {
      return qGray(image.pixel(int(xMm * 2), int(yMm * 2))) < 128;
    };
    EXPECT_TRUE(black(20, 25)) << c.what;
    EXPECT_TRUE(black(45, 35)) << c.what;
    EXPECT_FALSE(black(8, 25)) << c.what << ": left of the label";
    EXPECT_FALSE(black(25, 13)) << c.what << ": above the label";
    EXPECT_FALSE(black(70, 25)) << c.what << ": the label's white";
    EXPECT_FALSE(black(25, 45)) << c.what << ": below the line";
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
    const auto draw = [&](TLabelImage& label, size_t repeats) {
      std::u16string text = c.head;
      for (size_t i = 0; i < repeats; ++i)
        text += c.repeated;
      text += c.tail;
      EXPECT_EQ(label.BeginLabel(30, 20), S_OK);
      EXPECT_EQ(label.DrawText(1, 1, 29, 19, text, u"DejaVu Sans", 10, u"", 204, c.rotation,
                               c.hAlign, 1, c.wordWrap, c.wordWrap),
                S_OK);
      EXPECT_EQ(Read(label, &L::get_ErrorType), 0) << c.what;
    };
    TLabelImage huge, small;
    draw(huge, c.wordWrap != 0 ? 200'000 : 1'000'000);
    draw(small, c.wordWrap != 0 ? 400 : 200);
    const std::string path = dir.file("text.bmp");
    {
      AddressSpaceBudget budget(rlim_t{256} << 20);
      EXPECT_EQ(huge.SaveLabelToFile(U(path)), S_OK) << c.what;
    }
    EXPECT_EQ(Read(huge, &L::get_ErrorType), 0) << c.what << ": " << Utf16ToUtf8(Description(huge));
    const QImage shown = testing::Render(huge);
    EXPECT_GT(testing::BlackCount(shown), 100) << c.what;
    EXPECT_TRUE(shown == testing::Render(small)) << c.what;
  }
}

}  // namespace
}  // namespace corvantile
