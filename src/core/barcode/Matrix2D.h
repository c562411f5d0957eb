// Two-dimensional matrix symbols encoded by libzint: QR Code (ISO/IEC 18004), Data Matrix ECC 200
// (ISO/IEC 16022) and Aztec Code (ISO/IEC 24778), with the GS1 forms of the first two. The
// symbologies and their options are ours, the module matrix is zint's; which bytes a value
// becomes and the painting belong to the label.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace corvantile {

// The symbology numbers of Draw2DBarcode.
enum class Matrix2DType : int {
  QrCode = 1,
  DataMatrix = 2,
  Gs1DataMatrix = 3,
  Gs1QrCode = 4,
  AztecCode = 5,
};

// The option keys, as bits of Matrix2DKind::keys.
enum Matrix2DKey : unsigned {
  kMatrixEcc = 1,        // ecc=L|M|Q|H
  kMatrixVersion = 2,    // version=1..40
  kMatrixSize = 4,       // size=ROWSxCOLS
  kMatrixLayers = 8,     // layers=1..32
  kMatrixQuietZone = 16  // quietzone=0..100
};

// One symbology: its name in reasons, whether its value is GS1 element strings, its default quiet
// zone in modules and the option keys it takes.
struct Matrix2DKind {
  Matrix2DType type;
  std::string_view name;
  bool gs1;
  int quietZone;
  unsigned keys;
};

// The kind of a Draw2DBarcode symbology number; nullptr for a number that names none.
const Matrix2DKind* FindMatrix2DKind(int symbology);

// The sizes of Data Matrix ECC 200 (ISO/IEC 16022) as rows x columns: the 24 square ones by size,
// then the 6 rectangular ones. Entry n - 1 is zint's symbol size n.
struct DataMatrixSize {
  int rows;
  int cols;
};
inline constexpr std::array<DataMatrixSize, 30> kDataMatrixSizes = {{
    {10, 10}, {12, 12}, {14, 14}, {16, 16}, {18, 18},   {20, 20},   {22, 22},   {24, 24},
    {26, 26}, {32, 32}, {36, 36}, {40, 40}, {44, 44},   {48, 48},   {52, 52},   {64, 64},
    {72, 72}, {80, 80}, {88, 88}, {96, 96}, {104, 104}, {120, 120}, {132, 132}, {144, 144},
    {8, 18},  {8, 32},  {12, 26}, {12, 36}, {16, 36},   {16, 48},
}};

inline constexpr int kMaxQrVersion = 40;
inline constexpr int kMaxAztecLayers = 32;
inline constexpr int kMaxQuietZone = 100;

// Options as zint takes them; 0 leaves the choice to zint.
struct Matrix2DOptions {
  int ecc = 0;         // QR Code: 1 to 4 for L, M, Q, H
  int version = 0;     // QR Code: 1 to 40
  int size = 0;        // Data Matrix: zint's size number, 1 to 30 (kDataMatrixSizes)
  int layers = 0;      // Aztec Code: full-range layers, 1 to 32
  int quietZone = -1;  // modules; -1 for the kind's own
};

// Reads "key=value;key=value" for the kind into `options`: keys and the ecc letter in any case,
// spaces around keys and values and empty pairs ignored. Returns the reason in words for an
// unknown key, a malformed pair, a key the kind does not take, a key given twice or a bad value;
// empty when every pair is taken.
std::string ParseMatrix2DOptions(const Matrix2DKind& kind, std::string_view text,
                                 Matrix2DOptions& options);

struct Matrix2D {
  std::vector<std::string> rows;  // top to bottom, '1' dark and '0' light, all of one width
  std::string refusal;            // zint's error text ("Error 261: ..."); empty when encoded
};

// Encodes `bytes` (DATA_MODE, with the ECI `eci` when it is not 0) or, for the GS1 kinds, the
// element strings with bracketed application identifiers, "(01)..." or "[01]...", checked as
// zint checks them; zint's warnings about GS1 content (check digits, dates) refuse the value,
// its other warnings do not. Throws std::bad_alloc when zint runs out of memory.
Matrix2D EncodeMatrix2D(const Matrix2DKind& kind, const Matrix2DOptions& options,
                        std::string_view bytes, int eci);

}  // namespace corvantile
