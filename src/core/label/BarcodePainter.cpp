#include "core/label/BarcodePainter.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Codec.h"
#include "core/Failure.h"
#include "core/Rounding.h"
#include "core/barcode/Encoder.h"
#include "core/barcode/Layout.h"
#include "core/graphics/Render.h"
#include "core/label/FontCache.h"
#include "core/label/Text.h"

namespace corvantile {
namespace {

constexpr TColor kRefusalColor = 0x0000FF;  // red
// Larger fonts are refused rather than handed to the font engine (about 130 m at 8 dots a mm).
// The limit holds for the fonts text is drawn in; a size that automatic sizing is about to fit
// to the symbol is only measured.
constexpr double kMaxFontDots = 1 << 20;
// Qt's metrics go wrong for very large fonts (the cell overflows near 16384 pixels and larger
// sizes fall back to a box font), so larger fonts are measured at this height and their widths
// scaled in proportion.
constexpr double kMeasuredFontDots = 8192;

// The em height in dots; a negative size asks for the cell height on the platform, and the em
// height is near enough.
double FontDots(const TBarcodeFont& font) {
  return std::fabs(PointsToScreenDots(font.Size));
}

FontSpec FontSpecOfHeight(const TBarcodeFont& font, double dots) {
  FontSpec result;
  result.face = font.Name;
  result.height = static_cast<int32_t>(dots);
  result.bold = font.Bold;
  result.italic = font.Italic;
  result.underline = font.Underline;
  result.strikeOut = font.StrikeOut;
  result.charSet = static_cast<uint8_t>(font.Charset & 0xFF);
  return result;
}

int64_t AdvanceOf(const FontSpec& font, std::string_view text) {
  return MeasuredFont(font).advance(FromCp1251(text));
}

// The width of `text` in a font larger than kMeasuredFontDots, also one beyond the limit: what
// automatic sizing divides by before the font is realised.
int64_t LargeFontWidth(const TBarcodeFont& font, std::string_view text) {
  const double dots = FontDots(font);
  const long double scaled =
      static_cast<long double>(AdvanceOf(FontSpecOfHeight(font, kMeasuredFontDots), text)) * dots /
      kMeasuredFontDots;
  return static_cast<int64_t>(std::min(std::round(scaled), 1.0e18L));
}

Color ToColor(TColor c) {
  return Color{static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>((c >> 8) & 0xFF),
               static_cast<uint8_t>((c >> 16) & 0xFF)};
}

[[noreturn]] void CoordinateTooWide(int64_t v) {
  throw RangeFailure("Range check error: the barcode coordinate " + std::to_string(v) +
                     " does not fit 32 bits");
}

inline int32_t ToCoordinate(int64_t v) {
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    CoordinateTooWide(v);
  return static_cast<int32_t>(v);
}

// trunc(size × factor × span / width), refused when the result is no font size at all.
int ScaledSize(int size, long double factor, int64_t span, int64_t width) {
  const long double scaled =
      std::trunc(static_cast<long double>(size) * factor * static_cast<long double>(span) /
                 static_cast<long double>(width));
  if (!(std::fabs(scaled) <= 1.0e6L))
    throw RangeFailure("Range check error: a barcode font size of " +
                       std::to_string(static_cast<double>(scaled)) + " points");
  return static_cast<int>(scaled);
}

// Calls bar(from, to) for every run of bar modules of a row, from left to right.
template <class Bar>
void ForEachBarRun(const std::string& row, Bar&& bar) {
  for (size_t x = 0; x < row.size();) {
    if (row[x] != kBar) {
      ++x;
      continue;
    }
    size_t end = x;
    while (end < row.size() && row[end] == kBar)
      ++end;
    bar(static_cast<int64_t>(x), static_cast<int64_t>(end));
    x = end;
  }
}

// The runs of bar modules of all rows: the records painting them take.
size_t BarRuns(const std::vector<std::string>& rows) {
  size_t runs = 0;
  for (const std::string& row : rows)
    for (size_t x = 0; x < row.size(); ++x)
      runs += row[x] == kBar && (x == 0 || row[x - 1] != kBar);
  return runs;
}

bool IsBarModule(char c) {
  return c == kBar || c == kGuardBar || c == kHalfBar;
}
bool IsSpaceModule(char c) {
  return c == kBlank || c == kSpace || c == kAddOnSpace;
}

enum class CaptionPlace { Top, Bottom };

// The fitted rectangle being painted; captions narrow its top and bottom.
struct Frame {
  int64_t L = 0, T = 0, R = 0, B = 0;
};

// Drawing in the laid-out frame with every point turned about the box's centre.
class TurnedPainter {
 protected:
  TurnedPainter(Canvas& canvas, TBarcodePoint centre, int angle)
      : canvas_(canvas), centre_(centre), angle_(angle) {}

