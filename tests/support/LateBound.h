// Late-bound calls from a test, exactly as a host makes them: GetIDsOfNames, then Invoke with
// the arguments last first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/AutomationClient.h"

namespace corvantile::testing {

// An argument as the host would build it.
struct Arg {
  VARTYPE vt = VT_EMPTY;
  int64_t integer = 0;
  double real = 0;
  std::u16string text;
  static Arg I4(int32_t v) { return {VT_I4, v}; }
  static Arg I2(int16_t v) { return {VT_I2, v}; }
  static Arg R8(double v) { return {VT_R8, 0, v}; }
  static Arg Bool(bool v) { return {VT_BOOL, v ? -1 : 0}; }
  static Arg Str(std::u16string v) { return {VT_BSTR, 0, 0, std::move(v)}; }
  static Arg Null() { return {VT_NULL}; }
  static Arg Empty() { return {VT_EMPTY}; }
  // An argument left out, as hosts mark it.
  static Arg Missing() { return {VT_ERROR, DISP_E_PARAMNOTFOUND}; }
};

struct CallResult {
  HRESULT hr = E_FAIL;
  VARTYPE vt = VT_EMPTY;       // type of the result
  int32_t number = 0;          // the result when it is a long
  std::u16string text;         // the result as text
  std::u16string description;  // of an exception
  std::u16string source;
  SCODE scode = 0;
  uint32_t argumentError = UINT32_MAX;
};

class LateBound {
 public:
  LateBound(const host::Ole& ole, IDispatch& object) : ole_(ole), object_(object) {}

  DISPID Id(const std::u16string& name) const;
  CallResult Call(const std::u16string& name, const std::vector<Arg>& args = {},
                  uint16_t flags = DISPATCH_METHOD) const;
  CallResult Get(const std::u16string& name) const { return Call(name, {}, DISPATCH_PROPERTYGET); }
  CallResult Put(const std::u16string& name, const Arg& value) const;
  CallResult Invoke(DISPID id, uint16_t flags, const std::vector<Arg>& args,
                    const std::vector<DISPID>& named = {}) const;

 private:
  const host::Ole& ole_;
  IDispatch& object_;
};

}  // namespace corvantile::testing
