#include "support/LateBound.h"

namespace corvantile::testing {

DISPID LateBound::Id(const std::u16string& name) const {
  std::u16string copy = name;
  OLECHAR* names[] = {copy.data()};
  DISPID id = DISPID_UNKNOWN;
  object_.GetIDsOfNames(IID_NULL, names, 1, 0, &id);
  return id;
}

CallResult LateBound::Invoke(DISPID id, uint16_t flags, const std::vector<Arg>& args,
                             const std::vector<DISPID>& named) const {
  std::vector<host::HostVariant> owned;
  owned.reserve(args.size());
  for (size_t i = args.size(); i-- > 0;) {
    const Arg& a = args[i];
    owned.emplace_back(ole_);
    VARIANT& v = owned.back().get();
    v.vt = a.vt;
    switch (a.vt) {
      case VT_I4:
        v.lVal = static_cast<int32_t>(a.integer);
        break;
      case VT_I2:
        v.iVal = static_cast<int16_t>(a.integer);
        break;
      case VT_R8:
        v.dblVal = a.real;
        break;
      case VT_BOOL:
        v.boolVal = static_cast<VARIANT_BOOL>(a.integer);
        break;
      case VT_ERROR:
        v.scode = static_cast<SCODE>(a.integer);
        break;
      case VT_BSTR:
        v.bstrVal = ole_.SysAllocStringLen(a.text.data(), static_cast<uint32_t>(a.text.size()));
        break;
      default:
        break;
    }
  }
  std::vector<VARIANT> raw;
  for (auto& o : owned)
    raw.push_back(o.get());
  std::vector<DISPID> namedIds = named;
  DISPPARAMS params{raw.data(), namedIds.empty() ? nullptr : namedIds.data(),
                    static_cast<uint32_t>(raw.size()), static_cast<uint32_t>(namedIds.size())};
  host::HostVariant result(ole_);
  EXCEPINFO exception{};
  CallResult r;
  r.hr =
      object_.Invoke(id, IID_NULL, 0, flags, &params, &result.get(), &exception, &r.argumentError);
  r.vt = result.get().vt;
  if (r.vt == VT_I4) r.number = result.get().lVal;
  r.text = ole_.ToText(result.get());
  if (r.hr == DISP_E_EXCEPTION) {
    r.description = ole_.Text(exception.bstrDescription);
    r.source = ole_.Text(exception.bstrSource);
    r.scode = exception.scode;
    ole_.SysFreeString(exception.bstrDescription);
    ole_.SysFreeString(exception.bstrSource);
    ole_.SysFreeString(exception.bstrHelpFile);
  }
  return r;
}

CallResult LateBound::Call(const std::u16string& name, const std::vector<Arg>& args,
                           uint16_t flags) const {
  return Invoke(Id(name), flags, args);
}

CallResult LateBound::Put(const std::u16string& name, const Arg& value) const {
  return Invoke(Id(name), DISPATCH_PROPERTYPUT, {value}, {DISPID_PROPERTYPUT});
}

}  // namespace corvantile::testing
