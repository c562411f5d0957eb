// PDF417 (ISO/IEC 15438): the component's settings, and the pure encoder from a single-byte
// value to the symbol's module rows. For the component one compaction mode serves the whole
// value and the grid, padding and error-correction level follow the rules below, not the
// standard's size limits. The label's symbols are built by the pieces at the end, which keep to
// the standard's limits, can carry an ECI and choose their compaction by segments.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/barcode/BarcodeFailure.h"

namespace corvantile {

enum psPDF417Mode : int {
  psPDF417Alphanumeric,  // text compaction
  psPDF417Binary,        // byte compaction
  psPDF417BinaryHex,     // hex digits read as bytes, byte compaction
  psPDF417Numeric,       // numeric compaction
  psPDF417AutoCode,      // byte compaction as well (the label's symbols choose by segments)
};

// The modes' names, by their numbers.
inline constexpr std::array<std::string_view, 5> kPdf417ModeNames = {
    "Alphanumeric", "Binary", "BinaryHex", "Numeric", "AutoCode"};

enum psPDF417ErrorCorrection : int {
  psPDF417AutoEC,
  psPDF417Error0,
  psPDF417Error1,
  psPDF417Error2,
  psPDF417Error3,
  psPDF417Error4,
  psPDF417Error5,
  psPDF417Error6,
  psPDF417Error7,
  psPDF417Error8,
};

// Room of the codeword sequence; a symbol needing more is refused with BarcodeRangeFailure.
inline constexpr int kPdf417Capacity = 2001;

// A byte the mode does not allow; the text names the 1-based position and the byte itself.
class Pdf417CharFailure : public BarcodeFailure {
 public:
  Pdf417CharFailure(int position, char byte);
  int Position() const { return position_; }
  char Byte() const { return byte_; }

 private:
  int position_;
  char byte_;
};

// The settings as plain values, with their initial values.
struct Pdf417Settings {
  psPDF417Mode Mode = psPDF417Alphanumeric;
  int Rows = 0;  // read only when Cols is 0 or less
  int Cols = 10;
  psPDF417ErrorCorrection SecurityLevel = psPDF417AutoEC;
  bool Truncated = false;  // no right row indicator, one-module stop
  bool PaintIfSmall = true;

  friend bool operator==(const Pdf417Settings&, const Pdf417Settings&) = default;
};

// The component's PDF417 property. A setter given the value already held does nothing;
// otherwise it stores it, asks the owner to repaint and fires OnChange.
class TpsPDF417 {
 public:
  using Notification = std::function<void(TpsPDF417&)>;

  TpsPDF417() = default;
  // The hooks belong to one owner: copy settings with Assign instead.
  TpsPDF417(const TpsPDF417&) = delete;
  TpsPDF417& operator=(const TpsPDF417&) = delete;

  const Pdf417Settings& Settings() const { return settings_; }
  // Takes all settings at once; notifies once when anything changed.
  void Assign(const Pdf417Settings& settings);

  psPDF417Mode Mode() const { return settings_.Mode; }
  // Throws BarcodeRangeFailure for an ordinal outside the enumeration.
  void SetMode(psPDF417Mode mode);
  int Rows() const { return settings_.Rows; }
  void SetRows(int rows) { Change(settings_.Rows, rows); }
  int Cols() const { return settings_.Cols; }
  void SetCols(int cols) { Change(settings_.Cols, cols); }
  psPDF417ErrorCorrection SecurityLevel() const { return settings_.SecurityLevel; }
  // Throws BarcodeRangeFailure for an ordinal outside the enumeration.
  void SetSecurityLevel(psPDF417ErrorCorrection level);
  bool Truncated() const { return settings_.Truncated; }
  void SetTruncated(bool on) { Change(settings_.Truncated, on); }
  bool PaintIfSmall() const { return settings_.PaintIfSmall; }
  void SetPaintIfSmall(bool on) { Change(settings_.PaintIfSmall, on); }

  // The owning component's repaint request; runs before OnChange.
  void SetRepaintRequest(std::function<void()> request) { repaint_ = std::move(request); }
  Notification OnChange;

 private:
  template <class T>
  void Change(T& field, T value) {
    if (field == value) return;
    field = value;
    Changed();
  }
  void Changed();

