// The page composer's rules, driven in plain C++: no COM object, no windows, no printers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iomanip>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "core/Codec.h"
#include "core/Failure.h"
#include "core/graphics/Render.h"
#include "core/label/LabelPicture.h"
#include "core/pages/DocumentFile.h"
#include "core/pages/PageComposer.h"
#include "support/Process.h"

namespace corvantile {
namespace {

using testing::InChild;
using testing::ReadFile;
using testing::TempDir;

// The label the interface begins with: 30 x 20 mm, white.
Picture DefaultLabel() {
  // BeginLabelPicture fills the picture passed to it, so an empty one is made first. Each call
  // returns a separate label that a test may draw on freely.
  Picture label;
  BeginLabelPicture(label, 30, 20);
  return label;
}

// A composer as a label object holds it, with the label object's error state.
class ComposerTest : public ::testing::Test {
 protected:
  // Asked for afresh on each use, so a test sees the composer's present document after a load or a
  // new document.
  PageDocument& doc() { return composer.Document(); }
  // The sides in whole millimetres, width first, as the interface reports them. The pair compares
  // directly with a make_pair of two ints.
  std::pair<int32_t, int32_t> Size() const {
    return {composer.PageWidthMm(), composer.PageHeightMm()};
  }
  // Pages count from 1, objects on a page from 0. A missing index or an object that is a text
  // throws, which fails the test. The tests call this again after each add instead of holding on
  // to the reference.
  const PlacedPicture& PictureAt(int page, size_t index) {
    return std::get<PlacedPicture>(doc().page(page).objects.at(index));
  }
  // The error text is kept in Windows-1251, so it is turned into UTF-8 before it can be compared
  // with the literals here.
  std::string Description() const { return Cp1251ToUtf8(errors.Description); }

