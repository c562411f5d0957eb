#include "core/barcode/Pdf417.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "core/barcode/Pdf417ReedSolomon.h"
#include "core/barcode/Pdf417Tables.h"

namespace corvantile {
namespace {

constexpr int kTextLatch = 900;  // also the padding codeword
constexpr int kByteLatch = 901;
constexpr int kNumericLatch = 902;
constexpr int kByteLatch6 = 924;  // byte compaction of whole groups of 6 bytes
constexpr int kByteShift = 913;   // one byte amid text compaction
constexpr int kEciUser = 925, kEciGeneral = 926, kEciCharacterSet = 927;
constexpr int kMaxCodeword = kPdf417Modulus - 1;

// Text compaction sub-modes and the values of their characters (ISO/IEC 15438 text
// compaction table). Alpha and Lower are letters in order followed by the blank at 26.
enum SubMode { kAlpha, kLower, kMixed, kPunct };
constexpr int kSubModes = 4;

// A character's index is its value, so the order is fixed. These 25 characters take 0 to 24, which
// leaves 25 to 29 for the switches and the blank.
constexpr std::string_view kMixedChars = "0123456789&\r\t,:#-.$/+%*=^";
// The 29 characters take 0 to 28 and leave 29 for the latch to Alpha. There is no blank here, so a
// blank after latched punctuation means going back to Alpha.
constexpr std::string_view kPunctChars = ";<>@[\\]_`~!\r\t,:\n-.$/\"|*()?{}'";

constexpr int kBlankValue = 26;
constexpr int kPad = 29;  // the Punctuation shift, which an odd count ends with
constexpr int kNone = -1;

template <class T>
using BySubModes = std::array<std::array<T, kSubModes>, kSubModes>;  // [from][to]

// The switch values of ISO/IEC 15438 text compaction, written in the sub-mode switched from.
// A latch stays in the new sub-mode; a shift takes it for the next character only.
constexpr BySubModes<int> kLatchValues = {{
    // to Alpha, Lower, Mixed, Punct
    {kNone, 27, 28, kNone},     // from Alpha
    {kNone, kNone, 28, kNone},  // from Lower
    {28, 27, kNone, 25},        // from Mixed
    {29, kNone, kNone, kNone},  // from Punct
}};
// Punctuation can be shifted to from the other three sub-modes, Alpha only from Lower. Punctuation
// has no shifts of its own, so leaving it takes a latch.
constexpr BySubModes<int> kShiftValues = {{
    // to Alpha, Lower, Mixed, Punct; from Alpha, Lower, Mixed, Punct as above
    {kNone, kNone, kNone, 29},
    {27, kNone, kNone, 29},
    {kNone, kNone, kNone, 29},
    {kNone, kNone, kNone, kNone},
}};

// Every sub-mode a latch does not reach directly is reached through exactly one other.
constexpr bool OneLatchPathEach() {
  for (int from = 0; from < kSubModes; ++from)
    for (int to = 0; to < kSubModes; ++to) {
      // Lower to Alpha, for example, has no latch of its own and is counted through Mixed, with
      // the values 28 and 28.
      if (from == to || kLatchValues[from][to] != kNone) continue;
      int paths = 0;
      for (int via = 0; via < kSubModes; ++via)
        if (kLatchValues[from][via] != kNone && kLatchValues[via][to] != kNone) ++paths;
      if (paths != 1) return false;
    }
  return true;
}
// BuildTransitions relies on this: a second path would overwrite the first there, and a missing
// one would leave a transition with no latch at all.
static_assert(OneLatchPathEach(), "a sub-mode is neither one latch away nor two by one way");

// What reaching one sub-mode from another emits: the latch values in order, through the
// sub-mode between where no latch leads there directly, and the shift where there is one.
struct Transition {
  std::array<int, 2> latch{kNone, kNone};
  std::size_t latchCount = 0;
  int shift = kNone;
};

constexpr BySubModes<Transition> BuildTransitions() {
  BySubModes<Transition> table{};
  for (int from = 0; from < kSubModes; ++from)
    for (int to = 0; to < kSubModes; ++to) {
      // The diagonal keeps its defaults, as staying in a sub-mode emits nothing.
      if (from == to) continue;
      Transition& t = table[from][to];
      t.shift = kShiftValues[from][to];
      if (kLatchValues[from][to] != kNone) {
        t.latch = {kLatchValues[from][to], kNone};
        t.latchCount = 1;
        continue;
      }
      // Lower to Punctuation ends up as the latches 28 and 25 through Mixed, next to its shift 29.
      for (int via = 0; via < kSubModes; ++via)
        if (kLatchValues[from][via] != kNone && kLatchValues[via][to] != kNone) {
          t.latch = {kLatchValues[from][via], kLatchValues[via][to]};
          t.latchCount = 2;
        }
    }
  return table;
}

constexpr BySubModes<Transition> kTransitions = BuildTransitions();

// The character's value in the sub-mode, or -1 when it does not belong to it.
constexpr int ValueIn(SubMode mode, char c) {
  switch (mode) {
    case kAlpha:
      if (c >= 'A' && c <= 'Z') return c - 'A';
      return c == ' ' ? kBlankValue : -1;
    case kLower:
      if (c >= 'a' && c <= 'z') return c - 'a';
      return c == ' ' ? kBlankValue : -1;
    case kMixed: {
      if (c == ' ') return kBlankValue;
      const std::size_t i = kMixedChars.find(c);
      return i == std::string_view::npos ? -1 : static_cast<int>(i);
    }
    case kPunct: {
      const std::size_t i = kPunctChars.find(c);
      return i == std::string_view::npos ? -1 : static_cast<int>(i);
    }
  }
  return -1;
}

// ValueIn of every byte in every sub-mode, and the first sub-mode in table order that has it
// (Mixed before Punctuation for the marks both hold), -1 for none.
struct TextChar {
  std::array<std::int8_t, kSubModes> value{};
  std::int8_t first = -1;
};

constexpr std::array<TextChar, 256> TextChars() {
  std::array<TextChar, 256> table{};
  for (int b = 0; b < 256; ++b) {
    TextChar& t = table[static_cast<std::size_t>(b)];
    // Counting down lets the lowest sub-mode write `first` last. A comma is in Mixed and
    // Punctuation and so ends with Mixed, a blank with Alpha.
    for (int m = kSubModes; m-- > 0;) {
      const int v = ValueIn(static_cast<SubMode>(m), static_cast<char>(b));
      t.value[static_cast<std::size_t>(m)] = static_cast<std::int8_t>(v);
      if (v >= 0) t.first = static_cast<std::int8_t>(m);
    }
  }
  return table;
}
constexpr std::array<TextChar, 256> kTextChars = TextChars();

const TextChar& TextCharOf(char c) {
  // Where char is signed, bytes above 127 would index below the table without this cast.
  return kTextChars[static_cast<unsigned char>(c)];
}

bool In(SubMode mode, char c) {
  return TextCharOf(c).value[mode] >= 0;
}

// The sub-mode a character is written in: the latched one when it has the character, else the
// first in table order that has it.
SubMode SubModeFor(SubMode latched, const TextChar& t) {
  // Staying put saves a switch: a comma met while Punctuation is latched is written there,
  // although its first sub-mode is Mixed.
  if (t.value[latched] >= 0) return latched;
  // Values that passed CheckPdf417Value in alphanumeric mode do not get here; a direct call of
  // Pdf417TextValues can.
  if (t.first < 0) throw BarcodeRangeFailure("character outside PDF417 text compaction");
  return static_cast<SubMode>(t.first);
}

}  // namespace

bool Pdf417Allows(psPDF417Mode mode, unsigned char b) {
  switch (mode) {
    case psPDF417Alphanumeric:
      return b == '\t' || b == '\n' || b == '\r' || (b >= 0x20 && b <= 0x7E);
    case psPDF417BinaryHex:
      return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'F') || (b >= 'a' && b <= 'f');
    case psPDF417Numeric:
      return b >= '0' && b <= '9';
    case psPDF417Binary:
    case psPDF417AutoCode:
      return true;
  }
  return false;
}

