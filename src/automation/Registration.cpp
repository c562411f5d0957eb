#include "automation/Registration.h"

#include <dlfcn.h>

#include <QDir>
#include <QFileInfo>
#include <utility>

#include "adapters/Registry.h"
#include "automation/ErrorInfo.h"
#include "automation/Guid.h"
#include "automation/MemberTable.h"
#include "automation/TypeLibrary.h"
#include "corvantile/LabelImage.h"

namespace corvantile {
namespace {

QString Text(const GUID& g) {
  return QString::fromStdString(GuidToString(g));
}
QString ProgId() {
  return QString::fromStdU16String(std::u16string(kProgId));
}
QString ClassKey() {
  return "CLSID\\" + Text(CLSID_LabelImage);
}
QString TypeLibKey() {
  return "TypeLib\\" + Text(LIBID_Corvantile);
}
QString InterfaceKey(const IID& iid) {
  return "Interface\\" + Text(iid);
}

// The automation marshaler serves every dual interface.
constexpr GUID kAutomationProxyStub = {
    0x00020424, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The outcome of writing the classes root; a failure's reason (naming the file) becomes the
// thread's error information for the host that asked.
HRESULT Committed(ClassesRoot& root) {
  ClearPublishedError();
  if (root.commit()) return S_OK;
  PublishError(root.error().toStdU16String());
  return SELFREG_E_CLASS;
}

}  // namespace

QString LibraryPath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&LibraryPath), &info) == 0 || info.dli_fname == nullptr)
    return {};
  return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath();
}

HRESULT RegisterServer() {
  QString path = LibraryPath();
  if (path.isEmpty()) return SELFREG_E_CLASS;
  ClassesRoot root;
  QString version = kLibraryVersion;

  root.setDefault(TypeLibKey() + "\\" + version, kLibraryHelp);
  root.setDefault(TypeLibKey() + "\\" + version + "\\0\\linux64", path);
  root.setDefault(TypeLibKey() + "\\" + version + "\\FLAGS", "0");
  root.setDefault(TypeLibKey() + "\\" + version + "\\HELPDIR", QFileInfo(path).absolutePath());
  // Every dual interface, under the name the type library gives it.
  for (const InterfaceEntry& entry : kInterfaceEntries) {
    const std::string_view name = InterfaceName(entry.id);
    const QString key = InterfaceKey(entry.iid);
    root.setDefault(key, QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    root.setDefault(key + "\\ProxyStubClsid32", Text(kAutomationProxyStub));
    root.setDefault(key + "\\TypeLib", Text(LIBID_Corvantile));
    root.setValue(key + "\\TypeLib", "Version", version);
  }

  root.setDefault(ClassKey(), kClassHelp);
  root.setDefault(ClassKey() + "\\InprocServer32", path);
  root.setDefault(ClassKey() + "\\ProgID", ProgId());
  root.setDefault(ClassKey() + "\\Version", version);
  root.setDefault(ClassKey() + "\\TypeLib", Text(LIBID_Corvantile));
  root.setDefault(ProgId(), kClassHelp);
  root.setDefault(ProgId() + "\\Clsid", Text(CLSID_LabelImage));
  return Committed(root);
}

HRESULT UnregisterServer() {
  ClassesRoot root;
  root.removeKey(ClassKey());
  root.removeKey(ProgId());
  for (const InterfaceEntry& entry : kInterfaceEntries)
    root.removeKey(InterfaceKey(entry.iid));
  root.removeKey(TypeLibKey());
  return Committed(root);
}

}  // namespace corvantile
