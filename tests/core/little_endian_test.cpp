/*
 * Checks fixed-width fields stored lowest byte first, three ways: against hand-written bytes, by a
 * round trip through writer and reader, and by reading past the end. The reader is given a
 * function to call when a field does not fit; here it throws, so the tests can see the failure.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "core/formats/LittleEndian.h"

namespace corvantile {
namespace {

[[noreturn]] void EndsEarly() {
  throw std::out_of_range("ends early");
}

TEST(LittleEndian, FieldsAreTheirBytesLowestFirst) {
  struct Case {
    const char* what;
    std::string bytes;
    uint64_t value;
    int width;
  };
  // The explicit lengths keep zero bytes: without one, the last string would end at its leading
  // \x00 and be empty.
  const Case cases[] = {
      {"u16", std::string("\x34\x12", 2), 0x1234, 2},
      {"u16 high bit", std::string("\x01\x80", 2), 0x8001, 2},
      {"u32", std::string("\x78\x56\x34\x12", 4), 0x12345678, 4},
      {"u32 all ones", std::string("\xFF\xFF\xFF\xFF", 4), 0xFFFFFFFF, 4},
      {"u32 zero bytes", std::string("\x00\x01\x00\x00", 4), 0x100, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LittleEndianReader in(c.bytes, EndsEarly);
    LittleEndianWriter out;
    if (c.width == 2) {
      EXPECT_EQ(LoadLittleEndian<uint16_t>(c.bytes, 0), c.value);
      EXPECT_EQ(in.u16(), c.value);
      out.u16(static_cast<uint16_t>(c.value));
    } else {
      EXPECT_EQ(LoadLittleEndian<uint32_t>(c.bytes, 0), c.value);
      EXPECT_EQ(in.u32(), c.value);
      out.u32(static_cast<uint32_t>(c.value));
    }
    // Nothing left means the read took exactly the field's width.
    EXPECT_EQ(in.left(), 0u);
    EXPECT_EQ(out.str(), c.bytes);
  }
}

TEST(LittleEndian, TheReaderTakesBackWhatTheWriterWrote) {
  LittleEndianWriter out;
  out.u8(0xA5);
  out.i32(std::numeric_limits<int32_t>::min());
  out.i32(-2);
  out.f64(-1.5e300);
  out.f64(std::numeric_limits<double>::denorm_min());
  out.u16(0xBEEF);
  out.raw("tail");
  LittleEndianReader in(out.str(), EndsEarly);
  EXPECT_EQ(in.u8(), 0xA5);
  EXPECT_EQ(in.i32(), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(in.i32(), -2);
  EXPECT_EQ(in.f64(), -1.5e300);
  EXPECT_EQ(in.f64(), std::numeric_limits<double>::denorm_min());
  EXPECT_EQ(in.u16(), 0xBEEF);
  // No length is stored with raw bytes, so the reader has to ask for the 4 that were written.
  EXPECT_EQ(in.raw(4), "tail");
  EXPECT_EQ(in.left(), 0u);
}

TEST(LittleEndian, AFieldPastTheEndIsTheCallersFailureAndReadsNothing) {
  const std::string three("\x01\x02\x03", 3);
  LittleEndianReader in(three, EndsEarly);
  EXPECT_THROW(in.u32(), std::out_of_range);
  EXPECT_EQ(in.left(), 3u);
  EXPECT_THROW(in.f64(), std::out_of_range);
  EXPECT_THROW(in.raw(4), std::out_of_range);
  // Bytes 01 02 give 0x0201 only if the failed reads above left the position at the start; the one
  // byte then left is too short for a u16 but still readable as a u8.
  EXPECT_EQ(in.u16(), 0x0201);
  EXPECT_THROW(in.u16(), std::out_of_range);
  EXPECT_EQ(in.u8(), 3);
  EXPECT_THROW(in.u8(), std::out_of_range);
}

}  // namespace
}  // namespace corvantile
