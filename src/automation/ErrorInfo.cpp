#include "automation/ErrorInfo.h"

#include <atomic>
#include <cstring>

#include "automation/Variant.h"
#include "corvantile/com.h"

namespace corvantile {
namespace {

thread_local std::optional<PublishedError> published;

// The thread's error information handed to a host; it reads the texts and releases it.
class ErrorInfoObject final : public IErrorInfo {
 public:
  explicit ErrorInfoObject(PublishedError error) : error_(std::move(error)) {}

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IErrorInfo) {
      *object = static_cast<IErrorInfo*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;  // COM objects own themselves through their count
    return left;
  }
  HRESULT GetGUID(GUID* guid) override {
    if (guid == nullptr) return E_POINTER;
    *guid = IID_NULL;
    return S_OK;
  }
  HRESULT GetSource(BSTR* source) override { return Text(error_.source, source); }
  HRESULT GetDescription(BSTR* description) override {
    return Text(error_.description, description);
  }
  HRESULT GetHelpFile(BSTR* helpFile) override { return Text(u"", helpFile); }
  HRESULT GetHelpContext(uint32_t* context) override {
    if (context == nullptr) return E_POINTER;
    *context = 0;
    return S_OK;
  }

 private:
  ~ErrorInfoObject() = default;
  static HRESULT Text(std::u16string_view text, BSTR* out) {
    if (out == nullptr) return E_POINTER;
    *out = SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()));
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
  }

  std::atomic<ULONG> refs_{1};
  PublishedError error_;
};

std::u16string TextOf(HRESULT (IErrorInfo::*get)(BSTR*), IErrorInfo* info) {
  BSTR text = nullptr;
  if (FAILED((info->*get)(&text))) return {};
  Bstr owner = Bstr::Adopt(text);
  return std::u16string(owner.view());
}

}  // namespace

void PublishError(std::u16string_view description) {
  published = PublishedError{std::u16string(description), std::u16string(kProgId)};
}

void ClearPublishedError() {
  published.reset();
}

std::optional<PublishedError> LastPublishedError() {
  return published;
}

std::optional<PublishedError> TakePublishedError() {
  return std::exchange(published, std::nullopt);
}

}  // namespace corvantile

HRESULT GetErrorInfo(ULONG /*reserved*/, IErrorInfo** info) {
  if (info == nullptr) return E_POINTER;
  auto error = corvantile::TakePublishedError();
  if (!error) {
    *info = nullptr;
    return S_FALSE;
  }
  *info = new corvantile::ErrorInfoObject(std::move(*error));
  return S_OK;
}

HRESULT SetErrorInfo(ULONG /*reserved*/, IErrorInfo* info) {
  if (info == nullptr) {
    corvantile::ClearPublishedError();
    return S_OK;
  }
  corvantile::published =
      corvantile::PublishedError{corvantile::TextOf(&IErrorInfo::GetDescription, info),
                                 corvantile::TextOf(&IErrorInfo::GetSource, info)};
  return S_OK;
}
