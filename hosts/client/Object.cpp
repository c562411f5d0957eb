#include <cmath>
#include <cstdio>
#include <limits>

#include "AutomationClient.h"
#include "core/Codec.h"
#include "corvantile/Client.h"

namespace corvantile::host {
namespace {

const char* KindName(Value::Kind kind) {
  switch (kind) {
    case Value::Kind::Empty:
      return "Empty";
    case Value::Kind::Null:
      return "Null";
    case Value::Kind::Boolean:
      return "Boolean";
    case Value::Kind::Integer:
      return "Integer";
    case Value::Kind::Real:
      return "Real";
    case Value::Kind::Text:
      return "Text";
  }
  return "?";
}

[[noreturn]] void ThrowConversion(Value::Kind from, const char* to, HRESULT code) {
  throw Error(code, {},
              std::string(code == DISP_E_OVERFLOW ? "overflow converting " : "cannot convert ") +
                  KindName(from) + " to " + to);
}

void ToVariant(const Ole& ole, const Value& value, VARIANT& v) {
  switch (value.kind()) {
    case Value::Kind::Empty:
      v.vt = VT_EMPTY;
      break;
    case Value::Kind::Null:
      v.vt = VT_NULL;
      break;
    case Value::Kind::Boolean:
      v.vt = VT_BOOL;
      v.boolVal = value.ToBool() ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    case Value::Kind::Integer: {
      double number = value.ToDouble();
      if (number >= std::numeric_limits<int32_t>::min() &&
          number <= std::numeric_limits<int32_t>::max()) {
        v.vt = VT_I4;
        v.lVal = value.ToInt32();
      } else {
        v.vt = VT_R8;  // too large for a long: the callee's coercion reports the overflow
        v.dblVal = number;
      }
      break;
    }
    case Value::Kind::Real:
      v.vt = VT_R8;
      v.dblVal = value.ToDouble();
      break;
    case Value::Kind::Text: {
      std::u16string text = value.ToText();
      v.bstrVal = ole.SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()));
      if (v.bstrVal == nullptr) throw Error(E_OUTOFMEMORY, {}, "out of memory");
      v.vt = VT_BSTR;
      break;
    }
  }
}

Value FromVariant(const Ole& ole, VARIANT& v) {
  switch (v.vt) {
    case VT_EMPTY:
      return {};
    case VT_NULL:
      return nullptr;
    case VT_BOOL:
      return v.boolVal != VARIANT_FALSE;
    case VT_I1:
      return v.cVal;
    case VT_UI1:
      return v.bVal;
    case VT_I2:
      return v.iVal;
    case VT_UI2:
      return v.uiVal;
    case VT_I4:
    case VT_INT:
      return v.lVal;
    case VT_UI4:
    case VT_UINT:
      return v.ulVal;
    case VT_I8:
      return v.llVal;
    case VT_R4:
      return v.fltVal;
    case VT_R8:
      return v.dblVal;
    case VT_BSTR:
      return ole.Text(v.bstrVal);
    default: {
      // Anything else reaches the host as the library's own text of it.
      HostVariant text(ole);
      if (ole.VariantChangeType(&text.get(), &v, 0, VT_BSTR) != S_OK)
        throw Error(DISP_E_BADVARTYPE, {}, "the result has a type the client does not take");
      return ole.Text(text.get().bstrVal);
    }
  }
}

}  // namespace

std::string InvokeFailureText(HRESULT hr, uint32_t argument) {
  std::string which = argument > 0 ? std::to_string(argument) : std::string("?");
  switch (hr) {
    case DISP_E_BADPARAMCOUNT:
      return "wrong number of arguments";
    case DISP_E_TYPEMISMATCH:
      return "type mismatch in argument " + which;
    case DISP_E_OVERFLOW:
      return "argument " + which + " is out of range";
    case DISP_E_PARAMNOTOPTIONAL:
      return "argument " + which + " is missing";
    case DISP_E_MEMBERNOTFOUND:
      return "the member cannot be used this way";
    case DISP_E_UNKNOWNNAME:
      return "unknown member";
    case DISP_E_NONAMEDARGS:
    case DISP_E_PARAMNOTFOUND:
      return "named arguments are not supported";
    default: {
      char text[48];
      std::snprintf(text, sizeof text, "failed with code 0x%08X", static_cast<unsigned>(hr));
      return text;
    }
  }
}