  Point Turned(int64_t x, int64_t y) const {
    TBarcodePoint p = RotatePoint({x, y}, centre_, angle_);
    return Point{ToCoordinate(p.X), ToCoordinate(p.Y)};
  }
  // The rectangle filled, its corners turned: left top, right top, right bottom, left bottom.
  void FillTurned(int64_t left, int64_t top, int64_t right, int64_t bottom, TColor color) {
    canvas_.brush() = Brush{ToColor(color), BrushStyle::Solid};
    if (angle_ % 90 != 0) {
      canvas_.rectPolygon(
          {Turned(left, top), Turned(right, top), Turned(right, bottom), Turned(left, bottom)});
      return;
    }
    // A quarter turn keeps the rectangle upright: two opposite corners give the other two. The
    // coordinates are checked in the corners' order, so the same one is the first refused.
    const TBarcodePoint a = RotatePoint({left, top}, centre_, angle_);
    const Point first{ToCoordinate(a.X), ToCoordinate(a.Y)};
    const TBarcodePoint c = RotatePoint({right, bottom}, centre_, angle_);
    const bool level = angle_ % 180 == 0;  // the top side stays level
    canvas_.rectPolygon(
        {first, level ? Point{ToCoordinate(c.X), first.y} : Point{first.x, ToCoordinate(c.Y)},
         Point{ToCoordinate(c.X), ToCoordinate(c.Y)},
         level ? Point{first.x, ToCoordinate(c.Y)} : Point{ToCoordinate(c.X), first.y}});
  }
  // What FillTurned of each bar run of the rows in turn records, as one record of module runs:
  // row r's band is band(r), its runs start at column left and take module columns a module.
  // Only upright, and only where every corner fits a coordinate and every module an index;
  // false, with nothing drawn, otherwise.
  template <class Band>
  bool FillUprightRuns(const std::vector<std::string>& rows, int64_t left, int64_t module,
                       Band band, TColor color) {
    constexpr int64_t kLeast = std::numeric_limits<int32_t>::min();
    constexpr int64_t kMost = std::numeric_limits<int32_t>::max();
    const auto fits = [](int64_t v) { return v >= kLeast && v <= kMost; };
    if (angle_ % 360 != 0 || module < 1 || module > kMost || !fits(left)) return false;
    size_t widest = 0;
    for (const std::string& row : rows)
      widest = std::max(widest, row.size());
    if (widest > std::numeric_limits<uint16_t>::max() ||
        !fits(left + static_cast<int64_t>(widest) * module))
      return false;
    record::ModuleRuns runs;
    runs.left = static_cast<int32_t>(left);
    runs.module = static_cast<int32_t>(module);
    runs.rows.reserve(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
      const auto [top, bottom] = band(r);
      if (!fits(top) || !fits(bottom)) return false;
      ForEachBarRun(rows[r], [&](int64_t from, int64_t to) {
        runs.runs.emplace_back(static_cast<uint16_t>(from), static_cast<uint16_t>(to));
      });
      runs.rows.push_back({static_cast<int32_t>(top), static_cast<int32_t>(bottom),
                           static_cast<uint32_t>(runs.runs.size())});
    }
    if (runs.runs.empty()) return true;  // no run: nothing filled, the brush as it was
    canvas_.brush() = Brush{ToColor(color), BrushStyle::Solid};
    canvas_.moduleRuns(std::move(runs));
    return true;
  }
  // The refusal mark over the turned frame, which for quarter turns is again upright.
  void MarkRefused(const TBarcodeBox& f) {
    const Point a = Turned(f.Left, f.Top), b = Turned(f.Right, f.Bottom);
    canvas_.hatchRect(Rect{a.x, a.y, b.x, b.y}.normalized(), ToColor(kRefusalColor),
                      record::HatchStyle::DiagCross);
  }