  Pdf417Settings settings_;
  std::function<void()> repaint_;
};

// Whether the mode takes the byte: text characters (tab, line feed, carriage return, 0x20 to
// 0x7E) in psPDF417Alphanumeric, hex digits in psPDF417BinaryHex, digits in psPDF417Numeric,
// every byte in the other two.
bool Pdf417Allows(psPDF417Mode mode, unsigned char byte);

// Throws Pdf417CharFailure at the first byte the mode does not allow; an empty value passes.
void CheckPdf417Value(std::string_view value, psPDF417Mode mode);

// Text compaction values (0..29) of a value of allowed bytes, before pairing: sub-mode switches
// and character values, with the final 29 when their number is odd.
std::vector<int> Pdf417TextValues(std::string_view value);

// The data codewords of a checked value, latch included, without the length descriptor.
std::vector<int> Pdf417DataCodewords(std::string_view value, psPDF417Mode mode);

// The level psPDF417AutoEC picks for n codewords (descriptor, latch and data).
int Pdf417AutoLevel(int n);

// Everything the rows are built from.
struct Pdf417Codewords {
  std::vector<int> codewords;  // length descriptor, data, padding, then error correction
  int dataCount = 0;           // n: the value of the length descriptor
  int level = 0;               // error-correction level 0..8
  int cols = 0;
  int rows = 0;
};

// Checks the value, compacts it, settles the level and the grid, pads and appends the error
// correction. Throws Pdf417CharFailure, or BarcodeRangeFailure when the symbol does not fit
// the sequence's room, or the length descriptor or a row indicator exceeds the largest
// codeword (928).
Pdf417Codewords BuildPdf417Codewords(std::string_view value, int cols, int rows,
                                     psPDF417ErrorCorrection securityLevel, psPDF417Mode mode);

// Left and right row indicator codewords of row r (from 0).
struct Pdf417RowIndicators {
  int left = 0;
  int right = 0;
};
Pdf417RowIndicators Pdf417Indicators(int row, int rows, int cols, int level);

// The 17 modules of a codeword in cluster 0, 3 or 6, "1" for bar and "0" for space.
std::string Pdf417CodewordModules(int codeword, int cluster);

// The symbol's module rows, top to bottom, all of one length, without quiet zones. Cols and
// Rows are the wanted grid on entry and the grid used on return.
std::vector<std::string> EncodeRows(std::string_view value, int& cols, int& rows,
                                    psPDF417ErrorCorrection securityLevel, psPDF417Mode mode,
                                    bool truncated);
std::vector<std::string> EncodeRows(std::string_view value, const Pdf417Settings& settings);

// Modules in one row: 17 x columns + 69, or + 35 when truncated. Fails as EncodeRows does.
int SymbolWidth(std::string_view value, int cols, int rows, psPDF417ErrorCorrection securityLevel,
                psPDF417Mode mode, bool truncated);
int SymbolWidth(std::string_view value, const Pdf417Settings& settings);

// ---- Symbols within the standard's limits ----

// ISO/IEC 15438's limits: 1 to 30 data columns, 3 to 90 rows, at most 928 codewords in the
// symbol (length descriptor, data, padding and error correction).
inline constexpr int kPdf417MaxColumns = 30;
inline constexpr int kPdf417MinRows = 3;
inline constexpr int kPdf417MaxRows = 90;
inline constexpr int kPdf417MaxCodewords = 928;

// Modules in one row of `cols` data columns: 17 x cols + 69, or + 35 truncated.
int Pdf417RowModules(int cols, bool truncated);

// The codewords that put the data after them under Extended Channel Interpretation `eci`
// (0 to 811799; ISO/IEC 15438 section 5.5): 927 and one codeword below 900, 926 and two, or 925
// and one above. Throws BarcodeRangeFailure beyond 811799.
std::vector<int> Pdf417EciCodewords(int eci);

// Data codewords of any bytes, the compaction chosen by segments as ISO/IEC 15438's annex
// describes the usual encoder: numeric compaction for 13 digits or more in a row, text
// compaction for 5 text characters or more (shorter digit runs among them), byte compaction for
// the rest, a single byte amid text by the shift 913; or text or byte compaction of the whole
// value where that takes fewer codewords. Decoded, the codewords give the bytes.
std::vector<int> Pdf417SegmentedCodewords(std::string_view bytes);

// The module rows of a symbol of exactly `cols` x `rows` from its data codewords (without the
// length descriptor) at error-correction level `level`: padded with 900 to fill the grid.
// Throws BarcodeRangeFailure for a grid beyond the limits above or one the data and the error
// correction do not fit.
std::vector<std::string> Pdf417SymbolRows(const std::vector<int>& data, int level, int cols,
                                          int rows, bool truncated);

// Heights of `rows` rows filling `height` pixels exactly, the taller rows first; each is
// height / rows or one more. Nothing for no rows, zeros for a height of 0 or less.
std::vector<int> Pdf417RowHeights(int height, int rows);

}  // namespace corvantile
