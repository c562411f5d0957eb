#include "core/barcode/Matrix2D.h"

#include <zint.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

namespace corvantile {
namespace {

constexpr unsigned kQrKeys = kMatrixEcc | kMatrixVersion | kMatrixQuietZone;
constexpr unsigned kDataMatrixKeys = kMatrixSize | kMatrixQuietZone;
constexpr unsigned kAztecKeys = kMatrixLayers | kMatrixQuietZone;

// QR Code's quiet zone of 4 modules is its standard's; Data Matrix (which needs 1) and Aztec Code
// (which needs none) keep 2, so that readers find their edges clear of what is drawn beside them.
constexpr std::array<Matrix2DKind, 5> kKinds = {{
    {Matrix2DType::QrCode, "QR Code", false, 4, kQrKeys},
    {Matrix2DType::DataMatrix, "Data Matrix", false, 2, kDataMatrixKeys},
    {Matrix2DType::Gs1DataMatrix, "GS1 Data Matrix", true, 2, kDataMatrixKeys},
    {Matrix2DType::Gs1QrCode, "GS1 QR Code", true, 4, kQrKeys},
    {Matrix2DType::AztecCode, "Aztec Code", false, 2, kAztecKeys},
}};

struct KeyName {
  std::string_view name;
  Matrix2DKey key;
};
constexpr std::array<KeyName, 5> kKeyNames = {{
    {"ecc", kMatrixEcc},
    {"version", kMatrixVersion},
    {"size", kMatrixSize},
    {"layers", kMatrixLayers},
    {"quietzone", kMatrixQuietZone},
}};

int ZintSymbology(Matrix2DType type) {
  switch (type) {
    case Matrix2DType::QrCode:
    case Matrix2DType::Gs1QrCode:
      return BARCODE_QRCODE;
    case Matrix2DType::DataMatrix:
    case Matrix2DType::Gs1DataMatrix:
      return BARCODE_DATAMATRIX;
    case Matrix2DType::AztecCode:
      return BARCODE_AZTEC;
  }
  return BARCODE_QRCODE;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back()))
    s.remove_suffix(1);
  return s;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// A piece of the caller's text quoted in a reason: at most 40 bytes, cut before a UTF-8
// continuation byte, so that a huge option text does not make a huge reason.
std::string Quoted(std::string_view s) {
  constexpr std::size_t kMax = 40;
  if (s.size() <= kMax) return "\"" + std::string(s) + "\"";
  std::size_t n = kMax;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
    --n;
  return "\"" + std::string(s.substr(0, n)) + "...\"";
}

// A decimal number of at most 9 digits without a sign; -1 for anything else.
int Number(std::string_view s) {
  if (s.empty() || s.size() > 9) return -1;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

std::string KeysOf(const Matrix2DKind& kind) {
  std::string list;
  for (const KeyName& k : kKeyNames)
    if ((kind.keys & k.key) != 0) list += (list.empty() ? "" : ", ") + std::string(k.name);
  return list;
}

std::string DataMatrixSizeList() {
  std::string list;
  for (const DataMatrixSize& s : kDataMatrixSizes)
    list += (list.empty() ? "" : ", ") + std::to_string(s.rows) + "x" + std::to_string(s.cols);
  return list;
}

// The value of one key; the reason when it is refused.
std::string TakeValue(const KeyName& key, std::string_view value, Matrix2DOptions& options) {
  const std::string bad =
      "Bad option value " + Quoted(std::string(key.name) + "=" + std::string(value)) + ": ";
  switch (key.key) {
    case kMatrixEcc: {
      static constexpr std::string_view kLevels = "lmqh";
      const std::string v = Lower(value);
      const std::size_t level = v.size() == 1 ? kLevels.find(v[0]) : std::string_view::npos;
      if (level == std::string_view::npos)
        return bad + "the error correction level is L, M, Q or H";
      options.ecc = static_cast<int>(level) + 1;
      return {};
    }
    case kMatrixVersion: {
      const int v = Number(value);
      if (v < 1 || v > kMaxQrVersion)
        return bad + "QR Code versions are 1 to " + std::to_string(kMaxQrVersion);
      options.version = v;
      return {};
    }
    case kMatrixSize: {
      const std::string v = Lower(value);
      const std::size_t x = v.find('x');
      const int rows = x == std::string::npos ? -1 : Number(Trim(std::string_view(v).substr(0, x)));
      const int cols =
          x == std::string::npos ? -1 : Number(Trim(std::string_view(v).substr(x + 1)));
      for (std::size_t i = 0; i < kDataMatrixSizes.size(); ++i)
        if (kDataMatrixSizes[i].rows == rows && kDataMatrixSizes[i].cols == cols) {
          options.size = static_cast<int>(i) + 1;
          return {};
        }
      return bad + "the Data Matrix ECC 200 sizes (rows x columns) are " + DataMatrixSizeList();
    }
    case kMatrixLayers: {
      const int v = Number(value);
      if (v < 1 || v > kMaxAztecLayers)
        return bad + "Aztec Code has 1 to " + std::to_string(kMaxAztecLayers) + " layers";
      options.layers = v;
      return {};
    }
    case kMatrixQuietZone: {
      const int v = Number(value);
      if (v < 0 || v > kMaxQuietZone)
        return bad + "the quiet zone is 0 to " + std::to_string(kMaxQuietZone) + " modules";
      options.quietZone = v;
      return {};
    }
  }
  return bad + "unknown key";
}

struct ZintDeleter {
  void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};
using ZintSymbol = std::unique_ptr<zint_symbol, ZintDeleter>;

}  // namespace

const Matrix2DKind* FindMatrix2DKind(int symbology) {
  for (const Matrix2DKind& kind : kKinds)
    if (static_cast<int>(kind.type) == symbology) return &kind;
  return nullptr;
}

std::string ParseMatrix2DOptions(const Matrix2DKind& kind, std::string_view text,
                                 Matrix2DOptions& options) {
  unsigned seen = 0;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view piece = Trim(text.substr(start, end - start));
    start = end + 1;
    if (piece.empty()) continue;
    const std::size_t eq = piece.find('=');
    const std::string_view name = Trim(piece.substr(0, eq));
    const std::string_view value =
        eq == std::string_view::npos ? std::string_view() : Trim(piece.substr(eq + 1));
    if (eq == std::string_view::npos || name.empty() || value.empty())
      return "Malformed option " + Quoted(piece) + ": options are key=value pairs separated by ;";
    const std::string key = Lower(name);
    const KeyName* found = nullptr;
    for (const KeyName& k : kKeyNames)
      if (k.name == key) found = &k;
    if (found == nullptr)
      return "Unknown option " + Quoted(name) + ": " + std::string(kind.name) + " takes " +
             KeysOf(kind);
    if ((kind.keys & found->key) == 0)
      return "The option " + Quoted(found->name) + " is not one of " + std::string(kind.name) +
             "'s: it takes " + KeysOf(kind);
    if ((seen & found->key) != 0) return "The option " + Quoted(found->name) + " is given twice";
    seen |= found->key;
    std::string reason = TakeValue(*found, value, options);
    if (!reason.empty()) return reason;
  }
  return {};
}

