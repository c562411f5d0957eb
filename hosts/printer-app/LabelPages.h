// What the printer application does with a page: the one-bit page a client sent, laid onto a
// label of the job's size with its top left corner on the label's, made into the script of the
// printer's family by the builders every thermal job of the library uses. Plain C++ over the
// core: no IPP, no PAPPL.
#pragma once

#include <QImage>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/graphics/MonoBitmap.h"
#include "core/thermal/PrinterFamilies.h"
#include "core/thermal/ThermalPrinterTypes.h"

namespace corvantile::printerapp {

// The application's name for each family's driver, the family, its make and model, and the
// widest and narrowest label it takes, in millimetres.
struct LabelDriver {
  std::string_view name;
  std::string_view familyName;
  std::string_view makeAndModel;
  int32_t narrowestMm;
  int32_t widestMm;
  int32_t shortestMm;
  int32_t longestMm;
  bool saysGaps;  // its script sets the label pitch, so continuous stock can be told apart
  std::string_view format;  // the MIME type of the printer's own language
};

inline constexpr std::string_view kEZFormat = "application/vnd.corvantile-ez";
inline constexpr std::string_view kCitizenFormat = "application/vnd.corvantile-clp";

inline constexpr LabelDriver kLabelDrivers[] = {
    {"ez2", "EZ2", "EZ2 (BZB2)", 10, 58, 6, 300, true, kEZFormat},
    {"ez4", "EZ4", "EZ4", 10, 106, 6, 300, true, kEZFormat},
    {"citizen521", "CITIZEN521", "Citizen CLP-521", 10, 104, 6, 300, false, kCitizenFormat},
};

const LabelDriver* FindLabelDriver(std::string_view name);
const PrinterFamily& FamilyOf(const LabelDriver& driver);

// The resolution of every family: 8 dots a millimetre, said to IPP in whole dots an inch.
inline constexpr int32_t kDotsPerInch = 203;

// Darkness: the library's levels 0-7 against IPP's 0-100 of printer-darkness-configured, plus a
// job's print-darkness of -100 to 100.
int32_t DarknessPercent(int32_t level);
int32_t DarknessLevel(int32_t configuredPercent, int32_t jobDelta);
// Print speed: the library's speeds 1 and 2 against IPP's print-speed in 1/2540 inch a second.
inline constexpr int32_t kSpeedOf[] = {0, 2 * 2540, 3 * 2540};
int32_t SpeedLevel(int32_t ippSpeed);

// A page as the raster callbacks hand it over: rows of one-bit black, most significant bit
// first, each row as wide as the page.
class PageBits {
 public:
  PageBits(int32_t widthDots, int32_t heightDots) : bits_(widthDots, heightDots) {}
  void SetRow(int32_t y, const uint8_t* row, size_t bytes);
  const MonoBitmap& Bits() const { return bits_; }

 private:
  MonoBitmap bits_;
};

// How an image is fitted to the label (IPP's print-scaling).
enum class Scaling { Auto, AutoFit, Fill, Fit, None };

// A 16 × 16 threshold array: a dot is black when its ink (255 less its grey) is above it.
using Thresholds = std::array<std::array<uint8_t, 16>, 16>;
// Half for bi-level content and drawings; an ordered (Bayer) dither for photographs.
Thresholds BiLevelThresholds();
Thresholds PhotoThresholds();

// The image (any format Qt reads) on a white label of the given size in dots: turned by
// quarterTurns × 90° counter-clockwise, then fitted by the scaling rule and centred. An image
// that already fits with `Auto` or `AutoFit` keeps one pixel a dot.
MonoBitmap PlaceImage(const QImage& image, int32_t labelWidthDots, int32_t labelHeightDots,
                      int quarterTurns, Scaling scaling, const Thresholds& thresholds);

// The size of a label for a medium given in hundredths of millimetres: whole millimetres,
// rounded to the nearest.
int32_t WholeMillimetres(int32_t hundredths);

// The printer's script for one page of `copies` copies, or the reason it cannot be printed
// (UTF-8): a label wider than the family takes.
struct PageScript {
  ScriptPieces pieces;
  std::string refusal;
};
PageScript LabelScript(const MonoBitmap& page, int32_t copies,
                       const TThermalPrinterOptions& options);

}  // namespace corvantile::printerapp
