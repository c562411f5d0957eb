#include "core/label/Symbols2D.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "core/Codec.h"
#include "core/Failure.h"
#include "core/Rounding.h"
#include "core/barcode/Layout.h"
#include "core/barcode/Matrix2D.h"
#include "core/barcode/Pdf417.h"
#include "core/barcode/Pdf417ReedSolomon.h"
#include "core/label/BarcodePainter.h"
#include "core/label/LabelPicture.h"

namespace corvantile {
namespace {

// The quiet zone of PDF417 symbols inside the box, in modules.
constexpr int64_t kPdf417QuietZone = 2;
// UTF-8 among the Extended Channel Interpretations.
constexpr int kUtf8Eci = 26;

// The corners converted as DrawBarcode converts them: a corner beyond 32 bits of dots throws.
Rect DotsBox(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return Rect{MillimetresToDots(left), MillimetresToDots(top), MillimetresToDots(right),
              MillimetresToDots(bottom)};
}

struct ValueBytes {
  std::string bytes;
  int eci = 0;
  std::string refusal;
};

bool IsHigh(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLow(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

// ISO 8859-1, every reader's default, when every character has a byte there; otherwise UTF-8
// under its ECI. GS1 element strings go as they are, for zint to check.
ValueBytes BytesOf(std::u16string_view value, bool gs1) {
  ValueBytes out;
  bool latin1 = true;
  for (size_t i = 0; i < value.size(); ++i) {
    const char16_t c = value[i];
    if (IsHigh(c) && i + 1 < value.size() && IsLow(value[i + 1])) {
      latin1 = false;
      ++i;
    } else if (IsHigh(c) || IsLow(c)) {
      char code[8];
      std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(c));
      out.refusal = "The value has an unpaired surrogate, U+" + std::string(code) +
                    ", at position " + std::to_string(i + 1);
      return out;
    } else if (c > 0xFF) {
      latin1 = false;
    }
  }
  if (latin1 && !gs1) {
    out.bytes.reserve(value.size());
    for (char16_t c : value)
      out.bytes.push_back(static_cast<char>(static_cast<unsigned char>(c)));
    return out;
  }
  out.bytes = Utf16ToUtf8(value);
  if (!gs1) out.eci = kUtf8Eci;
  return out;
}

std::string SymbologyList() {
  std::string list;
  for (int n = 1; const Matrix2DKind* kind = FindMatrix2DKind(n); ++n)
    list += (list.empty() ? "" : ", ") + std::to_string(n) + " " + std::string(kind->name);
  return list;
}

std::string Columns(int64_t n) {
  return std::to_string(n) + (n == 1 ? " data column" : " data columns");
}

// The settings by themselves, before the value is looked at.
std::string Pdf417SettingsReason(const Pdf417Args& args) {
  if (args.mode < psPDF417Alphanumeric || args.mode > psPDF417AutoCode)
    return "PDF417 mode " + std::to_string(args.mode) + " is not one of 0 to 4";
  if (args.securityLevel < psPDF417AutoEC || args.securityLevel > psPDF417Error8)
    return "PDF417 security level " + std::to_string(args.securityLevel) +
           " is not one of 0 (automatic) to 9 (level 8)";
  if (args.cols < 0 || args.cols > kPdf417MaxColumns)
    return "PDF417 Cols " + std::to_string(args.cols) + " is neither 0 (automatic) nor 1 to " +
           std::to_string(kPdf417MaxColumns) + " data columns";
  if (args.rows < 0 || (args.rows > 0 && args.rows < kPdf417MinRows) || args.rows > kPdf417MaxRows)
    return "PDF417 Rows " + std::to_string(args.rows) + " is neither 0 (automatic) nor " +
           std::to_string(kPdf417MinRows) + " to " + std::to_string(kPdf417MaxRows) + " rows";
  return {};
}

// The first character the mode does not take, named with its position among the characters;
// empty when the mode takes them all. Only the byte modes take characters beyond ASCII.
std::string Pdf417CharacterReason(std::u16string_view value, psPDF417Mode mode) {
  int position = 0;
  for (size_t i = 0; i < value.size(); ++i) {
    ++position;
    const size_t length = IsHigh(value[i]) && i + 1 < value.size() && IsLow(value[i + 1]) ? 2 : 1;
    const char16_t c = value[i];
    const bool taken = length == 1 && c <= 0xFF ? Pdf417Allows(mode, static_cast<unsigned char>(c))
                                                : Pdf417Allows(mode, 0xFF);
    if (!taken) {
      const std::string character =
          c < 0x20 || c == 0x7F ? "the control character " + std::to_string(int{c})
                                : "the character \"" + Utf16ToUtf8(value.substr(i, length)) + "\"";
      return "PDF417 mode " + std::string(kPdf417ModeNames[mode]) + " does not take " + character +
             " at position " + std::to_string(position);
    }
    i += length - 1;
  }
  return {};
}

// The rows of the automatic grid for `total` codewords: of the grids within the limits, the one
// whose modules FitRowModules makes widest in the box, rows of at least kTallRowModules modules
// before shorter ones, then the tallest rows, then the fewest columns. When none fits the box,
// the one that comes nearest, so that the refusal tells its size. Returns {0, 0} when no grid
// holds the codewords.
struct Grid {
  int cols = 0, rows = 0;
};
Grid AutomaticGrid(int64_t total, const Rect& box, int rotation, bool truncated) {
  const TBarcodeBox frame = ModuleGridFrame(box, rotation);
  const int64_t w = std::abs(frame.Right - frame.Left), h = std::abs(frame.Bottom - frame.Top);
  Grid best, nearest;
  ModuleGridLayout bestFit;
  bool bestTall = false;
  int64_t nearestNeed = 0;
  for (int cols = 1; cols <= kPdf417MaxColumns; ++cols) {
    const int64_t rows = std::max<int64_t>(kPdf417MinRows, (total + cols - 1) / cols);
    if (rows > kPdf417MaxRows || cols * rows > kPdf417MaxCodewords) continue;
    const int64_t modules = Pdf417RowModules(cols, truncated);
    const ModuleGridLayout fit = FitRowModules(frame, modules, rows, kPdf417QuietZone);
    const Grid grid{cols, static_cast<int>(rows)};
    // Nearest: the least of the two ratios of what one dot a module needs to what the box has.
    const int64_t need =
        std::max((modules + 2 * kPdf417QuietZone) * h, (rows + 2 * kPdf417QuietZone) * w);
    if (nearest.cols == 0 || need < nearestNeed) nearest = grid, nearestNeed = need;
    if (!fit.fits()) continue;
    const bool tall = fit.rowHeight >= kTallRowModules * fit.moduleWidth;
    if (best.cols == 0 || (tall && !bestTall) ||
        (tall == bestTall &&
         (fit.moduleWidth > bestFit.moduleWidth ||
          (fit.moduleWidth == bestFit.moduleWidth && fit.rowHeight > bestFit.rowHeight)))) {
      best = grid, bestFit = fit, bestTall = tall;
    }
  }
  return best.cols != 0 ? best : nearest;
}

// The symbol's rows for the settings and the value, or the reason in words.
std::string Pdf417Symbol(const Pdf417Args& args, const Rect& box, std::vector<std::string>& rows) {
  const auto mode = static_cast<psPDF417Mode>(args.mode);
  const ValueBytes value = BytesOf(args.value, false);
  if (!value.refusal.empty()) return value.refusal;
  std::string reason = Pdf417CharacterReason(args.value, mode);
  if (!reason.empty()) return reason;
  const std::string_view bytes = value.bytes;
  // No compaction gives more than 3 bytes a codeword: such a value needs no counting.
  if (bytes.size() > 3 * static_cast<size_t>(kPdf417MaxCodewords))
    return "PDF417 holds at most " + std::to_string(kPdf417MaxCodewords) +
           " codewords: a value of " + std::to_string(bytes.size()) + " bytes needs more";

  std::vector<int> data;
  if (value.eci != 0) data = Pdf417EciCodewords(value.eci);
  const std::vector<int> compacted =
      mode == psPDF417AutoCode ? Pdf417SegmentedCodewords(bytes) : Pdf417DataCodewords(bytes, mode);
  data.insert(data.end(), compacted.begin(), compacted.end());
  const int64_t n = static_cast<int64_t>(data.size()) + 1;  // the length descriptor too
  const int level = args.securityLevel == psPDF417AutoEC
                        ? Pdf417AutoLevel(static_cast<int>(std::min<int64_t>(n, INT32_MAX)))
                        : args.securityLevel - 1;
  const int64_t total = n + Pdf417EcCount(level);
  const std::string needs = "the value needs " + std::to_string(total) +
                            " with error correction level " + std::to_string(level);
  const std::string most =
      "PDF417 holds at most " + std::to_string(kPdf417MaxCodewords) + " codewords: ";
  if (total > kPdf417MaxCodewords) return most + needs;

  int64_t cols = args.cols, rowCount = args.rows;
  if (cols > 0 && rowCount > 0) {
    if (cols * rowCount > kPdf417MaxCodewords)
      return most + Columns(cols) + " of " + std::to_string(rowCount) + " rows are " +
             std::to_string(cols * rowCount);
    if (total > cols * rowCount)
      return "PDF417 of " + Columns(cols) + " and " + std::to_string(rowCount) + " rows holds " +
             std::to_string(cols * rowCount) + " codewords: " + needs;
  } else if (cols > 0) {
    rowCount = std::max<int64_t>(kPdf417MinRows, (total + cols - 1) / cols);
    if (rowCount > kPdf417MaxRows)
      return "PDF417 has at most " + std::to_string(kPdf417MaxRows) + " rows: the value needs " +
             std::to_string(rowCount) + " at " + Columns(cols);
  } else if (rowCount > 0) {
    cols = (total + rowCount - 1) / rowCount;
    if (cols > kPdf417MaxColumns)
      return "PDF417 has at most " + std::to_string(kPdf417MaxColumns) +
             " data columns: the value needs " + std::to_string(cols) + " at " +
             std::to_string(rowCount) + " rows";
  } else {
    const Grid grid = AutomaticGrid(total, box, args.rotation, args.truncated == 1);
    if (grid.cols == 0) return most + needs;
    cols = grid.cols, rowCount = grid.rows;
  }
  // Padding the last row can overflow what a symbol holds.
  if (cols * rowCount > kPdf417MaxCodewords)
    return most + Columns(cols) + " of " + std::to_string(rowCount) + " rows are " +
           std::to_string(cols * rowCount) + " (" + needs + ")";
  rows = Pdf417SymbolRows(data, level, static_cast<int>(cols), static_cast<int>(rowCount),
                          args.truncated == 1);
  return {};
}

}  // namespace

std::string DrawPdf417OnLabel(Picture& picture, const Pdf417Args& args) {
  const Rect box = DotsBox(args.left, args.top, args.right, args.bottom);
  std::string reason = Pdf417SettingsReason(args);
  std::vector<std::string> rows;
  if (reason.empty()) {
    if (args.value.empty()) return {};
    reason = Pdf417Symbol(args, box, rows);
  }
  AppendStep(picture, [&](Canvas& canvas) {
    if (!reason.empty()) return PaintRefusalMark(canvas, box, args.rotation);
    reason = PaintModuleGrid(canvas, box, args.rotation, rows, kPdf417QuietZone, ModuleShape::Rows,
                             clBlack);
  });
  return reason;
}

std::string Draw2DBarcodeOnLabel(Picture& picture, const Symbol2DArgs& args) {
  const Rect box = DotsBox(args.left, args.top, args.right, args.bottom);
  const int angle = QuarterTurnAngle(args.rotation);
  const Matrix2DKind* kind = FindMatrix2DKind(args.symbology);
  std::string reason;
  Matrix2D symbol;
  int quiet = 0;
  if (kind == nullptr) {
    reason = "Symbology " + std::to_string(args.symbology) + " is not one of " + SymbologyList();
  } else {
    Matrix2DOptions options;
    reason = ParseMatrix2DOptions(*kind, Utf16ToUtf8(args.options), options);
    quiet = options.quietZone >= 0 ? options.quietZone : kind->quietZone;
    if (reason.empty()) {
      if (args.value.empty()) return {};
      const ValueBytes value = BytesOf(args.value, kind->gs1);
      reason = value.refusal;
      if (reason.empty()) {
        try {
          symbol = EncodeMatrix2D(*kind, options, value.bytes, value.eci);
        } catch (const std::bad_alloc&) {
          throw ResourceFailure("Out of memory: zint could not encode the " +
                                std::string(kind->name) + " symbol");
        }
        reason = symbol.refusal;
      }
    }
  }
  AppendStep(picture, [&](Canvas& canvas) {
    if (!reason.empty()) return PaintRefusalMark(canvas, box, angle);
    reason = PaintModuleGrid(canvas, box, angle, symbol.rows, quiet, ModuleShape::Square, clBlack);
  });
  return reason;
}

}  // namespace corvantile
