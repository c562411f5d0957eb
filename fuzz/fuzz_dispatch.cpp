// IDispatch::Invoke as in-process clients call it. Most calls are typed: a member of the
// table with its flags and its arguments, each a value of its parameter's kind (coordinates,
// codes, file names, fonts, barcode values, destinations and port names), passed as a long, a
// real, a text or by reference. The others are hostile: any DISPID, any flags, any number of
// arguments of any VARIANT type, by value or by reference (cycles included), interface pointers,
// and named arguments. Up to 24 calls go to one object, so that one call's state meets the next;
// the modal windows they open close at once as if cancelled or, for some inputs, are accepted.
// Invariants: the call returns; an argument error names a position inside the argument list; a
// typed call with all its arguments is not refused for their count or types; the object keeps no
// interface pointer it was given and holds no extra reference of its own; the result is a value a
// client can clear.
//
// The object writes files and devices only where this process allows: every input starts in an
// empty working folder with seeded bitmaps and page documents, the ports are files there, texts
// name nothing outside it, the settings and the classes root are private, files are capped in
// size, and the printers are the raw queues of a private scheduler (Workspace.h).
#include <unistd.h>

#include <QDialog>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "Workspace.h"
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

// Up to 256 UTF-16 units from the input.
std::u16string Text(fuzz::Input& in) {
  std::string bytes = in.bytes(512);
  std::u16string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    text.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                         static_cast<uint8_t>(bytes[i + 1]) << 8));
  return fuzz::Confined(std::move(text));
}

BSTR Keep(Arguments& a, const std::u16string& text) {
  return a.strings.emplace_back(SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size())));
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
    Keep(a, Text(in));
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

// The values a parameter takes, by its name: a range that mostly holds sensible values, and
// texts from a list (or from the input).
struct LongRange {
  std::string_view param;
  int32_t low, high;
};
constexpr LongRange kRanges[] = {
    {"Left", -5, 120},        {"Top", -5, 120},         {"Right", -5, 120},
    {"Bottom", -5, 120},      {"Width", -1, 150},       {"Height", -1, 150},
    {"FontSize", -1, 80},     {"FontCharSet", 0, 255},  {"Rotation", -450, 720},
    {"HAlign", 0, 5},         {"VAlign", 0, 4},         {"WordWrap", 0, 2},
    {"WordBreak", 0, 2},      {"LineSize", -2, 40},     {"BarCodeType", -1, 34},
    {"StartStopLines", 0, 2}, {"ShowText", 0, 2},       {"Mode", -1, 5},
    {"Cols", -1, 32},         {"Rows", -1, 92},         {"SecurityLevel", -1, 10},
    {"Truncated", 0, 2},      {"Symbology", -1, 6},     {"CopyCount", -1, 4},
    {"Darkness", -2, 30},     {"LabelGap", -2, 30},     {"PrintSpeed", -2, 8},
    {"PrinterType", -1, 4},   {"ForwardPaper", -2, 30}, {"BackupPaper", -2, 30},
    {"Value", -2, 100},       {"PageWidth", -1, 400},   {"PageHeight", -1, 400},
    {"Orientation", -1, 3},   {"PaperSize", -1, 10},    {"Port", -1, 11},
    {"EnableLog", -1, 2},
};
// Values at the edges of what the members take, for any long.
constexpr int32_t kEdges[] = {0,         -1,        1,          INT32_MIN,  INT32_MAX,
                              268435455, 268435456, -268435456, -268435457, 32767,
                              65536,     1000000,   59,         90,         270};

constexpr std::u16string_view kFaces[] = {
    u"Arial", u"DejaVu Sans", u"Liberation Serif", u"Liberation Mono", u"", u"No Such Face"};
constexpr std::u16string_view kStyles[] = {u"",
                                           u"BOLD",
                                           u"italic",
                                           u"UNDERLINE",
                                           u"STRIKEOUT",
                                           u"bold italic underline",
                                           u"BOLD,ITALIC,STRIKEOUT",
                                           u"heavy"};
constexpr std::u16string_view kTexts[] = {
    u"Этикетка №1 — Label",
    u"Label 42",
    u"line one\r\nline two\nthree",
    u"",
    u"Text in a box wraps at word boundaries and is justified, then breaks "
    u"Averyveryverylongwordthatfitsnowhere",
    u"\t&\u00a0\u200b\U0001F600",
    u"90°"};