  TempDir dir;
  // Declared before the composer, which is constructed with it and writes into it; members are
  // built in this order and destroyed in reverse, so the error state outlives the composer.
  TErrorInfo errors;
  PageComposer composer{errors};
};

// The default printer's paper: one the page members name by number is taken by its code, any
// other paper by its size in millimetres; without a readable paper the document stays A4.
TEST(ComposerDefaults, ThePrintersPaperIsTheFirstPageSize) {
  // Expected sides are whole millimetres in portrait. Letter's 215.9 x 279.4 rounds to 216 x 279,
  // and a paper of 100 x 62 is turned to 62 x 100 because portrait puts the shorter side across.
  // Code 70 gives A6 its 105 x 148 even though the printer reports 1 x 2.
  struct Case {
    const char* what;
    std::optional<DefaultPaper> paper;
    Paper expected;
    int32_t width, height, code;
  } cases[] = {
      {"no paper", std::nullopt, Paper::A4, 210, 297, 9},
      {"A4", DefaultPaper{9, 210, 297}, Paper::A4, 210, 297, 9},
      {"A3", DefaultPaper{8, 297, 420}, Paper::A3, 297, 420, 8},
      {"Letter", DefaultPaper{1, 215.9, 279.4}, Paper::Letter, 216, 279, 1},
      {"A6 by code, whatever the size", DefaultPaper{70, 1, 2}, Paper::A6, 105, 148, 70},
      // B4 and the envelopes are in the table but beyond the numbered papers.
      {"B4", DefaultPaper{12, 257, 364}, Paper::Custom, 257, 364, 12},
      {"Envelope 10", DefaultPaper{20, 104.8, 241.3}, Paper::Custom, 105, 241, 20},
      {"a paper of its own", DefaultPaper{256, 100, 62}, Paper::Custom, 62, 100, 256},
      {"no code", DefaultPaper{0, 300, 150}, Paper::Custom, 150, 300, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh error state for each case, so a failure recorded for one paper can't show up under
    // the next.
    TErrorInfo errors;
    // The composer is const: everything checked below has to be set by the constructor alone.
    const PageComposer composer(errors, PrinterDefaults{"office", c.paper});
    EXPECT_EQ(composer.Printer().printerName, "office");
    EXPECT_EQ(composer.Document().paper(), c.expected);
    EXPECT_EQ(composer.Document().orientation(), Orientation::Portrait);
    EXPECT_EQ(std::make_pair(composer.PageWidthMm(), composer.PageHeightMm()),
              std::make_pair(c.width, c.height));
    // The printer's own code is kept even where the document calls the paper custom, as with 12
    // for B4 or 0 for a paper without a code.
    EXPECT_EQ(composer.Printer().paperCode, c.code);
    EXPECT_EQ(composer.Printer().orientation, Orientation::Portrait);
    EXPECT_EQ(errors.ErrorType, 0);
  }
}

// Paper numbers outside the list fall back instead of failing: 0, 9 and -4 give the same 210 x 297
// as 2. Orientation 2 is landscape and any other value tried here, such as 3 or 7, is portrait, so
// 1 with 2 gives 420 x 297 while 2 with 3 stays upright.
TEST_F(ComposerTest, NamedPapersAndOrientation) {
  EXPECT_EQ(Size(), std::make_pair(210, 297));  // A4 portrait at the start
  EXPECT_TRUE(composer.Printer().printerName.empty());
  struct Case {
    int32_t paper, orientation, width, height;
  } cases[] = {{9, 1, 210, 297}, {0, 1, 210, 297}, {2, 3, 210, 297}, {1, 2, 420, 297},
               {3, 1, 148, 210}, {4, 1, 105, 148}, {5, 1, 176, 250}, {6, 1, 162, 229},
               {7, 1, 216, 356}, {8, 1, 216, 279}, {8, 2, 279, 216}, {-4, 7, 210, 297}};
  for (auto c : cases) {
    SCOPED_TRACE(::testing::Message() << c.paper << "/" << c.orientation);
    composer.SetPageSize(c.paper, c.orientation);
    EXPECT_EQ(Size(), std::make_pair(c.width, c.height));
    EXPECT_EQ(composer.Printer().orientation,
              c.orientation == 2 ? Orientation::Landscape : Orientation::Portrait);
    // The expected code comes from the table entry of the document's own paper, so this checks
    // that the printer settings and the document stay in step.
    EXPECT_EQ(composer.Printer().paperCode, InfoOf(doc().paper()).windowsCode);
  }
  // One paper is checked against a fixed number as well, since the loop above would not notice a
  // wrong code in the table itself. 13 is the Windows code of B5.
  composer.SetPageSize(5, 1);
  EXPECT_EQ(composer.Printer().paperCode, 13);
  EXPECT_EQ(doc().paper(), Paper::B5);
  EXPECT_EQ(errors.ErrorType, 0);
}

// Orientation 1 puts the shorter side across, so 100 x 50 becomes 50 x 100. The values 0 and 2 put
// the longer one across: 100 x 50 stays as given and 50 x 100 is turned.
TEST_F(ComposerTest, CustomSizesAndTheirOrientationRule) {
  struct Case {
    int32_t w, h, orientation, width, height;
  } cases[] = {{100, 50, 1, 50, 100}, {100, 50, 0, 100, 50}, {50, 100, 2, 100, 50}};
  // A named paper comes first, so the printer settings hold a paper code that the custom sizes
  // could overwrite.
  composer.SetPageSize(3, 1);
  const int paperCode = composer.Printer().paperCode;
  // The last case leaves the page at 100 x 50, which the check after the new page relies on.
  for (auto c : cases) {
    composer.SetCustomPageSize(c.w, c.h, c.orientation);
    EXPECT_EQ(Size(), std::make_pair(c.width, c.height));
    EXPECT_EQ(doc().paper(), Paper::Custom);
    EXPECT_EQ(composer.Printer().orientation,
              c.orientation == 1 ? Orientation::Portrait : Orientation::Landscape);
    EXPECT_EQ(composer.Printer().paperCode, paperCode) << "a custom size keeps the paper code";
  }
  composer.NewPage();  // later pages take the custom size too
  EXPECT_EQ(Size(), std::make_pair(100, 50));
}

TEST_F(ComposerTest, LabelsArePlacedAtTrueSizeAndKeepTheirState) {
  Picture label = DefaultLabel();
  // At 10, 15 a label of 30 x 20 mm must end at 10 + 30 = 40 and 15 + 20 = 35.
  composer.AddLabel(10, 15, label);
  const PlacedPicture& first = PictureAt(1, 0);
  EXPECT_EQ(std::make_tuple(first.leftMm, first.topMm, first.rightMm, first.bottomMm),
            std::make_tuple(10.0, 15.0, 40.0, 35.0));
  // Counted before the line is drawn. The line adds one record to the caller's label, so the first
  // stored picture keeps this count only if AddLabel took a copy instead of sharing the label.
  size_t before = label.recordCount();
  DrawLineShape(label, {0, 0, 30, 20, 4});
  composer.AddLabel(50, 15, label);
  EXPECT_EQ(doc().storeSize(), 2u);
  EXPECT_EQ(doc().storedPicture(PictureAt(1, 0).store).recordCount(), before);
  EXPECT_EQ(doc().storedPicture(PictureAt(1, 1).store).recordCount(), before + 1);
  // A new label and a paper change move nothing already placed.
  BeginLabelPicture(label, 50, 50);
  // A3 landscape applies to the page that already exists: it becomes 420 mm wide, while the first
  // label's right edge stays at 40.
  composer.SetPageSize(1, 2);
  EXPECT_EQ(PictureAt(1, 0).rightMm, 40.0);
  EXPECT_EQ(RoundMm(doc().pageWidthMm(1)), 420);
  EXPECT_EQ(errors.ErrorType, 0);
}

// A document has at least one page, so deleting the sole page empties it instead of removing it.
TEST_F(ComposerTest, DeletingPages) {
  composer.AddLabel(1, 1, DefaultLabel());
  composer.DeleteCurrentPage();
  EXPECT_EQ(doc().pageCount(), 1);
  EXPECT_TRUE(doc().page(1).objects.empty());

  // Builds a document whose pages hold the texts "1", "2" and "3", so that a page can be
  // recognised after its number has changed. NewDocument already supplies page 1, hence the new
  // page just from the second round on; the last page made is the current one.
  auto threePages = [&] {
    composer.NewDocument();
    for (int n = 1; n <= 3; ++n) {
      if (n > 1) composer.NewPage();
      std::u16string number(1, static_cast<char16_t>(u'0' + n));
      composer.DrawText(0, 0, number, u"Arial", 10, u"", 0);
    }
  };
  threePages();
  ASSERT_EQ(doc().currentPage(), 3);
  // With the last page gone there is no page 3, so the current page steps back to 2.
  composer.DeleteCurrentPage();
  EXPECT_EQ(doc().pageCount(), 2);
  EXPECT_EQ(doc().currentPage(), 2);
  threePages();
  doc().setCurrentPage(1);
  // Deleting the first page keeps the current number at 1, but the former page 2 moves into that
  // place, which its text "2" proves.
  composer.DeleteCurrentPage();
  EXPECT_EQ(doc().currentPage(), 1);
  EXPECT_EQ(std::get<PlacedText>(doc().page(1).objects.at(0)).text, u"2");
  doc().setCurrentPage(7);  // ignored
  EXPECT_EQ(doc().currentPage(), 1);
  EXPECT_EQ(errors.ErrorType, 0);
}

// A new document drops the pages, their objects and the stored pictures, but keeps the paper kind
// and both sides. The size is a custom one because the starting A4 could not show the difference.
TEST_F(ComposerTest, NewDocumentKeepsThePaper) {
  composer.SetCustomPageSize(100, 50, 0);
  composer.AddLabel(1, 1, DefaultLabel());
  composer.NewPage();
  composer.NewDocument();
  EXPECT_EQ(doc().pageCount(), 1);
  EXPECT_EQ(doc().currentPage(), 1);
  EXPECT_TRUE(doc().page(1).objects.empty());
  EXPECT_EQ(doc().storeSize(), 0u);
  EXPECT_EQ(doc().paper(), Paper::Custom);
  EXPECT_EQ(Size(), std::make_pair(100, 50));
}

// Updates nest by a depth counter, and the views refresh when it comes back to zero. Operations
// that open a level of their own must leave the depth as they found it, even when they fail.
TEST_F(ComposerTest, UpdateBracket) {
  int refreshes = 0;
  doc().onRefresh = [&] { ++refreshes; };
  composer.EndUpdate();  // closing a closed bracket does nothing
  EXPECT_EQ(doc().updateDepth(), 0);
  composer.BeginUpdate();
  composer.BeginUpdate();
  composer.DrawText(5, 5, u"a", u"Arial", 10, u"", 0);
  composer.SetPageSize(1, 1);
  composer.SetCustomPageSize(10, 20, 1);
  composer.SaveToFile(u"/no/such/folder/doc.mxd");  // fails, still closes its level
  composer.LoadFromFile(u"/no/such.mxd");           // the same
  EXPECT_EQ(doc().updateDepth(), 2);
  EXPECT_EQ(refreshes, 0);
  // The first close goes from depth 2 to 1 and must stay silent; the second reaches 0 and gives
  // one refresh for all the work done inside.
  composer.EndUpdate();
  EXPECT_EQ(refreshes, 0);
  composer.EndUpdate();
  EXPECT_EQ(refreshes, 1);
  // Outside a bracket each operation that brackets itself refreshes once.
  composer.DrawText(5, 5, u"b", u"Arial", 10, u"", 0);
  EXPECT_EQ(refreshes, 2);
}

// The holder closes its level on every way out, and the views refresh once, at the outermost.
TEST(UpdateBracketHolder, ClosesItsLevelOnEveryWayOut) {
  // The holder works on a document directly, so no composer is needed here to catch or record a
  // failure.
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
    // Unwinding destroys the holder before the handler runs. The level is therefore closed and the
    // views refreshed a second time, although the work failed.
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
        // The inner block makes the holder close before ADD_FAILURE is reached; without it a
        // normal pass would report a lost failure before the refresh had thrown. The holder's
        // destructor must be allowed to throw, and must not let a second exception out during
        // unwinding, since either mistake ends the process.
        const UpdateBracket held(document);
        if (*work) fail(work);
      }
      ADD_FAILURE() << "the refresh failure was lost";
    } catch (const Failure& e) {
      EXPECT_STREQ(e.what(), *work ? work : "refresh");
    }
    // The level has to be given up even when the refresh throws, or the document would stay in
    // update mode and its views would stop refreshing.
    EXPECT_EQ(document.updateDepth(), 0);
  }
}

