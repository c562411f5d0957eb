// The page document for ordinary printers: pages of one paper and orientation, labels placed at
// their true size and one-line texts, a store of placed pictures and the update bracket; saved
// to and loaded from .mxd files.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/graphics/Picture.h"

namespace corvantile {

enum class Paper : uint8_t {
  A3,
  A4,
  A5,
  A6,
  B5,
  C5,
  Legal,
  Letter,
  Custom,
  B4,
  Envelope_09,
  Envelope_10,
  Envelope_11,
  Envelope_12,
  Envelope_14,
  Tabloid,
  Ledger,
  Executive
};

struct PaperInfo {
  Paper paper;
  const char* name;
  double widthInches;  // portrait
  double heightInches;
  int windowsCode;  // the printer paper code (DMPAPER) of the same paper
};

constexpr double kMmPerInch = 25.4;
constexpr double Mm(double mm) {
  return mm / kMmPerInch;
}

// In the order the page parameters dialog lists them. Custom has no size of its own.
inline constexpr std::array<PaperInfo, 18> kPapers = {{
    {Paper::A3, "A3", Mm(297), Mm(420), 8},
    {Paper::A4, "A4", Mm(210), Mm(297), 9},
    {Paper::A5, "A5", Mm(148.5), Mm(210), 11},
    {Paper::A6, "A6", Mm(105), Mm(148), 70},
    {Paper::B5, "B5", 6.92, 9.84, 13},
    {Paper::C5, "C5", 6.38, 9.02, 28},
    {Paper::Legal, "Legal", 8.5, 14, 5},
    {Paper::Letter, "Letter", 8.5, 11, 1},
    {Paper::Custom, "Custom", 0, 0, 256},
    {Paper::B4, "B4", Mm(257), Mm(364), 12},  // JIS B4, as the printer code means it
    {Paper::Envelope_09, "Envelope_09", 3.875, 8.875, 19},
    {Paper::Envelope_10, "Envelope_10", 4.125, 9.5, 20},
    {Paper::Envelope_11, "Envelope_11", 4.5, 10.375, 21},
    {Paper::Envelope_12, "Envelope_12", 4.75, 11, 22},
    {Paper::Envelope_14, "Envelope_14", 5, 11.5, 23},
    {Paper::Tabloid, "Tabloid", 11, 17, 3},
    {Paper::Ledger, "Ledger", 17, 11, 4},
    {Paper::Executive, "Executive", 7.25, 10.5, 7},
}};

const PaperInfo& InfoOf(Paper paper);

// The page sides the document takes: every whole millimetre the interface can give, zero and
// negative ones included, and nothing beyond. Setters and the file reader apply this one rule
// to the inches the document keeps, so whatever a document holds loads back from its file.
inline constexpr int32_t kLeastPageSideMm = std::numeric_limits<int32_t>::min();
inline constexpr int32_t kGreatestPageSideMm = std::numeric_limits<int32_t>::max();
constexpr bool PageSideAccepted(double inches) {
  return inches >= kLeastPageSideMm / kMmPerInch && inches <= kGreatestPageSideMm / kMmPerInch;
}

enum class Orientation : uint8_t { Portrait, Landscape };

struct PlacedPicture {
  double leftMm = 0, topMm = 0, rightMm = 0, bottomMm = 0;
  uint32_t store = 0;  // index into the picture store
};

struct PlacedText {
  double leftMm = 0, topMm = 0;
  std::u16string text;
  FontSpec font;  // height unused: the size is in points
  int32_t pointSize = 10;
};

using PageObject = std::variant<PlacedPicture, PlacedText>;

// What a page may hold, one rule for the loader (which refuses the rest) and the painter (which
// leaves the rest out). The interface places labels at their true size, a dot to 1/8 mm along
// both axes, at whole millimetres of the 32-bit range. A placed picture is drawn when each axis
// scales it between 1/8 and 8 times its true size: nothing comes out squeezed more than 64 to 1,
// and text squeezed far beyond that is what the font rasteriser cannot draw. Every position of a
// placed object lies within 2^32 mm of the paper's corner. A picture without area draws nothing,
// whatever its rectangle.
inline constexpr double kTrueSizeMmPerDot = 0.125;
inline constexpr double kLeastPlacementScale = 1.0 / 8;
inline constexpr double kGreatestPlacementScale = 8;
inline constexpr double kGreatestPositionMm = 4294967296.0;
bool PositionAccepted(double mm);
bool PlacementScaleAccepted(const PlacedPicture& placement, const Picture& picture);
bool PlacementAccepted(const PlacedPicture& placement, const Picture& picture);
bool PlacementAccepted(const PlacedText& text);

struct Page {
  double widthInches = 0, heightInches = 0;
  std::vector<PageObject> objects;
};

struct Margins {
  double left = 0, top = 0, right = 0, bottom = 0;  // inches
};

class PageDocument {
 public:
  PageDocument();  // one blank A4 portrait page

