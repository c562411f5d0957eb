// The classes-root readers on hostile files: the user's file and a system-wide one, both from
// the input, in the folders the environment names (the system's once or twice, the user's file
// sometimes being the system's itself). Invariants: every file is read once; a ProgID resolves
// to a library exactly when both of its keys are there, through the values the classes root
// reads, and a failed resolution gives its reason; a key found in one spelling is found in every
// case and exists; a value written is read back as written.
#include <QDir>
#include <QString>
#include <QStringList>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzInput.h"
#include "Workspace.h"
#include "adapters/Registry.h"
#include "automation/Guid.h"
#include "corvantile/Client.h"

using namespace corvantile;

namespace {

namespace fs = std::filesystem;

fuzz::Workspace& TheWorkspace() {
  static fuzz::Workspace workspace("registry", false);
  return workspace;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

QString FromInput(const std::string& bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Letters and digits of the input: a key name the writer keeps as it is.
QString KeyName(const std::string& bytes) {
  QString name;
  for (char c : bytes)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
      name += QChar(c);
  return name.isEmpty() ? QString("Key") : name;
}

// Every spelling of a found key finds a value, and the key exists. (A spelling is one that
// equals the key ignoring case: upper-casing some letters gives two, as for "ß".)
void CheckKey(const ClassesRoot& root, const QString& key) {
  if (!root.defaultValue(key)) return;
  FUZZ_CHECK(root.exists(key));
  for (const QString& spelling : {key.toUpper(), key.toLower()})
    if (spelling.compare(key, Qt::CaseInsensitive) == 0)
      FUZZ_CHECK(root.defaultValue(spelling).has_value());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  TheWorkspace();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Workspace& workspace = TheWorkspace();
  workspace.fresh();
  // A new name for each input: the settings cache may keep what an earlier file of the same
  // name and size held.
  static unsigned serial = 0;
  const std::string n = std::to_string(++serial);
  fuzz::Input in(data, size);
  const uint8_t how = in.byte();
  const fs::path user = workspace.work() / ("classes-" + n + ".ini");
  const fs::path system = workspace.work() / ("xdg-" + n);
  WriteFile(user, in.bytes(2048));
  WriteFile(system / "Morvexant" / "ClassesRoot.ini", in.bytes(2048));
  std::string dirs = system.string();
  if (how & 1) dirs += ":" + system.string() + "/";  // the same folder twice
  if (how & 2) dirs = "relative-folder:" + dirs + ":" + (workspace.work() / "none").string();
  setenv("XDG_CONFIG_DIRS", dirs.c_str(), 1);
  const std::string userPath =
      (how & 4) ? "./xdg-" + n + "/Morvexant/ClassesRoot.ini" : user.string();
  setenv("QUENDRIK_REGISTRY", userPath.c_str(), 1);

  const QStringList files = ClassesRoot::SearchPath();
  for (qsizetype i = 0; i < files.size(); ++i)
    for (qsizetype j = i + 1; j < files.size(); ++j)
      FUZZ_CHECK(QDir::cleanPath(QDir().absoluteFilePath(files[i])) !=
                 QDir::cleanPath(QDir().absoluteFilePath(files[j])));

  const std::string progId = (how & 8) ? in.bytes(64) : std::string(host::kLabelImageProgId);
  std::string error;
  HRESULT code = E_FAIL;
  const std::optional<std::string> library = host::ResolveProgId(progId, error, code);
  {
    ClassesRoot root;
    const QString id = FromInput(progId);
    const std::optional<QString> clsid = root.defaultValue(id + "\\Clsid");
    CheckKey(root, id + "\\Clsid");
    if (library) {
      FUZZ_CHECK(code == S_OK);
      FUZZ_CHECK(clsid && ParseGuid(clsid->toStdString()));
      const QString server = "CLSID\\" + *clsid + "\\InprocServer32";
      FUZZ_CHECK(root.defaultValue(server) == QString::fromStdString(*library));
      CheckKey(root, server);
    } else {
      FUZZ_CHECK(code == host::CO_E_CLASSSTRING || code == host::REGDB_E_CLASSNOTREG);
      FUZZ_CHECK(!error.empty());
      FUZZ_CHECK((code == host::CO_E_CLASSSTRING) == !(clsid && ParseGuid(clsid->toStdString())));
    }
  }
  // A value written to the user's file reads back, from a new reader of the files (for some
  // inputs: the writer syncs the file to the disk).
  if ((how & 16) == 0) return 0;
  const QString key = "Fuzz\\" + KeyName(in.bytes(16));
  const QString value = FromInput(in.bytes(256));
  {
    ClassesRoot root;
    root.setDefault(key, value);
    if (!root.commit()) return 0;  // the file may be a folder's name or unwritable
  }
  ClassesRoot again;
  FUZZ_CHECK(again.defaultValue(key) == value);
  return 0;
}
