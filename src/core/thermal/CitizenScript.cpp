/*
 * Builds the whole job as one string: printer setup, the image stored as gfx0, then a label format
 * that refers to it by that name. The picture overloads render to a monochrome bitmap first and
 * end in the bitmap overload, which alone writes the commands.
 */
#include "core/thermal/CitizenScript.h"

#include "core/formats/Pcx.h"
#include "core/graphics/Render.h"
#include "core/thermal/ThermalPrinterTypes.h"

namespace corvantile {
namespace {

constexpr char STX = 0x02, SOH = 0x01, ESC = 0x1B;
const std::string CRLF = "\r\n";

// Adding 10000 supplies the leading zeros for counts of 0 to 9999: 7 becomes 10007, then "0007".
// The sum is 64-bit so it cannot overflow.
std::string Quantity(int32_t copies) {
  std::string digits = std::to_string(int64_t{copies} + 10000);
  return digits.substr(digits.size() - 4);
}

}  // namespace

std::string BuildCitizenScript(const MonoBitmap& image, int32_t copies) {
  std::string s;
  s += std::string{STX, ESC} + "G0" + CRLF;
  s += std::string{STX} + "n" + CRLF;
  s += std::string{STX} + "M0500" + CRLF;
  s += std::string{STX} + "O0214" + CRLF;
  s += std::string{STX} + "V0" + CRLF;
  s += std::string{STX, ESC} + "t1" + CRLF;
  s += std::string{STX} + "Kf0070" + CRLF;
  s += std::string{STX} + "SG" + CRLF;
  s += std::string{SOH} + "D" + CRLF;
  // Ends in a bare CR, with the binary PCX data directly after it.
  s += std::string{STX} + "ICPgfx0\r";
  s += EncodePcx(image);
  s += "\n";
  s += std::string{STX} + "L" + CRLF;
  s += "D11" + CRLF;
  s += "PC" + CRLF;
  s += "pG" + CRLF;
  s += "SG" + CRLF;
  s += "A2" + CRLF;
  s += "C0000" + CRLF;
  s += "1Y1100000000000gfx0" + CRLF;
  // Without the clamp, -1 would come out as 9999.
  s += "Q" + Quantity(copies < 0 ? 0 : copies) + CRLF;
  s += "E" + CRLF;
  s += std::string{STX} + "xCGgfx0" + CRLF;
  s += std::string{STX} + "zC" + CRLF;
  return s;
}

std::string BuildCitizenScript(const Picture& picture, int32_t copies) {
  return BuildCitizenScript(RenderMonoExactWhite(picture), copies);
}

ScriptPieces BuildCitizenScriptPieces(const Picture& picture, int32_t copies,
                                      const TThermalPrinterOptions& options) {
  const int32_t width =
      PrinterFamilyNamed(options.PrinterType).rasterWidth(options.LabelWidth, picture.width());
  // The count is already in the script, so no repeated block is filled in.
  return {.header =
              BuildCitizenScript(RenderMonoExactWhite(picture, width, picture.height()), copies)};
}

}  // namespace corvantile
