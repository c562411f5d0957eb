// The client helper for C++ hosts of the Corvantile automation server. It does what the quendrik
// script host does: resolves a ProgID through the classes root, loads the server library with
// dlopen, creates its objects through the class factory and calls their members by name through
// GetIDsOfNames and Invoke, converting C++ values to VARIANT arguments and results back, and
// raising the automation error information of a failed call as an exception.
//
//   #include <corvantile/Client.h>
//
//   auto label = corvantile::host::Object::Create("Corvantile.LabelImage");
//   label.Call("BeginLabel", {58, 40});
//   label.Put("Darkness", 7);
//   int32_t width = label.Get("Width").ToInt32();  // 58
//   std::string error = label.Get("ErrorDescription").ToUtf8();  // the object's error state
//
// CMake: find_package(Corvantile 1.6 REQUIRED) and link Corvantile::client (libcorvantile-client;
// it carries the classes-root reader, the host needs nothing else). The classes root is the INI
// file QUENDRIK_REGISTRY names, or the user's and the system's Morvexant/ClassesRoot.ini;
// `quendrik --register` writes it. Texts are UTF-8 (std::string) or UTF-16 (std::u16string).
//
// Threads: an object is called from the thread that created it, as its apartment requires. Its
// last reference may go on any thread without waiting for another: an object with a window
// then ends on the windows' thread when that thread next processes events (ServiceWindows).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "corvantile/ComPtr.h"
#include "corvantile/LabelImage.h"

#define CORVANTILE_CLIENT_API __attribute__((visibility("default")))

