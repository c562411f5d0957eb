/*
 * Draws Code 39 symbols, and reduces two other kinds of value to them. Full ASCII input is first
 * rewritten as one or two Code 39 characters per byte, and a PZN gets a leading dash; both then go
 * through EncodeCode39, which adds the start and stop characters but no check character.
 */
#include "core/barcode/Code39.h"

#include "core/barcode/BarcodeFailure.h"
#include "core/barcode/Code39Tables.h"

namespace corvantile {
namespace {

constexpr char kStartStop = '*';
constexpr int kWide = 2;
// Six narrow elements of one module and three wide ones of two make 12.
constexpr std::size_t kCharModules = 12;  // three of the nine elements wide

constexpr CharIndex kPositions(kCode39Chars);

constexpr auto kCharBlocks = Blocks<kCharModules>(kCode39Elements, [](std::string_view e) {
  return NarrowWideBlock<kCharModules>(e, kWide, kBar);
});
// Start and stop bars may reach into the text zone.
constexpr auto kStartStopBlock =
    NarrowWideBlock<kCharModules>(kCode39Elements[kCode39Chars.find(kStartStop)], kWide, kGuardBar);

}  // namespace

ModulePattern EncodeCode39(std::string_view value, const EncodeOptions&) {
  ModulePattern p;
  // Every character, start and stop included, with the gap after it.
  ModuleWriter w(p.modules, (value.size() + 2) * (kCharModules + 1));
  w.Put(kStartStopBlock);
  w.Put(1, kSpace);  // the gap
  p.marks.FirstGroupStart = w.Length() + 1;
  for (char c : value) {
    w.Put(kCharBlocks[kPositions.Of(c)]);
    w.Put(1, kSpace);
  }
  // The gap after the last character is not part of the text group.
  p.marks.FirstGroupEnd = w.Length() - 1;
  w.Put(kStartStopBlock);
  w.Finish();
  return p;
}

std::string Code39FullAsciiForm(std::string_view value) {
  std::string out;
  // No table entry is longer than two characters, so the string does not grow again.
  out.reserve(value.size() * 2);
  for (char c : value) {
    // The swap must precede the range check, because 0x80 is 128 and would be rejected. The
    // unsigned type keeps high bytes from turning into negative indexes.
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
  // The dash is encoded as an ordinary character ahead of the digits.
  return EncodeCode39("-" + std::string(value), options);
}

}  // namespace corvantile