// Style words are separated by commas and may have spaces around them. The character set passed as
// 7 is held in the font as 204, the Windows value RUSSIAN_CHARSET, so the two numbers must not be
// mixed up.
TEST_F(ComposerTest, TextStyleWordsAndCharacterSets) {
  composer.DrawText(10, 20, u"Текст", u"DejaVu Sans", 12, u"  bold,underline ", 7);
  const auto& t = std::get<PlacedText>(doc().page(1).objects.at(0));
  EXPECT_TRUE(t.font.bold && t.font.underline && !t.font.italic && !t.font.strikeOut);
  EXPECT_EQ(t.font.charSet, 204);
  // The face name arrives as UTF-16 and is kept as UTF-8, while the text itself stays UTF-16.
  EXPECT_EQ(t.font.face, "DejaVu Sans");
  EXPECT_EQ(t.pointSize, 12);
  EXPECT_EQ(t.text, u"Текст");
  EXPECT_EQ(std::make_pair(t.leftMm, t.topMm), std::make_pair(10.0, 20.0));
}

// A view's refresh that fails is the failure of the operation that refreshed it: recorded with
// the operation's own text by those that record their failures, passed on by the others.
TEST_F(ComposerTest, FailuresAreRecordedWithTheOperationsText) {
  // The refresh runs when the outermost level closes, so each operation below does its work first
  // and fails at its end. Saving also fails by itself, because its folder does not exist.
  doc().onRefresh = [] { throw Failure("no view"); };
  // The recorded text is matched as a prefix, since the rest of the save message comes from the
  // failed save. Both paper setters add no words of their own and record the bare "no view".
  struct Case {
    const char* what;
    std::function<void()> act;
    const char* recorded;
  } cases[] = {
      {"new document", [&] { composer.NewDocument(); },
       "ошибка создания нового документа : no view"},
      {"label", [&] { composer.AddLabel(1, 1, DefaultLabel()); },
       "ошибка вывода  этикетки в документ: no view"},
      {"text", [&] { composer.DrawText(1, 1, u"x", u"Arial", 10, u"", 0); },
       "ошибка печати текста в документе : no view"},
      {"save", [&] { composer.SaveToFile(u"/no/such/folder/doc.mxd"); },
       "ошибка сохранения документа : "},
      {"paper", [&] { composer.SetPageSize(1, 1); }, "no view"},
      {"custom size", [&] { composer.SetCustomPageSize(10, 10, 1); }, "no view"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared before each act, so the type and text read below belong to this operation.
    errors.Clear();
    c.act();
    EXPECT_EQ(errors.ErrorType, 1);
    EXPECT_EQ(Description().substr(0, std::string(c.recorded).size()), c.recorded);
    EXPECT_EQ(doc().updateDepth(), 0);
  }
  errors.Clear();
  // These calls pass the failure to their caller and leave the error state at 0. BeginUpdate opens
  // a level without a refresh, so it succeeds, and the throw comes from the EndUpdate that closes
  // it.
  EXPECT_THROW(composer.NewPage(), Failure);
  EXPECT_THROW(composer.DeleteCurrentPage(), Failure);
  composer.BeginUpdate();
  EXPECT_THROW(composer.EndUpdate(), Failure);
  EXPECT_EQ(errors.ErrorType, 0);
}

// The label mixes a drawn shape with a clipped italic text, and the document has two pages with a
// label and a text on the second, so the round trip covers several kinds of record.
TEST_F(ComposerTest, SaveAndLoadKeepEveryObject) {
  Picture label = DefaultLabel();
  DrawEllipseShape(label, {2, 2, 28, 18, 3});
  record::Text run;
  run.text = u"Надпись";
  run.font.face = "Arial";
  run.font.height = 13;
  run.font.italic = true;
  run.x = 8, run.y = 30;
  run.clip = Rect{8, 8, 232, 80};
  // appended returns a new picture and leaves the old one as it was, so the result has to be
  // assigned back.
  label = label.appended({run});
  composer.SetCustomPageSize(150, 100, 2);
  composer.AddLabel(10, 15, label);
  composer.NewPage();
  composer.DrawText(5, 6, u"line", u"Arial", 9, u"strikeout", 0);
  composer.AddLabel(60, 40, label);
  std::string path = dir.file("doc.mxd");
  // The spaces and the tab around the path must be trimmed; the file is then read back under the
  // plain path.
  composer.SaveToFile(Utf8ToUtf16("  " + path + "\t"));
  EXPECT_EQ(errors.ErrorType, 0) << Description();
  std::string saved = doc().save();
  EXPECT_EQ(ReadFile(path), saved);
  doc().setCurrentPage(1);  // a loaded document opens at page 1
  // Taken again after the move to page 1, so that both documents are compared in the same state.
  saved = doc().save();

  TErrorInfo otherErrors;
  PageComposer other(otherErrors);
  other.LoadFromFile(Utf8ToUtf16(path));
  EXPECT_EQ(otherErrors.ErrorType, 0) << Cp1251ToUtf8(otherErrors.Description);
  PageDocument& loaded = other.Document();
  EXPECT_EQ(loaded.pageCount(), 2);
  EXPECT_EQ(loaded.currentPage(), 1);
  EXPECT_EQ(loaded.paper(), Paper::Custom);
  EXPECT_EQ(other.PageWidthMm(), 150);
  EXPECT_EQ(loaded.page(2).objects.size(), 2u);
  // The same label was added twice and takes two places in the store, so index 1 is the one on
  // page 2. Rendering compares what is drawn, beyond the match of the saved bytes.
  EXPECT_EQ(RenderPicture(loaded.storedPicture(1)), RenderPicture(doc().storedPicture(1)));
  EXPECT_EQ(loaded.save(), saved);
}

// A loaded document takes the open one's views and its open update levels.
TEST_F(ComposerTest, ALoadedDocumentKeepsTheViewsAndTheBracket) {
  composer.AddLabel(10, 15, DefaultLabel());
  const std::string path = dir.write("doc.mxd", doc().save());
  // The open document is emptied after its bytes are written, so a store of one picture later can
  // come from nothing but the file.
  composer.NewDocument();
  int refreshes = 0;
  doc().onRefresh = [&] { ++refreshes; };
  composer.BeginUpdate();
  composer.LoadFromFile(Utf8ToUtf16(path));
  ASSERT_EQ(errors.ErrorType, 0) << Description();
  EXPECT_EQ(doc().storeSize(), 1u);
  // The level opened before the load still counts on the loaded document. Were it lost, the
  // EndUpdate below would close nothing and the views would miss their refresh.
  EXPECT_EQ(doc().updateDepth(), 1);
  EXPECT_EQ(refreshes, 0);
  composer.EndUpdate();
  EXPECT_EQ(refreshes, 1);
}

TEST_F(ComposerTest, BadFilesLeaveTheOpenDocument) {
  composer.AddLabel(10, 15, DefaultLabel());
  composer.NewPage();
  // The reference for two purposes: each damaged file is made from these bytes, and the open
  // document must still save to exactly them after every refused load.
  std::string good = doc().save();
  // Overwrites as many bytes as it is given, so everything after the patch keeps its offset.
  auto replaceAt = [&](size_t at, std::string_view bytes) {
    std::string b = good;
    b.replace(at, bytes.size(), bytes);
    return b;
  };
  // Fields are little-endian: the version at offset 4, the paper byte at 8 and the store count at
  // 4 + 4 + 2 + 16 + 32 = 58, where FF FF FF 7F reads as 2147483647. The version bytes need an
  // explicit length, because a plain literal would end at its first zero.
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
    errors.Clear();
    composer.LoadFromFile(Utf8ToUtf16(path));
    EXPECT_EQ(errors.ErrorType, 1) << c.what;
    const std::string prefix = "ошибка загрузки документа : ";
    EXPECT_EQ(Description().substr(0, prefix.size()), prefix) << c.what;
    EXPECT_EQ(doc().pageCount(), 2) << c.what;
    EXPECT_EQ(doc().save(), good) << c.what;
    EXPECT_EQ(doc().updateDepth(), 0);
  }
  // The error state is not cleared first: the new failure replaces the text left by the loop.
  composer.LoadFromFile(u"/no/such/doc.mxd");
  EXPECT_EQ(Description(), "ошибка загрузки документа : cannot open /no/such/doc.mxd");
  // The size read-outs leave a failure readable.
  EXPECT_EQ(composer.PageWidthMm(), 210);
  EXPECT_EQ(errors.ErrorType, 1);
  // A failed save keeps an earlier file.
  const std::string earlier = dir.write("earlier.mxd", "earlier");
  errors.Clear();
  composer.SaveToFile(Utf8ToUtf16(dir.file("no/folder/x.mxd")));
  const std::string savePrefix = "ошибка сохранения документа : ";
  EXPECT_EQ(Description().substr(0, savePrefix.size()), savePrefix);
  // The window's forms throw instead of recording.
  errors.Clear();
  // These forms take a UTF-8 path and leave the reporting to the caller, so the error state must
  // stay at 0 after both.
  EXPECT_THROW(composer.LoadDocument(dir.file("missing.mxd")), Failure);
  EXPECT_THROW(composer.SaveDocument(dir.file("no/folder/x.mxd")), std::exception);
  EXPECT_EQ(errors.ErrorType, 0);
  EXPECT_EQ(ReadFile(earlier), "earlier");
}