namespace corvantile::host {

inline constexpr const char* kLabelImageProgId = "Corvantile.LabelImage";

// The results of a creation the classes root cannot serve: a ProgID it does not hold (in any
// case), and a class it holds without an in-process server.
inline constexpr HRESULT CO_E_CLASSSTRING = MakeHresult(0x800401F3u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHresult(0x80040154u);
inline constexpr HRESULT REGDB_E_READREGDB = MakeHresult(0x80040150u);

// The value-type functions of the loaded library; strings and variants it hands out are freed
// through the same library.
struct CORVANTILE_CLIENT_API Ole {
  decltype(&::SysAllocStringLen) SysAllocStringLen = nullptr;
  decltype(&::SysFreeString) SysFreeString = nullptr;
  decltype(&::SysStringLen) SysStringLen = nullptr;
  decltype(&::VariantInit) VariantInit = nullptr;
  decltype(&::VariantClear) VariantClear = nullptr;
  decltype(&::VariantChangeType) VariantChangeType = nullptr;
  decltype(&::GetErrorInfo) GetErrorInfo = nullptr;

  std::u16string Text(BSTR text) const;
  // The variant as text ("Null" for a null, "" for an empty one).
  std::u16string ToText(const VARIANT& value) const;
};

// A variant owned by the host and cleared through the library.
class HostVariant {
 public:
  explicit HostVariant(const Ole& ole) : ole_(&ole) { ole.VariantInit(&value_); }
  ~HostVariant() { ole_->VariantClear(&value_); }
  HostVariant(const HostVariant&) = delete;
  HostVariant& operator=(const HostVariant&) = delete;
  HostVariant(HostVariant&& other) noexcept : ole_(other.ole_), value_(other.value_) {
    other.ole_->VariantInit(&other.value_);
  }
  VARIANT& get() { return value_; }

 private:
  const Ole* ole_;
  VARIANT value_;
};

// The loaded server library with its entry points. It stays mapped until the process ends (Qt
// and the library's statics cannot be unloaded safely).
class CORVANTILE_CLIENT_API ServerLibrary {
 public:
  // Loads the library; nullptr and a message when it cannot be loaded or lacks an entry point.
  static std::unique_ptr<ServerLibrary> Open(const std::string& path, std::string& error);
  ~ServerLibrary();
  ServerLibrary(const ServerLibrary&) = delete;
  ServerLibrary& operator=(const ServerLibrary&) = delete;

  const Ole& ole() const { return ole_; }
  const std::string& path() const { return path_; }

  // A new LabelImage through the class factory; on failure the message of the error info.
  HRESULT CreateObject(ComPtr<IDispatch>& object, std::string& error) const;
  HRESULT ClassObject(REFCLSID clsid, ComPtr<IClassFactory>& factory) const {
    return getClassObject_(clsid, IID_IClassFactory, factory.putVoid());
  }
  HRESULT Register() const { return register_(); }
  HRESULT Unregister() const { return unregister_(); }
  HRESULT CanUnloadNow() const { return canUnloadNow_(); }
  const CorvantileVersionInfo& Version() const { return *version_(); }
  const char* TypeLibraryText() const { return typeLibrary_(); }
  void ServiceWindows(bool wait) const { serviceWindows_(wait ? 1 : 0); }

  // A file batch (CorvantileBeginFileBatch): the library's saves of regular files from here to
  // the commit reach the disk together, for a host that saves a file for every record. True when
  // a batch is open (made now or before); false when the library is older than batches, whose
  // saves then each reach the disk as they are made.
  bool BeginFileBatch() const;
  // Commits the batch: true when every file it held was saved (also without a batch, or with a
  // library that has none: nothing was held); otherwise false and the failure, naming every file
  // not saved (which kept its old content).
  bool CommitFileBatch(std::string& error) const;
  // Whether the member empties the error state as its first step; nothing for a name that is no
  // member, or from a library too old to tell.
  std::optional<bool> ClearsErrorsFirst(const std::string& member) const;
  bool FileBatchesSupported() const {
    return beginFileBatch_ != nullptr && commitFileBatch_ != nullptr;
  }

 private:
  ServerLibrary() = default;

  struct Closer {
    void operator()(void* handle) const;
  };
  std::unique_ptr<void, Closer> handle_;
  std::string path_;
  Ole ole_;
  decltype(&::DllGetClassObject) getClassObject_ = nullptr;
  decltype(&::DllRegisterServer) register_ = nullptr;
  decltype(&::DllUnregisterServer) unregister_ = nullptr;
  decltype(&::DllCanUnloadNow) canUnloadNow_ = nullptr;
  decltype(&::CorvantileGetVersionInfo) version_ = nullptr;
  decltype(&::CorvantileTypeLibraryText) typeLibrary_ = nullptr;
  decltype(&::CorvantileServiceWindows) serviceWindows_ = nullptr;
  // Optional: nullptr in a library older than file batches.
  decltype(&::CorvantileBeginFileBatch) beginFileBatch_ = nullptr;
  decltype(&::CorvantileCommitFileBatch) commitFileBatch_ = nullptr;
  decltype(&::CorvantileMemberClearsErrors) memberClearsErrors_ = nullptr;
};

// The library registered for a ProgID (any case), from ProgID\Clsid and
// CLSID\{...}\InprocServer32; otherwise nothing, the reason, and in code CO_E_CLASSSTRING,
// REGDB_E_CLASSNOTREG, or REGDB_E_READREGDB when a file of the classes root is refused.
CORVANTILE_CLIENT_API std::optional<std::string> ResolveProgId(std::string_view progId,
                                                               std::string& error, HRESULT& code);
CORVANTILE_CLIENT_API std::optional<std::string> ResolveProgId(std::string_view progId,
                                                               std::string& error);

// The library that belongs with the running program: libcorvantile.so beside it (a build tree),
// otherwise libcorvantile.so.1 in the library folder of the installation the program is part of.
CORVANTILE_CLIENT_API std::string LibraryBesideProgram();

// A failed creation, call or conversion. what() is "Member: description" (the description alone
// when no member was involved).
class CORVANTILE_CLIENT_API Error : public std::runtime_error {
 public:
  Error(HRESULT code, std::string member, std::string description, std::string source = {},
        uint32_t argument = 0);

  // The automation result: the server's own code for an exception it raised (DISP_E_EXCEPTION
  // with the code of its exception information), otherwise what Invoke returned.
  HRESULT code() const noexcept { return code_; }
  const std::string& member() const noexcept { return member_; }
  const std::string& description() const noexcept { return description_; }
  // Who raised it: the server's ProgID for an exception of the server, empty otherwise.
  const std::string& source() const noexcept { return source_; }
  // The argument at fault, counted from 1; 0 when the failure names none.
  uint32_t argument() const noexcept { return argument_; }

 private:
  HRESULT code_;
  std::string member_;
  std::string description_;
  std::string source_;
  uint32_t argument_;
};

// An argument or a result of a call by name: Empty, Null, a Boolean, an integer (up to 64 bits),
// a real or a text. Arguments become VT_EMPTY, VT_NULL, VT_BOOL, VT_I4 (VT_R8 beyond the range of
// a long, so the server's coercion reports the overflow), VT_R8 and VT_BSTR.
class CORVANTILE_CLIENT_API Value {
 public:
  enum class Kind { Empty, Null, Boolean, Integer, Real, Text };

  Value() = default;
  Value(std::nullptr_t) : kind_(Kind::Null) {}
  Value(bool value) : kind_(Kind::Boolean), integer_(value ? 1 : 0) {}
  template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
  Value(T value) : kind_(Kind::Integer), integer_(static_cast<int64_t>(value)) {}
  template <class T, std::enable_if_t<std::is_floating_point_v<T>, int> = 0>
  Value(T value) : kind_(Kind::Real), real_(static_cast<double>(value)) {}
  Value(std::u16string text) : kind_(Kind::Text), text_(std::move(text)) {}
  Value(const char16_t* text) : Value(std::u16string(text)) {}
  Value(std::string_view utf8);
  Value(const char* utf8) : Value(std::string_view(utf8)) {}
  Value(const std::string& utf8) : Value(std::string_view(utf8)) {}

  Kind kind() const { return kind_; }
  bool IsEmpty() const { return kind_ == Kind::Empty; }
  bool IsNull() const { return kind_ == Kind::Null; }

  // Conversions as automation coerces values: True counts as -1, a real becomes an integer
  // rounded half to even, Empty is 0, "" or False. A text is not read as a number, and Null
  // converts to nothing: both fail with DISP_E_TYPEMISMATCH; a number out of range with
  // DISP_E_OVERFLOW.
  int32_t ToInt32() const;
  double ToDouble() const;
  bool ToBool() const;
  // Integers in decimal, reals with up to 15 significant digits, "True" and "False".
  std::u16string ToText() const;
  std::string ToUtf8() const;

 private:
  Kind kind_ = Kind::Empty;
  int64_t integer_ = 0;  // also the Boolean: 0 or 1
  double real_ = 0;
  std::u16string text_;
};

// An object of the server, called by member name. Calls throw Error when Invoke fails; what an
// operation records in the object's own error state (ErrorType, ErrorDescription) is read with
// Get like any property.
class CORVANTILE_CLIENT_API Object {
 public:
  // A new object of the class registered for the ProgID (any case), its server found through
  // the classes root; CO_E_CLASSSTRING when the ProgID is not registered, REGDB_E_CLASSNOTREG
  // when its class has no server registered, with how to register in the message;
  // REGDB_E_READREGDB when a file of the classes root is refused, naming it.
  static Object Create(std::string_view progId = kLabelImageProgId);
  // A new LabelImage of the server library at path, without the classes root.
  static Object CreateFromLibrary(const std::string& path);
  // A new LabelImage of a library already loaded.
  static Object CreateFrom(std::shared_ptr<const ServerLibrary> library);

  // A method, or a property read with arguments (DISPATCH_METHOD | DISPATCH_PROPERTYGET).
  Value Call(std::string_view member, const std::vector<Value>& args = {});
  Value Get(std::string_view property);
  void Put(std::string_view property, const Value& value);
  // The DISPID of a member name (any case); DISP_E_UNKNOWNNAME when there is none.
  DISPID Id(std::string_view member);
  // Any call (flags as Invoke takes them, DISPATCH_PROPERTYPUT with the value as the one
  // argument), failing as the calls above; the result as the server's variant, for a host that
  // shows it in the server's own words (Ole::ToText).
  HostVariant Invoke(std::string_view member, uint16_t flags, const std::vector<Value>& args);

  IDispatch& dispatch() const { return *object_.get(); }
  const ServerLibrary& library() const { return *library_; }

 private:
  Object(std::shared_ptr<const ServerLibrary> library, ComPtr<IDispatch> object);

  std::shared_ptr<const ServerLibrary> library_;
  ComPtr<IDispatch> object_;  // released before the library it came from
};

}  // namespace corvantile::host