namespace {

// Text compaction values from sub-mode `latched`, which is left as the decoder leaves it: an odd
// count ends with 29, the shift to Punctuation elsewhere but the latch to Alpha there.
std::vector<int> TextValuesFrom(std::string_view value, SubMode& latched) {
  std::vector<int> v;
  v.reserve(value.size() * 2 + 1);
  for (std::size_t i = 0; i < value.size(); ++i) {
    const TextChar& c = TextCharOf(value[i]);
    const SubMode target = SubModeFor(latched, c);
    if (target != latched) {
      const Transition& t = kTransitions[latched][target];
      // A shift serves a character the one after it does not share.
      const bool nextToo = i + 1 < value.size() && In(target, value[i + 1]);
      if (t.shift != kNone && !nextToo) {
        v.push_back(t.shift);
      } else {
        v.insert(v.end(), t.latch.begin(),
                 t.latch.begin() + static_cast<std::ptrdiff_t>(t.latchCount));
        latched = target;
      }
    }
    v.push_back(c.value[target]);
  }
  if (v.size() % 2 != 0) {
    v.push_back(kPad);
    if (latched == kPunct) latched = kAlpha;
  }
  return v;
}

void CheckMode(psPDF417Mode mode) {
  // An enum variable can hold a number that names no enumerator, so the range is tested before
  // anything switches on it.
  if (mode < psPDF417Alphanumeric || mode > psPDF417AutoCode)
    throw BarcodeRangeFailure("PDF417 mode out of range: " + std::to_string(mode));
}

void CheckSecurityLevel(psPDF417ErrorCorrection level) {
  if (level < psPDF417AutoEC || level > psPDF417Error8)
    throw BarcodeRangeFailure("PDF417 error correction out of range: " + std::to_string(level));
}

std::vector<int> PairedValues(const std::vector<int>& v) {
  std::vector<int> out;
  out.reserve(v.size() / 2);
  for (std::size_t i = 0; i + 1 < v.size(); i += 2)
    out.push_back(30 * v[i] + v[i + 1]);
  return out;
}

std::vector<int> TextCodewords(std::string_view value) {
  return PairedValues(Pdf417TextValues(value));
}

std::vector<int> ByteCodewords(std::string_view bytes) {
  std::vector<int> out;
  out.reserve(bytes.size() * 5 / 6 + 6);
  // The choice of latch tells the reader whether single bytes follow the groups of six. An empty
  // value counts as whole groups and yields just this latch.
  out.push_back(bytes.size() % 6 == 0 ? kByteLatch6 : kByteLatch);
  std::size_t i = 0;
  for (; i + 6 <= bytes.size(); i += 6) {
    // Six bytes make a number below 256^6, which is less than 900^5, so five base-900 digits hold
    // it and 64 bits are ample.
    std::uint64_t group = 0;
    for (std::size_t j = 0; j < 6; ++j)
      group = group * 256 + static_cast<unsigned char>(bytes[i + j]);
    std::array<int, 5> digits{};
    // The remainders come out lowest first, hence the backward fill. The bytes 0, 0, 0, 0, 4, 0
    // are 1024 and give 0, 0, 0, 1, 124; the leading zeros stay, as a group takes five codewords
    // whatever its value.
    for (std::size_t j = 5; j-- > 0;) {
      digits[j] = static_cast<int>(group % 900);
      group /= 900;
    }
    out.insert(out.end(), digits.begin(), digits.end());
  }
  // The one to five bytes left over go out unpacked, one codeword each.
  for (; i < bytes.size(); ++i)
    out.push_back(static_cast<unsigned char>(bytes[i]));
  return out;
}

// Expects a character that Allowed accepts for hex; anything outside the first two ranges is
// treated as an upper-case letter.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

std::string HexBytes(std::string_view hex) {
  std::string digits;
  // An odd count gets a leading zero, so "ABC" is read as the bytes 0A and BC.
  if (hex.size() % 2 != 0) digits = "0";
  digits.append(hex);
  std::string bytes;
  bytes.reserve(digits.size() / 2);
  for (std::size_t i = 0; i < digits.size(); i += 2)
    bytes += static_cast<char>(HexDigit(digits[i]) * 16 + HexDigit(digits[i + 1]));
  return bytes;
}

// A decimal number of up to 45 digits written in base 900, most significant first.
std::vector<int> DecimalToBase900(std::string_view decimal) {
  std::vector<int> digits;
  digits.reserve(decimal.size());
  for (char c : decimal)
    digits.push_back(c - '0');
  std::vector<int> out;
  while (!digits.empty()) {
    std::vector<int> quotient;
    int remainder = 0;
    for (int d : digits) {
      remainder = remainder * 10 + d;
      // The remainder is at most 899 before a digit is brought down, so q is at most 8999 / 900 =
      // 9 and remains one decimal digit.
      const int q = remainder / 900;
      remainder %= 900;
      // Leading zeros must be dropped: with them the quotient would never become empty and the
      // outer loop would not end.
      if (!quotient.empty() || q != 0) quotient.push_back(q);
    }
    out.insert(out.begin(), remainder);
    digits = std::move(quotient);
  }
  return out;
}

// Numeric compaction of the digits after its latch.
void AppendNumeric(std::string_view value, std::vector<int>& out) {
  for (std::size_t i = 0; i < value.size(); i += 44) {
    const std::string group = "1" + std::string(value.substr(i, 44));
    const std::vector<int> cw = DecimalToBase900(group);
    out.insert(out.end(), cw.begin(), cw.end());
  }
}

std::vector<int> NumericCodewords(std::string_view value) {
  std::vector<int> out{kNumericLatch};
  AppendNumeric(value, out);
  return out;
}

// Data, level and grid before the error correction is computed.
Pdf417Codewords Plan(std::string_view value, int cols, int rows,
                     psPDF417ErrorCorrection securityLevel, psPDF417Mode mode) {
  CheckMode(mode);
  CheckSecurityLevel(securityLevel);
  CheckPdf417Value(value, mode);

  Pdf417Codewords p;
  const std::vector<int> data = Pdf417DataCodewords(value, mode);
  if (data.size() >= static_cast<std::size_t>(kPdf417Capacity))
    throw BarcodeRangeFailure("PDF417 value needs more than " + std::to_string(kPdf417Capacity) +
                              " codewords");
  const int n = static_cast<int>(data.size()) + 1;
  p.level =
      securityLevel == psPDF417AutoEC ? Pdf417AutoLevel(n) : static_cast<int>(securityLevel) - 1;
  const int k = Pdf417EcCount(p.level);

  if (cols <= 0 && rows <= 0) cols = 20;
  const std::int64_t unpadded = n + k;
  std::int64_t total = 0;
  if (cols > 0) {
    total = (unpadded + cols - 1) / cols * cols;
    p.cols = cols;
  } else {
    total = (unpadded + rows - 1) / rows * rows;
    p.rows = rows;
  }
  // Error-correction codewords must stay within the sequence's room as well.
  if (total > kPdf417Capacity)
    throw BarcodeRangeFailure("PDF417 symbol needs " + std::to_string(total) +
                              " codewords, more than " + std::to_string(kPdf417Capacity));
  if (cols > 0)
    p.rows = static_cast<int>(total / cols);
  else
    p.cols = static_cast<int>(total / rows);

  p.dataCount = static_cast<int>(total) - k;
  // The length descriptor is itself a codeword.
  if (p.dataCount > kMaxCodeword)
    throw BarcodeRangeFailure("PDF417 length descriptor out of range: " +
                              std::to_string(p.dataCount));
  p.codewords.reserve(static_cast<std::size_t>(total));
  p.codewords.push_back(p.dataCount);
  p.codewords.insert(p.codewords.end(), data.begin(), data.end());
  p.codewords.resize(static_cast<std::size_t>(p.dataCount), kTextLatch);

  // Many rows or columns give indicator values no symbol character can carry.
  for (int r = 0; r < p.rows; ++r) {
    const Pdf417RowIndicators ind = Pdf417Indicators(r, p.rows, p.cols, p.level);
    if (ind.left > kMaxCodeword || ind.right > kMaxCodeword)
      throw BarcodeRangeFailure("PDF417 row indicator out of range: " + std::to_string(p.rows) +
                                " rows of " + std::to_string(p.cols) + " columns");
  }
  return p;
}

void CheckCodeword(int codeword) {
  if (codeword < 0 || codeword > kMaxCodeword)
    throw BarcodeRangeFailure("PDF417 codeword out of range: " + std::to_string(codeword));
}

// Every codeword's modules as the bits of one number, the first module highest, read from a
// cluster's bar-space sequences once when the library is compiled.
constexpr std::size_t kCodewordModules = 17;
using ClusterBits = std::array<std::uint32_t, kPdf417Modulus>;

// An entry holds eight element widths as decimal digits, bar first. 31111136 means 3 bars, 1 space
// and so on, and becomes the bits 11101010111000000.
constexpr ClusterBits Bits(const Pdf417Cluster& cluster) {
  ClusterBits bits{};
  for (std::size_t cw = 0; cw < cluster.size(); ++cw) {
    std::uint32_t w = cluster[cw];
    std::array<std::uint32_t, 8> widths{};
    // Division yields the last digit first, so the widths are filled from the back.
    for (std::size_t i = 8; i-- > 0;) {
      widths[i] = w % 10;
      w /= 10;
    }
    std::uint32_t b = 0;
    std::size_t modules = 0;
    for (std::size_t i = 0; i < 8; ++i)
      for (std::uint32_t k = 0; k < widths[i]; ++k, ++modules)
        b = b << 1 | (i % 2 == 0 ? 1u : 0u);
    // A nonzero rest means more than eight digits. Since kClusterBits is constexpr, a bad entry
    // reaching this throw stops the build.
    if (w != 0 || modules != kCodewordModules)
      throw std::logic_error("a PDF417 symbol character not 17 modules wide");
    bits[cw] = b;
  }
  return bits;
}

// By row number modulo 3: clusters 0, 3 and 6.
constexpr std::array<ClusterBits, 3> kClusterBits = {Bits(kPdf417Cluster0), Bits(kPdf417Cluster3),
                                                     Bits(kPdf417Cluster6)};

// The modules of every byte, its highest bit first.
constexpr std::array<std::array<char, 8>, 256> ByteModules() {
  std::array<std::array<char, 8>, 256> table{};
  for (std::size_t b = 0; b < 256; ++b)
    for (std::size_t i = 0; i < 8; ++i)
      table[b][i] = (b >> (7 - i) & 1) != 0 ? '1' : '0';
  return table;
}
constexpr std::array<std::array<char, 8>, 256> kByteModules = ByteModules();

// Returns the place after the copied modules so that calls can be chained. It checks no bounds;
// the caller's buffer has to be long enough.
char* Put(char* at, std::string_view modules) {
  std::memcpy(at, modules.data(), modules.size());
  return at + modules.size();
}

char* PutCodeword(char* at, int codeword, const ClusterBits& bits) {
  // The codeword is an index into the table, so the check has to come before the read.
  CheckCodeword(codeword);
  const std::uint32_t b = bits[static_cast<std::size_t>(codeword)];
  // The 17 bits go out as 8, 8 and 1. Bits keeps them below 2^17, so the upper part is at most 255
  // and needs no mask, while the middle part does.
  std::memcpy(at, kByteModules[b >> 9].data(), 8);
  std::memcpy(at + 8, kByteModules[b >> 1 & 0xFF].data(), 8);
  at[16] = (b & 1) != 0 ? '1' : '0';
  return at + kCodewordModules;
}

std::vector<std::string> RowsOf(const Pdf417Codewords& p, bool truncated) {
  std::vector<std::string> out;
  out.reserve(static_cast<std::size_t>(p.rows));
  const auto width = static_cast<std::size_t>(Pdf417RowModules(p.cols, truncated));
  const int* codeword = p.codewords.data();
  for (int r = 0; r < p.rows; ++r) {
    const ClusterBits& bits = kClusterBits[static_cast<std::size_t>(r % 3)];
    const Pdf417RowIndicators ind = Pdf417Indicators(r, p.rows, p.cols, p.level);
    // Written in place: the row is as wide as Pdf417RowModules says, start to stop.
    std::string row(width, '\0');
    char* at = Put(row.data(), kPdf417Start);
    at = PutCodeword(at, ind.left, bits);
    for (int c = 0; c < p.cols; ++c)
      at = PutCodeword(at, *codeword++, bits);
    if (truncated) {
      *at = '1';
    } else {
      at = PutCodeword(at, ind.right, bits);
      Put(at, kPdf417Stop);
    }
    out.push_back(std::move(row));
  }
  return out;
}

// Segments of the usual encoder: numeric compaction from this many digits in a row, text
// compaction from this many text characters.
constexpr std::size_t kNumericRun = 13;
constexpr std::size_t kTextRun = 5;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsText(char c) {
  return Pdf417Allows(psPDF417Alphanumeric, static_cast<unsigned char>(c));
}

// Digits from `at`, counted up to `limit`.
std::size_t DigitRun(std::string_view v, std::size_t at, std::size_t limit) {
  std::size_t n = 0;
  while (n < limit && at + n < v.size() && IsDigit(v[at + n]))
    ++n;
  return n;
}

// Text characters from `at` up to a digit run numeric compaction would take.
std::size_t TextRun(std::string_view v, std::size_t at) {
  std::size_t i = at;
  while (i < v.size()) {
    const std::size_t digits = DigitRun(v, i, kNumericRun);
    if (digits >= kNumericRun) break;
    if (digits > 0) {
      i += digits;
      continue;
    }
    if (!IsText(v[i])) break;
    ++i;
  }
  return i - at;
}

// Bytes from `at` up to a digit run numeric compaction would take or a text run text
// compaction would.
std::size_t ByteRun(std::string_view v, std::size_t at) {
  std::size_t i = at;
  while (i < v.size()) {
    if (DigitRun(v, i, kNumericRun) >= kNumericRun) break;
    std::size_t text = 0;
    while (text < kTextRun && i + text < v.size() && IsText(v[i + text]))
      ++text;
    if (text >= kTextRun) break;
    ++i;
  }
  return i - at;
}

}  // namespace

