// Saving labels and page documents over what is already there: regular files are replaced whole,
// devices and FIFOs are written in place, and what a killed save left behind goes next time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>

#include "core/FileWrite.h"
#include "core/label/Export.h"
#include "core/thermal/EZScript.h"
#include "pages/PagePrinterTest.h"
#include "support/FifoReader.h"
#include "support/LabelTesting.h"
#include "support/Process.h"
#include "support/Watchdog.h"

namespace corvantile {
namespace {

using testing::Description;
using testing::Read;
using testing::ReadFile;
using testing::TempDir;
using L = TLabelImage;
using namespace std::chrono_literals;

std::u16string U(const std::string& utf8) {
  return Utf8ToUtf16(utf8);
}

struct stat Lstat(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info;
}

std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// Makes a character device node; false when this user may not (not root).
bool MakeDevice(const std::string& path, unsigned minor) {
  if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0) return true;
  EXPECT_EQ(errno, EPERM) << path;
  return false;
}

bool IsMemoryDevice(const std::string& path, unsigned minor) {
  struct stat info = Lstat(path);
  return S_ISCHR(info.st_mode) && info.st_rdev == makedev(1, minor);
}

// Every way a label or a document reaches a file. Each saves under the name it is given.
enum class Via { Label, Preview, Document };
struct Saver {
  const char* what;
  const char* name;
  Via via;
  const char* failurePrefix;  // before the failure's message in what the save reports
};
const Saver kSavers[] = {
    {"label as WMF", "label.wmf", Via::Label, "ошибка сохранения этикетки в файл : "},
    {"label as BMP", "label.bmp", Via::Label, "ошибка сохранения этикетки в файл : "},
    {"label as PCX", "label.pcx", Via::Label, "ошибка сохранения этикетки в файл : "},
    {"label as EMF", "label.emf", Via::Label, "ошибка сохранения этикетки в файл : "},
    {"preview as WMF", "preview.wmf", Via::Preview, ""},
    {"preview as EMF", "preview.emf", Via::Preview, ""},
    {"page document", "doc.mxd", Via::Document, "ошибка сохранения документа : "},
};

class FileWriteTest : public testing::PagePrinterTest {
 protected:
  void SetUp() override {
    PagePrinterTest::SetUp();
    ASSERT_EQ(label->DrawEllipse(2, 2, 28, 18, 3), S_OK);
    ASSERT_EQ(
        label->DrawText(1, 1, 29, 10, u"Надпись", u"DejaVu Sans", 10, u"", 204, 0, 1, 1, 0, 0),
        S_OK);
    ASSERT_EQ(label->WinAddCurrentLabel(10, 15), S_OK);
  }

  // What the save reports: the error description, or the failure of the label preview's save
  // (which its window shows); empty when it succeeded.
  std::u16string Save(const Saver& saver, const std::string& path) {
    switch (saver.via) {
      case Via::Label:
        EXPECT_EQ(label->SaveLabelToFile(U(path)), S_OK);
        break;
      case Via::Document:
        EXPECT_EQ(label->WinSaveToFile(U(path)), S_OK);
        break;
      case Via::Preview:
        try {
          SaveLabelMetafile(label->LabelPicture(), path);
          return u"";
        } catch (const std::exception& e) {
          return U(e.what());
        }
    }
    return Read(*label, &L::get_ErrorType) == 0 ? u"" : Description(*label);
  }
  std::u16string Failed(const Saver& saver, const std::string& path, const char* reason) {
    return U(std::string(saver.failurePrefix) + "cannot write " + path + ": " + reason);
  }
  // What the save writes into a new regular file of its own.
  std::string Bytes(const Saver& saver) {
    TempDir other;
    std::string path = other.file(saver.name);
    EXPECT_EQ(Utf16ToUtf8(Save(saver, path)), "") << saver.what;
    return ReadFile(path);
  }

