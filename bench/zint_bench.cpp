// Our barcode engine against zint on the same symbols (Symbols.cpp), side by side in one
// program: encoding alone, to the module pattern, and encoding with painting into a one-bit
// label raster of three dots a module with the human-readable text. zint paints twice: into its
// 24-bit RGB buffer and into its one-byte-a-pixel buffer (OUT_BUFFER_INTERMEDIATE). The matrix
// symbols (QR Code, Data Matrix) are zint's encoding on both sides, painted as Draw2DBarcode
// paints them. The context lists each symbol's size on both sides and whether the modules are
// the same.
#include <benchmark/benchmark.h>
#include <zint.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "Symbols.h"
#include "core/Application.h"
#include "core/barcode/Encoder.h"
#include "core/barcode/Matrix2D.h"
#include "core/barcode/Validation.h"

namespace corvantile::bench {
namespace {

const unsigned char* Bytes(const std::string& value) {
  return reinterpret_cast<const unsigned char*>(value.data());
}
int Length(const std::string& value) {
  return static_cast<int>(value.size());
}

// zint keeps eight modules a byte, the first module in the lowest bit.
std::string ZintRow(const zint_symbol& z, int row) {
  std::string bits;
  for (int x = 0; x < z.width; ++x)
    bits += (z.encoded_data[row][x >> 3] >> (x & 7)) & 1 ? '1' : '0';
  return bits;
}

std::string Trimmed(const std::string& bits) {
  const size_t first = bits.find('1');
  if (first == std::string::npos) return {};
  return bits.substr(first, bits.rfind('1') - first + 1);
}

std::vector<std::string> OurRows(const SymbolCase& symbol) {
  if (symbol.matrix) return MatrixRows(symbol);
  if (symbol.type == bcPDF417) return EncodeRows(symbol.value, symbol.pdf417);
  const Encoding encoding =
      EncodePattern(symbol.type, CompleteCheckDigit(symbol.type, symbol.value), EncodeOptions{});
  std::string bits;
  for (char module : encoding.pattern.modules)
    bits += IsModuleBar(module) ? '1' : '0';
  return {Trimmed(bits)};
}

// Runs of a trimmed row as narrow and wide elements, a run being narrow when it is as wide as the
// narrowest: the same sequence with another wide ratio reads the same.
std::string ElementClasses(const std::string& bits) {
  std::vector<size_t> runs;
  for (size_t i = 0; i < bits.size();) {
    size_t j = i;
    while (j < bits.size() && bits[j] == bits[i])
      ++j;
    runs.push_back(j - i);
    i = j;
  }
  size_t narrow = bits.size();
  for (size_t run : runs)
    narrow = std::min(narrow, run);
  std::string classes;
  for (size_t run : runs)
    classes += run == narrow ? 'n' : 'w';
  return classes;
}

std::string Widened(const std::string& bits, int factor) {
  std::string wide;
  for (char bit : bits)
    wide.append(static_cast<size_t>(factor), bit);
  return wide;
}

// Row y of our raster and of zint's (24-bit RGB, or one byte a pixel, '1' for black), dark dots
// as '1'.
std::string RasterRow(const MonoBitmap& raster, int32_t y) {
  std::string bits;
  for (int32_t x = 0; x < raster.width(); ++x)
    bits += raster.black(x, y) ? '1' : '0';
  return bits;
}
std::string ZintRasterRow(const zint_symbol& z, int y) {
  std::string bits;
  const unsigned char* row = z.bitmap + static_cast<size_t>(y) * z.bitmap_width * 3;
  for (int x = 0; x < z.bitmap_width; ++x)
    bits += row[3 * x] < 128 ? '1' : '0';
  return bits;
}
std::string ZintByteRow(const zint_symbol& z, int y) {
  std::string bits;
  const unsigned char* row = z.bitmap + static_cast<size_t>(y) * z.bitmap_width;
  for (int x = 0; x < z.bitmap_width; ++x)
    bits += row[x] == '1' ? '1' : '0';
  return bits;
}

// The first row of our raster with a dark dot: the top of the symbol, under its quiet zone.
int32_t FirstInkedRow(const MonoBitmap& raster) {
  for (int32_t y = 0; y < raster.height(); ++y)
    if (RasterRow(raster, y).find('1') != std::string::npos) return y;
  return 0;
}

// "ours 239 x 4 modules, zint 239 x 4, same bars; painted 3 dots a module on both sides": both
// symbols encoded and painted once, outside the timing, so that the pairs do the same work.
std::string CrossCheck(const SymbolCase& symbol) {
  const SymbolSize ours = OurSymbolSize(symbol);
  ZintSymbol z = MakeZint(symbol, ZintBuffer::Rgb);
  ZintSymbol z8 = MakeZint(symbol, ZintBuffer::OneByte);
  if (!ZintPaint(*z, symbol) || !ZintPaint(*z8, symbol))
    return std::string("zint refused the value: ") + z->errtxt;
  const std::vector<std::string> rows = OurRows(symbol);
  bool same = static_cast<int>(rows.size()) == z->rows;
  bool sameClasses = same;
  for (int r = 0; same && r < z->rows; ++r) {
    // Matrix rows are whole on both sides; linear ones lose zint's and our quiet zones.
    const std::string theirs = symbol.matrix ? ZintRow(*z, r) : Trimmed(ZintRow(*z, r));
    same = rows[static_cast<size_t>(r)] == theirs;
    sameClasses = ElementClasses(rows[static_cast<size_t>(r)]) == ElementClasses(theirs);
  }
  // The second raster row of the symbol crosses every bar of its first module row on both
  // sides; zint's two buffers have the same dots.
  Picture picture;
  PaintSymbolLabel(picture, symbol, LabelFor(symbol));
  const MonoBitmap raster = LabelRaster(picture);
  const bool oursPainted = Trimmed(RasterRow(raster, FirstInkedRow(raster) + 1)) ==
                           Widened(Trimmed(rows.front()), kDotsPerModule);
  bool sameBuffers = z->bitmap_width == z8->bitmap_width && z->bitmap_height == z8->bitmap_height;
  for (int y = 0; sameBuffers && y < z->bitmap_height; ++y)
    sameBuffers = ZintRasterRow(*z, y) == ZintByteRow(*z8, y);
  const bool zintPainted = sameBuffers && Trimmed(ZintRasterRow(*z, 1)) ==
                                              Widened(Trimmed(ZintRow(*z, 0)), kDotsPerModule);
  std::string text = "ours " + std::to_string(ours.modules) + " x " + std::to_string(ours.rows) +
                     " modules (with its quiet zones), zint " + std::to_string(z->width) + " x " +
                     std::to_string(z->rows) + ", ";
  text += same          ? "same bars"
          : sameClasses ? "same narrow/wide elements, other wide ratio"
                        : "bars DIFFER";
  if (oursPainted && zintPainted)
    return text + "; painted " + std::to_string(kDotsPerModule) + " dots a module on both sides";
  return text + "; NOT painted " + std::to_string(kDotsPerModule) + " dots a module by " +
         (oursPainted   ? "zint"
          : zintPainted ? "ours"
                        : "either");
}

void EncodeOurs(benchmark::State& state, const SymbolCase* symbol) {
  if (symbol->matrix) {
    const Matrix2DKind* kind = FindMatrix2DKind(static_cast<int>(*symbol->matrix));
    for (auto _ : state) {
      Matrix2D matrix = EncodeMatrix2D(*kind, Matrix2DOptions{}, symbol->value, 0);
      benchmark::DoNotOptimize(matrix.rows.data());
    }
    return;
  }
  if (symbol->type == bcPDF417) {
    for (auto _ : state) {
      std::vector<std::string> rows = EncodeRows(symbol->value, symbol->pdf417);
      benchmark::DoNotOptimize(rows.data());
    }
    return;
  }
  // The value as the component stores it once assigned: check digit completed.
  const std::string value = CompleteCheckDigit(symbol->type, symbol->value);
  for (auto _ : state) {
    Encoding encoding = EncodePattern(symbol->type, value, EncodeOptions{});
    benchmark::DoNotOptimize(encoding.pattern.modules.data());
  }
}

void EncodeZint(benchmark::State& state, const SymbolCase* symbol) {
  ZintSymbol z = MakeZint(*symbol, ZintBuffer::None);
  for (auto _ : state) {
    ZBarcode_Clear(z.get());
    if (ZBarcode_Encode(z.get(), Bytes(symbol->value), Length(symbol->value)) >= ZINT_ERROR) {
      state.SkipWithError(z->errtxt);
      break;
    }
    benchmark::DoNotOptimize(z->width);
  }
}

void PaintOurs(benchmark::State& state, const SymbolCase* symbol) {
  const LabelSize label = LabelFor(*symbol);
  int64_t dots = 0;
  for (auto _ : state) {
    Picture picture;
    PaintSymbolLabel(picture, *symbol, label);
    MonoBitmap raster = LabelRaster(picture);
    benchmark::DoNotOptimize(raster.row(0));
    dots = int64_t{raster.width()} * raster.height();
  }
  state.counters["pixels"] = static_cast<double>(dots);
  // The report holds matrix symbols, whose encoding is zint's on both sides, to other targets.
  state.counters["matrix"] = symbol->matrix ? 1 : 0;
}

void PaintZint(benchmark::State& state, const SymbolCase* symbol, ZintBuffer buffer) {
  ZintSymbol z = MakeZint(*symbol, buffer);
  for (auto _ : state) {
    if (!ZintPaint(*z, *symbol)) {
      state.SkipWithError(z->errtxt);
      break;
    }
    benchmark::DoNotOptimize(z->bitmap);
  }
  state.counters["pixels"] = static_cast<double>(int64_t{z->bitmap_width} * z->bitmap_height);
}

void Register() {
  for (const SymbolCase& symbol : Symbols()) {
    const std::string name(symbol.name);
    benchmark::AddCustomContext("symbol " + name, CrossCheck(symbol));
    benchmark::RegisterBenchmark(("encode/" + name + "/ours").c_str(), EncodeOurs, &symbol)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("encode/" + name + "/zint").c_str(), EncodeZint, &symbol)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("paint/" + name + "/ours").c_str(), PaintOurs, &symbol)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("paint/" + name + "/zint").c_str(), PaintZint, &symbol,
                                 ZintBuffer::Rgb)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("paint/" + name + "/zint8").c_str(), PaintZint, &symbol,
                                 ZintBuffer::OneByte)
        ->UseRealTime();
  }
}

}  // namespace
}  // namespace corvantile::bench

int main(int argc, char** argv) {
  corvantile::EnsureGuiApplication();
  corvantile::bench::Register();
  return corvantile::bench::RunBenchmarks(argc, argv);
}
