#include "automation/ComObject.h"

#include <new>

#include "automation/Dispatch.h"
#include "automation/ErrorInfo.h"
#include "automation/Server.h"
#include "automation/TypeLibrary.h"
#include "core/Codec.h"
#include "windows/Ui.h"

namespace corvantile {

HRESULT LabelImageObject::Create(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  LabelImageObject* created = nullptr;
  try {
    created = new LabelImageObject(std::make_unique<TLabelImage>());
  } catch (const std::bad_alloc&) {
    PublishError(u"Out of memory");
    return E_OUTOFMEMORY;
  } catch (const std::exception& e) {
    PublishError(Utf8ToUtf16(e.what()));
    return E_UNEXPECTED;
  }
  HRESULT hr = created->QueryInterface(riid, object);
  created->Release();  // the creation reference; QueryInterface took its own on success
  return hr;
}

LabelImageObject::LabelImageObject(std::unique_ptr<TLabelImage> label) : label_(std::move(label)) {
  ObjectCreated();
}

LabelImageObject::~LabelImageObject() {
  label_.reset();
  ObjectDestroyed();
}

HRESULT LabelImageObject::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  // One pointer for all of them: each interface's function table begins with that of the one it
  // derives from.
  if (riid == IID_IUnknown || riid == IID_IDispatch || IsLabelImageInterface(riid)) {
    *object = static_cast<ILabelImage3*>(this);
  } else if (riid == IID_ISupportErrorInfo) {
    *object = static_cast<ISupportErrorInfo*>(this);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG LabelImageObject::AddRef() {
  return ++refs_;
}

ULONG LabelImageObject::Release() {
  ULONG left = --refs_;
  if (left != 0) return left;
  // A COM object owns itself through its reference count. The last reference may go on any
  // thread (a host's worker, a garbage collector); windows end on their own thread, and the
  // caller does not wait for it, as that thread may be waiting for the caller.
  if (label_->OwnsWindows())
    ui::RunOnWindowThread([this] { delete this; });
  else
    delete this;
  return 0;
}

HRESULT LabelImageObject::InterfaceSupportsErrorInfo(REFIID riid) {
  return IsLabelImageInterface(riid) ? S_OK : S_FALSE;
}

HRESULT LabelImageObject::GetTypeInfoCount(uint32_t* count) {
  if (count == nullptr) return E_POINTER;
  *count = 0;  // the type library is described as text (CorvantileTypeLibraryText)
  return S_OK;
}

HRESULT LabelImageObject::GetTypeInfo(uint32_t, LCID, ITypeInfo** info) {
  if (info != nullptr) *info = nullptr;
  return E_NOTIMPL;
}

HRESULT LabelImageObject::GetIDsOfNames(REFIID, OLECHAR** names, uint32_t count, LCID,
                                        DISPID* dispids) {
  return IdsOfNames(names, count, dispids);
}

HRESULT LabelImageObject::Invoke(DISPID member, REFIID, LCID, uint16_t flags, DISPPARAMS* params,
                                 VARIANT* result, EXCEPINFO* exception, uint32_t* argumentError) {
  return InvokeMember(*this, member, flags, params, result, exception, argumentError);
}

}  // namespace corvantile