// Page sides the interface can give, zero and negative ones included, up to the ends of the
// 32-bit range: each document saved comes back from its file as it was.
TEST_F(ComposerTest, EveryAcceptedPageSizeLoadsBackAsSaved) {
  constexpr int32_t kLeast = std::numeric_limits<int32_t>::min();
  constexpr int32_t kGreatest = std::numeric_limits<int32_t>::max();
  struct Case {
    int32_t w, h, orientation;
  } cases[] = {{-10, 20, 1},           {0, 0, 1},          {30000, 100, 2},
               {2000000000, 1, 1},     {-7, -3, 0},        {kGreatest, kGreatest, 1},
               {kLeast, kGreatest, 2}, {kLeast, kLeast, 1}};
  composer.AddLabel(10, 15, DefaultLabel());
  composer.DrawText(5, 6, u"line", u"Arial", 9, u"", 0);
  composer.NewPage();
  composer.AddLabel(60, 40, DefaultLabel());
  // All cases run on the same document, so each size also has to replace the one before it on both
  // pages.
  for (auto c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h << " / " << c.orientation);
    composer.SetCustomPageSize(c.w, c.h, c.orientation);
    ASSERT_EQ(errors.ErrorType, 0) << Description();
    // Portrait puts the shorter side across, every other orientation value the longer one.
    auto [shorter, longer] = std::minmax(c.w, c.h);
    // For -7 x -3 with orientation 0 the longer side is -3, so the page is -3 wide and -7 high.
    // The ordering goes by signed value, not by magnitude.
    auto expected =
        c.orientation == 1 ? std::make_pair(shorter, longer) : std::make_pair(longer, shorter);
    EXPECT_EQ(Size(), expected);
    doc().setCurrentPage(1);  // as a loaded document opens
    std::string path = dir.file("sizes.mxd");
    composer.SaveToFile(Utf8ToUtf16(path));
    ASSERT_EQ(errors.ErrorType, 0) << Description();

    TErrorInfo otherErrors;
    PageComposer other(otherErrors);
    other.LoadFromFile(Utf8ToUtf16(path));
    ASSERT_EQ(otherErrors.ErrorType, 0) << Cp1251ToUtf8(otherErrors.Description);
    PageDocument& loaded = other.Document();
    ASSERT_EQ(loaded.pageCount(), 2);
    for (int n = 1; n <= 2; ++n) {
      // Compared without a tolerance: the sides are written as doubles and must come back exactly,
      // even at the ends of the range.
      EXPECT_EQ(loaded.pageWidthMm(n), doc().pageWidthMm(n));
      EXPECT_EQ(loaded.pageHeightMm(n), doc().pageHeightMm(n));
      EXPECT_EQ(loaded.page(n).objects.size(), doc().page(n).objects.size());
    }
    EXPECT_EQ(std::make_pair(other.PageWidthMm(), other.PageHeightMm()), expected);
    EXPECT_EQ(loaded.paper(), Paper::Custom);
    EXPECT_EQ(loaded.orientation(), doc().orientation());
    EXPECT_EQ(loaded.save(), doc().save());
    // Saving the loaded document once more must give the same file, so repeated loads and saves
    // cannot drift.
    std::string again = dir.file("again.mxd");
    other.SaveToFile(Utf8ToUtf16(again));
    EXPECT_EQ(ReadFile(again), ReadFile(path));
  }
}

