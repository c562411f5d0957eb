#include "core/barcode/Pdf417.h"

#include <array>
#include <cstdint>
#include <string>

#include "core/barcode/Pdf417ReedSolomon.h"
#include "core/barcode/Pdf417Tables.h"

namespace corvantile {
namespace {

constexpr int kTextLatch = 900;  // also the padding codeword
constexpr int kByteLatch = 901;
constexpr int kNumericLatch = 902;
constexpr int kByteLatch6 = 924;  // byte compaction of whole groups of 6 bytes
constexpr int kMaxCodeword = kPdf417Modulus - 1;

// Text compaction sub-modes and the values of their characters (ISO/IEC 15438 text
// compaction table). Alpha and Lower are letters in order followed by the blank at 26.
enum SubMode { kAlpha, kLower, kMixed, kPunct };

constexpr std::string_view kMixedChars = "0123456789&\r\t,:#-.$/+%*=^";
constexpr std::string_view kPunctChars = ";<>@[\\]_`~!\r\t,:\n-.$/\"|*()?{}'";

// Switch values inside text compaction.
constexpr int kLatchLower = 27;  // from Alpha or Mixed
constexpr int kShiftAlpha = 27;  // from Lower
constexpr int kLatchMixed = 28;  // from Alpha or Lower
constexpr int kLatchAlpha = 28;  // from Mixed
constexpr int kLatchPunct = 25;  // from Mixed
constexpr int kShiftPunct = 29;  // from Alpha, Lower or Mixed
constexpr int kPunctToAlpha = 29;
constexpr int kPad = 29;

constexpr int kBlankValue = 26;

// The character's value in the sub-mode, or -1 when it does not belong to it.
int ValueIn(SubMode mode, char c) {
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

bool In(SubMode mode, char c) {
  return ValueIn(mode, c) >= 0;
}

bool PunctOnly(char c) {
  return In(kPunct, c) && !In(kMixed, c);
}

bool Allowed(psPDF417Mode mode, unsigned char b) {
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

void CheckMode(psPDF417Mode mode) {
  if (mode < psPDF417Alphanumeric || mode > psPDF417AutoCode)
    throw BarcodeRangeFailure("PDF417 mode out of range: " + std::to_string(mode));
}

void CheckSecurityLevel(psPDF417ErrorCorrection level) {
  if (level < psPDF417AutoEC || level > psPDF417Error8)
    throw BarcodeRangeFailure("PDF417 error correction out of range: " + std::to_string(level));
}

std::vector<int> TextCodewords(std::string_view value) {
  const std::vector<int> v = Pdf417TextValues(value);
  std::vector<int> out;
  out.reserve(v.size() / 2);
  for (std::size_t i = 0; i + 1 < v.size(); i += 2)
    out.push_back(30 * v[i] + v[i + 1]);
  return out;
}

std::vector<int> ByteCodewords(std::string_view bytes) {
  std::vector<int> out;
  out.reserve(bytes.size() * 5 / 6 + 6);
  out.push_back(bytes.size() % 6 == 0 ? kByteLatch6 : kByteLatch);
  std::size_t i = 0;
  for (; i + 6 <= bytes.size(); i += 6) {
    std::uint64_t group = 0;
    for (std::size_t j = 0; j < 6; ++j)
      group = group * 256 + static_cast<unsigned char>(bytes[i + j]);
    std::array<int, 5> digits{};
    for (std::size_t j = 5; j-- > 0;) {
      digits[j] = static_cast<int>(group % 900);
      group /= 900;
    }
    out.insert(out.end(), digits.begin(), digits.end());
  }
  for (; i < bytes.size(); ++i)
    out.push_back(static_cast<unsigned char>(bytes[i]));
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

std::string HexBytes(std::string_view hex) {
  std::string digits;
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
      const int q = remainder / 900;
      remainder %= 900;
      if (!quotient.empty() || q != 0) quotient.push_back(q);
    }
    out.insert(out.begin(), remainder);
    digits = std::move(quotient);
  }
  return out;
}

std::vector<int> NumericCodewords(std::string_view value) {
  std::vector<int> out{kNumericLatch};
  for (std::size_t i = 0; i < value.size(); i += 44) {
    const std::string group = "1" + std::string(value.substr(i, 44));
    const std::vector<int> cw = DecimalToBase900(group);
    out.insert(out.end(), cw.begin(), cw.end());
  }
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

int RowWidth(int cols, bool truncated) {
  return 17 * cols + (truncated ? 35 : 69);
}

}  // namespace

Pdf417CharFailure::Pdf417CharFailure(int position, char byte)
    : BarcodeFailure("Bad char in PDF417, position " + std::to_string(position) +
                     ", char : " + std::string(1, byte)),
      position_(position),
      byte_(byte) {}

void TpsPDF417::Assign(const Pdf417Settings& settings) {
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
  if (repaint_) repaint_();
  if (OnChange) OnChange(*this);
}

void CheckPdf417Value(std::string_view value, psPDF417Mode mode) {
  CheckMode(mode);
  for (std::size_t i = 0; i < value.size(); ++i)
    if (!Allowed(mode, static_cast<unsigned char>(value[i])))
      throw Pdf417CharFailure(static_cast<int>(i + 1), value[i]);
}

std::vector<int> Pdf417TextValues(std::string_view value) {
  std::vector<int> v;
  v.reserve(value.size() * 2 + 1);
  SubMode x = kAlpha;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    const bool hasNext = i + 1 < value.size();
    const char next = hasNext ? value[i + 1] : '\0';
    const auto nextIn = [&](SubMode m) { return hasNext && In(m, next); };
    SubMode target = x;  // the sub-mode whose value is emitted
    if (!In(x, c)) {
      switch (x) {
        case kAlpha:
          if (In(kMixed, c)) {
            v.push_back(kLatchMixed);
            x = target = kMixed;
          } else if (PunctOnly(c)) {
            if (nextIn(kPunct)) {
              v.insert(v.end(), {kLatchMixed, kLatchPunct});
              x = kPunct;
            } else {
              v.push_back(kShiftPunct);
            }
            target = kPunct;
          } else {
            v.push_back(kLatchLower);
            x = target = kLower;
          }
          break;
        case kLower:
          if (In(kAlpha, c)) {
            if (nextIn(kAlpha)) {
              v.insert(v.end(), {kLatchMixed, kLatchAlpha});
              x = kAlpha;
            } else {
              v.push_back(kShiftAlpha);
            }
            target = kAlpha;
          } else if (In(kMixed, c)) {
            v.push_back(kLatchMixed);
            x = target = kMixed;
          } else {
            if (nextIn(kPunct)) {
              v.insert(v.end(), {kLatchMixed, kLatchPunct});
              x = kPunct;
            } else {
              v.push_back(kShiftPunct);
            }
            target = kPunct;
          }
          break;
        case kMixed:
          if (In(kAlpha, c)) {
            v.push_back(kLatchAlpha);
            x = target = kAlpha;
          } else if (In(kLower, c)) {
            v.push_back(kLatchLower);
            x = target = kLower;
          } else {
            if (nextIn(kPunct)) {
              v.push_back(kLatchPunct);
              x = kPunct;
            } else {
              v.push_back(kShiftPunct);
            }
            target = kPunct;
          }
          break;
        case kPunct:
          v.push_back(kPunctToAlpha);
          if (In(kAlpha, c)) {
            x = target = kAlpha;
          } else if (In(kLower, c)) {
            v.push_back(kLatchLower);
            x = target = kLower;
          } else {
            v.push_back(kLatchMixed);
            x = target = kMixed;
          }
          break;
      }
    }
    const int charValue = ValueIn(target, c);
    if (charValue < 0) throw BarcodeRangeFailure("character outside PDF417 text compaction");
    v.push_back(charValue);
  }
  if (v.size() % 2 != 0) v.push_back(kPad);
  return v;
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
  if (codeword < 0 || codeword > kMaxCodeword)
    throw BarcodeRangeFailure("PDF417 codeword out of range: " + std::to_string(codeword));
  const Pdf417Cluster* table = nullptr;
  switch (cluster) {
    case 0:
      table = &kPdf417Cluster0;
      break;
    case 3:
      table = &kPdf417Cluster3;
      break;
    case 6:
      table = &kPdf417Cluster6;
      break;
    default:
      throw BarcodeRangeFailure("PDF417 cluster out of range: " + std::to_string(cluster));
  }
  std::uint32_t w = (*table)[static_cast<std::size_t>(codeword)];
  std::array<int, 8> widths{};
  for (std::size_t i = 8; i-- > 0;) {
    widths[i] = static_cast<int>(w % 10);
    w /= 10;
  }
  std::string out;
  out.reserve(17);
  for (std::size_t i = 0; i < 8; ++i)
    out.append(static_cast<std::size_t>(widths[i]), i % 2 == 0 ? '1' : '0');
  return out;
}

std::vector<std::string> EncodeRows(std::string_view value, int& cols, int& rows,
                                    psPDF417ErrorCorrection securityLevel, psPDF417Mode mode,
                                    bool truncated) {
  const Pdf417Codewords p = BuildPdf417Codewords(value, cols, rows, securityLevel, mode);
  cols = p.cols;
  rows = p.rows;
  std::vector<std::string> out;
  out.reserve(static_cast<std::size_t>(p.rows));
  for (int r = 0; r < p.rows; ++r) {
    const int cluster = 3 * (r % 3);
    const Pdf417RowIndicators ind = Pdf417Indicators(r, p.rows, p.cols, p.level);
    std::string row;
    row.reserve(static_cast<std::size_t>(RowWidth(p.cols, truncated)));
    row.append(kPdf417Start);
    row += Pdf417CodewordModules(ind.left, cluster);
    for (int c = 0; c < p.cols; ++c)
      row += Pdf417CodewordModules(p.codewords[static_cast<std::size_t>(r * p.cols + c)], cluster);
    if (truncated) {
      row += '1';
    } else {
      row += Pdf417CodewordModules(ind.right, cluster);
      row.append(kPdf417Stop);
    }
    out.push_back(std::move(row));
  }
  return out;
}

std::vector<std::string> EncodeRows(std::string_view value, const Pdf417Settings& settings) {
  int cols = settings.Cols;
  int rows = settings.Rows;
  return EncodeRows(value, cols, rows, settings.SecurityLevel, settings.Mode, settings.Truncated);
}

int SymbolWidth(std::string_view value, int cols, int rows, psPDF417ErrorCorrection securityLevel,
                psPDF417Mode mode, bool truncated) {
  return RowWidth(Plan(value, cols, rows, securityLevel, mode).cols, truncated);
}

int SymbolWidth(std::string_view value, const Pdf417Settings& settings) {
  return SymbolWidth(value, settings.Cols, settings.Rows, settings.SecurityLevel, settings.Mode,
                     settings.Truncated);
}

std::vector<int> Pdf417RowHeights(int height, int rows) {
  std::vector<int> out;
  if (rows <= 0) return out;
  out.reserve(static_cast<std::size_t>(rows));
  if (height <= 0) {
    out.assign(static_cast<std::size_t>(rows), 0);
    return out;
  }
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