Pdf417CharFailure::Pdf417CharFailure(int position, char byte)
    : BarcodeFailure("Bad char in PDF417, position " + std::to_string(position) +
                     ", char : " + std::string(1, byte)),
      position_(position),
      byte_(byte) {}

void TpsPDF417::Assign(const Pdf417Settings& settings) {
  // Both checks come before Change, so a rejected assignment leaves the current settings as they
  // were.
  CheckMode(settings.Mode);
  CheckSecurityLevel(settings.SecurityLevel);
  Change(settings_, settings);
}

void TpsPDF417::SetMode(psPDF417Mode mode) {
  CheckMode(mode);
  Change(settings_.Mode, mode);
}

void TpsPDF417::SetSecurityLevel(psPDF417ErrorCorrection level) {
  CheckSecurityLevel(level);
  Change(settings_.SecurityLevel, level);
}

void TpsPDF417::Changed() {
  // Either callback may be unset. The repaint comes first, so an OnChange handler runs after it.
  if (repaint_) repaint_();
  if (OnChange) OnChange(*this);
}

void CheckPdf417Value(std::string_view value, psPDF417Mode mode) {
  CheckMode(mode);
  for (std::size_t i = 0; i < value.size(); ++i)
    if (!Pdf417Allows(mode, static_cast<unsigned char>(value[i])))
      throw Pdf417CharFailure(static_cast<int>(i + 1), value[i]);
}

