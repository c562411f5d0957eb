// The automation class LabelImage and its dual interface ILabelImage, as a host sees them: the
// function table below follows the interface order after the seven members of IDispatch.
#pragma once

#include "corvantile/com.h"

// Library, interface and class identifiers, fixed for good.
inline constexpr GUID LIBID_Corvantile = {
    0x61B6FF87, 0xEB69, 0x4690, {0xB1, 0x7F, 0x0B, 0x5D, 0x87, 0x72, 0xBD, 0x2D}};
inline constexpr IID IID_ILabelImage = {
    0x2EAE2E1F, 0x5D6E, 0x4E56, {0xA2, 0xE1, 0x65, 0x41, 0x60, 0x83, 0xFC, 0xFC}};
inline constexpr CLSID CLSID_LabelImage = {
    0xE92B59C3, 0x1C08, 0x4D3C, {0x95, 0xD1, 0xE3, 0x90, 0xE9, 0x9E, 0xCD, 0xDA}};

struct ILabelImage : IDispatch {
  virtual HRESULT BeginLabel(int32_t Width, int32_t Height) = 0;
  virtual HRESULT DrawText(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, BSTR Text,
                           BSTR FontName, int32_t FontSize, BSTR FontStyle, int32_t FontCharSet,
                           int32_t Rotation, int32_t HAlign, int32_t VAlign, int32_t WordWrap,
                           int32_t WordBreak) = 0;
  virtual HRESULT DrawImage(BSTR FileName, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                            int32_t Rotation) = 0;
  virtual HRESULT DrawRectangle(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                                int32_t LineSize) = 0;
  virtual HRESULT DrawBarcode(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                              int32_t Rotation, int32_t BarCodeType, BSTR BarCodeValue,
                              int32_t StartStopLines, int32_t ShowText, BSTR FontName,
                              int32_t FontSize, BSTR FontStyle, int32_t FontCharSet) = 0;
  virtual HRESULT DrawLine(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                           int32_t LineSize) = 0;
  virtual HRESULT DrawEllipse(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                              int32_t LineSize) = 0;
  virtual HRESULT SaveLabelToFile(BSTR FileName) = 0;
  virtual HRESULT PreviewLabel() = 0;
  virtual HRESULT get_Width(int32_t* Value) = 0;
  virtual HRESULT get_Height(int32_t* Value) = 0;
  virtual HRESULT EZPrintLabel(int32_t CopyCount, VARIANT DestinationType, VARIANT Destination) = 0;
  virtual HRESULT EZSetupDialog() = 0;
  virtual HRESULT EZSetupOptions(int32_t Darkness, int32_t LabelGap, int32_t PrintSpeed,
                                 int32_t PrinterType, int32_t ForwardPaper,
                                 int32_t BackupPaper) = 0;
  virtual HRESULT DoForwardPaper(int32_t Value, VARIANT DestinationType, VARIANT Destination) = 0;
  virtual HRESULT DoBackupPaper(int32_t Value, VARIANT DestinationType, VARIANT Destination) = 0;
  virtual HRESULT DoCuttingPaper(VARIANT DestinationType, VARIANT Destination) = 0;
  virtual HRESULT DoFormFeed(VARIANT DestinationType, VARIANT Destination) = 0;
  virtual HRESULT WinPrint() = 0;
  virtual HRESULT WinPreview() = 0;
  virtual HRESULT WinBeginNewDocument() = 0;
  virtual HRESULT WinNewPage() = 0;
  virtual HRESULT WinAddCurrentLabel(int32_t Left, int32_t Top) = 0;
  virtual HRESULT WinSetCustomPageSize(int32_t PageWidth, int32_t PageHeight,
                                       int32_t Orientation) = 0;
  virtual HRESULT WinDeleteCurrentPage() = 0;
  virtual HRESULT WinBeginUpdate() = 0;
  virtual HRESULT WinEndUpdate() = 0;
  virtual HRESULT WinLoadFromFile(BSTR FileName) = 0;
  virtual HRESULT WinSaveToFile(BSTR FileName) = 0;
  virtual HRESULT WinDrawText(int32_t Left, int32_t Top, BSTR Text, BSTR FontName, int32_t FontSize,
                              BSTR FontStyle, int32_t FontCharSet) = 0;
  virtual HRESULT get_WinPageHeight(int32_t* Value) = 0;
  virtual HRESULT get_WinPageWidth(int32_t* Value) = 0;
  virtual HRESULT WinSetPageSize(int32_t PaperSize, int32_t Orientation) = 0;
  virtual HRESULT get_Darkness(int32_t* Value) = 0;
  virtual HRESULT put_Darkness(int32_t Value) = 0;
  virtual HRESULT get_LabelGap(int32_t* Value) = 0;
  virtual HRESULT put_LabelGap(int32_t Value) = 0;
  virtual HRESULT get_PrintSpeed(int32_t* Value) = 0;
  virtual HRESULT put_PrintSpeed(int32_t Value) = 0;
  virtual HRESULT get_PrinterType(int32_t* Value) = 0;
  virtual HRESULT put_PrinterType(int32_t Value) = 0;
  virtual HRESULT get_ForwardPaper(int32_t* Value) = 0;
  virtual HRESULT put_ForwardPaper(int32_t Value) = 0;
  virtual HRESULT get_BackupPaper(int32_t* Value) = 0;
  virtual HRESULT put_BackupPaper(int32_t Value) = 0;
  virtual HRESULT get_Port(int32_t* Value) = 0;
  virtual HRESULT put_Port(int32_t Value) = 0;
  virtual HRESULT get_ErrorDescription(VARIANT* Value) = 0;
  virtual HRESULT get_ErrorType(int32_t* Value) = 0;
  virtual HRESULT ErrorClear() = 0;
  virtual HRESULT About() = 0;
  virtual HRESULT get_EnableLog(int32_t* Value) = 0;
  virtual HRESULT put_EnableLog(int32_t Value) = 0;
  virtual HRESULT get_LogFile(VARIANT* Value) = 0;
  virtual HRESULT put_LogFile(VARIANT Value) = 0;

 protected:
  ~ILabelImage() = default;
};

// The version resource of the library.
struct CorvantileVersionInfo {
  const char* productName;      // "Quendrik"
  const char* fileDescription;  // "Quendrik"
  uint16_t fileVersion[4];      // 1.6.0.0
  uint16_t productVersion[4];   // 1.6.0.0
};

// The four entry points of an in-process server.
CORVANTILE_API HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object);
CORVANTILE_API HRESULT DllCanUnloadNow();
CORVANTILE_API HRESULT DllRegisterServer();
CORVANTILE_API HRESULT DllUnregisterServer();

CORVANTILE_API const CorvantileVersionInfo* CorvantileGetVersionInfo();
// Keeps the library's non-modal windows (page previews) working for a host without an event
// loop of its own: returns once none is shown (at once without a display, or when wait is 0).
CORVANTILE_API void CorvantileServiceWindows(int32_t wait);
// The type library described as IDL text, made from the member table.
CORVANTILE_API const char* CorvantileTypeLibraryText();

inline constexpr HRESULT SELFREG_E_TYPELIB = static_cast<HRESULT>(0x80040200u);
inline constexpr HRESULT SELFREG_E_CLASS = static_cast<HRESULT>(0x80040201u);
