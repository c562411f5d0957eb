#include "core/barcode/Code39.h"

#include "core/barcode/BarcodeFailure.h"
#include "core/barcode/Code39Tables.h"

namespace corvantile {
namespace {

constexpr char kStartStop = '*';
constexpr int kWide = 2;

// Start and stop bars may reach into the text zone.
void AppendStartStop(std::string& m) {
  AppendNarrowWide(m, kCode39Elements.at(IndexIn(kCode39Chars, kStartStop)), kWide, kGuardBar);
}

}  // namespace

ModulePattern EncodeCode39(std::string_view value, const EncodeOptions&) {
  ModulePattern p;
  std::string& m = p.modules;
  AppendStartStop(m);
  m += kSpace;  // the gap
  p.marks.FirstGroupStart = Length(m) + 1;
  for (char c : value) {
    AppendNarrowWide(m, kCode39Elements.at(IndexIn(kCode39Chars, c)), kWide, kBar);
    m += kSpace;
  }
  p.marks.FirstGroupEnd = Length(m) - 1;
  AppendStartStop(m);
  return p;
}

std::string Code39FullAsciiForm(std::string_view value) {
  std::string out;
  for (char c : value) {
    const auto code = static_cast<unsigned char>(c == kCode39FullDel ? '\x7F' : c);
    if (code >= kCode39FullAscii.size())
      throw BarcodeRangeFailure("no Code 39 Full ASCII form for byte " + std::to_string(code));
    out += kCode39FullAscii[code];
  }
  return out;
}

ModulePattern EncodeCode39Full(std::string_view value, const EncodeOptions& options) {
  return EncodeCode39(Code39FullAsciiForm(value), options);
}

ModulePattern EncodePzn(std::string_view value, const EncodeOptions& options) {
  return EncodeCode39("-" + std::string(value), options);
}

}  // namespace corvantile
