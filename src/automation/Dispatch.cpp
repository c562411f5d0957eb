#include "automation/Dispatch.h"

#include <array>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "automation/ErrorInfo.h"
#include "automation/InterfaceFunctions.h"
#include "automation/MemberShape.h"
#include "automation/MemberTable.h"
#include "automation/Variant.h"
#include "core/Codec.h"

namespace corvantile {
namespace {

// How an argument of the function table is read from a coerced argument.
template <class T>
T In(const VARIANT& v);
template <>
int32_t In<int32_t>(const VARIANT& v) {
  return v.lVal;
}
template <>
BSTR In<BSTR>(const VARIANT& v) {
  return v.bstrVal;
}
template <>
VARIANT In<VARIANT>(const VARIANT& v) {
  return v;
}

// Every function of both interfaces is reached through the derived one.
using Invoker = HRESULT (*)(ILabelImage3&, Variant* args, VARIANT* result);

template <auto Fn>
struct Thunk;

template <class C, class... A, HRESULT (C::*Fn)(A...)>
struct Thunk<Fn> {
  static_assert(std::is_base_of_v<C, ILabelImage3>);
  static HRESULT Invoke(ILabelImage3& object, Variant* args, VARIANT* result) {
    return Call(object, args, result, std::index_sequence_for<A...>{});
  }

 private:
  template <size_t... I>
  static HRESULT Call(C& object, [[maybe_unused]] Variant* args, [[maybe_unused]] VARIANT* result,
                      std::index_sequence<I...>) {
    if constexpr ((ArgShape<A>::kOut || ...)) {
      using Out = std::remove_pointer_t<std::tuple_element_t<0, std::tuple<A...>>>;
      if constexpr (std::is_same_v<Out, int32_t>) {
        int32_t value = 0;
        HRESULT hr = (object.*Fn)(&value);
        if (SUCCEEDED(hr) && result != nullptr) *result = Variant(value).release();
        return hr;
      } else if constexpr (std::is_same_v<Out, BSTR>) {
        BSTR text = nullptr;
        HRESULT hr = (object.*Fn)(&text);
        Bstr owned = Bstr::Adopt(text);  // freed here unless it becomes the result
        if (SUCCEEDED(hr) && result != nullptr) {
          result->vt = VT_BSTR;
          result->bstrVal = owned.release();
        }
        return hr;
      } else {
        Variant value;
        HRESULT hr = (object.*Fn)(value.out());
        if (SUCCEEDED(hr) && result != nullptr) *result = value.release();
        return hr;
      }
    } else {
      return (object.*Fn)(In<A>(args[I].get())...);
    }
  }
};

template <size_t Index, auto Fn>
constexpr Invoker Entry() {
  static_assert(HasShape(Fn, kMembers[Index]), "the function table and the member table disagree");
  return &Thunk<Fn>::Invoke;
}

// Entry n calls function n of the interface, which stands for row n of the member table.
template <size_t... I>
constexpr std::array<Invoker, sizeof...(I)> Invokers(std::index_sequence<I...>) {
  return {Entry<I, std::get<I>(kInterfaceFunctions)>()...};
}
static_assert(std::tuple_size_v<decltype(kInterfaceFunctions)> == kMembers.size(),
              "the function table and the member table disagree");
constexpr std::array<Invoker, kMembers.size()> kInvokers =
    Invokers(std::make_index_sequence<kMembers.size()>{});

// Automation compares names without regard to case.
bool SameName(std::string_view ascii, const OLECHAR* name) {
  size_t i = 0;
  for (; i < ascii.size(); ++i) {
    char16_t c = name[i];
    if (c == 0) return false;
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    char16_t expected = static_cast<unsigned char>(ascii[i]);
    if (expected >= u'a' && expected <= u'z')
      expected = static_cast<char16_t>(expected - u'a' + u'A');
    if (c != expected) return false;
  }
  return name[i] == 0;
}

ParamType ArgumentType(const Member& m, size_t i) {
  return m.kind == MemberKind::Method ? m.params[i].type : m.value;
}

size_t ArgumentCount(const Member& m) {
  switch (m.kind) {
    case MemberKind::Method:
      return m.params.size();
    case MemberKind::PropertyPut:
      return 1;
    case MemberKind::PropertyGet:
      return 0;
  }
  return 0;
}

HRESULT Coerce(const VARIANT& source, ParamType type, Variant& target) {
  const VARIANT* value = &source;
  if (value->vt == VT_ERROR && value->scode == DISP_E_PARAMNOTFOUND) return DISP_E_PARAMNOTOPTIONAL;
  switch (type) {
    case ParamType::Long:
      return VariantChangeType(target.out(), value, 0, VT_I4);
    case ParamType::String:
      return VariantChangeType(target.out(), value, 0, VT_BSTR);
    case ParamType::Variant:
      return VariantCopy(target.out(), value);
  }
  return DISP_E_TYPEMISMATCH;
}

// A failed call reaches a late-bound caller as an exception carrying the failure's message.
HRESULT Exception(HRESULT code, EXCEPINFO* exception) {
  auto error = TakePublishedError();
  if (exception != nullptr) {
    std::memset(exception, 0, sizeof *exception);
    std::u16string source = error ? error->source : std::u16string(kProgId);
    std::u16string description = error ? error->description : std::u16string(u"call failed");
    exception->bstrSource = Bstr(source).release();
    exception->bstrDescription = Bstr(description).release();
    exception->scode = code;
  }
  return DISP_E_EXCEPTION;
}

}  // namespace

std::optional<size_t> FindMember(DISPID member, uint16_t flags) {
  bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  for (size_t i = 0; i < kMembers.size(); ++i) {
    const Member& m = kMembers[i];
    if (m.dispid != member) continue;
    switch (m.kind) {
      case MemberKind::PropertyPut:
        if (put) return i;
        break;
      case MemberKind::PropertyGet:
        if (!put && (flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)) != 0) return i;
        break;
      case MemberKind::Method:
        if (!put && (flags & DISPATCH_METHOD) != 0) return i;
        break;
    }
  }
  return std::nullopt;
}

