#include "core/thermal/ThermalPrinter.h"

#include <limits>

#include "core/Codec.h"
#include "core/Failure.h"

namespace corvantile {
namespace {

// Paper offsets keep values whose magnitude is in kPaperOffsetRange and take 0 for any other.
int32_t PaperOffset(int32_t value) {
  if (value == std::numeric_limits<int32_t>::min())
    throw OverflowFailure("Integer overflow: the magnitude of " + std::to_string(value) +
                          " does not fit a 32-bit integer");
  return kPaperOffsetRange.ApplyToMagnitude(value);
}

}  // namespace

void TThermalPrinter::SetLabelSize(int32_t widthMm, int32_t heightMm) {
  options_.LabelWidth = widthMm;
  options_.LabelHeight = heightMm;
}

void TThermalPrinter::SetDarkness(int32_t value) {
  options_.Darkness = kDarknessRange.Apply(value);
}

void TThermalPrinter::SetLabelGap(int32_t value) {
  options_.LabelGap = kLabelGapRange.Apply(value);
}

void TThermalPrinter::SetPrintSpeed(int32_t value) {
  options_.PrintSpeed = kPrintSpeedRange.Apply(value);
}

int32_t TThermalPrinter::PrinterTypeCode() const {
  const PrinterFamily* family = FindPrinterFamily(options_.PrinterType);
  return family != nullptr ? family->code : 0;
}

void TThermalPrinter::SetPrinterTypeCode(int32_t code) {
  options_.PrinterType = PrinterFamilyOfCode(code).name;
}

void TThermalPrinter::SetForwardPaper(int32_t value) {
  options_.ForwardPaper = PaperOffset(value);
}

void TThermalPrinter::SetBackupPaper(int32_t value) {
  options_.BackupPaper = PaperOffset(value);
}

int32_t TThermalPrinter::PortNumber() const {
  std::string_view port = options_.Port;
  return ParseInteger(port.size() > 3 ? port.substr(3) : std::string_view{});
}

void TThermalPrinter::SetPortNumber(int32_t number) {
  options_.Port = number >= 1 ? "LPT" + std::to_string(number) : "LPT1";
}

void TThermalPrinter::SetEnableLog(int32_t value) {
  if (value != 0) options_.EnableLog = 1;
}

void TThermalPrinter::SetupOptions(const ThermalSetup& setup) {
  SetDarkness(setup.Darkness);
  SetLabelGap(setup.LabelGap);
  SetPrintSpeed(setup.PrintSpeed);
  SetPrinterTypeCode(setup.PrinterType);
  SetForwardPaper(setup.ForwardPaper);
  SetBackupPaper(setup.BackupPaper);
}

int32_t ParseInteger(std::string_view text) {
  auto invalid = [&] {
    return ConversionFailure("'" + Cp1251ToUtf8(text) + "' is not a valid integer value");
  };
  size_t i = 0;
  while (i < text.size() && text[i] == ' ')
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i == text.size()) throw invalid();
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') throw invalid();
    value = value * 10 + (text[i] - '0');
    if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) throw invalid();
  }
  if (negative) value = -value;
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
    throw invalid();
  return static_cast<int32_t>(value);
}

}  // namespace corvantile
