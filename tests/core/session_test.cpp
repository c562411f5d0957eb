// The label session without COM, widgets or a scheduler: its services are test doubles that
// record what the session asks of them.
#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Codec.h"
#include "core/graphics/Render.h"
#include "core/session/LabelSession.h"
#include "core/thermal/ThermalPrinter.h"
#include "support/Process.h"

namespace corvantile {
namespace {

// Keeps every job: the destination kind, the name the printer settled and the bytes.
class RecordingSinks final : public OutputSinks {
 public:
  struct Job {
    Destination kind;
    std::string name;
    std::string bytes;
  };
  std::vector<Job> jobs;

  std::unique_ptr<OutputSink> Open(Destination kind, const std::string& name,
                                   TErrorInfo&) override {
    jobs.push_back({kind, name, {}});
    return std::make_unique<Sink>(jobs.back().bytes);
  }

 private:
  class Sink final : public OutputSink {
   public:
    explicit Sink(std::string& bytes) : bytes_(bytes) {}
    bool Send(const RepeatedBytes& job, const Announce& announce) override {
      announce(", destination : test");
      return job.forEachPiece([&](std::string_view piece) {
        bytes_.append(piece);
        return true;
      });
    }

   private:
    std::string& bytes_;
  };
};

class RecordingNotices final : public SessionNotices {
 public:
  std::vector<int32_t> alignments;
  void UnknownHorizontalAlignment(int32_t code) override { alignments.push_back(code); }
};

// A composer that writes each call it gets, with its arguments, to a shared log.
class RecordingPages final : public LabelPages {
 public:
  RecordingPages(TErrorInfo& errors, std::vector<std::string>& log) : errors_(errors), log_(log) {
    // As the page printer does when the default printer's paper cannot be read.
    errors_.Fail("made");
  }
  TErrorInfo& errors() { return errors_; }

  void NewDocument() override { log_.push_back("NewDocument"); }
  void NewPage() override { log_.push_back("NewPage"); }
  void AddLabel(int32_t leftMm, int32_t topMm, const Picture& label) override {
    log_.push_back("AddLabel " + std::to_string(leftMm) + " " + std::to_string(topMm) + " " +
                   std::to_string(label.width()) + "x" + std::to_string(label.height()));
  }
  void DrawText(const PageTextArgs& t) override {
    log_.push_back("DrawText " + std::to_string(t.left) + " " + std::to_string(t.top) + " " +
                   Utf16ToUtf8(t.text) + " " + Utf16ToUtf8(t.fontName) + " " +
                   std::to_string(t.fontSize) + " " + Utf16ToUtf8(t.fontStyle) + " " +
                   std::to_string(t.fontCharSet));
  }
  void SetPageSize(int32_t paperSize, int32_t orientation) override {
    log_.push_back("SetPageSize " + std::to_string(paperSize) + " " + std::to_string(orientation));
  }
  void SetCustomPageSize(int32_t widthMm, int32_t heightMm, int32_t orientation) override {
    log_.push_back("SetCustomPageSize " + std::to_string(widthMm) + " " + std::to_string(heightMm) +
                   " " + std::to_string(orientation));
  }
  void DeleteCurrentPage() override { log_.push_back("DeleteCurrentPage"); }
  void BeginUpdate() override { log_.push_back("BeginUpdate"); }
  void EndUpdate() override { log_.push_back("EndUpdate"); }
  void LoadFromFile(std::u16string_view name) override {
    log_.push_back("LoadFromFile " + Utf16ToUtf8(name));
  }
  void SaveToFile(std::u16string_view name) override {
    log_.push_back("SaveToFile " + Utf16ToUtf8(name));
  }
  int32_t PageWidthMm() const override { return 210; }
  int32_t PageHeightMm() const override { return 297; }
  void ShowPreview() override { log_.push_back("ShowPreview"); }
  void Print() override { log_.push_back("Print"); }
  bool HasWindows() const override { return false; }

 private:
  TErrorInfo& errors_;
  std::vector<std::string>& log_;
};

// A session over the doubles; the scheduler's answer is whatever printers holds when asked.
struct Host {
  RecordingSinks sinks;
  RecordingNotices notices;
  std::optional<std::vector<std::string>> printers = std::vector<std::string>{};
  int asked = 0;
  int made = 0;
  RecordingPages* pages = nullptr;
  std::vector<std::string> log;