  int pageCount() const { return static_cast<int>(pages_.size()); }
  int currentPage() const { return current_; }
  void setCurrentPage(int number);  // values outside 1..pageCount are ignored
  const Page& page(int number) const { return pages_.at(static_cast<size_t>(number - 1)); }
  const Picture& storedPicture(uint32_t index) const { return store_.at(index); }
  size_t storeSize() const { return store_.size(); }

  // One blank page, page 1 current, the picture store emptied; paper and orientation stay.
  void clear();
  void appendPage();
  // Removes a page; the one after it takes its number (the one before, for the last page).
  void deletePage(int number);

  // The document keeps one page size: every page has it and pages added later take it.
  Paper paper() const { return paper_; }
  Orientation orientation() const { return orientation_; }
  // A named paper sizes every page from the table, oriented; Custom keeps the present size.
  void setPaper(Paper paper);
  // Paper Custom with these side lengths, oriented. Failure for a side outside the rule above,
  // leaving the document as it was.
  void setCustomSize(double widthMm, double heightMm);
  // Reshapes the page size: portrait puts the shorter side across, landscape the longer one.
  void setOrientation(Orientation orientation);
  // Paper Custom with exactly this page size, whatever the orientation says; Failure as above.
  void setPageSizeExactly(double widthMm, double heightMm);
  double pageWidthMm(int number) const { return page(number).widthInches * kMmPerInch; }
  double pageHeightMm(int number) const { return page(number).heightInches * kMmPerInch; }

  void addPicture(const Picture& picture, double leftMm, double topMm, double rightMm,
                  double bottomMm);
  void addText(PlacedText text);

  const Margins& margins() const { return margins_; }
  void setMargins(const Margins& margins) { margins_ = margins; }

  // While the bracket is open the views are not refreshed; closing the outermost level
  // refreshes them once; closing a closed bracket does nothing.
  void beginUpdate() { ++updateDepth_; }
  void endUpdate();
  int updateDepth() const { return updateDepth_; }
  std::function<void()> onRefresh;

  // The .mxd form of the whole document.
  std::string save() const;
  // A document read from .mxd bytes; Failure naming the damage for any bad file.
  static PageDocument load(std::string_view bytes);

 private:
  void resizePages(double widthInches, double heightInches);
  void refresh();

  std::vector<Page> pages_;
  int current_ = 1;
  Paper paper_ = Paper::A4;
  Orientation orientation_ = Orientation::Portrait;
  double customWidth_ = 0, customHeight_ = 0;  // inches, the custom paper's sides as last given
  double pageWidth_ = InfoOf(Paper::A4).widthInches;  // inches, the size of every page
  double pageHeight_ = InfoOf(Paper::A4).heightInches;
  std::vector<Picture> store_;
  Margins margins_;
  int updateDepth_ = 0;
};

// Holds one level of the update bracket open for as long as it lives and closes it on every way
// out. A refresh that fails as a normal exit closes the outermost level reaches the caller; while
// an exception unwinds, the level is closed and that exception stays the one that leaves.
class UpdateBracket {
 public:
  explicit UpdateBracket(PageDocument& document);
  ~UpdateBracket() noexcept(false);
  UpdateBracket(const UpdateBracket&) = delete;
  UpdateBracket& operator=(const UpdateBracket&) = delete;

 private:
  PageDocument& document_;
  int unwinding_;  // the exceptions in flight when the level was opened
};

// Millimetres as the interface reads them: rounded half to even, held in the 32-bit range.
int32_t RoundMm(double mm);

}  // namespace corvantile
