// The COM object a host receives: it implements ILabelImage3, and with it the interfaces it
// derives from (ILabelImage2, ILabelImage), over a
// TLabelImage, counts its references and answers late-bound calls through the member table.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string_view>

#include "automation/LabelImage.h"
#include "automation/MemberShape.h"
#include "automation/MemberTable.h"
#include "automation/Variant.h"
#include "corvantile/LabelImage.h"

namespace corvantile {

class LabelImageObject final : public ILabelImage3, public ISupportErrorInfo {
 public:
  // Creates an object and hands out the interface asked for (the caller owns one reference).
  static HRESULT Create(REFIID riid, void** object);

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

  HRESULT GetTypeInfoCount(uint32_t* count) override;
  HRESULT GetTypeInfo(uint32_t index, LCID lcid, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID riid, OLECHAR** names, uint32_t count, LCID lcid,
                        DISPID* dispids) override;
  HRESULT Invoke(DISPID member, REFIID riid, LCID lcid, uint16_t flags, DISPPARAMS* params,
                 VARIANT* result, EXCEPINFO* exception, uint32_t* argumentError) override;

  // The interfaces' functions, written from the member table by corvantile_make_interface:
  // each function goes to the label object's function of the same name.
#include "automation/ComObjectMembers.inc"

 private:
  explicit LabelImageObject(std::unique_ptr<TLabelImage> label);
  ~LabelImageObject();

  // The call of row Row, with the arguments of its interface function, made on the label
  // object's function Fn; strings go as views. Both functions must fit the row.
  template <std::size_t Row, auto Fn, class... A>
  HRESULT Forward(A... args) {
    static_assert(HasShape<A...>(kMembers[Row]), "an interface function does not fit its row");
    static_assert(HasShape(Fn, kMembers[Row]), "a TLabelImage function does not fit its row");
    return ((*label_).*Fn)(Pass(args)...);
  }
  static std::u16string_view Pass(BSTR text) {
    return Bstr::View(text);
  }
  template <class T>
  static T& Pass(T& value) {
    return value;
  }

  std::atomic<ULONG> refs_{1};
  std::unique_ptr<TLabelImage> label_;
};

}  // namespace corvantile
