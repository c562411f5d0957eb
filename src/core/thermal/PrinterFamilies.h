// The printer families the thermal jobs speak to, one row each: everything that differs from one
// family to the next is written here and nowhere else. A family is chosen by its name, which the
// settings store and the job log writes, or by its code, the PrinterType property's value.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/Files.h"
#include "core/Messages.h"

namespace corvantile {

class Picture;
struct TThermalPrinterOptions;

// A script as it is sent: the header, the block of one copy repeated `copies` times, the trailer.
// A script that is not made of copies is all header.
struct ScriptPieces {
  std::string header;
  std::string block;
  uint64_t copies = 0;
  std::string trailer;

  RepeatedBytes bytes() const { return {header, block, copies, trailer}; }
};

// Builds the print script of a label for the settings given; ResourceFailure when it would be
// too big.
using ScriptBuilder = ScriptPieces (*)(const Picture& picture, int32_t copies,
                                       const TThermalPrinterOptions& options);
ScriptPieces BuildEZScriptPieces(const Picture& picture, int32_t copies,
                                 const TThermalPrinterOptions& options);
ScriptPieces BuildCitizenScriptPieces(const Picture& picture, int32_t copies,
                                      const TThermalPrinterOptions& options);

// The width in dots of the raster a label is printed from.
using RasterWidthRule = int32_t (*)(int32_t labelWidthMm, int32_t pictureWidthDots);

// The family's radio button in the setup dialog: its text, object name, place in the printer
// type box and the picture of the printer shown while it is checked.
struct SetupButton {
  std::string_view text;
  std::string_view objectName;
  int x;
  int y;
  std::string_view picture;
};

// The paper-motion commands: forward and backward are followed by two digits of millimetres.
struct PaperMotion {
  std::string_view forward;
  std::string_view backward;
  std::string_view cut;
  std::string_view formFeed;
};

struct PrinterFamily {
  std::string_view name;
  int32_t code;
  SetupButton button;
  ScriptBuilder build;
  PaperMotion paper;
  int32_t widestLabelMm;     // 0: no limit
  std::string_view tooWide;  // the failure of a wider label (UTF-8)
  RasterWidthRule rasterWidth;
  int32_t centringWidthMm;  // the EZ language centres the label in this width (ESC M)
};

constexpr int32_t PictureWidth(int32_t, int32_t pictureWidthDots) {
  return pictureWidthDots;
}

// ESC f, ESC R, ESC C and FF.
inline constexpr PaperMotion kEZPaperMotion = {"\033f", "\033R", "\033C", "\f"};

// The first row is the family of new settings and of codes no row holds.
inline constexpr PrinterFamily kPrinterFamilies[] = {
    {.name = "EZ2",
     .code = 1,
     .button = {"BZB2/EZ2", "rbEZ2", 18, 16, ":/corvantile/EZ2IMAGE"},
     .build = BuildEZScriptPieces,
     .paper = kEZPaperMotion,
     .widestLabelMm = 58,
     .tooWide = messages::kEZ2TooWide,
     // Labels of 56 to 58 mm are printed from a raster of the head's 440 dots.
     .rasterWidth = [](int32_t labelWidthMm, int32_t pictureWidthDots) -> int32_t {
       return labelWidthMm >= 56 && labelWidthMm <= 58 ? 440 : pictureWidthDots;
     },
     .centringWidthMm = 56},
    {.name = "EZ4",
     .code = 2,
     .button = {"EZ4", "rbEZ4", 18, 38, ":/corvantile/EZ4IMAGE"},
     .build = BuildEZScriptPieces,
     .paper = kEZPaperMotion,
     .widestLabelMm = 0,
     .tooWide = {},
     .rasterWidth = PictureWidth,
     .centringWidthMm = 106},
    {.name = "CITIZEN521",
     .code = 3,
     .button = {"Citizen CLP-521 ", "rbCitizen521", 20, 62, ":/corvantile/CITIZEN521"},
     .build = BuildCitizenScriptPieces,
     // Paper is moved forward and backward with the EZ commands.
     .paper = {kEZPaperMotion.forward, kEZPaperMotion.backward, "\002V1\r\n\002o", "\002F"},
     .widestLabelMm = 0,
     .tooWide = {},
     .rasterWidth = PictureWidth,
     .centringWidthMm = 0},
};

// The family that prints a name no row holds: the EZ language, centred in the wide head, with
// no limit on the label.
inline constexpr const PrinterFamily& kFamilyOfOtherNames = kPrinterFamilies[1];

inline constexpr std::span<const PrinterFamily> PrinterFamilies() {
  return kPrinterFamilies;
}

// The row of that name, compared exactly; nullptr when no row holds it.
const PrinterFamily* FindPrinterFamily(std::string_view name);
// The family a job for the stored name prints in.
const PrinterFamily& PrinterFamilyNamed(std::string_view name);
// The family of a code; the first row for codes no row holds.
const PrinterFamily& PrinterFamilyOfCode(int32_t code);

}  // namespace corvantile
