/*
 * Checks the BSTR and VARIANT helpers, from memory layout up to conversion results. Values are
 * built as Variant objects, read through get(), and converted either by functions that throw
 * ConversionFailure or by VariantChangeType, which returns a code. References are raw VARIANTs
 * filled in by hand. The tests share no state, so their order is free.
 */
#include "automation/Variant.h"

#include <gtest/gtest.h>

#include <string>

#include "core/Failure.h"

namespace corvantile {
namespace {

TEST(Bstr, LengthPrefixAndEmbeddedZeros) {
  const char16_t text[] = u"ab\0cd";
  // The explicit length carries the embedded zero; a scan for the terminator would stop after two
  // characters.
  BSTR b = SysAllocStringLen(text, 5);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(SysStringLen(b), 5u);
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(b)[-1], 10u);  // byte length before the text
  EXPECT_EQ(b[5], u'\0');
  EXPECT_EQ(Bstr::View(b), std::u16string_view(text, 5));
  SysFreeString(b);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(Bstr::View(nullptr), u"");
}

std::u16string AsText(const Variant& v) {
  return VariantToText(v.get());
}

TEST(VariantConversion, ToText) {
  EXPECT_EQ(AsText(Variant(int32_t{42})), u"42");
  EXPECT_EQ(AsText(Variant(-2.5)), u"-2.5");
  EXPECT_EQ(AsText(Variant(true)), u"True");
  EXPECT_EQ(AsText(Variant(u"  as is ")), u"  as is ");
  EXPECT_EQ(AsText(Variant()), u"");
  EXPECT_THROW(AsText(Variant::Null()), ConversionFailure);
}

TEST(VariantConversion, ToInt32) {
  struct Case {
    Variant in;
    int32_t out;
  };
  // Halves round to the even neighbour, in numbers and in text: 2.5 gives 2, 3.5 gives 4, "-1.5"
  // gives -2. True is -1, as in VARIANT_BOOL.
  Case cases[] = {
      {Variant(int32_t{-7}), -7}, {Variant(2.5), 2},   {Variant(3.5), 4}, {Variant(u" 12 "), 12},
      {Variant(u"-1.5"), -2},     {Variant(true), -1}, {Variant(), 0}};
  for (const auto& c : cases)
    EXPECT_EQ(VariantToInt32(c.in.get()), c.out);
  // 3000000000 is a number but exceeds 2147483647. Empty text fails, whereas an empty Variant
  // gives 0.
  for (const char16_t* bad : {u"abc", u"", u"12x", u"3000000000", u"1e"})
    EXPECT_THROW(VariantToInt32(Variant(bad).get()), ConversionFailure) << (bad[0] ? "" : "empty");
  EXPECT_THROW(VariantToInt32(Variant(3e9).get()), ConversionFailure);
  EXPECT_THROW(VariantToInt32(Variant::Null().get()), ConversionFailure);
}

TEST(VariantConversion, ReferencesAreFollowed) {
  int32_t number = 99;
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_BYREF | VT_I4;
  // The reference only borrows number, so number must outlive it and nothing needs clearing.
  ref.plVal = &number;
  EXPECT_EQ(VariantToText(ref), u"99");
  Variant inner(u"deep");
  VARIANT outer;
  VariantInit(&outer);
  outer.vt = VT_BYREF | VT_VARIANT;
  outer.pvarVal = const_cast<VARIANT*>(&inner.get());
  EXPECT_EQ(VariantToText(outer), u"deep");
}

// A client's references that lead back to themselves end at once instead of looping.
TEST(VariantConversion, ReferenceCyclesAreNoValue) {
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_BYREF | VT_VARIANT;
  self.pvarVal = &self;
  VARIANT pair[2];
  for (int i = 0; i < 2; ++i) {
    VariantInit(&pair[i]);
    pair[i].vt = VT_BYREF | VT_VARIANT;
    // Each element points at the other, a cycle that a test for self-reference alone would miss.
    pair[i].pvarVal = &pair[1 - i];
  }
  for (const VARIANT* cycle : {&self, &pair[0]}) {
    Variant out;
    EXPECT_EQ(VariantChangeType(out.out(), cycle, 0, VT_BSTR), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(VariantChangeType(out.out(), cycle, 0, VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_THROW(VariantToInt32(*cycle), ConversionFailure);
  }
  // A chain of honest length still reaches its value.
  Variant value(int32_t{7});
  VARIANT chain[8];
  for (int i = 0; i < 8; ++i) {
    VariantInit(&chain[i]);
    chain[i].vt = VT_BYREF | VT_VARIANT;
    // Elements 0 to 6 link to the next one and element 7 to the value, so eight references are
    // followed.
    chain[i].pvarVal = i == 7 ? const_cast<VARIANT*>(&value.get()) : &chain[i + 1];
  }
  EXPECT_EQ(VariantToInt32(chain[0]), 7);
}

TEST(VariantConversion, CopiesOwnTheirStrings) {
  Variant a(u"text");
  Variant b = a;
  EXPECT_NE(a.get().bstrVal, b.get().bstrVal);
  EXPECT_EQ(AsText(b), u"text");
  Variant c = std::move(a);
  EXPECT_EQ(a.type(), VT_EMPTY);
  EXPECT_EQ(AsText(c), u"text");
  // release() hands the string to raw, which is why raw needs its own VariantClear.
  VARIANT raw = c.release();
  EXPECT_EQ(c.type(), VT_EMPTY);
  EXPECT_EQ(Bstr::View(raw.bstrVal), u"text");
  VariantClear(&raw);
  EXPECT_EQ(raw.vt, VT_EMPTY);
}

TEST(VariantConversion, ChangeTypeCodes) {
  Variant out;
  EXPECT_EQ(VariantChangeType(out.out(), &Variant::Null().get(), 0, VT_BSTR), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(VariantChangeType(out.out(), &Variant(u"x").get(), 0, VT_I4), DISP_E_TYPEMISMATCH);
  // 70000 parses but exceeds the 16-bit maximum 32767, hence overflow rather than type mismatch.
  EXPECT_EQ(VariantChangeType(out.out(), &Variant(u"70000").get(), 0, VT_I2), DISP_E_OVERFLOW);
  EXPECT_EQ(VariantChangeType(out.out(), &Variant(u"1.25").get(), 0, VT_R8), S_OK);
  EXPECT_EQ(out.get().dblVal, 1.25);
}

}  // namespace
}  // namespace corvantile