// The setters and the loader follow one rule for a page side: a value one of them refuses the
// other refuses too. Sides are given in millimetres and kept in inches.
TEST_F(ComposerTest, TheLoaderRefusesThePageSizesTheSettersRefuse) {
  // The file holds this size twice: the custom size as given, 100 first, and the page's own sides
  // after the portrait turn, 50 across. The two fields are patched separately below.
  composer.SetCustomPageSize(100, 50, 1);
  const std::string good = doc().save();  // one blank page, nothing stored
  // Byte offsets into the saved file, 10 for the custom width and 70 for the first page's width.
  // The second holds just while no picture is stored, since stored pictures come before the pages.
  constexpr size_t kCustomWidthAt = 4 + 4 + 1 + 1;
  constexpr size_t kPageWidthAt = kCustomWidthAt + 16 + 32 + 4 + 4 + 4;
  auto f64 = [](double v) {
    ByteWriter o;
    o.f64(v);
    return o.str();
  };
  // If the file layout ever shifts, these two stop the test before it patches the wrong bytes.
  ASSERT_EQ(good.substr(kCustomWidthAt, 8), f64(100 / kMmPerInch));
  ASSERT_EQ(good.substr(kPageWidthAt, 8), f64(doc().page(1).widthInches));
  // Tells whether a file with this side loads. A refusal has to carry the page size message, so a
  // load that fails for some other reason is reported and not taken for the range check.
  auto loads = [&](size_t at, double inches) {
    std::string bytes = good;
    bytes.replace(at, 8, f64(inches));
    std::string path = dir.write("patched.mxd", bytes);
    TErrorInfo otherErrors;
    PageComposer other(otherErrors);
    other.LoadFromFile(Utf8ToUtf16(path));
    if (otherErrors.ErrorType == 0) return true;
    EXPECT_EQ(Cp1251ToUtf8(otherErrors.Description),
              "ошибка загрузки документа : the file is damaged: a page size is out of range");
    return false;
  };
  // Calls the given setter with a fixed, valid second side of 10 mm, so the outcome depends on the
  // first side alone.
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
  // Every 32-bit integer is exact in a double, so greatest + 1 is truly 2147483648 and lies just
  // outside the range.
  const double least = std::numeric_limits<int32_t>::min();
  const double greatest = std::numeric_limits<int32_t>::max();
  // The rule is a range with both ends included, not a demand for sensible paper: zero, negative
  // and fractional sides pass, and one millimetre beyond either end is refused.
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
    composer.SetCustomPageSize(100, 50, 1);
    EXPECT_EQ(loads(kCustomWidthAt, c.mm / kMmPerInch), c.accepted);
    EXPECT_EQ(loads(kPageWidthAt, c.mm / kMmPerInch), c.accepted);
  }
  // A NaN compares false with every bound, so a check that merely looks for values below or above
  // the range would let it through.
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
TEST_F(ComposerTest, PagesOfAFileTakeTheFirstPageSize) {
  composer.SetCustomPageSize(100, 50, 0);
  composer.NewPage();
  const std::string good = doc().save();  // two blank pages, nothing stored
  // A blank page takes 20 bytes, its two sides being the first 16, so the second page starts at 70
  // + 20 = 90.
  constexpr size_t kSecondPageAt = 4 + 4 + 1 + 1 + 16 + 32 + 4 + 4 + 4 + 20;
  ByteWriter shape;
  shape.f64(50 / kMmPerInch), shape.f64(100 / kMmPerInch);
  std::string bytes = good;
  // Confirms the offset: both pages still have the same sides at this point, and then the second
  // is turned to 50 x 100.
  ASSERT_EQ(bytes.substr(kSecondPageAt - 20, 16), bytes.substr(kSecondPageAt, 16));
  bytes.replace(kSecondPageAt, 16, shape.str());
  TErrorInfo otherErrors;
  PageComposer other(otherErrors);
  other.LoadFromFile(Utf8ToUtf16(dir.write("older.mxd", bytes)));
  ASSERT_EQ(otherErrors.ErrorType, 0) << Cp1251ToUtf8(otherErrors.Description);
  // A page added after the load must follow the first page's 100 x 50 as well, not the odd size in
  // the file.
  other.NewPage();
  PageDocument& loaded = other.Document();
  ASSERT_EQ(loaded.pageCount(), 3);
  for (int n = 1; n <= 3; ++n)
    EXPECT_EQ(std::make_pair(RoundMm(loaded.pageWidthMm(n)), RoundMm(loaded.pageHeightMm(n))),
              std::make_pair(100, 50))
        << "page " << n;
}