Error::Error(HRESULT code, std::string member, std::string description, std::string source,
             uint32_t argument)
    : std::runtime_error(member.empty() ? description : member + ": " + description),
      code_(code),
      member_(std::move(member)),
      description_(std::move(description)),
      source_(std::move(source)),
      argument_(argument) {}

Value::Value(std::string_view utf8) : kind_(Kind::Text), text_(Utf8ToUtf16(utf8)) {}

int32_t Value::ToInt32() const {
  double number = 0;
  switch (kind_) {
    case Kind::Empty:
      return 0;
    case Kind::Boolean:
      return integer_ != 0 ? -1 : 0;
    case Kind::Integer:
      if (integer_ < std::numeric_limits<int32_t>::min() ||
          integer_ > std::numeric_limits<int32_t>::max())
        ThrowConversion(kind_, "Integer", DISP_E_OVERFLOW);
      return static_cast<int32_t>(integer_);
    case Kind::Real:
      number = std::nearbyint(real_);  // the default rounding mode: half to even
      if (!(number >= std::numeric_limits<int32_t>::min() &&
            number <= std::numeric_limits<int32_t>::max()))
        ThrowConversion(kind_, "Integer", DISP_E_OVERFLOW);
      return static_cast<int32_t>(number);
    case Kind::Null:
    case Kind::Text:
      break;
  }
  ThrowConversion(kind_, "Integer", DISP_E_TYPEMISMATCH);
}

double Value::ToDouble() const {
  switch (kind_) {
    case Kind::Empty:
      return 0;
    case Kind::Boolean:
      return integer_ != 0 ? -1 : 0;
    case Kind::Integer:
      return static_cast<double>(integer_);
    case Kind::Real:
      return real_;
    case Kind::Null:
    case Kind::Text:
      break;
  }
  ThrowConversion(kind_, "Real", DISP_E_TYPEMISMATCH);
}

bool Value::ToBool() const {
  switch (kind_) {
    case Kind::Empty:
      return false;
    case Kind::Boolean:
    case Kind::Integer:
      return integer_ != 0;
    case Kind::Real:
      return real_ != 0;
    case Kind::Null:
    case Kind::Text:
      break;
  }
  ThrowConversion(kind_, "Boolean", DISP_E_TYPEMISMATCH);
}

std::u16string Value::ToText() const {
  switch (kind_) {
    case Kind::Empty:
      return {};
    case Kind::Boolean:
      return integer_ != 0 ? u"True" : u"False";
    case Kind::Integer:
      return Utf8ToUtf16(std::to_string(integer_));
    case Kind::Real: {
      char text[40];
      std::snprintf(text, sizeof text, "%.15g", real_);
      return Utf8ToUtf16(text);
    }
    case Kind::Text:
      return text_;
    case Kind::Null:
      break;
  }
  ThrowConversion(kind_, "Text", DISP_E_TYPEMISMATCH);
}

std::string Value::ToUtf8() const {
  return Utf16ToUtf8(ToText());
}

Object::Object(std::shared_ptr<const ServerLibrary> library, ComPtr<IDispatch> object)
    : library_(std::move(library)), object_(std::move(object)) {}

Object Object::Create(std::string_view progId) {
  std::string error;
  HRESULT code = S_OK;
  std::optional<std::string> path = ResolveProgId(progId, error, code);
  // Registering again does not mend a classes root that cannot be read.
  if (!path)
    throw Error(code, {}, code == REGDB_E_READREGDB ? error : error + "; " + kRegisterHint);
  return CreateFromLibrary(*path);
}