constexpr std::u16string_view kBarcodeValues[] = {u"590123412345",
                                                  u"9638507",
                                                  u"CODE 39",
                                                  u"A40156B",
                                                  u"72527270270 12345",
                                                  u"12345",
                                                  u"0195012345678903",
                                                  u"1234567",
                                                  u"123-45",
                                                  u"(01)09506000134352(17)261231(10)AB12",
                                                  u"[01]09506000134352[10]AB12",
                                                  u"Партия 42",
                                                  u"",
                                                  u"1540014128876",
                                                  u"PDF417 on a thermal label 1234567890"};
constexpr std::u16string_view kOptions[] = {u"",           u"ecc=H;version=5", u"size=12x36",
                                            u"layers=3",   u"quietzone=2",     u"ecc=L;colour=red",
                                            u"version=41", u"size=0x0;ecc=Q"};
constexpr std::u16string_view kDestinationTypes[] = {
    u"PORT", u"RAW", u"FILE_APPEND", u"FILE_REWRITE", u"port", u" raw ", u"FILE", u""};
// Port jobs go to "LPT" and the destination: numbers, and names of Workspace.h's ports.
constexpr std::u16string_view kDestinations[] = {u"1",
                                                 u"2",
                                                 u"3",
                                                 u"5",
                                                 u"6",
                                                 u"7",
                                                 u"0",
                                                 u"12",
                                                 u"NET",
                                                 u"LABELS",
                                                 u" 4 ",
                                                 u"office",
                                                 u"labels",
                                                 u"no-such-queue",
                                                 u"label.prn",
                                                 u"out.prn",
                                                 u"sub",
                                                 u"sub/x.prn",
                                                 u"missing/x.prn",
                                                 u"",
                                                 u"  LPT1 "};

template <size_t N>
std::u16string Pick(fuzz::Input& in, const std::u16string_view (&pool)[N]) {
  uint8_t at = in.byte();
  return at < 4 * N ? std::u16string(pool[at % N]) : Text(in);
}

std::u16string FileName(fuzz::Input& in) {
  uint8_t at = in.byte();
  constexpr size_t n = std::size(fuzz::kFileNames);
  if (at >= 4 * n) return Text(in);
  std::string name = fuzz::kFileNames[at % n];
  return std::u16string(name.begin(), name.end());
}

// The longest side of a label or a page a typed call asks for, short of sides the library
// refuses: a label of 32767 x 60 mm is a picture of 123 million dots, half a minute of rendering
// under the sanitizers that teaches nothing a smaller one does not.
constexpr int32_t kLongestSide = 300;

int32_t Long(fuzz::Input& in, std::string_view param) {
  uint8_t how = in.byte();
  if (how >= 224) {
    const int32_t edge = kEdges[how % std::size(kEdges)];
    const bool side =
        param == "Width" || param == "Height" || param == "PageWidth" || param == "PageHeight";
    return side && edge > kLongestSide && edge < 268435455 ? kLongestSide : edge;
  }
  for (const LongRange& r : kRanges)
    if (r.param == param) return in.range(r.low, r.high);
  return in.range(-2, 40);
}

// A typed value: a long passed as a long, a real, a text or by reference; a text as a text or by
// reference; a variant as the text or number the parameter is given by. False when the value is
// one the member may refuse for its type (a null).
bool Typed(fuzz::Input& in, Arguments& a, VARIANT& v, const Param& p) {
  VariantInit(&v);
  const uint8_t form = in.byte();
  auto text = [&](const std::u16string& t) {
    BSTR s = Keep(a, t);
    if ((form & 0x80) != 0) {
      v.vt = VT_BYREF | VT_BSTR;
      v.pbstrVal = &a.strings.back();
    } else {
      v.vt = VT_BSTR;
      v.bstrVal = s;
    }
  };
  if (p.type == ParamType::Long) {
    const int32_t n = Long(in, p.name);
    switch (form % 8) {
      case 5:
        v.vt = VT_R8;
        v.dblVal = n + 0.25;
        return true;
      case 6: {
        std::string digits = std::to_string(n);
        text(std::u16string(digits.begin(), digits.end()));
        return true;
      }
      case 7:
        v.vt = VT_BYREF | VT_I4;
        v.byref = &a.numbers.emplace_back(n);  // little-endian: the low half is the long
        return true;
      default:
        v.vt = VT_I4;
        v.lVal = n;
        return true;
    }
  }
  if (p.type == ParamType::String) {
    if (p.unit.starts_with("file name"))
      text(FileName(in));
    else if (p.name == "FontName")
      text(Pick(in, kFaces));
    else if (p.name == "FontStyle")
      text(Pick(in, kStyles));
    else if (p.name == "Text")
      text(Pick(in, kTexts));
    else if (p.name == "Options")
      text(Pick(in, kOptions));
    else
      text(Pick(in, kBarcodeValues));
    return true;
  }
  if ((form & 0x70) == 0x70) {
    v.vt = VT_NULL;
    return false;
  }
  if (p.name == "DestinationType") {
    text(Pick(in, kDestinationTypes));
  } else if (p.name == "Destination" && (form & 0x40) != 0) {
    v.vt = VT_I4;
    v.lVal = in.range(-1, 10);
  } else if (p.name == "Destination") {
    text(Pick(in, kDestinations));
  } else {
    text(FileName(in));  // the job log
  }
  return true;
}