// A bitmap with no area is 0 x 0: one that gives a row count without a row length is refused
// before a row is read (2^31 - 1 rows of no bytes took the loader minutes).
TEST(ComposerFiles, BitmapsWithoutAreaAreRefusedBeforeTheirRowsAreRead) {
  constexpr int32_t kGreatest = std::numeric_limits<int32_t>::max();
  TempDir dir;
  // Four unusual numbers that can be searched for in the saved bytes. They are written as 16 bytes
  // directly before the bitmap's own width and height, which is how withSides finds the 8 bytes to
  // replace.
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
  // Run in a child process, so a loader that did walk through all those rows would not hold up the
  // test process itself. The child returns 0 when the load is refused and 1 when it is accepted.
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
  // Both sides zero is the one accepted form. A single zero side is refused whichever side it is
  // and however small the other, as 0 x 1 and 1 x 0 show.
  struct Case {
    int32_t w, h;
    bool accepted;
  } cases[] = {
      {0, 0, true}, {0, kGreatest, false}, {kGreatest, 0, false}, {0, 1, false}, {1, 0, false}};
  for (auto c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
    std::string path = dir.write("bitmap.mxd", withSides(c.w, c.h));
    TErrorInfo errors;
    PageComposer other(errors);
    other.LoadFromFile(Utf8ToUtf16(path));
    if (c.accepted) {
      EXPECT_EQ(errors.ErrorType, 0) << Cp1251ToUtf8(errors.Description);
    } else {
      const std::string expected = "ошибка загрузки документа : the file is damaged: a bitmap of " +
                                   std::to_string(c.w) + " x " + std::to_string(c.h) +
                                   " dots has no area";
      EXPECT_EQ(Cp1251ToUtf8(errors.Description), expected);
    }
  }
  // A bitmap of no area built in memory is saved as 0 x 0, so its document loads back.
  PageDocument built;
  // The width of 13 is no multiple of 8, and the dot set is the last one of the last row, so a row
  // cut short in saving or loading would lose it.
  auto rows = std::make_shared<MonoBitmap>(13, 3);
  rows->setBlack(12, 2);
  built.addPicture(
      Picture(16, 8).appended({record::Bitmap{marker, std::make_shared<MonoBitmap>(0, 5)},
                               record::Bitmap{Rect{0, 0, 13, 3}, rows}}),
      0, 0, 2, 1);
  const PageDocument back = PageDocument::load(built.save());
  // The 0 x 5 bitmap comes back as 0 x 0, so the two documents are compared by their saved bytes
  // and by what they draw, not by the bitmap's sides in memory.
  EXPECT_EQ(back.save(), built.save());
  EXPECT_EQ(RenderPicture(back.storedPicture(0)), RenderPicture(built.storedPicture(0)));
}

}  // namespace
}  // namespace corvantile
