// IDispatch::Invoke as a hostile in-process client calls it: any DISPID (mostly the members'),
// any flags, any number of arguments of any VARIANT type, by value or by reference (cycles
// included), interface pointers, and named arguments. Invariants: the call returns; an argument
// error names a position inside the argument list; the object keeps no interface pointer it was
// given and holds no extra reference of its own; the result is a value a client can clear.
//
// The object writes files and devices only where this process allows: the target works in a
// private folder, strings lose their slashes (so every file name is relative to that folder), the
// settings and the classes root are private and the print scheduler is one that does not exist.
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "automation/MemberTable.h"
#include "corvantile/LabelImage.h"
#include "windows/Ui.h"

using namespace corvantile;

namespace {

// An interface pointer handed to the object; counts the references it is given.
class Probe final : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID, void** object) override {
    if (object != nullptr) *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return static_cast<ULONG>(++count); }
  ULONG Release() override { return static_cast<ULONG>(--count); }
  long count = 1;
};

// The tags a client may send, and three (date, currency, decimal) this library does not know.
constexpr VARTYPE kTypes[] = {VT_EMPTY, VT_NULL,  VT_I2,      VT_I4,      VT_R4,       VT_R8,
                              VT_BSTR,  VT_BOOL,  VT_VARIANT, VT_UNKNOWN, VT_DISPATCH, VT_I1,
                              VT_UI1,   VT_UI2,   VT_UI4,     VT_I8,      VT_UI8,      VT_INT,
                              VT_UINT,  VT_ERROR, VARTYPE{7}, VARTYPE{6}, VARTYPE{14}};

// Storage the arguments point into; stays put for the call.
struct Arguments {
  std::vector<VARIANT> args;
  std::vector<VARIANT> targets;  // what by-reference variants refer to
  std::deque<int64_t> numbers;   // deques: growing them moves nothing that is pointed at
  std::deque<BSTR> strings;
  std::vector<DISPID> named;
  Probe probe;

  ~Arguments() {
    for (BSTR s : strings)
      SysFreeString(s);
  }
};

std::u16string Text(fuzz::Input& in) {
  std::string bytes = in.bytes(64);
  std::u16string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char16_t c = static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                       static_cast<uint8_t>(bytes[i + 1]) << 8);
    if (c != u'/') text.push_back(c);
  }
  return text;
}

void Fill(fuzz::Input& in, Arguments& a, VARIANT& v, size_t index, size_t count) {
  VariantInit(&v);
  uint8_t choice = in.byte();
  VARTYPE type = kTypes[choice % std::size(kTypes)];
  bool byref = (choice & 0x80) != 0;
  if (type == VT_VARIANT) {
    // A reference to another argument or target: chains and cycles.
    v.vt = VT_BYREF | VT_VARIANT;
    uint8_t to = in.byte();
    v.pvarVal = (to & 1) ? &a.args[to / 2 % count] : &a.targets[index];
    if ((to & 1) == 0) Fill(in, a, a.targets[index], index, count);
    return;
  }
  if (type == VT_UNKNOWN || type == VT_DISPATCH) {
    v.vt = type | (byref ? VT_BYREF : 0);
    v.punkVal = &a.probe;  // by reference too: the pointer is the address of a pointer here
    if (byref) v.byref = &a.numbers.emplace_back(reinterpret_cast<intptr_t>(&a.probe));
    return;
  }
  if (type == VT_BSTR) {
    std::u16string text = Text(in);
    a.strings.push_back(SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size())));
    if (byref) {
      v.vt = VT_BYREF | VT_BSTR;
      v.pbstrVal = &a.strings.back();
    } else {
      v.vt = VT_BSTR;
      v.bstrVal = a.strings.back();
    }
    return;
  }
  uint64_t bits = static_cast<uint64_t>(in.u32()) | static_cast<uint64_t>(in.u32()) << 32;
  v.vt = type | (byref ? VT_BYREF : 0);
  if (byref) {
    v.byref = (in.byte() & 7) == 0 ? nullptr : &a.numbers.emplace_back(static_cast<int64_t>(bits));
  } else {
    v.ullVal = bits;
  }
}

struct Environment {
  Environment() {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("corvantile-fuzz-dispatch-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    setenv("QUENDRIK_UI", "headless", 1);
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    setenv("QUENDRIK_REGISTRY", (dir / "classes.ini").c_str(), 1);
    setenv("CUPS_SERVER", (dir / "no-scheduler.sock").c_str(), 1);
    for (int n = 0; n <= 9; ++n)
      setenv(("QUENDRIK_PORT_LPT" + std::to_string(n)).c_str(), (dir / "port").c_str(), 1);
    ui::EnsureApplication();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Environment environment;
  fuzz::Input in(data, size);
  IClassFactory* factory = nullptr;
  ILabelImage* object = nullptr;
  if (FAILED(DllGetClassObject(CLSID_LabelImage, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory))) ||
      FAILED(factory->CreateInstance(nullptr, IID_ILabelImage, reinterpret_cast<void**>(&object))))
    fuzz::Broken("the object cannot be created");
  factory->Release();
  // A few calls on one object, so that one call's state meets the next.
  for (int call = 0, calls = 1 + in.byte() % 4; call < calls; ++call) {
    uint8_t pick = in.byte();
    DISPID member =
        pick < 240 ? kMembers[pick % kMembers.size()].dispid : static_cast<DISPID>(in.u32());
    uint16_t flags = (in.byte() & 1) ? in.u16() : static_cast<uint16_t>(1u << (in.byte() % 4));
    size_t count = in.byte() % 16;
    Arguments a;
    a.args.resize(count);
    a.targets.resize(count);
    for (size_t i = 0; i < count; ++i)
      Fill(in, a, a.args[i], i, count);
    size_t named = count == 0 ? 0 : in.byte() % (count + 1);
    for (size_t i = 0; i < named; ++i)
      a.named.push_back((in.byte() & 1) ? DISPID_PROPERTYPUT : static_cast<DISPID>(in.byte()) - 8);
    DISPPARAMS params{count ? a.args.data() : nullptr, named ? a.named.data() : nullptr,
                      static_cast<uint32_t>(count), static_cast<uint32_t>(named)};
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO exception{};
    uint32_t argError = 0xFFFFFFFF;
    bool wantResult = in.flag();
    HRESULT hr = object->Invoke(member, IID_NULL, 0, flags, &params, wantResult ? &result : nullptr,
                                &exception, &argError);
    if (hr == DISP_E_TYPEMISMATCH || hr == DISP_E_PARAMNOTFOUND) FUZZ_CHECK(argError < count);
    FUZZ_CHECK(a.probe.count == 1);
    FUZZ_CHECK((result.vt & VT_BYREF) == 0);
    FUZZ_CHECK(result.vt != VT_UNKNOWN && result.vt != VT_DISPATCH);
    VariantClear(&result);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
  }
  object->AddRef();
  FUZZ_CHECK(object->Release() == 1);
  object->Release();
  return 0;
}