std::vector<int> Pdf417TextValues(std::string_view value) {
  SubMode latched = kAlpha;
  return TextValuesFrom(value, latched);
}

std::vector<int> Pdf417DataCodewords(std::string_view value, psPDF417Mode mode) {
  CheckMode(mode);
  switch (mode) {
    case psPDF417Alphanumeric:
      return TextCodewords(value);
    case psPDF417Binary:
    case psPDF417AutoCode:
      return ByteCodewords(value);
    case psPDF417BinaryHex:
      return ByteCodewords(HexBytes(value));
    case psPDF417Numeric:
      return NumericCodewords(value);
  }
  return {};
}

// Here n includes the length descriptor, so 39 data codewords still get level 2 and 40 get level
// 3. Levels 0, 1, 7 and 8 are not picked here and have to be requested.
int Pdf417AutoLevel(int n) {
  if (n <= 40) return 2;
  if (n <= 160) return 3;
  if (n <= 320) return 4;
  if (n <= 863) return 5;
  return 6;
}

Pdf417Codewords BuildPdf417Codewords(std::string_view value, int cols, int rows,
                                     psPDF417ErrorCorrection securityLevel, psPDF417Mode mode) {
  Pdf417Codewords p = Plan(value, cols, rows, securityLevel, mode);
  const std::vector<int> ec = Pdf417ErrorCorrection(p.codewords, p.level);
  p.codewords.insert(p.codewords.end(), ec.begin(), ec.end());
  return p;
}

