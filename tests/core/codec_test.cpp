/*
 * Pins the conversions between Windows-1251, UTF-16 and UTF-8 and two text clean-up helpers,
 * taking the expected values from literals, round trips and iconv as a second decoder.
 */
#include "core/Codec.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace corvantile {
namespace {

TEST(Cp1251, EveryByteSurvivesARoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b)
    all.push_back(static_cast<char>(b));
  // The byte without a character must also decode to a unit of its own, or it could not come back
  // as itself.
  std::u16string wide = FromCp1251(all);
  ASSERT_EQ(wide.size(), 256u);
  EXPECT_EQ(ToCp1251(wide), all);
}

// glibc's converter is an independent reader of the code page; it has no character for 0x98.
TEST(Cp1251, AgreesWithIconvOnEveryAssignedByte) {
  // Naming the byte order keeps iconv from writing a byte order mark first, which would fill the
  // two bytes of out; LE fits char16_t on little-endian hosts.
  iconv_t cd = iconv_open("UTF-16LE", "CP1251");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  for (int b = 0; b < 256; ++b) {
    if (b == 0x98) continue;
    char in = static_cast<char>(b);
    char16_t out = 0;
    char* inp = &in;
    // iconv moves the pointers and lowers the counts, so they start afresh for each byte.
    size_t inLeft = 1;
    char* outp = reinterpret_cast<char*>(&out);
    size_t outLeft = sizeof out;
    ASSERT_NE(iconv(cd, &inp, &inLeft, &outp, &outLeft), static_cast<size_t>(-1)) << b;
    EXPECT_EQ(FromCp1251(std::string(1, in)), std::u16string(1, out)) << "byte " << b;
  }
  iconv_close(cd);
}

TEST(Cp1251, CyrillicAndPunctuation) {
  EXPECT_EQ(ToCp1251(u"Ёжик №5 «ё» €"), "\xA8\xE6\xE8\xEA \xB9\x35 \xAB\xB8\xBB \x88");
  EXPECT_EQ(ToCp1251(u"АЯая"), "\xC0\xDF\xE0\xFF");
}

TEST(Cp1251, UnmappableCharactersBecomeQuestionMarks) {
  EXPECT_EQ(ToCp1251(u"a\u4E2Db"), "a?b");
  EXPECT_EQ(ToCp1251(u"x\U0001F600y"), "x?y");  // one mark for a surrogate pair
  EXPECT_EQ(ToCp1251(u"\xD800z"), "?z");        // a lone surrogate
}

TEST(Utf8, RoundTripAndInvalidInput) {
  std::u16string text = u"Печать \U0001F600 ok";
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
  EXPECT_EQ(Utf8ToUtf16("a\xFF"
                        "b"),
            u"a\uFFFDb");
  EXPECT_EQ(Utf8ToUtf16("\xE2\x82"), u"\uFFFD");  // truncated sequence
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD");  // overlong form
  EXPECT_EQ(Utf8ToCp1251("Ошибка"), "\xCE\xF8\xE8\xE1\xEA\xE0");
}

TEST(Text, TrimAndUpperCase) {
  EXPECT_EQ(TrimControls(std::u16string_view(u"\t\r\n  abc \x01")), u"abc");
  EXPECT_EQ(TrimControls(std::u16string_view(u" \x1F ")), u"");
  // Only the ASCII letters change; the lower-case Cyrillic ones stay as they are.
  EXPECT_EQ(UpperAscii(std::u16string_view(u"bold Жир")), u"BOLD Жир");
}

}  // namespace
}  // namespace corvantile