  Canvas& canvas_;
  TBarcodePoint centre_;
  int angle_;
};

class LinearPainter : TurnedPainter {
 public:
  LinearPainter(TCustomEAN& ean, Canvas& canvas, TBarcodePoint centre)
      : TurnedPainter(canvas, centre, ean.Angle()), ean_(ean) {}

  void Paint(const TBarcodeBox& fitted);

 private:
  void PaintCaption(const TBarcodeCaption& caption, Frame& f, CaptionPlace place);
  void PaintBars(const std::string& pattern, const BarRule& rule, bool textLine, const Frame& f);
  void PaintLabels(const std::vector<TextPiece>& pieces, const LayoutMarks& marks, const Frame& f);
  void PaintHorzLines(const Frame& f);

  // The current font as drawn, looked up once for every change of it.
  struct Face {
    TBarcodeFont font;
    FontSpec drawn;  // as the text runs record it
    MeasuredFont measured;
  };
  const Face& CurrentFace() {
    if (!face_ || !(face_->font == font_)) {
      FontSpec drawn = BarcodeFontSpec(font_);
      MeasuredFont measured(drawn);
      face_.emplace(Face{font_, std::move(drawn), std::move(measured)});
    }
    return *face_;
  }
  int64_t TextWidth(std::string_view text) {
    return CurrentFace().measured.advance(FromCp1251(text));
  }
  int64_t TextHeight() { return CurrentFace().measured.metrics().height(); }
  // The width in the current font of any size, also one beyond the limit: what automatic sizing
  // divides by before the font is realised.
  int64_t MeasuredWidth(std::string_view text) {
    return FontDots(font_) <= kMeasuredFontDots ? TextWidth(text) : LargeFontWidth(font_, text);
  }

  // A text cell whose top-left corner is (x, y) before the turn, in the current font.
  void TextAt(int64_t x, int64_t y, std::string_view text) {
    if (text.empty()) return;
    const Face& face = CurrentFace();
    const Point baseline = Turned(x, y + face.measured.metrics().ascent());
    record::Text run;
    run.text = FromCp1251(text);
    run.font = face.drawn;
    run.color = ToColor(font_.Color);
    run.x = baseline.x;
    run.y = baseline.y;
    run.angle = angle_;
    run.clip = Rect{0, 0, canvas_.width(), canvas_.height()};
    canvas_.text(std::move(run));
  }
  // A group centred over the span of two marks.
  void Centred(const Frame& f, int s, int e, int64_t y, std::string_view text) {
    TextAt(f.L + s + ((int64_t{e} - s) - TextWidth(text)) / 2, y, text);
  }