// Spreads the row count, level and column count over three consecutive rows; the right side
// carries the same three parts as the left, one row later. With 10 rows, 4 columns and level 2,
// row 4 has base 30, level part 6 and row part 3, so it gets 36 on the left and 33 on the right.
Pdf417RowIndicators Pdf417Indicators(int row, int rows, int cols, int level) {
  const int base = 30 * (row / 3);
  const int rowPart = (rows - 1) / 3;
  const int levelPart = 3 * level + (rows - 1) % 3;
  const int colPart = cols - 1;
  switch (row % 3) {
    case 0:
      return {base + rowPart, base + colPart};
    case 1:
      return {base + levelPart, base + rowPart};
    default:
      return {base + colPart, base + levelPart};
  }
}

std::string Pdf417CodewordModules(int codeword, int cluster) {
  CheckCodeword(codeword);
  const ClusterBits* bits = nullptr;
  switch (cluster) {
    case 0:
    case 3:
    case 6:
      // Clusters 0, 3 and 6 map to the table indexes 0, 1 and 2; other numbers are rejected below.
      bits = &kClusterBits[static_cast<std::size_t>(cluster / 3)];
      break;
    default:
      throw BarcodeRangeFailure("PDF417 cluster out of range: " + std::to_string(cluster));
  }
  std::string out(kCodewordModules, '\0');
  PutCodeword(out.data(), codeword, *bits);
  return out;
}

