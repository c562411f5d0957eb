/*
 * Carries out page operations on one PageDocument and keeps the printer settings beside it.
 * Operations run through Reporting turn an exception into an entry in the shared error state;
 * LoadDocument and SaveDocument throw instead, and LoadFromFile and SaveToFile wrap them.
 * Operations of several steps hold an UpdateBracket, so views refresh once, after the last step.
 */
#include "core/pages/PageComposer.h"

#include <exception>
#include <fstream>
#include <utility>

#include "core/Codec.h"
#include "core/Failure.h"
#include "core/FileWrite.h"
#include "core/Messages.h"
#include "core/Rounding.h"
#include "core/label/Text.h"

namespace corvantile {
namespace {

// Records the failure of an operation that handles its own: a fixed text, then the message.
template <class Work>
void Reporting(TErrorInfo& errorInfo, std::string_view prefix, Work&& work) {
  // A bracket opened inside the work closes before the catch is reached, so a failure thrown by
  // its final refresh is recorded as well.
  try {
    work();
  } catch (const std::exception& e) {
    errorInfo.Fail(std::string(prefix) + e.what());
  }
}

std::string FileNameOf(std::u16string_view name) {
  return Utf16ToUtf8(TrimControls(name));
}

// The whole file is held in memory while it is loaded; this caps it at 1 GiB.
constexpr size_t kMaxDocumentBytes = size_t{1} << 30;
// The papers the page members name by number come first in kPapers.
constexpr size_t kNamedPapers = 8;

}  // namespace

PageComposer::PageComposer(TErrorInfo& errorInfo, const PrinterDefaults& defaults)
    : errorInfo_(errorInfo) {
  // Without a known paper the document stays A4 and the paper code keeps its default, 9. Code 5
  // matches Legal and sets it by name. Code 12 is B4, which lies past the first eight, so the page
  // takes the printer's measured size as a custom one while the code stays 12.
  printer_.printerName = defaults.printerName;
  if (!defaults.paper) return;
  const DefaultPaper& paper = *defaults.paper;
  printer_.paperCode = paper.windowsCode;
  for (const PaperInfo& p : kPapers)
    if (p.paper != Paper::Custom && p.windowsCode == paper.windowsCode &&
        static_cast<size_t>(p.paper) < kNamedPapers) {
      document_.setPaper(p.paper);
      return;
    }
  document_.setCustomSize(paper.widthMm, paper.heightMm);
}

void PageComposer::NewDocument() {
  Reporting(errorInfo_, messages::kNewDocumentFailed, [&] { document_.clear(); });
}

void PageComposer::NewPage() {
  document_.appendPage();
}

void PageComposer::AddLabel(int32_t leftMm, int32_t topMm, const Picture& label) {
  Reporting(errorInfo_, messages::kAddLabelFailed, [&] {
    double w = DotsToMillimetres(label.width());
    double h = DotsToMillimetres(label.height());
    // At 1/8 mm to a dot, a label of 800 x 400 dots placed at 10, 20 reaches to 110, 70.
    document_.addPicture(label, leftMm, topMm, leftMm + w, topMm + h);
  });
}

void PageComposer::DrawText(int32_t leftMm, int32_t topMm, std::u16string_view text,
                            std::u16string_view fontName, int32_t fontSize,
                            std::u16string_view fontStyle, int32_t fontCharSet) {
  Reporting(errorInfo_, messages::kDocumentTextFailed, [&] {
    const UpdateBracket bracket(document_);
    PlacedText placed;
    placed.leftMm = leftMm;
    placed.topMm = topMm;
    placed.text = std::u16string(text);
    placed.pointSize = fontSize;
    // The page document keeps the size in points; the font's height stays unused.
    placed.font =
        FontOf(ReadFontArguments(fontName, fontSize, fontStyle, fontCharSet), FontSpec{}.height);
    document_.addText(std::move(placed));
  });
}

void PageComposer::SetPageSize(int32_t paperSize, int32_t orientation) {
  Reporting(errorInfo_, "", [&] {
    // The number counts from 1 and the table from 0: 7 picks entry 6, Legal, while 0 or 9 becomes
    // 2, A4.
    int32_t size = paperSize >= 1 && paperSize <= int32_t{kNamedPapers} ? paperSize : 2;
    Orientation o = orientation == 2 ? Orientation::Landscape : Orientation::Portrait;
    const UpdateBracket bracket(document_);
    document_.setPaper(kPapers[static_cast<size_t>(size - 1)].paper);
    // Read back from the document, so the printer code names the paper that was really set.
    printer_.paperCode = InfoOf(document_.paper()).windowsCode;
    document_.setOrientation(o);
    printer_.orientation = o;
  });
}

void PageComposer::SetCustomPageSize(int32_t widthMm, int32_t heightMm, int32_t orientation) {
  Reporting(errorInfo_, "", [&] {
    Orientation o = orientation == 1 ? Orientation::Portrait : Orientation::Landscape;
    const UpdateBracket bracket(document_);
    // A refused size throws here, before either orientation changes. The next call then turns the
    // sides: 50 x 100 with orientation 2 becomes 100 wide and 50 high.
    document_.setCustomSize(widthMm, heightMm);
    document_.setOrientation(o);
    printer_.orientation = o;
  });
}

void PageComposer::DeleteCurrentPage() {
  document_.deletePage(document_.currentPage());
}

void PageComposer::LoadFromFile(std::u16string_view fileName) {
  Reporting(errorInfo_, messages::kLoadFailed, [&] { LoadDocument(FileNameOf(fileName)); });
}

void PageComposer::LoadDocument(const std::string& path) {
  const UpdateBracket bracket(document_);
  CommitFileBatchIfPending(path);  // a document a batch saved there is the one to load
  // Opening at the end makes tellg give the file's size. If tellg fails, its -1 turns into a huge
  // unsigned number and the limit below refuses it.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) throw Failure("cannot open " + path);
  auto size = static_cast<uint64_t>(in.tellg());
  if (size > kMaxDocumentBytes) throw Failure("the file is too large for a document");
  std::string bytes(static_cast<size_t>(size), '\0');
  in.seekg(0);
  if (!in.read(bytes.data(), static_cast<std::streamsize>(size)))
    throw Failure("cannot read " + path);
  // Read into a fresh document; the open one is replaced only when all of it was read.
  PageDocument loaded = PageDocument::load(bytes);
  // The callback belongs to the views, not to the file, so it moves to the new document, and only
  // once loading has succeeded.
  loaded.onRefresh = std::move(document_.onRefresh);
  // The open levels are copied so that each pending endUpdate still finds its own. With one
  // caller's level and the bracket above, the depth is 2; the bracket takes it to 1 and the
  // caller's own close refreshes.
  for (int i = 0; i < document_.updateDepth(); ++i)
    loaded.beginUpdate();
  document_ = std::move(loaded);
}

void PageComposer::SaveToFile(std::u16string_view fileName) {
  Reporting(errorInfo_, messages::kSaveDocumentFailed, [&] { SaveDocument(FileNameOf(fileName)); });
}

void PageComposer::SaveDocument(const std::string& path) {
  const UpdateBracket bracket(document_);
  // The bytes are complete before the write begins, so a failure while building them does not
  // touch the file.
  WriteFileReplacing(path, document_.save());
}

// Whole millimetres only: a portrait Letter page, 215.9 x 279.4, reads as 216 x 279.
int32_t PageComposer::PageWidthMm() const {
  return RoundMm(document_.pageWidthMm(document_.currentPage()));
}

int32_t PageComposer::PageHeightMm() const {
  return RoundMm(document_.pageHeightMm(document_.currentPage()));
}

}  // namespace corvantile
