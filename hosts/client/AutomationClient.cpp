#include "AutomationClient.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "adapters/ClassesRootFile.h"
#include "automation/Guid.h"
#include "core/Codec.h"
#include "corvantile/Client.h"

namespace corvantile::host {

std::u16string Ole::Text(BSTR text) const {
  return text == nullptr ? std::u16string() : std::u16string(text, SysStringLen(text));
}

std::u16string Ole::ToText(const VARIANT& value) const {
  if (value.vt == VT_NULL) return u"Null";
  VARIANT text;
  VariantInit(&text);
  if (VariantChangeType(&text, &value, 0, VT_BSTR) != S_OK) return u"?";
  std::u16string result = Text(text.bstrVal);
  VariantClear(&text);
  return result;
}

void ServerLibrary::Closer::operator()(void* handle) const {
  dlclose(handle);
}

namespace {

template <class F>
bool Resolve(void* handle, const char* name, F& target, std::string& error) {
  target = reinterpret_cast<F>(dlsym(handle, name));
  if (target == nullptr) error = std::string("the library has no entry point ") + name;
  return target != nullptr;
}

}  // namespace

std::unique_ptr<ServerLibrary> ServerLibrary::Open(const std::string& path, std::string& error) {
  // Qt and the library's own statics stay until the process ends. Bound lazily: of the many
  // thousand functions the library and Qt import, a job calls few, and every entry point is
  // looked up below anyway.
  void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) {
    const char* why = dlerror();
    error = "cannot load " + path + ": " + (why != nullptr ? why : "unknown error");
    return nullptr;
  }
  std::unique_ptr<ServerLibrary> lib(new ServerLibrary());
  lib->handle_.reset(handle);
  lib->path_ = path;
  Ole& o = lib->ole_;
  bool ok = Resolve(handle, "SysAllocStringLen", o.SysAllocStringLen, error) &&
            Resolve(handle, "SysFreeString", o.SysFreeString, error) &&
            Resolve(handle, "SysStringLen", o.SysStringLen, error) &&
            Resolve(handle, "VariantInit", o.VariantInit, error) &&
            Resolve(handle, "VariantClear", o.VariantClear, error) &&
            Resolve(handle, "VariantChangeType", o.VariantChangeType, error) &&
            Resolve(handle, "GetErrorInfo", o.GetErrorInfo, error) &&
            Resolve(handle, "DllGetClassObject", lib->getClassObject_, error) &&
            Resolve(handle, "DllRegisterServer", lib->register_, error) &&
            Resolve(handle, "DllUnregisterServer", lib->unregister_, error) &&
            Resolve(handle, "DllCanUnloadNow", lib->canUnloadNow_, error) &&
            Resolve(handle, "CorvantileGetVersionInfo", lib->version_, error) &&
            Resolve(handle, "CorvantileTypeLibraryText", lib->typeLibrary_, error) &&
            Resolve(handle, "CorvantileServiceWindows", lib->serviceWindows_, error);
  if (!ok) return nullptr;
  // Entry points a library of an earlier release lacks: the helper does without them.
  lib->beginFileBatch_ =
      reinterpret_cast<decltype(lib->beginFileBatch_)>(dlsym(handle, "CorvantileBeginFileBatch"));
  lib->commitFileBatch_ =
      reinterpret_cast<decltype(lib->commitFileBatch_)>(dlsym(handle, "CorvantileCommitFileBatch"));
  if (!lib->FileBatchesSupported()) lib->beginFileBatch_ = lib->commitFileBatch_ = nullptr;
  lib->memberClearsErrors_ = reinterpret_cast<decltype(lib->memberClearsErrors_)>(
      dlsym(handle, "CorvantileMemberClearsErrors"));
  return lib;
}

ServerLibrary::~ServerLibrary() = default;

HRESULT ServerLibrary::CreateObject(ComPtr<IDispatch>& object, std::string& error) const {
  ComPtr<IClassFactory> factory;
  HRESULT hr = ClassObject(CLSID_LabelImage, factory);
  if (FAILED(hr)) {
    error = "the library does not serve the LabelImage class";
    return hr;
  }
  hr = factory->CreateInstance(nullptr, IID_IDispatch, object.putVoid());
  if (FAILED(hr)) {
    error = PublishedErrorText(*this);
    if (error.empty()) error = "the object could not be created";
  }
  return hr;
}

std::optional<bool> ServerLibrary::ClearsErrorsFirst(const std::string& member) const {
  if (memberClearsErrors_ == nullptr) return std::nullopt;
  const int32_t answer = memberClearsErrors_(member.c_str());
  if (answer < 0) return std::nullopt;
  return answer == 1;
}

bool ServerLibrary::BeginFileBatch() const {
  return FileBatchesSupported() && SUCCEEDED(beginFileBatch_());
}

bool ServerLibrary::CommitFileBatch(std::string& error) const {
  error.clear();
  if (!FileBatchesSupported() || SUCCEEDED(commitFileBatch_())) return true;
  error = PublishedErrorText(*this);
  if (error.empty()) error = "the file batch could not be committed";
  return false;
}

std::string PublishedErrorText(const ServerLibrary& server) {
  const Ole& ole = server.ole();
  ComPtr<IErrorInfo> info;
  BSTR description = nullptr;
  if (ole.GetErrorInfo(0, info.put()) != S_OK || FAILED(info->GetDescription(&description)))
    return {};
  std::string text = Utf16ToUtf8(ole.Text(description));
  ole.SysFreeString(description);
  return text;
}

std::optional<std::string> ResolveProgId(std::string_view progId, std::string& error,
                                         HRESULT& code) {
  const classes_root::Files root;
  if (!root.error().empty()) {
    code = REGDB_E_READREGDB;
    error = root.error();
    return std::nullopt;
  }
  const std::u16string id = Utf8ToUtf16(progId);
  const auto clsid = root.value(id + u"\\Clsid", u"Default");
  if (!clsid || !ParseGuid(Utf16ToUtf8(*clsid))) {
    std::string files;
    for (const std::string& file : classes_root::SearchPath())
      files += (files.empty() ? "" : ", ") + file;
    code = CO_E_CLASSSTRING;
    error = "class " + std::string(progId) + " is not registered (" + files + ")";
    return std::nullopt;
  }
  const auto server = root.value(u"CLSID\\" + *clsid + u"\\InprocServer32", u"Default");
  if (!server || server->empty()) {
    code = REGDB_E_CLASSNOTREG;
    error = "class " + std::string(progId) + " has no in-process server registered";
    return std::nullopt;
  }
  code = S_OK;
  return Utf16ToUtf8(*server);
}

std::optional<std::string> ResolveProgId(std::string_view progId, std::string& error) {
  HRESULT ignored = S_OK;
  return ResolveProgId(progId, error, ignored);
}

std::string ClassesRootFile() {
  return classes_root::UserFile();
}

std::string SystemClassesRootFile() {
  return classes_root::SystemFiles().front();
}

std::string LibraryBesideProgram() {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "libcorvantile.so.1";
  std::filesystem::path program(std::string(self, static_cast<size_t>(n)));
  std::filesystem::path beside = program.parent_path() / "libcorvantile.so";
  std::error_code ignored;
  if (std::filesystem::exists(beside, ignored)) return beside.string();
  // Installed, the library sits in the library folder of the same prefix. Its SONAME names it,
  // so a registration made from here survives upgrades; the path is kept as written (not
  // resolved through links) for the same reason.
  return (program.parent_path() / CORVANTILE_LIBDIR_FROM_BINDIR / "libcorvantile.so.1")
      .lexically_normal()
      .string();
}

}  // namespace corvantile::host