std::vector<std::string> EncodeRows(std::string_view value, int& cols, int& rows,
                                    psPDF417ErrorCorrection securityLevel, psPDF417Mode mode,
                                    bool truncated) {
  const Pdf417Codewords p = BuildPdf417Codewords(value, cols, rows, securityLevel, mode);
  cols = p.cols;
  rows = p.rows;
  return RowsOf(p, truncated);
}

std::vector<std::string> EncodeRows(std::string_view value, const Pdf417Settings& settings) {
  // Local copies take the computed grid, so the settings keep the requested one.
  int cols = settings.Cols;
  int rows = settings.Rows;
  return EncodeRows(value, cols, rows, settings.SecurityLevel, settings.Mode, settings.Truncated);
}

int SymbolWidth(std::string_view value, int cols, int rows, psPDF417ErrorCorrection securityLevel,
                psPDF417Mode mode, bool truncated) {
  return Pdf417RowModules(Plan(value, cols, rows, securityLevel, mode).cols, truncated);
}

int SymbolWidth(std::string_view value, const Pdf417Settings& settings) {
  return SymbolWidth(value, settings.Cols, settings.Rows, settings.SecurityLevel, settings.Mode,
                     settings.Truncated);
}

int Pdf417RowModules(int cols, bool truncated) {
  return 17 * cols + (truncated ? 35 : 69);
}

