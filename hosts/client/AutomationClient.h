// What a host needs to reach the server: resolving the ProgID through the classes root, loading
// the library, the value-type functions it exports, and creating objects through its factory.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "corvantile/ComPtr.h"
#include "corvantile/LabelImage.h"

namespace corvantile::host {

// The value-type functions of the loaded library; strings and variants it hands out are freed
// through the same library.
struct Ole {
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

class ServerLibrary {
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
};

// The library registered for a ProgID, from ProgID\Clsid and CLSID\{...}\InprocServer32.
std::optional<std::string> ResolveProgId(std::string_view progId, std::string& error);

// libcorvantile.so beside the running program.
std::string LibraryBesideProgram();

}  // namespace corvantile::host
