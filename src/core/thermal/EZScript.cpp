#include "core/thermal/EZScript.h"

#include "core/Failure.h"
#include "core/Rounding.h"
#include "core/graphics/Render.h"

namespace corvantile {
namespace {

void CheckScriptSize(uint64_t bytes) {
  if (bytes > kMaxScriptBytes)
    throw ResourceFailure("Out of memory: the printer script would take " + std::to_string(bytes) +
                          " bytes, more than the limit of " + std::to_string(kMaxScriptBytes));
}

std::string RowPrefix(size_t rowBytes) {
  return rowBytes < 100 ? std::string{kEsc, 'G'} + std::to_string(rowBytes)
                        : std::string{kEsc, 'L'};
}

std::string Joined(const ScriptPieces& pieces) {
  const RepeatedBytes bytes = pieces.bytes();
  std::string script;
  script.reserve(bytes.size());
  bytes.forEachPiece([&](std::string_view piece) {
    script += piece;
    return true;
  });
  return script;
}

}  // namespace

std::string TwoDigits(int32_t value) {
  return (value >= 0 && value < 10 ? "0" : "") + std::to_string(value);
}

int32_t LabelPitchValue(int32_t labelHeightMm, int32_t labelGapMm) {
  int64_t pitch = int64_t{labelHeightMm} + labelGapMm;
  if (pitch < 6 || pitch > 48) return 384;
  int32_t value = static_cast<int32_t>(8 * (48 % pitch));
  return value == 0 ? 4 : value;
}

int32_t HorizontalOffset(std::string_view printerType, int32_t labelWidthMm) {
  double p = PrinterFamilyNamed(printerType).centringWidthMm;
  double m = RoundHalfEven((p - labelWidthMm) / 2.0);
  return m < 1 ? 1 : static_cast<int32_t>(m);
}

int32_t EZRasterWidth(const TThermalPrinterOptions& options, int32_t pictureWidthDots) {
  return PrinterFamilyNamed(options.PrinterType).rasterWidth(options.LabelWidth, pictureWidthDots);
}

uint8_t BitsToByte(std::string_view bits) {
  while (!bits.empty() && static_cast<unsigned char>(bits.front()) <= ' ')
    bits.remove_prefix(1);
  while (!bits.empty() && static_cast<unsigned char>(bits.back()) <= ' ')
    bits.remove_suffix(1);
  unsigned value = 0;
  for (size_t i = 0; i < 8 && i < bits.size(); ++i)
    if (bits[i] == '1') value |= 0x80u >> i;
  return static_cast<uint8_t>(value);
}

ScriptPieces BuildEZScriptPieces(const MonoBitmap& raster, int32_t copies,
                                 const TThermalPrinterOptions& options) {
  const PaperMotion& paper = PrinterFamilyNamed(options.PrinterType).paper;
  ScriptPieces pieces;
  std::string& header = pieces.header;
  header = std::string{kEsc, 'Q'};
  std::string pitch = std::to_string(LabelPitchValue(options.LabelHeight, options.LabelGap));
  header += std::string(3 - std::min<size_t>(3, pitch.size()), '0') + pitch;
  header +=
      std::string{kEsc, 'M'} + TwoDigits(HorizontalOffset(options.PrinterType, options.LabelWidth));
  header += std::string{kEsc, 'S'} + std::to_string(options.PrintSpeed);
  header += std::string{kEsc, 'D'} + std::to_string(options.Darkness);
  // Paper offsets: backing up before the label, moving forward after it.
  if (options.BackupPaper > 0)
    header += std::string(paper.backward) + TwoDigits(options.BackupPaper);
  if (options.BackupPaper < 0)
    header += std::string(paper.forward) + TwoDigits(-options.BackupPaper);

  std::string& trailer = pieces.trailer;
  if (options.ForwardPaper > 0)
    trailer = std::string(paper.forward) + TwoDigits(options.ForwardPaper);
  if (options.ForwardPaper < 0)
    trailer = std::string(paper.backward) + TwoDigits(-options.ForwardPaper);

  const size_t rowBytes = static_cast<size_t>(raster.width()) / 8;
  const std::string prefix = RowPrefix(rowBytes);
  uint64_t blockSize = (prefix.size() + rowBytes) * static_cast<uint64_t>(raster.height()) + 1;
  pieces.copies = copies > 0 ? static_cast<uint64_t>(copies) : 0;
  CheckScriptSize(header.size() + blockSize * pieces.copies + trailer.size());

  std::string& block = pieces.block;
  block.reserve(blockSize);
  for (int32_t y = 0; y < raster.height(); ++y) {
    block += prefix;
    block.append(reinterpret_cast<const char*>(raster.row(y)), rowBytes);
  }
  block.push_back(kFormFeed);
  return pieces;
}

ScriptPieces BuildEZScriptPieces(const Picture& picture, int32_t copies,
                                 const TThermalPrinterOptions& options) {
  int32_t width = EZRasterWidth(options, picture.width());
  MonoBitmap raster = RenderMonoExactWhite(picture, width, picture.height());
  if (raster.width() != width) raster = MonoBitmap(width, picture.height());  // empty picture
  return BuildEZScriptPieces(raster, copies, options);
}

std::string BuildEZScript(const MonoBitmap& raster, int32_t copies,
                          const TThermalPrinterOptions& options) {
  return Joined(BuildEZScriptPieces(raster, copies, options));
}

std::string BuildEZScript(const Picture& picture, int32_t copies,
                          const TThermalPrinterOptions& options) {
  return Joined(BuildEZScriptPieces(picture, copies, options));
}

}  // namespace corvantile
