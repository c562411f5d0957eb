// The classes root read and written as every client reads it: the cases of
// tests/data/classes_root_cases.json, which the Python module's tests read too.
#include "adapters/Registry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <thread>

#include "support/ServerFixture.h"

namespace corvantile {
namespace {

using testing::RunCapture;
using testing::TempDir;
using namespace std::chrono_literals;

QJsonArray Cases() {
  QFile file(CORVANTILE_TEST_DATA_DIR "/classes_root_cases.json");
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(file.readAll()).object().value("cases").toArray();
}

// Makes the file a case gives as text, hex bytes, a FIFO or a folder; nothing when it gives none.
void Make(const QJsonObject& c, const QString& which, const std::string& path) {
  const QString kind = c.value(which + "_kind").toString();
  if (kind.isEmpty() && !c.contains(which) && !c.contains(which + "_hex")) return;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  if (kind == "fifo") {
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  } else if (kind == "folder") {
    std::filesystem::create_directories(path);
  } else {
    const QByteArray bytes =
        c.contains(which + "_hex")
            ? QByteArray::fromHex(c.value(which + "_hex").toString().toLatin1())
            : c.value(which).toString().toUtf8();
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
}

// From a deadline on, opens the FIFOs of a case for writing again and again until the test is
// done, so that a reader waiting for a writer fails the test instead of hanging it.
class FifoRescue {
 public:
  explicit FifoRescue(std::vector<std::string> fifos) {
    thread_ = std::thread([this, fifos = std::move(fifos)] {
      std::unique_lock lock(mutex_);
      if (done_.wait_for(lock, 5s, [this] { return finished_; })) return;
      needed_ = true;
      do {
        for (const std::string& fifo : fifos) {
          const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
          if (fd >= 0) close(fd);
        }
      } while (!done_.wait_for(lock, 100ms, [this] { return finished_; }));
    });
  }
  ~FifoRescue() { finish(); }
  FifoRescue(const FifoRescue&) = delete;
  FifoRescue& operator=(const FifoRescue&) = delete;
  // True when a reader had to be freed.
  bool finish() {
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
    }
    done_.notify_all();
    if (thread_.joinable()) thread_.join();
    return needed_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::atomic<bool> needed_ = false;
  std::thread thread_;
};

std::optional<QString> Expected(const QJsonValue& v) {
  if (v.isNull()) return std::nullopt;
  return v.toString();
}

void ExpectDefaults(const QJsonObject& defaults, const std::string& when) {
  ClassesRoot root;
  for (auto it = defaults.begin(); it != defaults.end(); ++it)
    EXPECT_EQ(root.defaultValue(it.key()), Expected(it.value()))
        << when << ": " << it.key().toStdString();
}

// The lines, in this order, among the file's.
void ExpectKept(const QJsonArray& kept, const std::string& path, const std::string& when) {
  const QStringList lines = QString::fromStdString(testing::ReadFile(path)).split('\n');
  qsizetype at = 0;
  for (const QJsonValue& line : kept) {
    const qsizetype found = lines.indexOf(line.toString(), at);
    EXPECT_GE(found, 0) << when << ": the line \"" << line.toString().toStdString()
                        << "\" is gone or out of order:\n"
                        << testing::ReadFile(path);
    if (found >= 0) at = found + 1;
  }
}

using ClassesRootCases = testing::ServerTest;

TEST_F(ClassesRootCases, EveryCaseOfTheTable) {
  const QJsonArray cases = Cases();
  ASSERT_GT(cases.size(), 20) << "the table of cases is missing";
  for (const QJsonValue& value : cases) {
    const QJsonObject c = value.toObject();
    const std::string name = c.value("name").toString().toStdString();
    SCOPED_TRACE(name);
    TempDir dir;
    const std::string user = dir.file("classes.ini");
    const std::string system = dir.file("xdg/Morvexant/ClassesRoot.ini");
    setenv("QUENDRIK_REGISTRY", user.c_str(), 1);
    setenv("XDG_CONFIG_DIRS", dir.file("xdg").c_str(), 1);
    Make(c, "user", user);
    Make(c, "system", system);
    std::vector<std::string> fifos;
    if (c.value("user_kind") == "fifo") fifos.push_back(user);
    if (c.value("system_kind") == "fifo") fifos.push_back(system);

    if (c.contains("refused")) {
      const std::string file = c.value("system_kind").isString() ? system : user;
      QString text = c.value("refused").toString();
      text.replace("{file}", QString::fromStdString(file));
      FifoRescue rescue(fifos);
      {
        ClassesRoot root;
        EXPECT_EQ(root.defaultValue("Test.Class\\Clsid"), std::nullopt);
        EXPECT_FALSE(root.exists("Test.Class"));
      }
      std::string error;
      HRESULT code = S_OK;
      EXPECT_FALSE(host::ResolveProgId("Test.Class", error, code));
      EXPECT_EQ(code, host::REGDB_E_READREGDB);
      EXPECT_EQ(error, text.toStdString());
      EXPECT_FALSE(rescue.finish()) << "a reader waited for a writer of a FIFO";
    } else {
      ExpectDefaults(c.value("defaults").toObject(), "read");
    }

    if (!c.contains("register")) continue;
    const QJsonObject reg = c.value("register").toObject();
    FifoRescue rescue(fifos);
    // quendrik is what the package scripts run: its exit status tells what was written.
    auto r = RunCapture({"/usr/bin/timeout", "20", QUENDRIK_PATH, "--library",
                         CORVANTILE_LIBRARY_PATH, "--register"});
    EXPECT_FALSE(rescue.finish()) << "--register waited for a writer of a FIFO";
    ASSERT_EQ(r.status, reg.value("status").toInt()) << r.err;
    if (r.status != 0) {
      QString text = c.value("refused").toString();
      text.replace("{file}", QString::fromStdString(user));
      EXPECT_NE(r.err.find(text.toStdString()), std::string::npos) << r.err;
      struct stat info {};
      ASSERT_EQ(lstat(user.c_str(), &info), 0);
      EXPECT_TRUE(c.value("user_kind") != "fifo" || S_ISFIFO(info.st_mode)) << "replaced";
      continue;
    }
    EXPECT_EQ(r.err, "");
    ExpectKept(reg.value("kept").toArray(), user, "registered");
    ExpectDefaults(reg.value("defaults").toObject(), "registered");
    r = RunCapture({"/usr/bin/timeout", "20", QUENDRIK_PATH, "--unregister"});
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectKept(reg.value("kept").toArray(), user, "unregistered");
    ExpectDefaults(reg.value("unregistered").toObject(), "unregistered");
  }
}

// What the library writes it reads back as written, also values the reader takes apart (quotes,
// commas, escapes, '@', blanks at the ends, control characters), and other lines stay.
TEST_F(ClassesRootCases, ValuesReadBackAsWritten) {
  const QString values[] = {"plain",
                            "",
                            "lib dir, \"q\" ; =x\\y",
                            "@lead",
                            "@@two",
                            "  blanks  ",
                            "tab\tnew\nline\x7f end1",
                            "Библиотека #b",
                            QString::fromUtf16(u"\U0001F600 beyond"),
                            QString(QChar(0xD83D)) + "lone half",
                            "trailing\\"};
  testing::TempDir dir;
  const std::string file = dir.write("classes.ini", "; mine\n[Keys]\nOther\\Default=kept\n");
  setenv("QUENDRIK_REGISTRY", file.c_str(), 1);
  for (size_t i = 0; i < std::size(values); ++i) {
    ClassesRoot root;
    root.setDefault("Keys\\K" + QString::number(i), values[i]);
    ASSERT_TRUE(root.commit());
  }
  ClassesRoot root;
  for (size_t i = 0; i < std::size(values); ++i)
    EXPECT_EQ(root.defaultValue("Keys\\K" + QString::number(i)), values[i]) << i;
  EXPECT_EQ(root.defaultValue("keys\\other"), "kept");
  const std::string text = testing::ReadFile(file);
  EXPECT_TRUE(text.starts_with("; mine\n[Keys]\nOther\\Default=kept\nK0\\Default=plain\n")) << text;

  // Set again in another case, a key keeps its line and spelling; removed, its section goes
  // when nothing else is left in it.
  root.setDefault("KEYS\\OTHER", "changed");
  root.removeKey("keys");
  root.setDefault("Second\\Key", "v");
  ASSERT_TRUE(root.commit());
  EXPECT_EQ(testing::ReadFile(file), "; mine\n\n[Second]\nKey\\Default=v\n");
  root.removeKey("Second");
  ASSERT_TRUE(root.commit());
  EXPECT_EQ(testing::ReadFile(file), "; mine\n") << "a comment keeps the file";
}

// A later line that begins with a byte-order mark as text keeps it when the lines before it go
// and it becomes the first: readers would take a mark at the start for the file's.
TEST_F(ClassesRootCases, AMarkThatIsTextStaysTextOnTheFirstLine) {
  testing::TempDir dir;
  for (const std::string& mark : {std::string(), std::string("\xEF\xBB\xBF")}) {
    const std::string file = dir.write(
        "classes.ini", mark + "Gone\\Default=1\n\xEF\xBB\xBFKept\\Default=2\n[S]\nK\\Default=3\n");
    setenv("QUENDRIK_REGISTRY", file.c_str(), 1);
    ClassesRoot root;
    root.removeKey("Gone");
    ASSERT_TRUE(root.commit());
    ClassesRoot reread;
    const QString marked = QString(QChar(0xFEFF)) + "Kept";
    EXPECT_EQ(reread.defaultValue(marked), "2") << testing::ReadFile(file);
    EXPECT_FALSE(reread.defaultValue("Kept")) << testing::ReadFile(file);
    EXPECT_EQ(reread.defaultValue("S\\K"), "3");
  }
}

// Two writers that read the file before either wrote it lose nothing of each other's changes.
TEST_F(ClassesRootCases, WritersKeepEachOthersChanges) {
  ClassesRoot first, second;
  first.setDefault("One\\Key", "1");
  second.setDefault("Two\\Key", "2");
  second.removeKey("Three");
  ASSERT_TRUE(first.commit());
  ASSERT_TRUE(second.commit());
  EXPECT_EQ(second.defaultValue("One\\Key"), "1") << "what commit read under its lock";
  ClassesRoot root;
  EXPECT_EQ(root.defaultValue("One\\Key"), "1");
  EXPECT_EQ(root.defaultValue("Two\\Key"), "2");
  first.removeKey("One");
  ASSERT_TRUE(first.commit());
  EXPECT_EQ(ClassesRoot().defaultValue("Two\\Key"), "2");
  EXPECT_EQ(testing::ReadFile(registryFile()), "[Two]\nKey\\Default=2\n");
}

}  // namespace
}  // namespace corvantile
