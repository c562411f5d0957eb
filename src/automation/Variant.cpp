#include "automation/Variant.h"

#include "core/Failure.h"

namespace corvantile {

Bstr::Bstr(std::u16string_view text)
    : value_(SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()))) {
  if (value_ == nullptr) throw ResourceFailure("Out of memory: cannot allocate a string");
}

Bstr& Bstr::operator=(Bstr&& other) noexcept {
  if (this != &other) {
    SysFreeString(value_);
    value_ = std::exchange(other.value_, nullptr);
  }
  return *this;
}

Variant::Variant(int32_t number) : Variant() {
  value_.vt = VT_I4;
  value_.lVal = number;
}

Variant::Variant(double number) : Variant() {
  value_.vt = VT_R8;
  value_.dblVal = number;
}

Variant::Variant(bool flag) : Variant() {
  value_.vt = VT_BOOL;
  value_.boolVal = flag ? VARIANT_TRUE : VARIANT_FALSE;
}

Variant::Variant(std::u16string_view text) : Variant() {
  value_.bstrVal = Bstr(text).release();
  value_.vt = VT_BSTR;
}

Variant Variant::Null() {
  Variant v;
  v.value_.vt = VT_NULL;
  return v;
}

Variant::Variant(const Variant& other) : Variant() {
  if (FAILED(VariantCopy(&value_, &other.value_)))
    throw ResourceFailure("Out of memory: cannot copy a variant");
}

Variant& Variant::operator=(const Variant& other) {
  if (this != &other) {
    Variant copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Variant::Variant(Variant&& other) noexcept : value_(other.value_) {
  VariantInit(&other.value_);
}

Variant& Variant::operator=(Variant&& other) noexcept {
  if (this != &other) {
    VariantClear(&value_);
    value_ = other.value_;
    VariantInit(&other.value_);
  }
  return *this;
}

std::string VariantTypeName(VARTYPE type) {
  std::string prefix = (type & VT_BYREF) ? "ByRef " : "";
  switch (type & VT_TYPEMASK) {
    case VT_EMPTY:
      return prefix + "Empty";
    case VT_NULL:
      return prefix + "Null";
    case VT_I1:
      return prefix + "ShortInt";
    case VT_UI1:
      return prefix + "Byte";
    case VT_I2:
      return prefix + "SmallInt";
    case VT_UI2:
      return prefix + "Word";
    case VT_I4:
      return prefix + "Integer";
    case VT_UI4:
      return prefix + "LongWord";
    case VT_I8:
      return prefix + "Int64";
    case VT_R4:
      return prefix + "Single";
    case VT_R8:
      return prefix + "Double";
    case VT_BOOL:
      return prefix + "Boolean";
    case VT_BSTR:
      return prefix + "String";
    case VT_VARIANT:
      return prefix + "Variant";
    case VT_DISPATCH:
      return prefix + "Dispatch";
    case VT_UNKNOWN:
      return prefix + "Unknown";
    default:
      return prefix + "type " + std::to_string(type & VT_TYPEMASK);
  }
}

namespace {

[[noreturn]] void ThrowConversion(const VARIANT& value, const char* target, HRESULT hr) {
  std::string what = hr == DISP_E_OVERFLOW ? "Overflow while converting variant of type ("
                                           : "Could not convert variant of type (";
  throw ConversionFailure(what + VariantTypeName(value.vt) + ") into type (" + target + ")");
}

}  // namespace

std::u16string VariantToText(const VARIANT& value) {
  Variant text;
  HRESULT hr = VariantChangeType(text.out(), &value, 0, VT_BSTR);
  if (FAILED(hr)) ThrowConversion(value, "String", hr);
  return std::u16string(Bstr::View(text.get().bstrVal));
}

int32_t VariantToInt32(const VARIANT& value) {
  Variant number;
  HRESULT hr = VariantChangeType(number.out(), &value, 0, VT_I4);
  if (FAILED(hr)) ThrowConversion(value, "Integer", hr);
  return number.get().lVal;
}

}  // namespace corvantile