  TempDir dir;
};

TEST_F(FileWriteTest, CharacterDevicesAreWrittenInPlace) {
  for (const auto& saver : kSavers) {
    std::string null = dir.file(saver.name);
    if (!MakeDevice(null, 3)) GTEST_SKIP() << "device nodes need root";
    EXPECT_EQ(Utf16ToUtf8(Save(saver, null)), "") << saver.what;
    EXPECT_TRUE(IsMemoryDevice(null, 3)) << saver.what << ": the null device was replaced";
    ASSERT_EQ(unlink(null.c_str()), 0);

    std::string full = dir.file(saver.name);
    ASSERT_TRUE(MakeDevice(full, 7));
    EXPECT_EQ(Save(saver, full), Failed(saver, full, "No space left on device")) << saver.what;
    EXPECT_TRUE(IsMemoryDevice(full, 7)) << saver.what << ": the full device was replaced";
    EXPECT_EQ(Entries(dir.path()), std::set<std::string>{saver.name}) << saver.what;
    ASSERT_EQ(unlink(full.c_str()), 0);
  }
}

TEST_F(FileWriteTest, FifosAreWrittenInPlace) {
  for (const auto& saver : kSavers) {
    const std::string expected = Bytes(saver);
    {
      testing::FifoReader fifo(dir.file(saver.name));
      fifo.start();
      EXPECT_EQ(Utf16ToUtf8(Save(saver, fifo.path())), "") << saver.what;
      EXPECT_EQ(fifo.finish(), expected) << saver.what;
      EXPECT_TRUE(S_ISFIFO(Lstat(fifo.path()).st_mode)) << saver.what;
    }
    // Nobody reads: the save fails at once and leaves the FIFO.
    testing::FifoReader fifo(dir.file(saver.name));
    EXPECT_EQ(Save(saver, fifo.path()), Failed(saver, fifo.path(), "No such device or address"))
        << saver.what;
    EXPECT_TRUE(S_ISFIFO(Lstat(fifo.path()).st_mode)) << saver.what;
    EXPECT_EQ(Entries(dir.path()), std::set<std::string>{saver.name}) << saver.what;
  }
}

// The stall limit of file writes, shortened for one test.
class StallLimit {
 public:
  explicit StallLimit(std::chrono::milliseconds limit) { SetFileStallLimit(limit); }
  ~StallLimit() { SetFileStallLimit(kStallLimit); }
  StallLimit(const StallLimit&) = delete;
  StallLimit& operator=(const StallLimit&) = delete;
};

// How long a save to a FIFO whose reader stopped may take with a stall limit of 300 ms; past it
// the watchdog makes the reader go, so a save that does not give up fails instead of hanging.
constexpr auto kStallBound = 3s;

// The reader is there and takes nothing: the save gives up at the stall limit, says so, and
// leaves the FIFO.
TEST_F(FileWriteTest, FifoReaderTakingNothingEndsTheSave) {
  StallLimit limit(300ms);
  for (const auto& saver : kSavers) {
    testing::IdleFifoReader fifo(dir.file(saver.name));
    testing::Watchdog watchdog(kStallBound, [&] { fifo.closeReader(); });
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Save(saver, fifo.path()),
              Failed(saver, fifo.path(), "nothing was read from it for 300 ms"))
        << saver.what;
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, kStallBound) << saver.what;
    EXPECT_GE(took, 300ms) << saver.what;
    EXPECT_TRUE(S_ISFIFO(Lstat(fifo.path()).st_mode)) << saver.what;
    EXPECT_EQ(Entries(dir.path()), std::set<std::string>{saver.name}) << saver.what;
  }
}

// A reader that takes a page at a time, a third of the stall limit apart, keeps the save going
// for as long as it takes: the limit counts from the last byte taken, not from the start.
TEST_F(FileWriteTest, FifoReaderTakingSlowlyGetsEverything) {
  StallLimit limit(300ms);
  const Saver& bitmap = kSavers[1];
  const std::string expected = Bytes(bitmap);
  ASSERT_GT(expected.size(), 8u * 4096) << "some ten pages, so the save outlasts the limit";
  testing::FifoReader fifo(dir.file(bitmap.name), {.pause = 100ms});
  fifo.start();
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Utf16ToUtf8(Save(bitmap, fifo.path())), "");
  EXPECT_GT(std::chrono::steady_clock::now() - start, 600ms);
  EXPECT_TRUE(fifo.finish() == expected) << "the bitmap did not arrive whole";
}