HRESULT IdsOfNames(OLECHAR** names, uint32_t count, DISPID* dispids) {
  if (names == nullptr || dispids == nullptr || count == 0) return E_INVALIDARG;
  for (uint32_t i = 0; i < count; ++i)
    dispids[i] = DISPID_UNKNOWN;
  const Member* found = nullptr;
  for (const Member& m : kMembers)
    if (names[0] != nullptr && SameName(m.name, names[0])) {
      found = &m;
      break;
    }
  if (found == nullptr) return DISP_E_UNKNOWNNAME;
  dispids[0] = found->dispid;
  HRESULT hr = S_OK;
  // Parameter names map to their positions; only methods have named parameters.
  for (uint32_t n = 1; n < count; ++n) {
    for (size_t p = 0; found->kind == MemberKind::Method && p < found->params.size(); ++p)
      if (names[n] != nullptr && SameName(found->params[p].name, names[n]))
        dispids[n] = static_cast<DISPID>(p);
    if (dispids[n] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT InvokeMember(ILabelImage3& object, DISPID member, uint16_t flags, DISPPARAMS* params,
                     VARIANT* result, EXCEPINFO* exception, uint32_t* argumentError) {
  if (params == nullptr) return E_INVALIDARG;
  auto index = FindMember(member, flags);
  if (!index) return DISP_E_MEMBERNOTFOUND;
  const Member& m = kMembers[*index];

  if (params->cNamedArgs > params->cArgs ||
      (params->cNamedArgs > 0 && params->rgdispidNamedArgs == nullptr))
    return E_INVALIDARG;
  if (m.kind == MemberKind::PropertyPut) {
    // The one value of a put may be named as such; named arguments stand first in the list.
    for (uint32_t i = 0; i < params->cNamedArgs; ++i)
      if (i > 0 || params->rgdispidNamedArgs[i] != DISPID_PROPERTYPUT) {
        if (argumentError != nullptr) *argumentError = i;
        return DISP_E_PARAMNOTFOUND;
      }
  } else if (params->cNamedArgs != 0) {
    return DISP_E_NONAMEDARGS;
  }
  size_t count = ArgumentCount(m);
  if (params->cArgs != count) return DISP_E_BADPARAMCOUNT;
  if (count > 0 && params->rgvarg == nullptr) return E_INVALIDARG;

  std::vector<Variant> args(count);
  for (size_t i = 0; i < count; ++i) {
    size_t position = count - 1 - i;  // arguments arrive last first
    HRESULT hr = Coerce(params->rgvarg[position], ArgumentType(m, i), args[i]);
    if (FAILED(hr)) {
      if (argumentError != nullptr) *argumentError = static_cast<uint32_t>(position);
      return hr == DISP_E_PARAMNOTOPTIONAL || hr == DISP_E_OVERFLOW ? hr : DISP_E_TYPEMISMATCH;
    }
  }
  if (result != nullptr) VariantClear(result);
  HRESULT hr = kInvokers[*index](object, args.data(), result);
  if (FAILED(hr)) return Exception(hr, exception);
  return hr;
}

}  // namespace corvantile
