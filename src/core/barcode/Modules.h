// Pieces every encoder shares: the module pattern with its layout marks, the options an encoding
// reads, element writers and bounds-checked access to values.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace corvantile {

// Module alphabet: one character per module.
inline constexpr char kBar = '1';
inline constexpr char kGuardBar = '2';  // may reach down into the text zone
inline constexpr char kHalfBar = 'M';   // lower half only (PostNet)
inline constexpr char kSpace = '0';
inline constexpr char kBlank = ' ';       // quiet zone, text room, separator
inline constexpr char kAddOnSpace = 'X';  // space that starts the add-on zone

inline constexpr std::string_view kDigitChars = "0123456789";
inline constexpr std::string_view kPrintableAscii =
    " !\"#$%&'()*+,-./"
    "0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";

// Module positions (1-based) that place the human-readable text; 0 means unset.
struct LayoutMarks {
  int FirstGroupStart = 0;
  int FirstGroupEnd = 0;
  int SecondGroupStart = 0;
  int SecondGroupEnd = 0;
  int AddOnStart = 0;
  int TrailerPos = 0;

  friend bool operator==(const LayoutMarks&, const LayoutMarks&) = default;
};

struct ModulePattern {
  std::string modules;
  LayoutMarks marks;
};

struct EncodeOptions {
  bool showLabels = true;
  bool autoCheckDigit = true;
  std::string_view labelMask;  // laid over the human-readable text ("_" keeps a character)
};

bool IsModuleBar(char module);

// Checked conversions and access; all throw BarcodeRangeFailure instead of leaving the bounds.
int ToInt(std::size_t n);
int Length(std::string_view s);                     // length as a mark value
char At(std::string_view s, std::size_t position);  // 1-based
void SetAt(std::string& s, std::size_t position, char c);
std::size_t IndexIn(std::string_view set, char c);  // 0-based position of c in set

// Characters position .. position + count - 1 (1-based), cut short at the end of s.
std::string_view Copy(std::string_view s, std::size_t position, std::size_t count);
// Characters from .. to (1-based, inclusive), cut short at the end of s.
std::string_view Slice(std::string_view s, std::size_t from, std::size_t to);

// Value of a character as a digit: its code minus 48, whatever the character is.
int DigitValue(char c);
std::string WithoutChar(std::string_view s, char drop);

// Appends modules written as "1" (bar) and "0" (space), the bars as `bar`.
void AppendModules(std::string& out, std::string_view modules, char bar);
// Appends alternating elements starting with a bar; widths are module counts written as digits.
void AppendWidths(std::string& out, std::string_view widths, char bar, char space = kSpace);
// Appends alternating elements starting with a bar; 'N' is one module, 'W' is `wide` modules.
void AppendNarrowWide(std::string& out, std::string_view elements, int wide, char bar,
                      char space = kSpace);

// --- Tables written out at compile time --------------------------------------------------------
// The encoders append a symbol character's modules in one piece and find a character's value by
// index; both tables are derived from the published ones when the library is compiled.

// The modules of one symbol character, at most Max of them.
template <std::size_t Max>
struct ModuleBlock {
  std::array<char, Max> modules{};
  std::size_t size = 0;

  constexpr void Add(std::size_t count, char module) {
    if (count > Max - size) throw std::length_error("barcode table row longer than its block");
    for (std::size_t i = 0; i < count; ++i)
      modules[size++] = module;
  }
};

// AppendWidths into a block.
template <std::size_t Max>
constexpr ModuleBlock<Max> WidthsBlock(std::string_view widths, char bar, char space = kSpace) {
  ModuleBlock<Max> block;
  bool isBar = true;
  for (char w : widths) {
    if (w < '1' || w > '9') throw std::invalid_argument("bad element width in a barcode table");
    block.Add(static_cast<std::size_t>(w - '0'), isBar ? bar : space);
    isBar = !isBar;
  }
  return block;
}

// AppendNarrowWide into a block.
template <std::size_t Max>
constexpr ModuleBlock<Max> NarrowWideBlock(std::string_view elements, int wide, char bar,
                                           char space = kSpace) {
  ModuleBlock<Max> block;
  bool isBar = true;
  for (char e : elements) {
    block.Add(e == 'W' ? static_cast<std::size_t>(wide) : 1, isBar ? bar : space);
    isBar = !isBar;
  }
  return block;
}