  TCustomEAN& ean_;
  TBarcodeFont font_;
  std::optional<Face> face_;
  int64_t textHeight_ = 0;
};

void LinearPainter::Paint(const TBarcodeBox& fitted) {
  Frame f{fitted.Left, fitted.Top, fitted.Right, fitted.Bottom};
  ean_.SetPaintResult(erOK);
  Encoding encoding = ean_.Encode(ean_.BarCode());
  ModulePattern pattern = std::move(encoding.pattern);

  const int64_t width = f.R - f.L;
  if (width < static_cast<int64_t>(pattern.modules.size())) {
    pattern = {};
    ean_.SetPaintResult(erSmallPaintBox);
  }
  if (!pattern.modules.empty()) {
    if (width > kMaxBarcodeWidth)
      throw ResourceFailure("Out of memory: a barcode " + std::to_string(width) +
                            " dots wide exceeds the limit of " + std::to_string(kMaxBarcodeWidth) +
                            " dots");
    StretchedPattern stretched = StretchPattern(pattern, width, ean_.Security());
    if (stretched.error != erOK) ean_.SetPaintResult(stretched.error);
    if (ean_.LastPaintError() != erOK) return;
    pattern = std::move(stretched.pattern);
  }

  if (pattern.modules.empty()) return MarkRefused(fitted);
  if (!ean_.Transparent()) FillTurned(f.L, f.T, f.R, f.B, ean_.BackgroundColor());
  ean_.SetPaintedPattern(pattern.modules);

  PaintCaption(ean_.Caption(), f, CaptionPlace::Top);
  PaintCaption(ean_.CaptionBottom(), f, CaptionPlace::Bottom);

  font_ = ean_.Font();
  const LayoutMarks& marks = pattern.marks;
  if (ean_.FontAutoSize()) {
    const int64_t reference = MeasuredWidth(encoding.text.reference);
    if (reference >= 1)
      font_.Size = ScaledSize(font_.Size, 0.9L,
                              int64_t{marks.FirstGroupEnd} - marks.FirstGroupStart, reference);
  }
  textHeight_ = TextHeight();

  PaintBars(pattern.modules, encoding.bars, encoding.text.line, f);
  if (ean_.ShowLabels()) PaintLabels(encoding.text.pieces, marks, f);
  PaintHorzLines(f);
  ean_.SetPaintResult(erOK);
}

void LinearPainter::PaintBars(const std::string& stretched, const BarRule& rule, bool textLine,
                              const Frame& f) {
  const std::string pattern = stretched + kSpace;  // so that the last run ends
  const TColor lines = ean_.LinesColor();
  // Bars stop above the text line; guard bars may run into it.
  const int64_t textBottom = ean_.ShowLabels() && textLine ? textHeight_ : 0;
  const int64_t guardBottom = rule.guardsToHalfText ? textHeight_ / 2 : 0;
  bool addOn = false;
  int64_t k = 0;
  int64_t firstWidth = -1;
  int64_t lastBottom = 0;
  const int64_t n = static_cast<int64_t>(pattern.size());
  for (int64_t j = 1; j <= n; ++j) {
    const char column = pattern[static_cast<std::size_t>(j - 1)];
    if (column == kAddOnSpace) addOn = true;
    if (IsSpaceModule(column)) {
      if (k >= 1) {
        const char kind = pattern[static_cast<std::size_t>(j - 2)];
        int64_t top = addOn && ean_.Ean13AddUp() ? textHeight_ : 0;
        if (kind == kHalfBar) top = (f.B - f.T) / 2;  // the lower half only
        const int64_t bottom =
            kind == kGuardBar && ean_.StartStopLines() ? guardBottom : textBottom;
        FillTurned(f.L + (j - 1 - k), f.T + top, f.L + (j - 1), f.B - bottom, lines);
        if (firstWidth < 0) firstWidth = k;
        lastBottom = bottom;
        k = 0;
      }
    } else if (IsBarModule(column)) {
      ++k;
    }
  }
  if (rule.bearerBars) {
    // Bearer bars across the symbol: at the top and just above the bottom of the last bar.
    const int64_t bar = firstWidth < 0 ? 0 : firstWidth;
    FillTurned(f.L, f.T, f.L + n - 1, f.T + 2 * bar, lines);
    FillTurned(f.L, f.B - lastBottom - 2 * bar, f.L + n - 1, f.B - lastBottom, lines);
  }
}

// Every piece in the text line's font scaled by the piece, at the marks its place names.
void LinearPainter::PaintLabels(const std::vector<TextPiece>& pieces, const LayoutMarks& m,
                                const Frame& f) {
  const TBarcodeFont lineFont = font_;
  for (const TextPiece& piece : pieces) {
    font_ = lineFont;
    font_.Size = static_cast<int>(RoundHalfEven(lineFont.Size * piece.fontScale));
    const int64_t y = f.B - TextHeight();  // the text line sits at the bottom
    switch (piece.place) {
      case TextPlace::kFirstGroup:
        Centred(f, m.FirstGroupStart, m.FirstGroupEnd, y, piece.text);
        break;
      case TextPlace::kSecondGroup:
        Centred(f, m.SecondGroupStart, m.SecondGroupEnd, y, piece.text);
        break;
      case TextPlace::kLeftEdge:
        TextAt(f.L, y, piece.text);
        break;
      case TextPlace::kTrailer:
        TextAt(f.L + m.TrailerPos, y, piece.text);
        break;
      case TextPlace::kAddOn:
        TextAt(f.L + m.AddOnStart, ean_.Ean13AddUp() ? f.T : y, piece.text);
        break;
    }
  }
}

void LinearPainter::PaintHorzLines(const Frame& f) {
  const TBarCodeHorzLines& lines = ean_.HorzLines();
  if (lines.LinesCount < 1) return;
  const Pen saved = canvas_.pen();
  // Our pens are solid or invisible; dashed styles draw solid and the mix mode is the copy.
  canvas_.pen() = Pen{ToColor(lines.Color), lines.Width,
                      lines.Style == psClear ? PenStyle::Null : PenStyle::Solid};
  const int64_t step = (f.B - f.T) / (int64_t{lines.LinesCount} + 1);
  for (int64_t i = 1; i <= lines.LinesCount; ++i) {
    const int32_t y = ToCoordinate(f.T + i * step);
    canvas_.line(Point{ToCoordinate(f.L), y}, Point{ToCoordinate(f.R), y});
  }
  canvas_.pen() = saved;
}

void LinearPainter::PaintCaption(const TBarcodeCaption& caption, Frame& f, CaptionPlace place) {
  if (!caption.Visible || caption.Text.empty()) return;
  font_ = caption.Font;
  const int64_t m = static_cast<int64_t>(ean_.PaintedPattern().size());
  int64_t width = caption.AutoSize ? MeasuredWidth(caption.Text) : TextWidth(caption.Text);
  if (caption.AutoSize && width > 0) {
    font_.Size = ScaledSize(font_.Size, 0.9L, m, width);
    width = TextWidth(caption.Text);
  }
  int64_t x = f.L;
  if (caption.Alignment == taRightJustify) x = f.L + m - width;
  if (caption.Alignment == taCenter) x = f.L + (m - width) / 2;
  const int64_t lineHeight = static_cast<int64_t>(
      RoundHalfEven(std::abs(static_cast<double>(CurrentFace().drawn.height)) * 1.2));
  if (place == CaptionPlace::Top) {
    TextAt(x, f.T, caption.Text);
    f.T += lineHeight + 1;
  } else {
    const int64_t y = f.B - lineHeight;
    TextAt(x, y, caption.Text);
    f.B = y - 1;
  }
}

}  // namespace

FontSpec BarcodeFontSpec(const TBarcodeFont& font) {
  const double dots = FontDots(font);
  if (dots > kMaxFontDots)
    throw RangeFailure("Range check error: a barcode font of " + std::to_string(font.Size) +
                       " points");
  return FontSpecOfHeight(font, dots);
}

namespace {

// The two-dimensional symbol: its rows stacked to fill the box, each row's modules widened to
// the box's width; a symbol that cannot be painted leaves the reason written in the box.
class Pdf417Painter : TurnedPainter {
 public:
  Pdf417Painter(TCustomEAN& ean, Canvas& canvas, TBarcodePoint centre)
      : TurnedPainter(canvas, centre, ean.Angle()), ean_(ean) {}

