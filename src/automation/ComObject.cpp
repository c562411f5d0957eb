#include "automation/ComObject.h"

#include <new>

#include "automation/Dispatch.h"
#include "automation/ErrorInfo.h"
#include "automation/Server.h"
#include "core/Codec.h"
#include "automation/Variant.h"

namespace corvantile {
namespace {

}  // namespace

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
  if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_ILabelImage) {
    *object = static_cast<ILabelImage*>(this);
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
  if (left == 0) delete this;  // a COM object owns itself through its reference count
  return left;
}

HRESULT LabelImageObject::InterfaceSupportsErrorInfo(REFIID riid) {
  return riid == IID_ILabelImage ? S_OK : S_FALSE;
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

// Every operation goes to the label object with its strings as views.
HRESULT LabelImageObject::BeginLabel(int32_t Width, int32_t Height) {
  return label_->BeginLabel(Width, Height);
}
HRESULT LabelImageObject::DrawText(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                                   BSTR Text, BSTR FontName, int32_t FontSize, BSTR FontStyle,
                                   int32_t FontCharSet, int32_t Rotation, int32_t HAlign,
                                   int32_t VAlign, int32_t WordWrap, int32_t WordBreak) {
  return label_->DrawText(Left, Top, Right, Bottom, Bstr::View(Text), Bstr::View(FontName),
                          FontSize, Bstr::View(FontStyle), FontCharSet, Rotation, HAlign, VAlign,
                          WordWrap, WordBreak);
}
HRESULT LabelImageObject::DrawImage(BSTR FileName, int32_t Left, int32_t Top, int32_t Right,
                                    int32_t Bottom, int32_t Rotation) {
  return label_->DrawImage(Bstr::View(FileName), Left, Top, Right, Bottom, Rotation);
}
HRESULT LabelImageObject::DrawRectangle(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                                        int32_t LineSize) {
  return label_->DrawRectangle(Left, Top, Right, Bottom, LineSize);
}
HRESULT LabelImageObject::DrawBarcode(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                                      int32_t Rotation, int32_t BarCodeType, BSTR BarCodeValue,
                                      int32_t StartStopLines, int32_t ShowText, BSTR FontName,
                                      int32_t FontSize, BSTR FontStyle, int32_t FontCharSet) {
  return label_->DrawBarcode(Left, Top, Right, Bottom, Rotation, BarCodeType,
                             Bstr::View(BarCodeValue), StartStopLines, ShowText,
                             Bstr::View(FontName), FontSize, Bstr::View(FontStyle), FontCharSet);
}
HRESULT LabelImageObject::DrawLine(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                                   int32_t LineSize) {
  return label_->DrawLine(Left, Top, Right, Bottom, LineSize);
}
HRESULT LabelImageObject::DrawEllipse(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                                      int32_t LineSize) {
  return label_->DrawEllipse(Left, Top, Right, Bottom, LineSize);
}
HRESULT LabelImageObject::SaveLabelToFile(BSTR FileName) {
  return label_->SaveLabelToFile(Bstr::View(FileName));
}
HRESULT LabelImageObject::PreviewLabel() {
  return label_->PreviewLabel();
}
HRESULT LabelImageObject::get_Width(int32_t* Value) {
  return label_->get_Width(Value);
}
HRESULT LabelImageObject::get_Height(int32_t* Value) {
  return label_->get_Height(Value);
}
HRESULT LabelImageObject::EZPrintLabel(int32_t CopyCount, VARIANT DestinationType,
                                       VARIANT Destination) {
  return label_->EZPrintLabel(CopyCount, DestinationType, Destination);
}
HRESULT LabelImageObject::EZSetupDialog() {
  return label_->EZSetupDialog();
}
HRESULT LabelImageObject::EZSetupOptions(int32_t Darkness, int32_t LabelGap, int32_t PrintSpeed,
                                         int32_t PrinterType, int32_t ForwardPaper,
                                         int32_t BackupPaper) {
  return label_->EZSetupOptions(Darkness, LabelGap, PrintSpeed, PrinterType, ForwardPaper,
                                BackupPaper);
}
HRESULT LabelImageObject::DoForwardPaper(int32_t Value, VARIANT DestinationType,
                                         VARIANT Destination) {
  return label_->DoForwardPaper(Value, DestinationType, Destination);
}
HRESULT LabelImageObject::DoBackupPaper(int32_t Value, VARIANT DestinationType,
                                        VARIANT Destination) {
  return label_->DoBackupPaper(Value, DestinationType, Destination);
}
HRESULT LabelImageObject::DoCuttingPaper(VARIANT DestinationType, VARIANT Destination) {
  return label_->DoCuttingPaper(DestinationType, Destination);
}
HRESULT LabelImageObject::DoFormFeed(VARIANT DestinationType, VARIANT Destination) {
  return label_->DoFormFeed(DestinationType, Destination);
}
HRESULT LabelImageObject::WinPrint() {
  return label_->WinPrint();
}
HRESULT LabelImageObject::WinPreview() {
  return label_->WinPreview();
}
HRESULT LabelImageObject::WinBeginNewDocument() {
  return label_->WinBeginNewDocument();
}
HRESULT LabelImageObject::WinNewPage() {
  return label_->WinNewPage();
}
HRESULT LabelImageObject::WinAddCurrentLabel(int32_t Left, int32_t Top) {
  return label_->WinAddCurrentLabel(Left, Top);
}
HRESULT LabelImageObject::WinSetCustomPageSize(int32_t PageWidth, int32_t PageHeight,
                                               int32_t Orientation) {
  return label_->WinSetCustomPageSize(PageWidth, PageHeight, Orientation);
}
HRESULT LabelImageObject::WinDeleteCurrentPage() {
  return label_->WinDeleteCurrentPage();
}
HRESULT LabelImageObject::WinBeginUpdate() {
  return label_->WinBeginUpdate();
}
HRESULT LabelImageObject::WinEndUpdate() {
  return label_->WinEndUpdate();
}
HRESULT LabelImageObject::WinLoadFromFile(BSTR FileName) {
  return label_->WinLoadFromFile(Bstr::View(FileName));
}
HRESULT LabelImageObject::WinSaveToFile(BSTR FileName) {
  return label_->WinSaveToFile(Bstr::View(FileName));
}
HRESULT LabelImageObject::WinDrawText(int32_t Left, int32_t Top, BSTR Text, BSTR FontName,
                                      int32_t FontSize, BSTR FontStyle, int32_t FontCharSet) {
  return label_->WinDrawText(Left, Top, Bstr::View(Text), Bstr::View(FontName), FontSize,
                             Bstr::View(FontStyle), FontCharSet);
}
HRESULT LabelImageObject::get_WinPageHeight(int32_t* Value) {
  return label_->get_WinPageHeight(Value);
}
HRESULT LabelImageObject::get_WinPageWidth(int32_t* Value) {
  return label_->get_WinPageWidth(Value);
}
HRESULT LabelImageObject::WinSetPageSize(int32_t PaperSize, int32_t Orientation) {
  return label_->WinSetPageSize(PaperSize, Orientation);
}
HRESULT LabelImageObject::get_Darkness(int32_t* Value) {
  return label_->get_Darkness(Value);
}
HRESULT LabelImageObject::put_Darkness(int32_t Value) {
  return label_->put_Darkness(Value);
}
HRESULT LabelImageObject::get_LabelGap(int32_t* Value) {
  return label_->get_LabelGap(Value);
}
HRESULT LabelImageObject::put_LabelGap(int32_t Value) {
  return label_->put_LabelGap(Value);
}
HRESULT LabelImageObject::get_PrintSpeed(int32_t* Value) {
  return label_->get_PrintSpeed(Value);
}
HRESULT LabelImageObject::put_PrintSpeed(int32_t Value) {
  return label_->put_PrintSpeed(Value);
}
HRESULT LabelImageObject::get_PrinterType(int32_t* Value) {
  return label_->get_PrinterType(Value);
}
HRESULT LabelImageObject::put_PrinterType(int32_t Value) {
  return label_->put_PrinterType(Value);
}
HRESULT LabelImageObject::get_ForwardPaper(int32_t* Value) {
  return label_->get_ForwardPaper(Value);
}
HRESULT LabelImageObject::put_ForwardPaper(int32_t Value) {
  return label_->put_ForwardPaper(Value);
}
HRESULT LabelImageObject::get_BackupPaper(int32_t* Value) {
  return label_->get_BackupPaper(Value);
}
HRESULT LabelImageObject::put_BackupPaper(int32_t Value) {
  return label_->put_BackupPaper(Value);
}
HRESULT LabelImageObject::get_Port(int32_t* Value) {
  return label_->get_Port(Value);
}
HRESULT LabelImageObject::put_Port(int32_t Value) {
  return label_->put_Port(Value);
}
HRESULT LabelImageObject::get_ErrorDescription(VARIANT* Value) {
  return label_->get_ErrorDescription(Value);
}
HRESULT LabelImageObject::get_ErrorType(int32_t* Value) {
  return label_->get_ErrorType(Value);
}
HRESULT LabelImageObject::ErrorClear() {
  return label_->ErrorClear();
}
HRESULT LabelImageObject::About() {
  return label_->About();
}
HRESULT LabelImageObject::get_EnableLog(int32_t* Value) {
  return label_->get_EnableLog(Value);
}
HRESULT LabelImageObject::put_EnableLog(int32_t Value) {
  return label_->put_EnableLog(Value);
}
HRESULT LabelImageObject::get_LogFile(VARIANT* Value) {
  return label_->get_LogFile(Value);
}
HRESULT LabelImageObject::put_LogFile(VARIANT Value) {
  return label_->put_LogFile(Value);
}

}  // namespace corvantile
