// Whether a function has the shape its row of the member table gives it: a method's argument
// types in order, a property get's one value as an out-pointer, a put's one value. Checked at
// compile time for the functions of the interfaces and the label object's functions behind
// them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "automation/MemberTable.h"
#include "corvantile/com.h"

namespace corvantile {

template <class T>
struct ArgShape;
template <ParamType T, bool Out>
struct ArgShapeOf {
  static constexpr ParamType kType = T;
  static constexpr bool kOut = Out;
};
// The interface's types, and the views and references the label object takes them as.
template <>
struct ArgShape<int32_t> : ArgShapeOf<ParamType::Long, false> {};
template <>
struct ArgShape<BSTR> : ArgShapeOf<ParamType::String, false> {};
template <>
struct ArgShape<std::u16string_view> : ArgShapeOf<ParamType::String, false> {};
template <>
struct ArgShape<VARIANT> : ArgShapeOf<ParamType::Variant, false> {};
template <>
struct ArgShape<const VARIANT&> : ArgShapeOf<ParamType::Variant, false> {};
template <>
struct ArgShape<int32_t*> : ArgShapeOf<ParamType::Long, true> {};
template <>
struct ArgShape<BSTR*> : ArgShapeOf<ParamType::String, true> {};
template <>
struct ArgShape<VARIANT*> : ArgShapeOf<ParamType::Variant, true> {};

template <class... A>
constexpr bool HasShape(const Member& m) {
  constexpr std::size_t n = sizeof...(A);
  constexpr ParamType types[n + 1] = {ArgShape<A>::kType..., ParamType::Long};
  constexpr bool outs[n + 1] = {ArgShape<A>::kOut..., false};
  switch (m.kind) {
    case MemberKind::PropertyGet:
      return n == 1 && outs[0] && types[0] == m.value;
    case MemberKind::PropertyPut:
      return n == 1 && !outs[0] && types[0] == m.value;
    case MemberKind::Method:
      if (n != m.params.size()) return false;
      for (std::size_t i = 0; i < n; ++i)
        if (outs[i] || types[i] != m.params[i].type) return false;
      return true;
  }
  return false;
}

template <class C, class... A>
constexpr bool HasShape(HRESULT (C::*)(A...), const Member& m) {
  return HasShape<A...>(m);
}

}  // namespace corvantile
