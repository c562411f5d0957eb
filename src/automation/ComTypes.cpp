// Wide strings and variants of the automation boundary.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "core/Codec.h"
#include "core/Rounding.h"
#include "corvantile/com.h"

namespace {

// Storage of a BSTR: the byte length, then the characters and a terminating zero.
struct BstrHeader {
  uint32_t padding;  // keeps the characters 8-byte aligned
  uint32_t bytes;
};

BstrHeader* HeaderOf(BSTR text) {
  return reinterpret_cast<BstrHeader*>(reinterpret_cast<char*>(text) - sizeof(BstrHeader));
}

// A value on its way between two variant types.
struct Value {
  enum Kind { Empty, Int, Real, Text, Bool } kind = Int;
  int64_t i = 0;
  double d = 0;
  std::u16string s;
};

// Variants a client passes by reference to variants, followed to the value. A chain deeper than
// any honest client builds (a cycle among them) is no value at all.
constexpr int kMaxIndirection = 16;

const VARIANT* Deref(const VARIANT* v) {
  for (int depth = 0; v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal != nullptr; ++depth) {
    if (depth == kMaxIndirection) return nullptr;
    v = v->pvarVal;
  }
  return v;
}

HRESULT Read(const VARIANT* source, Value& out) {
  const VARIANT* v = Deref(source);
  if (v == nullptr) return DISP_E_TYPEMISMATCH;
  bool byref = (v->vt & VT_BYREF) != 0;
  VARTYPE type = v->vt & ~VT_BYREF;
  if (byref && v->byref == nullptr) return E_POINTER;
  auto pick = [&](auto direct, auto* pointer) { return byref ? *pointer : direct; };
  switch (type) {
    case VT_EMPTY:
      out.kind = Value::Empty;
      return byref ? DISP_E_TYPEMISMATCH : S_OK;
    case VT_NULL:
      return DISP_E_TYPEMISMATCH;
    case VT_I1:
      out.i = pick(v->cVal, reinterpret_cast<int8_t*>(v->byref));
      return S_OK;
    case VT_UI1:
      out.i = pick(v->bVal, v->pbVal);
      return S_OK;
    case VT_I2:
      out.i = pick(v->iVal, v->piVal);
      return S_OK;
    case VT_UI2:
      out.i = pick(v->uiVal, reinterpret_cast<uint16_t*>(v->byref));
      return S_OK;
    case VT_I4:
    case VT_INT:
      out.i = pick(v->lVal, v->plVal);
      return S_OK;
    case VT_UI4:
    case VT_UINT:
      out.i = pick(v->ulVal, reinterpret_cast<uint32_t*>(v->byref));
      return S_OK;
    case VT_I8:
      out.i = pick(v->llVal, v->pllVal);
      return S_OK;
    case VT_R4:
      out.kind = Value::Real;
      out.d = pick(v->fltVal, v->pfltVal);
      return S_OK;
    case VT_R8:
      out.kind = Value::Real;
      out.d = pick(v->dblVal, v->pdblVal);
      return S_OK;
    case VT_BOOL:
      out.kind = Value::Bool;
      out.i = pick(v->boolVal, v->pboolVal) != 0 ? -1 : 0;
      return S_OK;
    case VT_BSTR: {
      BSTR b = pick(v->bstrVal, v->pbstrVal);
      out.kind = Value::Text;
      out.s.assign(b != nullptr ? b : u"", b != nullptr ? SysStringLen(b) : 0);
      return S_OK;
    }
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

// Text becomes a number the way automation reads it: blanks around, optional sign, digits with
// an optional fraction and exponent; "True"/"False" as booleans.
HRESULT TextToNumber(const std::u16string& text, Value& out) {
  std::string ascii;
  for (char16_t c : text) {
    if (c > 127) return DISP_E_TYPEMISMATCH;
    ascii.push_back(static_cast<char>(c));
  }
  size_t b = ascii.find_first_not_of(" \t");
  size_t e = ascii.find_last_not_of(" \t");
  if (b == std::string::npos) return DISP_E_TYPEMISMATCH;
  ascii = ascii.substr(b, e - b + 1);
  std::string upper = corvantile::UpperAscii<char>(ascii);
  if (upper == "TRUE" || upper == "FALSE") {
    out.kind = Value::Bool;
    out.i = upper == "TRUE" ? -1 : 0;
    return S_OK;
  }
  size_t k = 0;
  if (k < ascii.size() && (ascii[k] == '+' || ascii[k] == '-')) ++k;
  bool digits = false;
  bool fraction = false;
  while (k < ascii.size() && std::isdigit(static_cast<unsigned char>(ascii[k])))
    ++k, digits = true;
  if (k < ascii.size() && ascii[k] == '.') {
    ++k, fraction = true;
    while (k < ascii.size() && std::isdigit(static_cast<unsigned char>(ascii[k])))
      ++k, digits = true;
  }
  if (!digits) return DISP_E_TYPEMISMATCH;
  if (k < ascii.size() && (ascii[k] == 'e' || ascii[k] == 'E')) {
    size_t m = k + 1;
    if (m < ascii.size() && (ascii[m] == '+' || ascii[m] == '-')) ++m;
    size_t start = m;
    while (m < ascii.size() && std::isdigit(static_cast<unsigned char>(ascii[m])))
      ++m;
    if (m == start) return DISP_E_TYPEMISMATCH;
    k = m, fraction = true;
  }
  if (k != ascii.size()) return DISP_E_TYPEMISMATCH;
  if (!fraction) {
    errno = 0;
    long long n = std::strtoll(ascii.c_str(), nullptr, 10);
    if (errno == ERANGE) return DISP_E_OVERFLOW;
    out.kind = Value::Int;
    out.i = n;
    return S_OK;
  }
  out.kind = Value::Real;
  out.d = std::strtod(ascii.c_str(), nullptr);
  return S_OK;
}

HRESULT ToInteger(Value value, int64_t min, int64_t max, int64_t& out) {
  if (value.kind == Value::Text) {
    HRESULT hr = TextToNumber(value.s, value);
    if (FAILED(hr)) return hr;
  }
  if (value.kind == Value::Real) {
    double r = corvantile::RoundHalfEven(value.d);
    if (!(r >= static_cast<double>(min) && r <= static_cast<double>(max))) return DISP_E_OVERFLOW;
    out = static_cast<int64_t>(r);
    return S_OK;
  }
  if (value.i < min || value.i > max) return DISP_E_OVERFLOW;
  out = value.i;
  return S_OK;
}

std::u16string ToText(const Value& value) {
  switch (value.kind) {
    case Value::Empty:
      return {};
    case Value::Text:
      return value.s;
    case Value::Bool:
      return value.i != 0 ? u"True" : u"False";
    case Value::Int:
      return corvantile::Utf8ToUtf16(std::to_string(value.i));
    case Value::Real: {
      char buffer[40];
      std::snprintf(buffer, sizeof buffer, "%.15g", value.d);
      return corvantile::Utf8ToUtf16(buffer);
    }
  }
  return {};
}

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* text, uint32_t length) {
  if (length > (std::numeric_limits<uint32_t>::max() - 16) / sizeof(OLECHAR)) return nullptr;
  size_t bytes = sizeof(BstrHeader) + (static_cast<size_t>(length) + 1) * sizeof(OLECHAR);
  void* memory = std::malloc(bytes);
  if (memory == nullptr) return nullptr;
  auto* header = static_cast<BstrHeader*>(memory);
  header->padding = 0;
  header->bytes = length * static_cast<uint32_t>(sizeof(OLECHAR));
  BSTR chars = reinterpret_cast<BSTR>(header + 1);
  if (text != nullptr)
    std::memcpy(chars, text, length * sizeof(OLECHAR));
  else
    std::memset(chars, 0, length * sizeof(OLECHAR));
  chars[length] = 0;
  return chars;
}

BSTR SysAllocString(const OLECHAR* text) {
  if (text == nullptr) return nullptr;
  uint32_t length = 0;
  while (text[length] != 0)
    ++length;
  return SysAllocStringLen(text, length);
}

void SysFreeString(BSTR text) {
  if (text != nullptr) std::free(HeaderOf(text));
}

uint32_t SysStringLen(BSTR text) {
  return text == nullptr ? 0 : HeaderOf(text)->bytes / static_cast<uint32_t>(sizeof(OLECHAR));
}

void VariantInit(VARIANT* value) {
  std::memset(value, 0, sizeof(VARIANT));
  value->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* value) {
  if (value == nullptr) return E_INVALIDARG;
  if (value->vt == VT_BSTR) SysFreeString(value->bstrVal);
  VariantInit(value);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* target, const VARIANT* source) {
  if (target == nullptr || source == nullptr) return E_INVALIDARG;
  if (target == source) return S_OK;
  VARIANT copy = *source;
  if (source->vt == VT_BSTR && source->bstrVal != nullptr) {
    copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
    if (copy.bstrVal == nullptr) return E_OUTOFMEMORY;
  } else if ((source->vt & VT_TYPEMASK) == VT_DISPATCH ||
             (source->vt & VT_TYPEMASK) == VT_UNKNOWN) {
    return DISP_E_BADVARTYPE;  // this library never hands out interface pointers in variants
  }
  VariantClear(target);
  *target = copy;
  return S_OK;
}

HRESULT VariantChangeType(VARIANT* target, const VARIANT* source, uint16_t /*flags*/,
                          VARTYPE type) {
  if (target == nullptr || source == nullptr) return E_INVALIDARG;
  if (type == source->vt) return VariantCopy(target, source);
  Value value;
  HRESULT hr = Read(source, value);
  if (FAILED(hr)) return hr;
  VARIANT result;
  VariantInit(&result);
  int64_t n = 0;
  switch (type) {
    case VT_I2:
      hr = ToInteger(value, std::numeric_limits<int16_t>::min(),
                     std::numeric_limits<int16_t>::max(), n);
      result.iVal = static_cast<int16_t>(n);
      break;
    case VT_I4:
      hr = ToInteger(value, std::numeric_limits<int32_t>::min(),
                     std::numeric_limits<int32_t>::max(), n);
      result.lVal = static_cast<int32_t>(n);
      break;
    case VT_R8:
      if (value.kind == Value::Text) hr = TextToNumber(value.s, value);
      result.dblVal = value.kind == Value::Real ? value.d : static_cast<double>(value.i);
      break;
    case VT_BOOL:
      if (value.kind == Value::Text) hr = TextToNumber(value.s, value);
      result.boolVal =
          (value.kind == Value::Real ? value.d != 0 : value.i != 0) ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    case VT_BSTR: {
      std::u16string text = ToText(value);
      result.bstrVal = SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()));
      if (result.bstrVal == nullptr) hr = E_OUTOFMEMORY;
      break;
    }
    default:
      return DISP_E_TYPEMISMATCH;
  }
  if (FAILED(hr)) return hr;
  result.vt = type;
  VariantClear(target);
  *target = result;
  return S_OK;
}
