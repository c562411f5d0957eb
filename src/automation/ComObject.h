// The COM object a host receives: it implements ILabelImage over a TLabelImage, counts its
// references and answers late-bound calls through the member table.
#pragma once

#include <atomic>
#include <memory>

#include "automation/LabelImage.h"
#include "corvantile/LabelImage.h"

namespace corvantile {

class LabelImageObject final : public ILabelImage, public ISupportErrorInfo {
 public:
  // Creates an object and hands out the interface asked for (the caller owns one reference).
  static HRESULT Create(REFIID riid, void** object);

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

  HRESULT GetTypeInfoCount(uint32_t* count) override;
  HRESULT GetTypeInfo(uint32_t index, LCID lcid, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID riid, OLECHAR** names, uint32_t count, LCID lcid,
                        DISPID* dispids) override;
  HRESULT Invoke(DISPID member, REFIID riid, LCID lcid, uint16_t flags, DISPPARAMS* params,
                 VARIANT* result, EXCEPINFO* exception, uint32_t* argumentError) override;

  HRESULT BeginLabel(int32_t Width, int32_t Height) override;
  HRESULT DrawText(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, BSTR Text,
                   BSTR FontName, int32_t FontSize, BSTR FontStyle, int32_t FontCharSet,
                   int32_t Rotation, int32_t HAlign, int32_t VAlign, int32_t WordWrap,
                   int32_t WordBreak) override;
  HRESULT DrawImage(BSTR FileName, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                    int32_t Rotation) override;
  HRESULT DrawRectangle(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                        int32_t LineSize) override;
  HRESULT DrawBarcode(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t Rotation,
                      int32_t BarCodeType, BSTR BarCodeValue, int32_t StartStopLines,
                      int32_t ShowText, BSTR FontName, int32_t FontSize, BSTR FontStyle,
                      int32_t FontCharSet) override;
  HRESULT DrawLine(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                   int32_t LineSize) override;
  HRESULT DrawEllipse(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                      int32_t LineSize) override;
  HRESULT SaveLabelToFile(BSTR FileName) override;
  HRESULT PreviewLabel() override;
  HRESULT get_Width(int32_t* Value) override;
  HRESULT get_Height(int32_t* Value) override;
  HRESULT EZPrintLabel(int32_t CopyCount, VARIANT DestinationType, VARIANT Destination) override;
  HRESULT EZSetupDialog() override;
  HRESULT EZSetupOptions(int32_t Darkness, int32_t LabelGap, int32_t PrintSpeed,
                         int32_t PrinterType, int32_t ForwardPaper, int32_t BackupPaper) override;
  HRESULT DoForwardPaper(int32_t Value, VARIANT DestinationType, VARIANT Destination) override;
  HRESULT DoBackupPaper(int32_t Value, VARIANT DestinationType, VARIANT Destination) override;
  HRESULT DoCuttingPaper(VARIANT DestinationType, VARIANT Destination) override;
  HRESULT DoFormFeed(VARIANT DestinationType, VARIANT Destination) override;
  HRESULT WinPrint() override;
  HRESULT WinPreview() override;
  HRESULT WinBeginNewDocument() override;
  HRESULT WinNewPage() override;
  HRESULT WinAddCurrentLabel(int32_t Left, int32_t Top) override;
  HRESULT WinSetCustomPageSize(int32_t PageWidth, int32_t PageHeight, int32_t Orientation) override;
  HRESULT WinDeleteCurrentPage() override;
  HRESULT WinBeginUpdate() override;
  HRESULT WinEndUpdate() override;
  HRESULT WinLoadFromFile(BSTR FileName) override;
  HRESULT WinSaveToFile(BSTR FileName) override;
  HRESULT WinDrawText(int32_t Left, int32_t Top, BSTR Text, BSTR FontName, int32_t FontSize,
                      BSTR FontStyle, int32_t FontCharSet) override;
  HRESULT get_WinPageHeight(int32_t* Value) override;
  HRESULT get_WinPageWidth(int32_t* Value) override;
  HRESULT WinSetPageSize(int32_t PaperSize, int32_t Orientation) override;
  HRESULT get_Darkness(int32_t* Value) override;
  HRESULT put_Darkness(int32_t Value) override;
  HRESULT get_LabelGap(int32_t* Value) override;
  HRESULT put_LabelGap(int32_t Value) override;
  HRESULT get_PrintSpeed(int32_t* Value) override;
  HRESULT put_PrintSpeed(int32_t Value) override;
  HRESULT get_PrinterType(int32_t* Value) override;
  HRESULT put_PrinterType(int32_t Value) override;
  HRESULT get_ForwardPaper(int32_t* Value) override;
  HRESULT put_ForwardPaper(int32_t Value) override;
  HRESULT get_BackupPaper(int32_t* Value) override;
  HRESULT put_BackupPaper(int32_t Value) override;
  HRESULT get_Port(int32_t* Value) override;
  HRESULT put_Port(int32_t Value) override;
  HRESULT get_ErrorDescription(VARIANT* Value) override;
  HRESULT get_ErrorType(int32_t* Value) override;
  HRESULT ErrorClear() override;
  HRESULT About() override;
  HRESULT get_EnableLog(int32_t* Value) override;
  HRESULT put_EnableLog(int32_t Value) override;
  HRESULT get_LogFile(VARIANT* Value) override;
  HRESULT put_LogFile(VARIANT Value) override;

 private:
  explicit LabelImageObject(std::unique_ptr<TLabelImage> label);
  ~LabelImageObject();

  std::atomic<ULONG> refs_{1};
  std::unique_ptr<TLabelImage> label_;
};

}  // namespace corvantile