Matrix2D EncodeMatrix2D(const Matrix2DKind& kind, const Matrix2DOptions& options,
                        std::string_view bytes, int eci) {
  ZintSymbol symbol(ZBarcode_Create());
  if (!symbol) throw std::bad_alloc();
  symbol->symbology = ZintSymbology(kind.type);
  if (kind.gs1) {
    symbol->input_mode = GS1_MODE | (!bytes.empty() && bytes.front() == '(' ? GS1PARENS_MODE : 0);
    // zint reports bad check digits and dates of element strings as warnings.
    symbol->warn_level = WARN_FAIL_ALL;
  } else {
    symbol->input_mode = DATA_MODE;
    symbol->eci = eci;
  }
  switch (kind.type) {
    case Matrix2DType::QrCode:
    case Matrix2DType::Gs1QrCode:
      symbol->option_1 = options.ecc;
      symbol->option_2 = options.version;
      break;
    case Matrix2DType::DataMatrix:
    case Matrix2DType::Gs1DataMatrix:
      symbol->option_2 = options.size;
      break;
    case Matrix2DType::AztecCode:
      // zint numbers the 4 compact sizes first, then the full-range ones by their layers.
      symbol->option_2 = options.layers > 0 ? options.layers + 4 : 0;
      break;
  }
  // A longer value is refused by zint for its length alone; its length need not fit an int.
  const int length = static_cast<int>(std::min<std::size_t>(bytes.size(), ZINT_MAX_DATA_LEN + 1));
  const int result =
      ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(bytes.data()), length);
  Matrix2D matrix;
  if (result >= ZINT_ERROR) {
    if (result == ZINT_ERROR_MEMORY) throw std::bad_alloc();
    matrix.refusal.assign(symbol->errtxt, strnlen(symbol->errtxt, sizeof symbol->errtxt));
    if (matrix.refusal.empty())
      matrix.refusal = "zint refused the value (" + std::to_string(result) + ")";
    return matrix;
  }
  const int rows = symbol->rows, cols = symbol->width;
  using Matrix = decltype(zint_symbol::encoded_data);
  constexpr int kMaxRows = static_cast<int>(std::extent_v<Matrix, 0>);
  constexpr int kMaxCols = static_cast<int>(std::extent_v<Matrix, 1>) * 8;
  if (rows <= 0 || cols <= 0 || rows > kMaxRows || cols > kMaxCols) {
    matrix.refusal = "zint made no symbol of the value";
    return matrix;
  }
  matrix.rows.reserve(static_cast<std::size_t>(rows));
  for (int r = 0; r < rows; ++r) {
    std::string row(static_cast<std::size_t>(cols), '0');
    // zint keeps eight modules a byte, the first in the lowest bit; a byte of light modules
    // only is skipped whole.
    for (int c = 0; c < cols; c += 8) {
      const unsigned byte = symbol->encoded_data[r][c / 8];
      if (byte == 0) continue;
      for (int bit = 0; bit < 8 && c + bit < cols; ++bit)
        row[static_cast<std::size_t>(c + bit)] = static_cast<char>('0' + ((byte >> bit) & 1));
    }
    matrix.rows.push_back(std::move(row));
  }
  return matrix;
}

}  // namespace corvantile