  void Paint(const TBarcodeBox& f) {
    ean_.SetPaintResult(erOK);
    const Pdf417Settings& settings = ean_.PDF417().Settings();
    const std::vector<std::string> rows = EncodeRows(ean_.BarCode(), settings);
    const int64_t width = f.Right - f.Left, height = f.Bottom - f.Top;
    if (!rows.empty() && static_cast<int64_t>(rows.front().size()) > width)
      ean_.SetPaintResult(erSmallPaintBox);
    if (ean_.LastPaintError() != erOK && !settings.PaintIfSmall) return PaintErrorText(f);
    if (width > kMaxBarcodeWidth || height > kMaxBarcodeWidth)
      throw ResourceFailure("Out of memory: a PDF417 symbol of " + std::to_string(width) + " x " +
                            std::to_string(height) + " dots exceeds the limit");
    if (!ean_.Transparent()) FillTurned(f.Left, f.Top, f.Right, f.Bottom, ean_.BackgroundColor());
    const std::vector<int> heights =
        Pdf417RowHeights(static_cast<int>(height), static_cast<int>(rows.size()));
    // Whole modules of one width for every row, upright: one record of the rows' runs.
    if (ean_.Security() && !rows.empty() && !rows.front().empty() &&
        std::all_of(rows.begin(), rows.end(),
                    [&](const std::string& row) { return row.size() == rows.front().size(); })) {
      const int64_t k = WholeModuleDots(static_cast<int64_t>(rows.front().size()), width);
      int64_t top = f.Top;
      const auto band = [&](size_t r) {
        const int64_t from = top;
        top += heights[r];
        return std::pair{from, top};
      };
      if (k > 0 && FillUprightRuns(rows, f.Left, k, band, ean_.LinesColor())) return;
    }
    // Every run of bars of a row becomes one record; stretching can only merge runs. Rows
    // without room for whole modules stay empty.
    if (!rows.empty() && !(ean_.Security() && width < static_cast<int64_t>(rows.front().size())))
      canvas_.reserve(BarRuns(rows));
    int64_t y = f.Top;
    for (size_t r = 0; r < rows.size(); ++r) {
      const int64_t h = heights[r];
      if (ean_.Security() && !rows[r].empty()) {
        // Whole modules: a run of modules is a run of columns k times as long.
        if (const int64_t k = WholeModuleDots(static_cast<int64_t>(rows[r].size()), width);
            k == 0) {
          ean_.SetPaintResult(erOutOfSecurityBox);  // the row stays empty
        } else {
          ForEachBarRun(rows[r], [&](int64_t from, int64_t to) {
            FillTurned(f.Left + from * k, y, f.Left + to * k, y + h, ean_.LinesColor());
          });
        }
        y += h;
        continue;
      }
      StretchedPattern row = StretchPattern(ModulePattern{rows[r], {}}, width, ean_.Security());
      if (row.error != erOK) {
        ean_.SetPaintResult(row.error);  // the row stays empty
      } else {
        ForEachBarRun(row.pattern.modules, [&](int64_t from, int64_t to) {
          FillTurned(f.Left + from, y, f.Left + to, y + h, ean_.LinesColor());
        });
      }
      y += h;
    }
  }