  SessionServices services() {
    return SessionServices{sinks, notices,
                           [this] {
                             ++asked;
                             return printers;
                           },
                           [this](TErrorInfo& errors) {
                             ++made;
                             auto composer = std::make_unique<RecordingPages>(errors, log);
                             pages = composer.get();
                             return std::unique_ptr<LabelPages>(std::move(composer));
                           }};
  }
};

std::string Description(const LabelSession& session) {
  return Cp1251ToUtf8(session.Errors().Description);
}

TEST(LabelSession, WithoutPrintersItSaysSoAndThePageMembersDoNothing) {
  Host host;
  LabelSession session(host.services());
  EXPECT_EQ(session.Errors().ErrorType, 2);
  EXPECT_EQ(Description(session), kNoPrintersText);
  EXPECT_EQ(session.Pages(), nullptr);
  EXPECT_EQ(session.LabelPicture().width(), 240);
  EXPECT_EQ(session.LabelPicture().height(), 160);
  EXPECT_EQ(session.Thermal().Options().LabelWidth, 30);
  EXPECT_EQ(session.Thermal().Options().LabelHeight, 20);
  // An empty list is an answer: it holds for the session's life.
  host.printers = std::vector<std::string>{"office"};
  session.WinNewPage();
  EXPECT_EQ(session.WinPageWidth(), 0);
  EXPECT_EQ(session.WinPageHeight(), 0);
  EXPECT_EQ(host.asked, 1);
  EXPECT_EQ(host.made, 0);
  EXPECT_TRUE(host.log.empty());
}

TEST(LabelSession, ASilentSchedulerIsAskedAgainUntilItAnswers) {
  Host host;
  host.printers = std::nullopt;
  LabelSession session(host.services());
  EXPECT_EQ(session.Errors().ErrorType, 2);
  session.WinNewPage();
  EXPECT_EQ(session.WinPageWidth(), 0);
  EXPECT_EQ(host.asked, 3);
  host.printers = std::vector<std::string>{"office"};
  session.WinNewPage();
  session.WinNewPage();
  EXPECT_EQ(host.asked, 4);
  EXPECT_EQ(host.made, 1);
  ASSERT_NE(host.pages, nullptr);
  EXPECT_EQ(&host.pages->errors(), &session.Errors());
  EXPECT_EQ(host.log, (std::vector<std::string>{"NewPage", "NewPage"}));
}

TEST(LabelSession, ThePageMembersRunOnTheComposer) {
  Host host;
  host.printers = std::vector<std::string>{"office"};
  LabelSession session(host.services());
  // What the composer recorded while it was made is cleared, and nothing else is said.
  EXPECT_EQ(session.Errors().ErrorType, 0);
  EXPECT_EQ(session.Errors().Description, "");
  ASSERT_EQ(session.Pages(), host.pages);
  session.BeginLabel(50, 25);
  struct Case {
    std::function<void()> call;
    std::string logged;
  } cases[] = {
      {[&] { session.WinBeginNewDocument(); }, "NewDocument"},
      {[&] { session.WinNewPage(); }, "NewPage"},
      {[&] { session.WinAddCurrentLabel(7, -3); }, "AddLabel 7 -3 400x200"},
      {[&] {
         session.WinDrawText({5, 6, u"Привет", u"Arial", 12, u"bold", 0});
       },
       "DrawText 5 6 Привет Arial 12 bold 0"},
      {[&] { session.WinSetPageSize(3, 2); }, "SetPageSize 3 2"},
      {[&] { session.WinSetCustomPageSize(100, 150, 1); }, "SetCustomPageSize 100 150 1"},
      {[&] { session.WinDeleteCurrentPage(); }, "DeleteCurrentPage"},
      {[&] { session.WinBeginUpdate(); }, "BeginUpdate"},
      {[&] { session.WinEndUpdate(); }, "EndUpdate"},
      {[&] { session.WinLoadFromFile(u"in.mxd"); }, "LoadFromFile in.mxd"},
      {[&] { session.WinSaveToFile(u"out.mxd"); }, "SaveToFile out.mxd"},
      {[&] { session.WinPreview(); }, "ShowPreview"},
      {[&] { session.WinPrint(); }, "Print"},
  };
  for (const Case& c : cases) {
    host.log.clear();
    c.call();
    EXPECT_EQ(host.log, std::vector<std::string>{c.logged});
  }
  EXPECT_EQ(session.WinPageWidth(), 210);
  EXPECT_EQ(session.WinPageHeight(), 297);
  EXPECT_EQ(host.asked, 1);
}

TEST(LabelSession, BeginLabelTakesTheDefaultForSizesOfZeroOrLess) {
  struct Case {
    int32_t width, height, widthMm, heightMm;
  } cases[] = {{0, 0, 30, 20}, {-5, 7, 30, 7}, {58, -1, 58, 20}, {100, 150, 100, 150}};
  Host host;
  LabelSession session(host.services());
  for (const Case& c : cases) {
    session.BeginLabel(c.width, c.height);
    EXPECT_EQ(session.WidthMm(), c.widthMm) << c.width;
    EXPECT_EQ(session.HeightMm(), c.heightMm) << c.height;
    EXPECT_EQ(session.LabelPicture().width(), c.widthMm * 8);
    EXPECT_EQ(session.Thermal().Options().LabelWidth, c.widthMm);
    EXPECT_EQ(session.Thermal().Options().LabelHeight, c.heightMm);
    EXPECT_EQ(session.LabelPicture().recordCount(), 1u);  // the white background only
  }
}

TextArgs Text(int32_t hAlign) {
  TextArgs args;
  args.left = 2, args.top = 2, args.right = 40, args.bottom = 15;
  args.text = u"Proba";
  args.fontName = u"DejaVu Sans";
  args.fontSize = 10;
  args.hAlign = hAlign;
  return args;
}

QImage Drawn(const TextArgs& args, std::vector<int32_t>* asked = nullptr) {
  Host host;
  LabelSession session(host.services());
  session.DrawText(args);
  EXPECT_EQ(session.Errors().ErrorType, 2);  // unchanged: text drawn is no failure
  if (asked != nullptr) *asked = host.notices.alignments;
  return RenderPicture(session.LabelPicture());
}

TEST(LabelSession, AnUnknownHorizontalAlignmentIsAskedAboutAndDrawnLeftAligned) {
  const QImage left = Drawn(Text(1));
  const QImage right = Drawn(Text(2));
  EXPECT_NE(left, right);
  for (int32_t known : {1, 2, 3, 4}) {
    std::vector<int32_t> asked;
    Drawn(Text(known), &asked);
    EXPECT_TRUE(asked.empty()) << known;
  }
  for (int32_t unknown : {0, 5, -1, 1000}) {
    std::vector<int32_t> asked;
    EXPECT_EQ(Drawn(Text(unknown), &asked), left) << unknown;
    EXPECT_EQ(asked, std::vector<int32_t>{unknown});
  }
}

TEST(LabelSession, TextFailuresAreRecordedWithTheirReason) {
  Host host;
  LabelSession session(host.services());
  TextArgs huge = Text(1);
  huge.fontSize = 2'000'000'000;  // a height in dots beyond 32 bits
  const size_t blank = session.LabelPicture().recordCount();
  session.DrawText(huge);
  EXPECT_EQ(session.Errors().ErrorType, 1);
  EXPECT_EQ(Description(session).rfind("ошибка печати текста : Range check error", 0), 0u)
      << Description(session);
  EXPECT_EQ(session.LabelPicture().recordCount(), blank);
}

TEST(LabelSession, BarcodeRefusalsAreKeptAndOnlyTheTwoDimensionalOnesRecorded) {
  Host host;
  LabelSession session(host.services());
  session.Errors().Clear();
  BarcodeArgs ean;
  ean.left = 2, ean.top = 2, ean.right = 28, ean.bottom = 18;
  ean.barCodeType = 2;
  ean.value = u"NOT A NUMBER";
  session.DrawBarcode(ean);
  EXPECT_EQ(session.Errors().ErrorType, 0);
  EXPECT_FALSE(session.LastBarcodeError().empty());

  Symbol2DArgs qr{2, 2, 18, 18, 0, 6, u"A", u""};
  session.Draw2DBarcode(qr);
  const std::string reason =
      "Symbology 6 is not one of 1 QR Code, 2 Data Matrix, 3 GS1 Data Matrix, 4 GS1 QR Code, "
      "5 Aztec Code";
  EXPECT_EQ(Utf16ToUtf8(session.LastBarcodeError()), reason);
  EXPECT_EQ(session.Errors().ErrorType, 1);
  EXPECT_EQ(Description(session), "ошибка печати штрих-кода : " + reason);

  session.Errors().Clear();
  Pdf417Args pdf;
  pdf.left = 2, pdf.top = 2, pdf.right = 28, pdf.bottom = 18;
  pdf.value = u"1234";
  pdf.securityLevel = 10;
  session.DrawPdf417(pdf);
  EXPECT_FALSE(session.LastBarcodeError().empty());
  EXPECT_EQ(session.Errors().ErrorType, 1);
  EXPECT_EQ(Description(session),
            "ошибка печати штрих-кода : " + Utf16ToUtf8(session.LastBarcodeError()));

  // A barcode drawn empties the reason and records nothing.
  session.Errors().Clear();
  ean.value = u"590123412345";
  session.DrawBarcode(ean);
  EXPECT_EQ(session.LastBarcodeError(), u"");
  EXPECT_EQ(session.Errors().ErrorType, 0);
}

TEST(LabelSession, ImageAndFileNamesAreCheckedBeforeUse) {
  testing::TempDir dir;
  const std::string damaged = dir.write("damaged.bmp", "BM not a bitmap");
  struct Case {
    std::string name;
    std::string description;  // its start
  } cases[] = {
      {"", "ошибка печати изображения, некорректное имя файла "},
      {" \t", "ошибка печати изображения, некорректное имя файла  \t"},
      {dir.file("missing.bmp"),
       "ошибка печати изображения, некорректное имя файла " + dir.file("missing.bmp")},
      {dir.path(), "ошибка печати изображения, некорректное имя файла " + dir.path()},
      {damaged, "ошибка вывода изображения : "},
  };
  Host host;
  LabelSession session(host.services());
  const size_t blank = session.LabelPicture().recordCount();
  for (const Case& c : cases) {
    session.Errors().Clear();
    session.DrawImage(Utf8ToUtf16(c.name), {1, 1, 10, 10, 0});
    EXPECT_EQ(session.Errors().ErrorType, 1) << c.name;
    EXPECT_EQ(Description(session).rfind(c.description, 0), 0u) << Description(session);
  }
  EXPECT_EQ(session.LabelPicture().recordCount(), blank);
  for (const std::u16string& name : {std::u16string(), std::u16string(u" \r\n")}) {
    session.Errors().Clear();
    session.SaveLabelToFile(name);
    EXPECT_EQ(Description(session), "ошибка сохранения этикетки в файл, не задано имя файла");
  }
}

TEST(LabelSession, PaperCommandsGoToTheSettledDestination) {
  Host host;
  LabelSession session(host.services());
  session.Errors().Clear();
  int read = 0;
  const auto port = [&] {
    ++read;
    return PrintDestination{" port ", "  7\t"};
  };
  // Out of range: the destination is never read and nothing goes out.
  for (int32_t mm : {0, 30, -1, -2147483647 - 1}) {
    session.ForwardPaper(mm, port);
    session.BackupPaper(mm, port);
  }
  EXPECT_EQ(read, 0);
  EXPECT_TRUE(host.sinks.jobs.empty());

  session.ForwardPaper(1, port);
  session.BackupPaper(29, port);
  session.CutPaper({"RAW", "  zebra "});
  session.FormFeed({"port", ""});
  EXPECT_EQ(read, 2);
  EXPECT_EQ(session.Errors().ErrorType, 0) << Description(session);
  const std::string printerType = session.Thermal().Options().PrinterType;
  struct Expected {
    Destination kind;
    std::string name;
    std::string bytes;
  } expected[] = {{Destination::Port, "LPT7", FeedForwardCommand(kPrinterFamilies[0].name, 1)},
                  {Destination::Port, "LPT7", FeedBackwardCommand(kPrinterFamilies[0].name, 29)},
                  {Destination::Raw, "ZEBRA", CuttingCommand(printerType)},
                  {Destination::Port, "LPT", FormFeedCommand(printerType)}};
  ASSERT_EQ(host.sinks.jobs.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(host.sinks.jobs[i].kind, expected[i].kind) << i;
    EXPECT_EQ(host.sinks.jobs[i].name, expected[i].name) << i;
    EXPECT_EQ(host.sinks.jobs[i].bytes, expected[i].bytes) << i;
  }
  // A file is no destination for a command.
  session.FormFeed({"FILE", "x"});
  EXPECT_EQ(session.Errors().ErrorType, 1);
  EXPECT_EQ(host.sinks.jobs.size(), std::size(expected));
}

TEST(LabelSession, ThePreviewsPrintButtonClearsFirstAndSaysWhatWentWrong) {
  Host host;
  LabelSession session(host.services());
  session.BeginLabel(60, 20);
  session.Thermal().SetPrinterTypeCode(1);  // EZ2 takes labels up to 58 mm
  session.Errors().Fail("before");
  const std::string message = session.PrintFromPreview();
  EXPECT_EQ(session.Errors().ErrorType, 1);
  EXPECT_NE(Description(session), "before");
  EXPECT_EQ(message, "Ошибка печати этикетки : " + Description(session));
  EXPECT_TRUE(host.sinks.jobs.empty());
}

TEST(LabelSession, AHeadlessHostAnswersWithTheDefault) {
  Host host;
  DefaultAnswers answers;
  LabelSession session(
      SessionServices{host.sinks, answers, [] { return std::vector<std::string>{}; }, nullptr});
  session.DrawText(Text(9));
  EXPECT_EQ(session.Errors().ErrorType, 2);
  EXPECT_EQ(RenderPicture(session.LabelPicture()), Drawn(Text(1)));
}

}  // namespace
}  // namespace corvantile