std::vector<int> Pdf417EciCodewords(int eci) {
  if (eci < 0 || eci > 811799)
    throw BarcodeRangeFailure("ECI out of range: " + std::to_string(eci));
  if (eci < 900) return {kEciCharacterSet, eci};
  if (eci < 810900) return {kEciGeneral, eci / 900 - 1, eci % 900};
  return {kEciUser, eci - 810900};
}

namespace {

std::vector<int> Segments(std::string_view bytes) {
  enum class Compaction { Text, Byte, Numeric };
  // Every symbol starts in text compaction, sub-mode Alpha.
  Compaction current = Compaction::Text;
  SubMode latched = kAlpha;
  std::vector<int> out;
  std::size_t p = 0;
  while (p < bytes.size()) {
    const std::size_t digits = DigitRun(bytes, p, bytes.size());
    if (digits >= kNumericRun) {
      out.push_back(kNumericLatch);
      AppendNumeric(bytes.substr(p, digits), out);
      current = Compaction::Numeric;
      p += digits;
      continue;
    }
    const std::size_t text = TextRun(bytes, p);
    if (text >= kTextRun || (text > 0 && p + text == bytes.size())) {
      if (current != Compaction::Text) {
        out.push_back(kTextLatch);  // which starts in Alpha again
        latched = kAlpha;
        current = Compaction::Text;
      }
      const std::vector<int> cw = PairedValues(TextValuesFrom(bytes.substr(p, text), latched));
      out.insert(out.end(), cw.begin(), cw.end());
      p += text;
      continue;
    }
    const std::size_t run = std::max<std::size_t>(ByteRun(bytes, p), 1);
    if (run == 1 && current == Compaction::Text) {
      // Text compaction goes on after the byte in the sub-mode it was in.
      out.push_back(kByteShift);
      out.push_back(static_cast<unsigned char>(bytes[p]));
    } else {
      const std::vector<int> cw = ByteCodewords(bytes.substr(p, run));
      out.insert(out.end(), cw.begin(), cw.end());
      current = Compaction::Byte;
    }
    p += run;
  }
  return out;
}

}  // namespace

