#include "automation/Dispatch.h"

#include <array>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "automation/ErrorInfo.h"
#include "automation/MemberTable.h"
#include "core/Codec.h"
#include "automation/Variant.h"

namespace corvantile {
namespace {

// How each argument type of the function table is read from a coerced argument.
template <class T>
struct Arg;
template <>
struct Arg<int32_t> {
  static constexpr ParamType kType = ParamType::Long;
  static constexpr bool kOut = false;
  static int32_t In(const VARIANT& v) { return v.lVal; }
};
template <>
struct Arg<BSTR> {
  static constexpr ParamType kType = ParamType::String;
  static constexpr bool kOut = false;
  static BSTR In(const VARIANT& v) { return v.bstrVal; }
};
template <>
struct Arg<VARIANT> {
  static constexpr ParamType kType = ParamType::Variant;
  static constexpr bool kOut = false;
  static VARIANT In(const VARIANT& v) { return v; }
};
template <>
struct Arg<int32_t*> {
  static constexpr ParamType kType = ParamType::Long;
  static constexpr bool kOut = true;
};
template <>
struct Arg<VARIANT*> {
  static constexpr ParamType kType = ParamType::Variant;
  static constexpr bool kOut = true;
};

using Invoker = HRESULT (*)(ILabelImage&, Variant* args, VARIANT* result);

template <auto Fn>
struct Thunk;

template <class... A, HRESULT (ILabelImage::*Fn)(A...)>
struct Thunk<Fn> {
  // The function-table entry has the shape the member table gives it.
  static constexpr bool Matches(const Member& m) {
    constexpr size_t n = sizeof...(A);
    constexpr std::array<ParamType, n> types{Arg<A>::kType...};
    constexpr std::array<bool, n> outs{Arg<A>::kOut...};
    switch (m.kind) {
      case MemberKind::PropertyGet:
        return n == 1 && outs[0] && types[0] == m.value;
      case MemberKind::PropertyPut:
        return n == 1 && !outs[0] && types[0] == m.value;
      case MemberKind::Method:
        if (n != m.params.size()) return false;
        for (size_t i = 0; i < n; ++i)
          if (outs[i] || types[i] != m.params[i].type) return false;
        return true;
    }
    return false;
  }

  static HRESULT Invoke(ILabelImage& object, Variant* args, VARIANT* result) {
    return Call(object, args, result, std::index_sequence_for<A...>{});
  }

 private:
  template <size_t... I>
  static HRESULT Call(ILabelImage& object, [[maybe_unused]] Variant* args,
                      [[maybe_unused]] VARIANT* result, std::index_sequence<I...>) {
    if constexpr ((Arg<A>::kOut || ...)) {
      using Out = std::remove_pointer_t<std::tuple_element_t<0, std::tuple<A...>>>;
      if constexpr (std::is_same_v<Out, int32_t>) {
        int32_t value = 0;
        HRESULT hr = (object.*Fn)(&value);
        if (SUCCEEDED(hr) && result != nullptr) *result = Variant(value).release();
        return hr;
      } else {
        Variant value;
        HRESULT hr = (object.*Fn)(value.out());
        if (SUCCEEDED(hr) && result != nullptr) *result = value.release();
        return hr;
      }
    } else {
      return (object.*Fn)(Arg<A>::In(args[I].get())...);
    }
  }
};

template <size_t Index, auto Fn>
constexpr Invoker Entry() {
  static_assert(Thunk<Fn>::Matches(kMembers[Index]),
                "the function table and the member table disagree");
  return &Thunk<Fn>::Invoke;
}

using I = ILabelImage;
constexpr std::array<Invoker, kMembers.size()> kInvokers = {
    Entry<0, &I::BeginLabel>(),
    Entry<1, &I::DrawText>(),
    Entry<2, &I::DrawImage>(),
    Entry<3, &I::DrawRectangle>(),
    Entry<4, &I::DrawBarcode>(),
    Entry<5, &I::DrawLine>(),
    Entry<6, &I::DrawEllipse>(),
    Entry<7, &I::SaveLabelToFile>(),
    Entry<8, &I::PreviewLabel>(),
    Entry<9, &I::get_Width>(),
    Entry<10, &I::get_Height>(),
    Entry<11, &I::EZPrintLabel>(),
    Entry<12, &I::EZSetupDialog>(),
    Entry<13, &I::EZSetupOptions>(),
    Entry<14, &I::DoForwardPaper>(),
    Entry<15, &I::DoBackupPaper>(),
    Entry<16, &I::DoCuttingPaper>(),
    Entry<17, &I::DoFormFeed>(),
    Entry<18, &I::WinPrint>(),
    Entry<19, &I::WinPreview>(),
    Entry<20, &I::WinBeginNewDocument>(),
    Entry<21, &I::WinNewPage>(),
    Entry<22, &I::WinAddCurrentLabel>(),
    Entry<23, &I::WinSetCustomPageSize>(),
    Entry<24, &I::WinDeleteCurrentPage>(),
    Entry<25, &I::WinBeginUpdate>(),
    Entry<26, &I::WinEndUpdate>(),
    Entry<27, &I::WinLoadFromFile>(),
    Entry<28, &I::WinSaveToFile>(),
    Entry<29, &I::WinDrawText>(),
    Entry<30, &I::get_WinPageHeight>(),
    Entry<31, &I::get_WinPageWidth>(),
    Entry<32, &I::WinSetPageSize>(),
    Entry<33, &I::get_Darkness>(),
    Entry<34, &I::put_Darkness>(),
    Entry<35, &I::get_LabelGap>(),
    Entry<36, &I::put_LabelGap>(),
    Entry<37, &I::get_PrintSpeed>(),
    Entry<38, &I::put_PrintSpeed>(),
    Entry<39, &I::get_PrinterType>(),
    Entry<40, &I::put_PrinterType>(),
    Entry<41, &I::get_ForwardPaper>(),
    Entry<42, &I::put_ForwardPaper>(),
    Entry<43, &I::get_BackupPaper>(),
    Entry<44, &I::put_BackupPaper>(),
    Entry<45, &I::get_Port>(),
    Entry<46, &I::put_Port>(),
    Entry<47, &I::get_ErrorDescription>(),
    Entry<48, &I::get_ErrorType>(),
    Entry<49, &I::ErrorClear>(),
    Entry<50, &I::About>(),
    Entry<51, &I::get_EnableLog>(),
    Entry<52, &I::put_EnableLog>(),
    Entry<53, &I::get_LogFile>(),
    Entry<54, &I::put_LogFile>(),
};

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

HRESULT InvokeMember(ILabelImage& object, DISPID member, uint16_t flags, DISPPARAMS* params,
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
