// Little-endian binary fields for the document file: a writer, and a reader that checks every
// length against what is left before it reads, so a damaged file cannot make it read past the
// end or allocate more than the file could hold.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/formats/LittleEndian.h"
#include "core/graphics/Picture.h"

namespace corvantile {

// The document's fields, and its two forms with a length first: a block of bytes and a text of
// UTF-16 code units.
class ByteWriter : public LittleEndianWriter {
 public:
  void bytes(std::string_view b);
  void text(std::u16string_view t);
};

// Every read throws a Failure naming what was damaged.
class ByteReader : public LittleEndianReader {
 public:
  explicit ByteReader(std::string_view data);
  double f64();  // finite values only
  std::string bytes(size_t limit);
  std::u16string text(size_t limit);
  // A count of items each at least minItemSize bytes long: no more than the rest could hold.
  uint32_t count(size_t minItemSize, uint32_t limit);
};

void WritePicture(ByteWriter& out, const Picture& picture);
Picture ReadPicture(ByteReader& in);

void WriteFont(ByteWriter& out, const FontSpec& font);
FontSpec ReadFont(ByteReader& in);

}  // namespace corvantile
