/*
 * Keeps a document's pages in memory, changes their size and contents, and saves and loads the
 * whole. Pictures sit in one store and placements refer to them by index, so the store's order
 * must not change while pages use it. Page sizes are kept in inches and pass through resizePages,
 * which gives every page the same size. Changes to pages and objects end in refresh, which stays
 * silent while an update bracket is open. load reads the fields in exactly the order save writes
 * them.
 */
#include "core/pages/PageDocument.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <utility>

#include "core/Failure.h"
#include "core/Rounding.h"
#include "core/pages/DocumentFile.h"

namespace corvantile {
namespace {

constexpr char kMagic[4] = {'Q', 'M', 'X', 'D'};
constexpr uint32_t kVersion = 1;
constexpr uint32_t kMaxPages = 100'000;
// Used twice on load: for the stored pictures and for the objects of a single page.
constexpr uint32_t kMaxObjects = 1'000'000;
constexpr uint8_t kPictureTag = 1, kTextTag = 2;
// The shortest page object in a file: a text with no characters and no face name.
constexpr size_t kLeastObjectBytes = 1 + 16 + 4 + (4 + 4 + 1 + 1) + 4;

[[noreturn]] void Bad(const std::string& what) {
  throw Failure("the file is damaged: " + what);
}

constexpr const char* kSideOutOfRange = "a page size is out of range";
constexpr const char* kUndrawableScale = "a picture is placed at a scale that cannot be drawn";
constexpr const char* kTooFar = "an object is placed too far from the page";

double LoadedSide(ByteReader& in) {
  double inches = in.f64();
  if (!PageSideAccepted(inches)) Bad(kSideOutOfRange);
  return inches;
}

// Millimetres given to a setter, in the inches the document keeps.
std::pair<double, double> AcceptedSides(double widthMm, double heightMm) {
  // Both sides are tested before a setter changes anything, so a Failure leaves the document
  // untouched. The limits are divided by the same constant, so the greatest whole millimetre still
  // passes; NaN fails the comparisons.
  const double w = widthMm / kMmPerInch, h = heightMm / kMmPerInch;
  if (!PageSideAccepted(w) || !PageSideAccepted(h)) throw Failure(kSideOutOfRange);
  return {w, h};
}

bool CornersAccepted(const PlacedPicture& p) {
  return PositionAccepted(p.leftMm) && PositionAccepted(p.topMm) && PositionAccepted(p.rightMm) &&
         PositionAccepted(p.bottomMm);
}

// Returns the side across, then the side down. Ledger, 17 x 11 in the table, becomes 11 x 17 in
// portrait; sides already in the right order stay as they are.
std::pair<double, double> Oriented(double w, double h, Orientation orientation) {
  if (orientation == Orientation::Portrait) return {std::min(w, h), std::max(w, h)};
  return {std::max(w, h), std::min(w, h)};
}

}  // namespace

bool PositionAccepted(double mm) {
  return std::abs(mm) <= kGreatestPositionMm;  // never NaN
}

// A picture of 400 dots is 50 mm at true size, so widths from 6.25 to 400 mm pass. A right edge
// left of the left edge gives a negative scale and fails. The test for area comes first and also
// keeps the division from meeting zero dots.
bool PlacementScaleAccepted(const PlacedPicture& p, const Picture& picture) {
  if (picture.width() <= 0 || picture.height() <= 0) return true;
  auto accepted = [](double mm, int32_t dots) {
    const double scale = mm / dots / kTrueSizeMmPerDot;
    return scale >= kLeastPlacementScale && scale <= kGreatestPlacementScale;
  };
  return accepted(p.rightMm - p.leftMm, picture.width()) &&
         accepted(p.bottomMm - p.topMm, picture.height());
}

// The loader calls the two halves separately so that each failure gets its own message.
bool PlacementAccepted(const PlacedPicture& p, const Picture& picture) {
  return CornersAccepted(p) && PlacementScaleAccepted(p, picture);
}

bool PlacementAccepted(const PlacedText& text) {
  return PositionAccepted(text.leftMm) && PositionAccepted(text.topMm);
}

// The enum value is the index, so kPapers must stay in the order of Paper. Custom yields sides of
// 0, which is why setPaper handles it before looking here.
const PaperInfo& InfoOf(Paper paper) {
  return kPapers[static_cast<size_t>(paper)];
}

// A value such as 2.5000000000000004 settles to 2.5 and then goes to the even 2; without the first
// step it would become 3.
int32_t RoundMm(double mm) {
  // Sizes kept in inches come back a hair off whole or half millimetres; settle that first.
  const double rounded = RoundHalfEven(std::round(mm * 1e6) / 1e6);
  // clamp lets NaN through, and converting NaN or a value outside the range to an integer is
  // undefined, so both are dealt with before the cast.
  if (std::isnan(rounded)) return 0;
  return static_cast<int32_t>(std::clamp(rounded, double{std::numeric_limits<int32_t>::min()},
                                         double{std::numeric_limits<int32_t>::max()}));
}

PageDocument::PageDocument() {
  clear();
}

void PageDocument::setCurrentPage(int number) {
  if (number >= 1 && number <= pageCount()) current_ = number;
}

// The members change along with the pages, because appendPage takes its size from them. Placed
// objects keep their positions.
void PageDocument::resizePages(double widthInches, double heightInches) {
  pageWidth_ = widthInches, pageHeight_ = heightInches;
  for (Page& p : pages_)
    p.widthInches = pageWidth_, p.heightInches = pageHeight_;
  refresh();
}

// Pages and store are both emptied before appendPage refreshes, so a listener never meets a
// placement whose picture is gone.
void PageDocument::clear() {
  pages_.clear();
  store_.clear();
  appendPage();
  current_ = 1;
}

// The new page becomes current, so the next picture or text lands on it.
void PageDocument::appendPage() {
  pages_.push_back(Page{pageWidth_, pageHeight_, {}});
  current_ = pageCount();
  refresh();
}

// Of three pages, deleting 2 makes the old page 3 the current page 2; deleting 3 makes page 2
// current. Deleting the sole page puts a blank one in its place, so there is always a current
// page. Its pictures stay in the store, since removing them would shift the indices other
// placements hold.
void PageDocument::deletePage(int number) {
  if (number < 1 || number > pageCount()) return;
  pages_.erase(pages_.begin() + (number - 1));
  if (pages_.empty()) {
    appendPage();
    current_ = 1;
  } else {
    current_ = std::min(number, pageCount());
  }
  refresh();
}

void PageDocument::setPaper(Paper paper) {
  paper_ = paper;
  if (paper == Paper::Custom) {
    // The present page size becomes the custom size, so nothing needs resizing.
    customWidth_ = pageWidth_, customHeight_ = pageHeight_;
    return refresh();
  }
  auto [w, h] = Oriented(InfoOf(paper).widthInches, InfoOf(paper).heightInches, orientation_);
  resizePages(w, h);
}

// The custom sides are kept as given while the page is turned: 300 x 200 mm in portrait remains
// 300 x 200 here but makes pages 200 across and 300 down.
void PageDocument::setCustomSize(double widthMm, double heightMm) {
  auto [w, h] = AcceptedSides(widthMm, heightMm);
  paper_ = Paper::Custom;
  customWidth_ = w, customHeight_ = h;
  auto [across, down] = Oriented(w, h, orientation_);
  resizePages(across, down);
}

// Works from the present page size, not the paper table, so it also reshapes a custom or exact
// size.
void PageDocument::setOrientation(Orientation orientation) {
  orientation_ = orientation;
  auto [w, h] = Oriented(pageWidth_, pageHeight_, orientation);
  resizePages(w, h);
}

// Skips Oriented and leaves orientation_ alone, so the two may disagree until setOrientation or
// another sizing call.
void PageDocument::setPageSizeExactly(double widthMm, double heightMm) {
  auto [w, h] = AcceptedSides(widthMm, heightMm);
  paper_ = Paper::Custom;
  customWidth_ = w, customHeight_ = h;
  resizePages(w, h);
}

// The picture is stored first, so size() - 1 is its index. current_ stays within 1 to pageCount,
// which makes current_ - 1 a valid page index.
void PageDocument::addPicture(const Picture& picture, double leftMm, double topMm, double rightMm,
                              double bottomMm) {
  store_.push_back(picture);  // every placement keeps its own copy
  pages_[static_cast<size_t>(current_ - 1)].objects.emplace_back(
      PlacedPicture{leftMm, topMm, rightMm, bottomMm, static_cast<uint32_t>(store_.size() - 1)});
  refresh();
}

void PageDocument::addText(PlacedText text) {
  pages_[static_cast<size_t>(current_ - 1)].objects.emplace_back(std::move(text));
  refresh();
}

// From depth 2 the first call only counts down and the second refreshes. The depth drops before
// the refresh, which would otherwise stay silent, and the level is closed even if the listener
// throws.
void PageDocument::endUpdate() {
  if (updateDepth_ == 0) return;
  if (--updateDepth_ == 0) refresh();
}

UpdateBracket::UpdateBracket(PageDocument& document)
    : document_(document), unwinding_(std::uncaught_exceptions()) {
  document_.beginUpdate();
}

UpdateBracket::~UpdateBracket() noexcept(false) {
  // Comparing counts tells whether this scope is being left by a new exception. A bracket opened
  // inside a destructor during unwinding already started with one in flight, so its ordinary end
  // still counts as normal.
  if (std::uncaught_exceptions() <= unwinding_) {
    document_.endUpdate();
    return;
  }
  // A second exception here would end the program; the one already leaving says what failed.
  try {
    document_.endUpdate();
  } catch (...) {
  }
}

// The listener is tested because calling an empty std::function throws.
void PageDocument::refresh() {
  if (updateDepth_ == 0 && onRefresh) onRefresh();
}

std::string PageDocument::save() const {
  ByteWriter o;
  for (char c : kMagic)
    o.u8(static_cast<uint8_t>(c));
  o.u32(kVersion);
  o.u8(static_cast<uint8_t>(paper_));
  o.u8(static_cast<uint8_t>(orientation_));
  o.f64(customWidth_);
  o.f64(customHeight_);
  o.f64(margins_.left), o.f64(margins_.top), o.f64(margins_.right), o.f64(margins_.bottom);
  // The store goes before the pages so that load can check each placement's index and scale as
  // soon as it reads it.
  o.u32(static_cast<uint32_t>(store_.size()));
  for (const Picture& p : store_)
    WritePicture(o, p);
  o.u32(static_cast<uint32_t>(pages_.size()));
  o.u32(static_cast<uint32_t>(current_));
  for (const Page& page : pages_) {
    o.f64(page.widthInches);
    o.f64(page.heightInches);
    o.u32(static_cast<uint32_t>(page.objects.size()));
    for (const PageObject& object : page.objects) {
      if (auto* p = std::get_if<PlacedPicture>(&object)) {
        o.u8(kPictureTag);
        o.f64(p->leftMm), o.f64(p->topMm), o.f64(p->rightMm), o.f64(p->bottomMm);
        o.u32(p->store);
      } else {
        const auto& t = std::get<PlacedText>(object);
        o.u8(kTextTag);
        o.f64(t.leftMm), o.f64(t.topMm);
        o.text(t.text);
        WriteFont(o, t.font);
        o.i32(t.pointSize);
      }
    }
  }
  return o.str();
}

PageDocument PageDocument::load(std::string_view bytes) {
  // Eight bytes are the mark and the version. The mark has no closing zero, hence the explicit
  // length of 4.
  if (bytes.size() < 8 || bytes.substr(0, 4) != std::string_view(kMagic, 4))
    throw Failure("the file is not a Quendrik document");
  ByteReader in(bytes.substr(4));
  uint32_t version = in.u32();
  if (version != kVersion)
    throw Failure("the document has format version " + std::to_string(version) +
                  ", this library reads version " + std::to_string(kVersion));
  // Everything is read into a local document, so a Failure reaches the caller without a partly
  // loaded result.
  PageDocument doc;
  uint8_t paper = in.u8();
  if (paper >= kPapers.size()) Bad("an unknown paper");
  doc.paper_ = static_cast<Paper>(paper);
  uint8_t orientation = in.u8();
  if (orientation > 1) Bad("an unknown orientation");
  doc.orientation_ = static_cast<Orientation>(orientation);
  doc.customWidth_ = LoadedSide(in);
  doc.customHeight_ = LoadedSide(in);
  doc.margins_.left = in.f64(), doc.margins_.top = in.f64();
  doc.margins_.right = in.f64(), doc.margins_.bottom = in.f64();
  // The least picture is 12 bytes: width, height and a record count of 0.
  uint32_t stored = in.count(12, kMaxObjects);
  doc.store_.clear();
  doc.store_.reserve(stored);
  for (uint32_t i = 0; i < stored; ++i)
    doc.store_.push_back(ReadPicture(in));
  // The least page is 20 bytes: two sides of 8 and an object count of 4.
  uint32_t pages = in.count(20, kMaxPages);
  if (pages == 0) Bad("a document needs at least one page");
  uint32_t current = in.u32();
  if (current < 1 || current > pages) Bad("the current page is not in the document");
  doc.pages_.clear();
  doc.pages_.reserve(pages);
  for (uint32_t n = 0; n < pages; ++n) {
    Page page;
    page.widthInches = LoadedSide(in);
    page.heightInches = LoadedSide(in);
    // The least object is a text of 35 bytes; a placed picture takes 37.
    uint32_t objects = in.count(kLeastObjectBytes, kMaxObjects);
    for (uint32_t k = 0; k < objects; ++k) {
      uint8_t tag = in.u8();
      if (tag == kPictureTag) {
        PlacedPicture p;
        p.leftMm = in.f64(), p.topMm = in.f64(), p.rightMm = in.f64(), p.bottomMm = in.f64();
        p.store = in.u32();
        // Must come before the scale check, which uses the index to reach into the store.
        if (p.store >= doc.store_.size()) Bad("a page refers to a picture that is not stored");
        if (!CornersAccepted(p)) Bad(kTooFar);
        if (!PlacementScaleAccepted(p, doc.store_[p.store])) Bad(kUndrawableScale);
        page.objects.emplace_back(p);
      } else if (tag == kTextTag) {
        PlacedText t;
        t.leftMm = in.f64(), t.topMm = in.f64();
        t.text = in.text(1 << 20);
        t.font = ReadFont(in);
        t.pointSize = in.i32();
        if (!PlacementAccepted(t)) Bad(kTooFar);
        page.objects.emplace_back(std::move(t));
      } else {
        Bad("an unknown page object");
      }
    }
    doc.pages_.push_back(std::move(page));
  }
  if (in.left() != 0) Bad("there is data after the last page");
  // The document has one page size, its first page's: earlier versions could append pages of
  // another size after an exact custom size, and the pages now take the one size.
  doc.resizePages(doc.pages_.front().widthInches, doc.pages_.front().heightInches);
  doc.current_ = 1;  // a loaded document opens at page 1 whatever page was current
  return doc;
}

}  // namespace corvantile