// A property's value, as a parameter of its name.
Param ValueOf(const Member& m) {
  return Param{m.name, m.value, m.value == ParamType::Variant ? "file name" : ""};
}

// A modal window of a call, accepted as soon as it runs (a window that is no dialog is closed),
// so that what follows a confirmed dialog runs too: page printing, the printer settings.
void Accept(QWidget& window) {
  QTimer::singleShot(0, &window, [w = &window] {
    if (auto* dialog = qobject_cast<QDialog*>(w))
      dialog->accept();
    else
      w->close();
  });
}

struct Environment {
  Environment() : workspace("dispatch") { ui::EnsureApplication(); }
  fuzz::Workspace workspace;
};

// One call: true when it was a typed call with all its arguments.
bool Prepare(fuzz::Input& in, Arguments& a, DISPID& member, uint16_t& flags) {
  const uint8_t pick = in.byte();
  const uint8_t mode = in.byte();
  if (pick < 240 && (mode & 0x0F) != 0x0F) {
    const Member& m = kMembers[pick % kMembers.size()];
    member = m.dispid;
    std::vector<Param> params(m.params.begin(), m.params.end());
    flags = DISPATCH_METHOD;
    if (m.kind == MemberKind::PropertyGet) flags = DISPATCH_PROPERTYGET;
    if (m.kind == MemberKind::PropertyPut) {
      flags = DISPATCH_PROPERTYPUT;
      params.push_back(ValueOf(m));
      a.named.push_back(DISPID_PROPERTYPUT);
    }
    bool whole = true;
    if ((mode & 0x30) == 0x30 && !params.empty()) {  // one argument short
      params.pop_back();
      whole = false;
    }
    const size_t count = params.size();
    a.args.resize(count);
    a.targets.resize(count);
    for (size_t i = 0; i < count; ++i)  // the arguments travel last first
      whole = Typed(in, a, a.args[count - 1 - i], params[i]) && whole;
    return whole;
  }
  member = pick < 240 ? kMembers[pick % kMembers.size()].dispid : static_cast<DISPID>(in.u32());
  flags = (in.byte() & 1) ? in.u16() : static_cast<uint16_t>(1u << (in.byte() % 4));
  size_t count = in.byte() % 16;
  a.args.resize(count);
  a.targets.resize(count);
  for (size_t i = 0; i < count; ++i)
    Fill(in, a, a.args[i], i, count);
  size_t named = count == 0 ? 0 : in.byte() % (count + 1);
  for (size_t i = 0; i < named; ++i)
    a.named.push_back((in.byte() & 1) ? DISPID_PROPERTYPUT : static_cast<DISPID>(in.byte()) - 8);
  return false;
}

Environment& TheEnvironment() {
  static Environment environment;
  return environment;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  TheEnvironment();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TheEnvironment().workspace.fresh();
  fuzz::Input in(data, size);
  IClassFactory* factory = nullptr;
  ILabelImage* object = nullptr;
  if (FAILED(DllGetClassObject(CLSID_LabelImage, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory))) ||
      FAILED(factory->CreateInstance(nullptr, IID_ILabelImage, reinterpret_cast<void**>(&object))))
    fuzz::Broken("the object cannot be created");
  factory->Release();
  // Up to 24 calls; the top bit has the windows accepted instead of cancelled.
  const uint8_t plan = in.byte();
  ui::SetModalHook((plan & 0x80) != 0 ? ui::ModalHook(Accept) : ui::ModalHook());
  for (int call = 0, calls = 1 + (plan & 0x7F) % 24; call < calls; ++call) {
    Arguments a;
    DISPID member = 0;
    uint16_t flags = 0;
    const bool typed = Prepare(in, a, member, flags);
    const size_t count = a.args.size(), named = a.named.size();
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
    if (typed) FUZZ_CHECK(hr == S_OK || hr == DISP_E_EXCEPTION);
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