// A link is followed: the file it names is replaced (keeping its mode), the link stays.
TEST_F(FileWriteTest, SymbolicLinksStayAndTheirFilesAreReplaced) {
  std::filesystem::create_directory(dir.file("real"));
  for (const auto& saver : kSavers) {
    const std::string expected = Bytes(saver);
    struct Case {
      const char* what;
      std::string linkText;  // as written in the link
      std::string file;      // the file it names
      bool exists;
    } cases[] = {
        {"relative", std::string("real/") + saver.name, dir.file("real/") + saver.name, true},
        {"absolute", dir.file("real/") + saver.name, dir.file("real/") + saver.name, true},
        {"to a link", std::string("second-") + saver.name, dir.file("real/") + saver.name, true},
        {"dangling", std::string("real/new-") + saver.name, dir.file("real/new-") + saver.name,
         false},
    };
    for (const auto& c : cases) {
      std::string link = dir.file(saver.name);
      if (c.exists) {
        dir.write(std::string("real/") + saver.name, "earlier");
        ASSERT_EQ(chmod(c.file.c_str(), 0604), 0);
      }
      ASSERT_EQ(symlink(("real/" + std::string(saver.name)).c_str(),
                        dir.file(std::string("second-") + saver.name).c_str()),
                0);
      ASSERT_EQ(symlink(c.linkText.c_str(), link.c_str()), 0);
      EXPECT_EQ(Utf16ToUtf8(Save(saver, link)), "") << saver.what << ", " << c.what;
      EXPECT_TRUE(S_ISLNK(Lstat(link).st_mode)) << saver.what << ", " << c.what;
      char text[4096] = {};
      EXPECT_EQ(readlink(link.c_str(), text, sizeof text - 1),
                static_cast<ssize_t>(c.linkText.size()));
      EXPECT_EQ(std::string(text), c.linkText) << saver.what << ", " << c.what;
      EXPECT_EQ(ReadFile(c.file), expected) << saver.what << ", " << c.what;
      if (c.exists) {
        EXPECT_EQ(Lstat(c.file).st_mode & 07777, 0604u) << saver.what << ", " << c.what;
      }
      std::filesystem::remove_all(dir.file("real"));
      std::filesystem::create_directory(dir.file("real"));
      std::filesystem::remove(link);
      std::filesystem::remove(dir.file(std::string("second-") + saver.name));
    }
  }
}

TEST_F(FileWriteTest, ReplacedFilesKeepTheirMode) {
  mode_t mask = umask(022);
  for (const auto& saver : kSavers) {
    const std::string expected = Bytes(saver);
    std::string path = dir.write(saver.name, "earlier");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    EXPECT_EQ(Utf16ToUtf8(Save(saver, path)), "") << saver.what;
    EXPECT_EQ(ReadFile(path), expected) << saver.what;
    EXPECT_EQ(Lstat(path).st_mode & 07777, 0640u) << saver.what;
    std::remove(path.c_str());
    EXPECT_EQ(Utf16ToUtf8(Save(saver, path)), "");  // a new file gets what the mask allows
    EXPECT_EQ(Lstat(path).st_mode & 07777, 0644u) << saver.what;
    std::remove(path.c_str());
  }
  umask(mask);
}