// AppendModules into a block.
template <std::size_t Max>
constexpr ModuleBlock<Max> BitsBlock(std::string_view modules, char bar) {
  ModuleBlock<Max> block;
  for (char m : modules) {
    if (m != '0' && m != '1') throw std::invalid_argument("bad module in a barcode table");
    block.Add(1, m == '1' ? bar : kSpace);
  }
  return block;
}

// Every row of a table through `make` (one of the block builders above).
template <std::size_t Max, std::size_t Rows, class Make>
constexpr std::array<ModuleBlock<Max>, Rows> Blocks(const std::array<std::string_view, Rows>& table,
                                                    Make make) {
  std::array<ModuleBlock<Max>, Rows> blocks{};
  for (std::size_t i = 0; i < Rows; ++i)
    blocks[i] = make(table[i]);
  return blocks;
}

// Writes a pattern's modules through a pointer. The text grows once, by the most that will be
// written and room for a whole block past it, so that every block is one copy of fixed size;
// Finish cuts it to what was written.
class ModuleWriter {
 public:
  ModuleWriter(std::string& out, std::size_t most)
      : out_(out), at_(out.size()), end_(out.size() + most) {
    out_.resize(end_ + kSlack);
  }

  template <std::size_t Max>
  void Put(const ModuleBlock<Max>& block) {
    static_assert(Max <= kSlack);
    Room(block.size);
    std::memcpy(out_.data() + at_, block.modules.data(), Max);
    at_ += block.size;
  }
  void Put(std::string_view modules) {
    Room(modules.size());
    std::memcpy(out_.data() + at_, modules.data(), modules.size());
    at_ += modules.size();
  }
  void Put(std::size_t count, char module) {
    Room(count);
    std::memset(out_.data() + at_, module, count);
    at_ += count;
  }

  int Length() const { return ToInt(at_); }  // of the whole pattern so far
  void Finish() { out_.resize(at_); }

  // What the text grows by beyond the most (reserve it too to keep the text in place).
  static constexpr std::size_t kSlack = 32;

 private:
  // Throws BarcodeRangeFailure past the most the writer was made for.
  void Room(std::size_t count) const {
    if (count > end_ - at_) ThrowPastRoom();
  }
  [[noreturn]] static void ThrowPastRoom();

  std::string& out_;
  std::size_t at_;
  std::size_t end_;
};

// IndexIn's failure: a character outside the symbology's table.
[[noreturn]] void ThrowOutsideTable();

// IndexIn by table: the 0-based position of the first occurrence of every byte in a set.
class CharIndex {
 public:
  constexpr explicit CharIndex(std::string_view set) {
    positions_.fill(kOutside);
    for (std::size_t i = set.size(); i-- > 0;)
      positions_[static_cast<unsigned char>(set[i])] = static_cast<std::int16_t>(i);
  }
  // Throws BarcodeRangeFailure as IndexIn does for a character outside the set.
  std::size_t Of(char c) const {
    const std::int16_t i = positions_[static_cast<unsigned char>(c)];
    if (i == kOutside) ThrowOutsideTable();
    return static_cast<std::size_t>(i);
  }

 private:
  static constexpr std::int16_t kOutside = -1;
  std::array<std::int16_t, 256> positions_{};
};

// Membership of bytes in a set, for the tests run on every character of a value.
class CharSet {
 public:
  constexpr CharSet() = default;
  constexpr explicit CharSet(std::string_view set) {
    for (char c : set) {
      const auto b = static_cast<unsigned char>(c);
      words_[b / 64] |= std::uint64_t{1} << (b % 64);
    }
  }
  constexpr bool Contains(char c) const {
    const auto b = static_cast<unsigned char>(c);
    return (words_[b / 64] >> (b % 64) & 1) != 0;
  }

 private:
  std::array<std::uint64_t, 4> words_{};
};

// IndexIn(kDigitChars, c) without the search.
inline std::size_t DigitIndex(char c) {
  if (c < '0' || c > '9') return IndexIn(kDigitChars, c);
  return static_cast<std::size_t>(c - '0');
}

}  // namespace corvantile
