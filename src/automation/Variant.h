// Owning C++ wrappers of the automation value types.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "corvantile/com.h"

namespace corvantile {

// Owns a BSTR and frees it.
class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(std::u16string_view text);
  ~Bstr() { SysFreeString(value_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  Bstr(Bstr&& other) noexcept : value_(std::exchange(other.value_, nullptr)) {}
  Bstr& operator=(Bstr&& other) noexcept;

  // Takes ownership of a string allocated elsewhere.
  static Bstr Adopt(BSTR text) {
    Bstr b;
    b.value_ = text;
    return b;
  }

  BSTR get() const { return value_; }
  BSTR release() { return std::exchange(value_, nullptr); }
  std::u16string_view view() const { return View(value_); }

  static std::u16string_view View(BSTR text) { return {text ? text : u"", SysStringLen(text)}; }

 private:
  BSTR value_ = nullptr;
};

// Owns a VARIANT and clears it.
class Variant {
 public:
  Variant() { VariantInit(&value_); }
  explicit Variant(int32_t number);
  explicit Variant(double number);
  explicit Variant(bool flag);
  explicit Variant(std::u16string_view text);
  explicit Variant(const char16_t* text) : Variant(std::u16string_view(text)) {}
  static Variant Null();
  ~Variant() { VariantClear(&value_); }
  Variant(const Variant& other);
  Variant& operator=(const Variant& other);
  Variant(Variant&& other) noexcept;
  Variant& operator=(Variant&& other) noexcept;

  const VARIANT& get() const { return value_; }
  // Cleared storage for an out-parameter.
  VARIANT* out() {
    VariantClear(&value_);
    return &value_;
  }
  VARTYPE type() const { return value_.vt; }
  // Hands the value, and what it owns, to the caller.
  VARIANT release() {
    VARIANT v = value_;
    VariantInit(&value_);
    return v;
  }

 private:
  VARIANT value_;
};

// The variant as text, as automation converts it; ConversionFailure (e.g. for Null) otherwise.
std::u16string VariantToText(const VARIANT& value);
// The variant as a 32-bit integer; ConversionFailure when it cannot be one.
int32_t VariantToInt32(const VARIANT& value);

// A readable name of a variant type for messages ("Null", "String", ...).
std::string VariantTypeName(VARTYPE type);

}  // namespace corvantile
