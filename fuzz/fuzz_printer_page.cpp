// The printer application's image path on any bytes: an image as Qt reads it from a document,
// turned, fitted and reduced onto a label of a size from the input, then the family's script.
// Invariants: the placed page is the label's size in dots; EZ2 refuses labels wider than 58 mm
// and nothing else is refused; an EZ script begins with the label pitch and ends with the form
// feed of its last copy, a Citizen script with its end-of-job command.
#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include "FuzzInput.h"
#include "LabelPages.h"
#include "core/Application.h"

using namespace corvantile;
using namespace corvantile::printerapp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnsureGuiApplication();
  fuzz::Input in(data, size);
  const LabelDriver& driver = kLabelDrivers[in.range(0, 2)];
  const int32_t width = in.range(driver.narrowestMm, 110);
  const int32_t height = in.range(driver.shortestMm, 60);
  const int turns = in.range(-4, 7);
  const auto scaling = static_cast<Scaling>(in.range(0, 4));
  const bool photo = in.flag();
  const int32_t copies = in.range(1, 3);
  QByteArray bytes = QByteArray::fromStdString(in.rest());
  QBuffer buffer(&bytes);
  QImageReader reader(&buffer);
  reader.setAllocationLimit(64);
  const QSize declared = reader.size();
  // Images beyond a few million pixels teach nothing a small one does not, at seconds each.
  if (declared.isValid() && static_cast<int64_t>(declared.width()) * declared.height() > 4'000'000)
    return 0;
  const QImage image = reader.read();
  if (image.isNull()) return 0;
  const MonoBitmap page = PlaceImage(image, width * 8, height * 8, turns, scaling,
                                     photo ? PhotoThresholds() : BiLevelThresholds());
  FUZZ_CHECK(page.width() == width * 8 && page.height() == height * 8);

  TThermalPrinterOptions options;
  options.PrinterType = std::string(driver.familyName);
  options.LabelWidth = width;
  options.LabelHeight = height;
  const PageScript script = LabelScript(page, copies, options);
  const bool tooWide = driver.name == "ez2" && width > 58;
  FUZZ_CHECK(script.refusal.empty() != tooWide);
  if (tooWide) return 0;
  const ScriptPieces& pieces = script.pieces;
  if (driver.format == kEZFormat) {
    FUZZ_CHECK(pieces.header.rfind("\x1bQ", 0) == 0);
    FUZZ_CHECK(pieces.copies == static_cast<uint64_t>(copies) && !pieces.block.empty() &&
               pieces.block.back() == '\f');
  } else {
    FUZZ_CHECK(pieces.header.size() > 8 &&
               pieces.header.compare(pieces.header.size() - 5, 5, "\x02zC\r\n") == 0);
  }
  return 0;
}