 private:
  // The result's text in Arial 8 points, word-wrapped and centred both ways on white.
  void PaintErrorText(const TBarcodeBox& f) {
    FillTurned(f.Left, f.Top, f.Right, f.Bottom, clWhite);
    TBarcodeFont font;
    font.Name = "Arial";
    font.Size = 8;
    const FontSpec face = BarcodeFontSpec(font);
    const MeasuredFont measured(face);
    const QFontMetrics& metrics = measured.metrics();
    auto advance = [&](const std::string& t) {
      return static_cast<int64_t>(measured.advance(QString::fromStdString(t).toStdU16String()));
    };
    std::vector<std::string> lines;
    std::string line;
    for (const std::string& word : Words(ean_.LastPaintErrorText())) {
      std::string candidate = line.empty() ? word : line + " " + word;
      if (!line.empty() && advance(candidate) > f.Right - f.Left) {
        lines.push_back(line);
        line = word;
      } else {
        line = candidate;
      }
    }
    if (!line.empty()) lines.push_back(line);
    const int64_t lineHeight = metrics.height();
    int64_t y = f.Top + ((f.Bottom - f.Top) - lineHeight * static_cast<int64_t>(lines.size())) / 2;
    for (const std::string& text : lines) {
      const int64_t x = f.Left + ((f.Right - f.Left) - advance(text)) / 2;
      const Point baseline = Turned(x, y + metrics.ascent());
      record::Text run;
      run.text = Utf8ToUtf16(text);
      run.font = face;
      run.color = kBlack;
      run.x = baseline.x;
      run.y = baseline.y;
      run.angle = angle_;
      run.clip = Rect{0, 0, canvas_.width(), canvas_.height()};
      canvas_.text(std::move(run));
      y += lineHeight;
    }
  }
  static std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
      if (c == ' ') {
        if (!word.empty()) words.push_back(std::move(word));
        word.clear();
      } else {
        word.push_back(c);
      }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
  }

  TCustomEAN& ean_;
};

TBarcodeBox BoxOf(const Rect& box) {
  return {box.left, box.top, box.right, box.bottom};
}

// Rows of modules ('1' dark) with whole-dot modules, laid out in the fitted frame and turned
// about the box's centre: one rectangle for every run of dark modules in a row.
class GridPainter : TurnedPainter {
 public:
  GridPainter(Canvas& canvas, const Rect& box, int angle)
      : TurnedPainter(canvas, BoxCentre(BoxOf(box)), QuarterTurnAngle(angle)),
        fitted_(ModuleGridFrame(box, angle)) {}