// Temporary files are ".NAME.corvantile-tmp-" and six letters or digits; a save holds a lock on
// its own until it is renamed, so one whose lock is free was left by a save that died.
TEST_F(FileWriteTest, LeftoversOfTheSameFileGoOnTheNextSave) {
  for (const auto& saver : kSavers) {
    const std::string expected = Bytes(saver);
    const std::string prefix = std::string(".") + saver.name + ".corvantile-tmp-";
    std::string target = dir.write(saver.name, "earlier");
    std::string stale = dir.write(prefix + "a1B2c3", "half a save");
    std::string live = dir.write(prefix + "LiVe99", "a save going on");
    int holder = open(live.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    // Not leftovers of this file, or not files of ours: kept.
    std::set<std::string> kept = {
        saver.name,
        prefix + "LiVe99",
        std::string(".other") + saver.name + ".corvantile-tmp-a1B2c3",
        prefix + "a1B2c3d",
        prefix + "a1B2c",
        prefix + "a1-2c3",
        std::string(saver.name) + ".corvantile-tmp-a1B2c3",
        prefix + "folder",
        prefix + "fifo00",
        prefix + "link00",
    };
    for (const char* name : {"a1B2c3d", "a1B2c", "a1-2c3"})
      dir.write(prefix + name, "x");
    dir.write(std::string(".other") + saver.name + ".corvantile-tmp-a1B2c3", "x");
    dir.write(std::string(saver.name) + ".corvantile-tmp-a1B2c3", "x");
    std::filesystem::create_directory(dir.file(prefix + "folder"));
    ASSERT_EQ(mkfifo(dir.file(prefix + "fifo00").c_str(), 0600), 0);
    std::string other = dir.write("other.txt", "not ours to remove");
    ASSERT_EQ(symlink(other.c_str(), dir.file(prefix + "link00").c_str()), 0);
    if (geteuid() == 0) {
      std::string foreign = dir.write(prefix + "nobody", "another user's");
      ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
      kept.insert(prefix + "nobody");
    }
    kept.insert("other.txt");

    EXPECT_EQ(Utf16ToUtf8(Save(saver, target)), "") << saver.what;
    EXPECT_EQ(ReadFile(target), expected) << saver.what;
    EXPECT_EQ(Entries(dir.path()), kept) << saver.what;
    EXPECT_EQ(ReadFile(live), "a save going on");
    EXPECT_EQ(ReadFile(other), "not ours to remove");
    close(holder);
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directory(dir.path());
  }
}

void StopHere(int) {
  raise(SIGSTOP);
}

TEST_F(FileWriteTest, SaveKilledMidwayKeepsTheOldFile) {
  const std::string target = dir.write("doc.mxd", "earlier");
  const std::string big(size_t{8} << 20, 'x');
  constexpr rlim_t kLimit = rlim_t{1} << 20;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The file size limit ends the write after a part; its signal stops the child right there,
    // for the parent to kill.
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    rlimit size{kLimit, kLimit};
    setrlimit(RLIMIT_FSIZE, &size);
    signal(SIGXFSZ, StopHere);
    try {
      WriteFileReplacing(target, big);
    } catch (...) {
    }
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status)) << "the save did not stop in the middle";
  std::set<std::string> names = Entries(dir.path());
  kill(child, SIGKILL);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(ReadFile(target), "earlier");
  ASSERT_EQ(names.size(), 2u) << "the old file and the part written beside it";
  names.erase("doc.mxd");
  EXPECT_EQ(Lstat(dir.file(*names.begin())).st_size, static_cast<off_t>(kLimit));

  // The next save of that file clears the part away.
  ASSERT_EQ(label->WinSaveToFile(U(target)), S_OK);
  EXPECT_EQ(Read(*label, &L::get_ErrorType), 0) << Utf16ToUtf8(Description(*label));
  EXPECT_EQ(ReadFile(target), doc().save());
  EXPECT_EQ(Entries(dir.path()), std::set<std::string>{"doc.mxd"});
}