std::vector<int> Pdf417SegmentedCodewords(std::string_view bytes) {
  std::vector<int> best = Segments(bytes);
  // The segments' thresholds are rules of thumb: one compaction for everything can be shorter.
  std::vector<int> bytesOnly = ByteCodewords(bytes);
  if (bytesOnly.size() < best.size()) best = std::move(bytesOnly);
  if (std::all_of(bytes.begin(), bytes.end(), IsText)) {
    std::vector<int> textOnly = TextCodewords(bytes);
    if (textOnly.size() < best.size()) best = std::move(textOnly);
  }
  return best;
}

std::vector<std::string> Pdf417SymbolRows(const std::vector<int>& data, int level, int cols,
                                          int rows, bool truncated) {
  if (cols < 1 || cols > kPdf417MaxColumns || rows < kPdf417MinRows || rows > kPdf417MaxRows ||
      cols * rows > kPdf417MaxCodewords || level < 0 || level > kPdf417MaxLevel)
    throw BarcodeRangeFailure("PDF417 grid out of range: " + std::to_string(cols) + " columns, " +
                              std::to_string(rows) + " rows, level " + std::to_string(level));
  Pdf417Codewords p;
  p.level = level;
  p.cols = cols;
  p.rows = rows;
  p.dataCount = cols * rows - Pdf417EcCount(level);
  if (data.size() + 1 > static_cast<std::size_t>(std::max(p.dataCount, 0)))
    throw BarcodeRangeFailure("PDF417 grid of " + std::to_string(cols * rows) +
                              " codewords too small for " + std::to_string(data.size() + 1) +
                              " at level " + std::to_string(level));
  p.codewords.reserve(static_cast<std::size_t>(cols * rows));
  p.codewords.push_back(p.dataCount);
  p.codewords.insert(p.codewords.end(), data.begin(), data.end());
  p.codewords.resize(static_cast<std::size_t>(p.dataCount), kTextLatch);
  const std::vector<int> ec = Pdf417ErrorCorrection(p.codewords, p.level);
  p.codewords.insert(p.codewords.end(), ec.begin(), ec.end());
  return RowsOf(p, truncated);
}

std::vector<int> Pdf417RowHeights(int height, int rows) {
  std::vector<int> out;
  // Also keeps the division by rows below from meeting zero.
  if (rows <= 0) return out;
  out.reserve(static_cast<std::size_t>(rows));
  if (height <= 0) {
    out.assign(static_cast<std::size_t>(rows), 0);
    return out;
  }
  // Carries the rounding surplus from row to row, in units of 1/rows, so that the heights add up
  // to exactly `height`. For 10 over 3 rows the heights are 4, 3, 3 while e goes 2, 1, 0. With
  // fewer units than rows some rows get 0: 2 over 5 rows gives 1, 0, 1, 0, 0.
  std::int64_t e = 0;
  for (int r = 0; r < rows; ++r) {
    // Smallest h with e + h * rows >= height.
    const std::int64_t need = height - e;
    const std::int64_t h = need <= 0 ? 0 : (need + rows - 1) / rows;
    e = e + h * rows - height;
    out.push_back(static_cast<int>(h));
  }
  return out;
}

}  // namespace corvantile