  // The layout the rows would get in the box.
  ModuleGridLayout Layout(const std::vector<std::string>& rows, int64_t quiet,
                          ModuleShape shape) const {
    const int64_t cols = rows.empty() ? 0 : static_cast<int64_t>(rows.front().size());
    const int64_t n = static_cast<int64_t>(rows.size());
    return shape == ModuleShape::Square ? FitSquareModules(fitted_, cols, n, quiet)
                                        : FitRowModules(fitted_, cols, n, quiet);
  }
  // Lays the rows out; the reason in words when the box has no room for them.
  std::string Fit(const std::vector<std::string>& rows, int64_t quiet, ModuleShape shape) {
    layout_ = Layout(rows, quiet, shape);
    if (layout_.fits()) return {};
    const int64_t cols = rows.empty() ? 0 : static_cast<int64_t>(rows.front().size());
    const int64_t n = static_cast<int64_t>(rows.size());
    // Both layouts need a dot for every module and quiet-zone module across and down.
    return "The box is too small for one dot a module: " + std::to_string(cols) + " x " +
           std::to_string(n) + " modules with a quiet zone of " + std::to_string(quiet) +
           " modules need " + std::to_string(cols + 2 * quiet) + " x " +
           std::to_string(n + 2 * quiet) + " dots, the box has " +
           std::to_string(fitted_.Right - fitted_.Left) + " x " +
           std::to_string(fitted_.Bottom - fitted_.Top);
  }
  void Background(TColor color) {
    FillTurned(fitted_.Left, fitted_.Top, fitted_.Right, fitted_.Bottom, color);
  }
  void Paint(const std::vector<std::string>& rows, TColor color) {
    const ModuleGridLayout& g = layout_;
    const auto band = [&](size_t r) {
      const int64_t top = g.top + static_cast<int64_t>(r) * g.rowHeight;
      return std::pair{top, top + g.rowHeight};
    };
    if (FillUprightRuns(rows, g.left, g.moduleWidth, band, color)) return;
    canvas_.reserve(BarRuns(rows));
    for (size_t r = 0; r < rows.size(); ++r) {
      const std::pair<int64_t, int64_t> rowBand = band(r);
      ForEachBarRun(rows[r], [&](int64_t from, int64_t to) {
        FillTurned(g.left + from * g.moduleWidth, rowBand.first, g.left + to * g.moduleWidth,
                   rowBand.second, color);
      });
    }
  }
  void Refuse() { MarkRefused(fitted_); }

 private:
  TBarcodeBox fitted_;
  ModuleGridLayout layout_;
};

}  // namespace

TBarcodeBox ModuleGridFrame(const Rect& box, int angle) {
  return FitRectangle(BoxOf(box), QuarterTurnAngle(angle));
}

void PaintRefusalMark(Canvas& canvas, const Rect& box, int angle) {
  GridPainter(canvas, box, angle).Refuse();
}

std::string PaintModuleGrid(Canvas& canvas, const Rect& box, int angle,
                            const std::vector<std::string>& rows, int64_t quiet, ModuleShape shape,
                            TColor color) {
  GridPainter painter(canvas, box, angle);
  std::string reason = painter.Fit(rows, quiet, shape);
  if (!reason.empty()) {
    painter.Refuse();
    return reason;
  }
  painter.Paint(rows, color);
  return {};
}

void PaintToCanvas(TCustomEAN& barcode, Canvas& canvas, const Rect& box) {
  if (barcode.BarCode().empty()) return;
  const TBarcodeBox b{box.left, box.top, box.right, box.bottom};
  if (CatalogueEntryOf(barcode.TypBarCode()).Linear())
    LinearPainter(barcode, canvas, BoxCentre(b)).Paint(FitRectangle(b, barcode.Angle()));
  else
    Pdf417Painter(barcode, canvas, BoxCentre(b)).Paint(FitRectangle(b, barcode.Angle()));
  if (barcode.OnPaint) barcode.OnPaint(barcode, b, barcode.BarCode());
}

}  // namespace corvantile