Object Object::CreateFromLibrary(const std::string& path) {
  std::string error;
  std::unique_ptr<ServerLibrary> library = ServerLibrary::Open(path, error);
  if (!library) throw Error(E_FAIL, {}, error);
  return CreateFrom(std::move(library));
}

Object Object::CreateFrom(std::shared_ptr<const ServerLibrary> library) {
  if (!library) throw Error(E_POINTER, {}, "no library");
  ComPtr<IDispatch> object;
  std::string error;
  HRESULT hr = library->CreateObject(object, error);
  if (FAILED(hr)) throw Error(hr, {}, error);
  return Object(std::move(library), std::move(object));
}

DISPID Object::Id(std::string_view member) {
  std::u16string name = Utf8ToUtf16(member);
  OLECHAR* names[] = {name.data()};
  DISPID id = DISPID_UNKNOWN;
  HRESULT hr = object_->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
  if (FAILED(hr)) throw Error(hr, std::string(member), InvokeFailureText(hr, 0));
  return id;
}

Value Object::Call(std::string_view member, const std::vector<Value>& args) {
  HostVariant result = Invoke(member, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args);
  return FromVariant(library_->ole(), result.get());
}

Value Object::Get(std::string_view property) {
  HostVariant result = Invoke(property, DISPATCH_PROPERTYGET, {});
  return FromVariant(library_->ole(), result.get());
}

void Object::Put(std::string_view property, const Value& value) {
  Invoke(property, DISPATCH_PROPERTYPUT, {value});
}

HostVariant Object::Invoke(std::string_view member, uint16_t flags,
                           const std::vector<Value>& args) {
  const Ole& ole = library_->ole();
  DISPID dispid = Id(member);
  // Arguments go last first; the host variants own what the views below point at.
  std::vector<HostVariant> owned;
  owned.reserve(args.size());
  for (size_t i = args.size(); i-- > 0;) {
    owned.emplace_back(ole);
    try {
      ToVariant(ole, args[i], owned.back().get());
    } catch (const Error& e) {
      throw Error(e.code(), std::string(member), e.description(), {}, static_cast<uint32_t>(i + 1));
    }
  }
  std::vector<VARIANT> raw;
  raw.reserve(owned.size());
  for (HostVariant& v : owned)
    raw.push_back(v.get());
  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS params{raw.data(), nullptr, static_cast<uint32_t>(raw.size()), 0};
  if (flags == DISPATCH_PROPERTYPUT) {
    params.rgdispidNamedArgs = &putId;
    params.cNamedArgs = 1;
  }
  HostVariant result(ole);
  EXCEPINFO exception{};
  uint32_t argumentError = UINT32_MAX;
  HRESULT hr = object_->Invoke(dispid, IID_NULL, 0, flags, &params, &result.get(), &exception,
                               &argumentError);
  // Invoke counts the argument at fault from the last one.
  uint32_t argument =
      argumentError < raw.size() ? static_cast<uint32_t>(raw.size()) - argumentError : 0;
  if (hr == DISP_E_EXCEPTION) {
    std::string description = Utf16ToUtf8(ole.Text(exception.bstrDescription));
    std::string source = Utf16ToUtf8(ole.Text(exception.bstrSource));
    ole.SysFreeString(exception.bstrSource);
    ole.SysFreeString(exception.bstrDescription);
    ole.SysFreeString(exception.bstrHelpFile);
    HRESULT code = exception.scode != 0 ? exception.scode : hr;
    if (description.empty()) description = InvokeFailureText(code, argument);
    throw Error(code, std::string(member), description, source, argument);
  }
  if (FAILED(hr))
    throw Error(hr, std::string(member), InvokeFailureText(hr, argument), {}, argument);
  return result;
}

}  // namespace corvantile::host
