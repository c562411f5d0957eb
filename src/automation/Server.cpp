// The four entry points of the in-process server, its class factory and version resource, and
// the host's other entry points.
#include "automation/Server.h"

#include <atomic>
#include <exception>
#include <new>

#include "automation/ComObject.h"
#include "automation/ErrorInfo.h"
#include "automation/Registration.h"
#include "automation/TypeLibrary.h"
#include "core/Codec.h"
#include "core/FileWrite.h"
#include "corvantile/LabelImage.h"
#include "windows/Ui.h"

namespace corvantile {
namespace {

std::atomic<long> liveObjects{0};
std::atomic<long> serverLocks{0};

// One factory for the whole library; its references do not keep objects alive, so it counts
// only the locks a client takes with LockServer.
class LabelImageFactory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *object = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return LabelImageObject::Create(riid, object);
  }
  HRESULT LockServer(int32_t lock) override {
    if (lock != 0)
      ++serverLocks;
    else if (serverLocks > 0)
      --serverLocks;
    return S_OK;
  }
};

LabelImageFactory factory;

constexpr CorvantileVersionInfo kVersion = {"Quendrik", "Quendrik", {1, 6, 0, 0}, {1, 6, 0, 0}};

}  // namespace

void ObjectCreated() {
  ++liveObjects;
}
void ObjectDestroyed() {
  --liveObjects;
}

}  // namespace corvantile

HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (!(clsid == CLSID_LabelImage)) return CLASS_E_CLASSNOTAVAILABLE;
  return corvantile::factory.QueryInterface(riid, object);
}

HRESULT DllCanUnloadNow() {
  return corvantile::liveObjects == 0 && corvantile::serverLocks == 0 ? S_OK : S_FALSE;
}

HRESULT DllRegisterServer() {
  return corvantile::RegisterServer();
}

HRESULT DllUnregisterServer() {
  return corvantile::UnregisterServer();
}

const CorvantileVersionInfo* CorvantileGetVersionInfo() {
  return &corvantile::kVersion;
}

void CorvantileServiceWindows(int32_t wait) {
  corvantile::ui::ServiceWindows(wait != 0);
}

HRESULT CorvantileBeginFileBatch() {
  corvantile::ClearPublishedError();
  return corvantile::BeginFileBatch() ? S_OK : S_FALSE;
}

// A commit's failure names the files not saved, for the host to read as the thread's error
// information like any failed call's.
HRESULT CorvantileCommitFileBatch() {
  corvantile::ClearPublishedError();
  try {
    if (!corvantile::FileBatchOpen()) return S_FALSE;
    corvantile::CommitFileBatch();
    return S_OK;
  } catch (const std::bad_alloc&) {
    corvantile::PublishError(u"Out of memory");
  } catch (const std::exception& e) {
    corvantile::PublishError(corvantile::Utf8ToUtf16(e.what()));
  }
  return E_FAIL;
}

int32_t CorvantileMemberClearsErrors(const char* name) {
  if (name == nullptr) return -1;
  const std::string upper = corvantile::UpperAscii(std::string_view(name));
  for (const corvantile::Member& m : corvantile::kMembers)
    if (corvantile::UpperAscii(m.name) == upper) return m.clears ? 1 : 0;
  return -1;
}

const char* CorvantileTypeLibraryText() {
  return corvantile::TypeLibraryText().c_str();
}