// A file system of its own for a test folder: a small tmpfs, made read-only or filled up. Only
// root may mount; for others a folder without write permission stands in for the read-only one
// (permissions do not stop root), and a full file system has no stand-in.
class SmallFileSystem {
 public:
  SmallFileSystem() {
    mounted_ = mount("tmpfs", dir_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                     "size=64k,mode=0755") == 0;
    mountError_ = errno;
  }
  ~SmallFileSystem() {
    if (mounted_) umount2(dir_.path().c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool mounted() const { return mounted_; }
  std::string whyNot() const {
    return std::string("cannot mount a tmpfs here (") + strerror(mountError_) +
           "): mounting needs root and the right to mount";
  }
  const TempDir& dir() const { return dir_; }

  // What saves into the folder meet from now on, as the system's text.
  std::string makeReadOnly() {
    if (!mounted_) {
      EXPECT_EQ(chmod(dir_.path().c_str(), 0555), 0);
      return "Permission denied";
    }
    EXPECT_EQ(mount("tmpfs", dir_.path().c_str(), "tmpfs",
                    MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, "size=64k"),
              0)
        << strerror(errno);
    return "Read-only file system";
  }
  // Takes every free block with a file of its own.
  std::string fill() {
    EXPECT_TRUE(mounted_);
    FileDescriptor filler(open(dir_.file(kFiller).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    EXPECT_TRUE(filler.isOpen());
    const std::string block(4096, 'f');
    while (write(filler.get(), block.data(), block.size()) > 0) {
    }
    while (write(filler.get(), "f", 1) > 0) {
    }
    EXPECT_EQ(errno, ENOSPC);
    return "No space left on device";
  }
  static constexpr const char* kFiller = "filler";

 private:
  TempDir dir_;
  bool mounted_ = false;
  int mountError_ = 0;
};

// Saves into a folder that takes no new files, over an existing file and beside it: each fails
// with the system's reason, the old file stays as it was and nothing is left beside it.
TEST_F(FileWriteTest, ReadOnlyFolderKeepsWhatIsThere) {
  for (const auto& saver : kSavers) {
    SmallFileSystem fs;
    std::string existing = fs.dir().write(saver.name, "earlier");
    std::string fresh = fs.dir().file(std::string("new-") + saver.name);
    const std::string reason = fs.makeReadOnly();
    if (geteuid() == 0 && !fs.mounted()) GTEST_SKIP() << fs.whyNot();
    EXPECT_EQ(Save(saver, existing), Failed(saver, existing, reason.c_str())) << saver.what;
    EXPECT_EQ(ReadFile(existing), "earlier") << saver.what;
    EXPECT_EQ(Save(saver, fresh), Failed(saver, fresh, reason.c_str())) << saver.what;
    EXPECT_EQ(Entries(fs.dir().path()), std::set<std::string>{saver.name}) << saver.what;
    chmod(fs.dir().path().c_str(), 0755);
  }
}

TEST_F(FileWriteTest, FullFileSystemKeepsWhatIsThere) {
  for (const auto& saver : kSavers) {
    SmallFileSystem fs;
    if (!fs.mounted()) GTEST_SKIP() << fs.whyNot();
    std::string existing = fs.dir().write(saver.name, "earlier");
    const std::string reason = fs.fill();
    EXPECT_EQ(Save(saver, existing), Failed(saver, existing, reason.c_str())) << saver.what;
    EXPECT_EQ(ReadFile(existing), "earlier") << saver.what;
    EXPECT_EQ(Entries(fs.dir().path()),
              (std::set<std::string>{saver.name, SmallFileSystem::kFiller}))
        << saver.what;
  }
}

// Thermal jobs to script files and the job log on such file systems.
class ScriptFileFaultTest : public FileWriteTest {
 protected:
  void SetUp() override {
    FileWriteTest::SetUp();
    script = BuildEZScript(label->LabelPicture(), 1, label->ThermalPrinter().Options());
    ASSERT_GT(script.size(), 4096u) << "more than the page an existing small file has left";
  }
  void Print(const char16_t* type, const std::string& path) {
    ASSERT_EQ(label->EZPrintLabel(1, Variant(type).get(), Variant(U(path)).get()), S_OK);
  }
  void Log(const std::string& path) {
    label->put_EnableLog(1);
    label->put_LogFile(Variant(U(path)).get());
  }
  std::string script;
};

const char16_t* const kScriptJobs[] = {u"FILE_REWRITE", u"FILE_APPEND"};
const std::u16string kScriptFailure = U("ошибка при сохранении файла скрипта");

TEST_F(ScriptFileFaultTest, ReadOnlyFolder) {
  for (const char16_t* type : kScriptJobs) {
    SmallFileSystem fs;
    // A folder without write permission would still let the existing files be written.
    if (!fs.mounted()) GTEST_SKIP() << fs.whyNot();
    std::string existing = fs.dir().write("job.prn", "earlier");
    std::string log = fs.dir().write("jobs.log", "earlier line\r\n");
    const std::string reason = fs.makeReadOnly();
    Log(dir.file("jobs.log"));
    for (const std::string& path : {existing, fs.dir().file("new.prn")}) {
      Print(type, path);
      EXPECT_EQ(Read(*label, &L::get_ErrorType), 1) << Utf16ToUtf8(type) << " " << path;
      EXPECT_EQ(Description(*label), kScriptFailure) << Utf16ToUtf8(type) << " " << path;
    }
    EXPECT_EQ(ReadFile(existing), "earlier");
    EXPECT_NE(access(dir.file("jobs.log").c_str(), F_OK), 0) << "jobs not opened are not logged";

    // A log that cannot be written does not stop the job.
    Log(log);
    std::string taken = dir.file("taken.prn");
    Print(type, taken);
    EXPECT_EQ(ReadFile(taken), script);
    EXPECT_EQ(Read(*label, &L::get_ErrorType), 1);
    EXPECT_EQ(
        Utf16ToUtf8(Description(*label)),
        " произошла исключительная ситуация : Cannot write the job log \"" + log + "\": " + reason);
    EXPECT_EQ(ReadFile(log), "earlier line\r\n");
    EXPECT_EQ(Entries(fs.dir().path()), (std::set<std::string>{"job.prn", "jobs.log"}));
    std::remove(taken.c_str());
  }
}

// Scripts and the job log to FIFOs whose readers take nothing: each write gives up at the stall
// limit; a job whose log stalls still goes out.
TEST_F(ScriptFileFaultTest, FifoReaderTakingNothing) {
  StallLimit limit(300ms);
  for (const char16_t* type : kScriptJobs) {
    testing::IdleFifoReader fifo(dir.file("job.fifo"));
    testing::Watchdog watchdog(kStallBound, [&] { fifo.closeReader(); });
    auto start = std::chrono::steady_clock::now();
    Print(type, fifo.path());
    EXPECT_LT(std::chrono::steady_clock::now() - start, kStallBound) << Utf16ToUtf8(type);
    EXPECT_EQ(Read(*label, &L::get_ErrorType), 1) << Utf16ToUtf8(type);
    EXPECT_EQ(Description(*label), kScriptFailure) << Utf16ToUtf8(type);
  }
  testing::IdleFifoReader log(dir.file("jobs.fifo"));
  testing::Watchdog watchdog(kStallBound, [&] { log.closeReader(); });
  Log(log.path());
  std::string taken = dir.file("taken.prn");
  auto start = std::chrono::steady_clock::now();
  Print(u"FILE_REWRITE", taken);
  EXPECT_LT(std::chrono::steady_clock::now() - start, kStallBound);
  EXPECT_EQ(ReadFile(taken), script);
  EXPECT_EQ(Read(*label, &L::get_ErrorType), 1);
  EXPECT_EQ(Utf16ToUtf8(Description(*label)),
            " произошла исключительная ситуация : Cannot write the job log \"" + log.path() +
                "\": nothing was read from it for 300 ms");
}

// Long contents are compared by their length and start, so that a failure stays readable.
std::string Gist(const std::string& bytes) {
  std::string start = bytes.substr(0, 24);
  for (char& c : start)
    if (static_cast<unsigned char>(c) < ' ') c = '?';
  return std::to_string(bytes.size()) + " bytes: " + start;
}

// An existing small file has the rest of its block to grow into, so an append fails midway; a
// new file fails at once. Either way what was there before stays as it was, and nothing else.
TEST_F(ScriptFileFaultTest, FullFileSystem) {
  for (const char16_t* type : kScriptJobs) {
    for (bool exists : {true, false}) {
      const std::string what = Utf16ToUtf8(type) + (exists ? ", existing file" : ", new file");
      SmallFileSystem fs;
      if (!fs.mounted()) GTEST_SKIP() << fs.whyNot();
      std::string path = exists ? fs.dir().write("job.prn", "earlier") : fs.dir().file("job.prn");
      fs.fill();
      Print(type, path);
      EXPECT_EQ(Read(*label, &L::get_ErrorType), 1) << what;
      EXPECT_EQ(Description(*label), kScriptFailure) << what;
      std::set<std::string> left = {SmallFileSystem::kFiller};
      if (exists) {
        EXPECT_EQ(Gist(ReadFile(path)), Gist("earlier")) << what;
        left.insert("job.prn");
      }
      EXPECT_EQ(Entries(fs.dir().path()), left) << what;
    }
  }
}

// A log line that does not fit is taken back, not left half written for the next line to
// follow; a log it would have made is not left empty. The jobs themselves go out.
TEST_F(ScriptFileFaultTest, FullFileSystemUnderTheLog) {
  const std::string earlier = std::string(4096 - 40, '.') + "\r\n";  // room for part of a line
  for (bool exists : {true, false}) {
    const std::string what = exists ? "existing log" : "new log";
    SmallFileSystem fs;
    if (!fs.mounted()) GTEST_SKIP() << fs.whyNot();
    std::string log = exists ? fs.dir().write("jobs.log", earlier) : fs.dir().file("jobs.log");
    fs.fill();
    Log(log);
    std::string taken = dir.file("taken.prn");
    for (const char16_t* type : kScriptJobs) {
      Print(type, taken);
      EXPECT_EQ(Read(*label, &L::get_ErrorType), 1) << what << ", " << Utf16ToUtf8(type);
      EXPECT_EQ(Utf16ToUtf8(Description(*label)),
                " произошла исключительная ситуация : Cannot write the job log \"" + log +
                    "\": No space left on device")
          << what << ", " << Utf16ToUtf8(type);
      if (exists) {
        EXPECT_EQ(Gist(ReadFile(log)), Gist(earlier)) << Utf16ToUtf8(type);
      }
    }
    EXPECT_EQ(access(log.c_str(), F_OK) == 0, exists) << what;
    EXPECT_EQ(Gist(ReadFile(taken)), Gist(script + script)) << what << ": the jobs went out";
    std::remove(taken.c_str());
  }
}

}  // namespace
}  // namespace corvantile
