// File batches: saves kept until the commit, which puts them on the disk together and only then
// renames them; whatever the moment a batch dies at, a file holds its old content or its whole
// new one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/BatchContent.h"
#include "core/ErrorState.h"
#include "core/Failure.h"
#include "core/FileWrite.h"
#include "core/Files.h"
#include "core/formats/Bmp.h"
#include "core/pages/PageComposer.h"
#include "support/FifoReader.h"
#include "support/Process.h"

namespace corvantile {
namespace {

using testing::BatchContent;
using testing::BatchRound;
using testing::BatchTarget;
using testing::ReadFile;
using testing::TempDir;
using namespace std::chrono_literals;

std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

bool IsTemporary(const std::string& name) {
  return name.starts_with('.') && name.find(".corvantile-tmp-") != std::string::npos;
}

size_t Temporaries(const std::string& folder) {
  std::set<std::string> names = Entries(folder);
  return static_cast<size_t>(std::count_if(names.begin(), names.end(), IsTemporary));
}

bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

// The text of the failure a call throws, empty when it throws none.
std::string FailureOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Failure& failure) {
    return failure.what();
  }
  return {};
}

// A program run by a test, its output on a pipe; killed with the object at the latest.
class Child {
 public:
  explicit Child(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& arg : argv)
      args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    out_ = FileDescriptor(ends[0]);
    FileDescriptor in(ends[1]);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in.get(), STDOUT_FILENO);
      execv(args[0], args.data());
      _exit(127);
    }
  }
  ~Child() {
    if (pid_ > 0) stop(SIGKILL);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // The next line it writes within the time; what it wrote so far when none came.
  std::string line(std::chrono::milliseconds within) {
    const auto end = std::chrono::steady_clock::now() + within;
    for (;;) {
      if (size_t newline = buffer_.find('\n'); newline != std::string::npos) {
        std::string text = buffer_.substr(0, newline);
        buffer_.erase(0, newline + 1);
        return text;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      pollfd wait{out_.get(), POLLIN, 0};
      if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) <= 0) break;
      char chunk[256];
      ssize_t n = read(out_.get(), chunk, sizeof chunk);
      if (n <= 0) break;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
    return std::exchange(buffer_, {});
  }
  // Its wait status once it ended within the time; otherwise it is killed and nothing returned.
  std::optional<int> wait(std::chrono::milliseconds within) {
    const auto end = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return status;
      }
      std::this_thread::sleep_for(10ms);
    }
    stop(SIGKILL);
    return std::nullopt;
  }
  // Sends the signal and waits for the end; the wait status.
  int stop(int signal) {
    int status = 0;
    kill(pid_, signal);
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  FileDescriptor out_;
  std::string buffer_;
};

// Old, new, linked, twice saved and FIFO targets in one batch: nothing of the batch is in place
// before the commit but the FIFO's bytes, everything after it.
TEST(FileBatch, KeepsEverySaveUntilTheCommit) {
  TempDir dir;
  struct Target {
    const char* what;
    std::string saved;   // the name saved
    std::string read;    // the file read back
    std::string before;  // its content before the commit ("" for no file)
    std::vector<std::string> saves;
  };
  ASSERT_EQ(symlink("linked-file", dir.file("link").c_str()), 0);
  const std::vector<Target> targets = {
      {"an existing file",
       dir.write("existing", "old existing"),
       dir.file("existing"),
       "old existing",
       {"new existing"}},
      {"a new file", dir.file("new"), dir.file("new"), "", {"new file"}},
      {"a link",
       dir.file("link"),
       dir.write("linked-file", "old linked"),
       "old linked",
       {"new linked"}},
      {"a file saved twice",
       dir.write("twice", "old twice"),
       dir.file("twice"),
       "old twice",
       {"first of two", "second of two"}},
  };
  ASSERT_EQ(chmod(dir.file("existing").c_str(), 0640), 0);
  testing::FifoReader fifo(dir.file("fifo"));
  fifo.start();
  {
    ScopedFileBatch batch;
    EXPECT_TRUE(FileBatchOpen());
    for (const Target& t : targets)
      for (const std::string& content : t.saves)
        WriteFileReplacing(t.saved, content);
    WriteFileReplacing(fifo.path(), "to the fifo");
    EXPECT_EQ(fifo.finish(), "to the fifo") << "a FIFO is written in place at once";
    for (const Target& t : targets)
      EXPECT_EQ(Exists(t.read) ? ReadFile(t.read) : "", t.before) << t.what;
    // One temporary file a file, however often it was saved.
    EXPECT_EQ(Temporaries(dir.path()), targets.size());
    batch.commit();
  }
  EXPECT_FALSE(FileBatchOpen());
  for (const Target& t : targets)
    EXPECT_EQ(ReadFile(t.read), t.saves.back()) << t.what;
  EXPECT_EQ(Temporaries(dir.path()), 0u);
  struct stat info {};
  ASSERT_EQ(lstat(dir.file("link").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays";
  ASSERT_EQ(stat(dir.file("existing").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u) << "the mode stays";
  ASSERT_EQ(lstat(fifo.path().c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// A save that fails in a batch fails at once with the same text as without one, and a failed
// later save of a file leaves the earlier one to the commit.
TEST(FileBatch, SaveThatFailsInABatchFailsAsWithoutOne) {
  TempDir dir;
  const std::string nowhere = dir.file("no folder/label.pcx");
  const std::string reason = "cannot write " + nowhere + ": " + FileWriteErrorText(ENOENT);
  EXPECT_EQ(FailureOf([&] { WriteFileReplacing(nowhere, "x"); }), reason);
  {
    ScopedFileBatch batch;
    EXPECT_EQ(FailureOf([&] { WriteFileReplacing(nowhere, "x"); }), reason);
    const std::string target = dir.write("label.pcx", "old");
    WriteFileReplacing(target, "first");
    EXPECT_THROW(WriteFileReplacing(target, "second", [] { throw Failure("refused"); }), Failure);
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_EQ(FailureOf([&] { batch.commit(); }), "");
    EXPECT_EQ(ReadFile(target), "first");
  }
  EXPECT_EQ(Entries(dir.path()), std::set<std::string>{"label.pcx"});
}

// What opens a file a batch keeps (appends, pictures drawn, documents loaded) commits the batch
// first, under any name of the file; a read of another file leaves the batch as it is.
TEST(FileBatch, ReadsOfAKeptFileCommitFirst) {
  MonoBitmap bitmap(13, 5);
  bitmap.setBlack(0, 0);
  bitmap.setBlack(12, 4);
  TErrorInfo errors;
  PageComposer composer(errors);
  composer.NewPage();
  composer.NewPage();
  struct Case {
    const char* what;
    std::function<void(const std::string&)> save;
    std::function<std::string(const std::string&)> read;  // what is read, in one form
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"an append", [](const std::string& path) { WriteFileReplacing(path, "saved|"); },
       [](const std::string& path) {
         Appending log;
         EXPECT_EQ(log.open(path, O_WRONLY | O_APPEND), 0);
         EXPECT_EQ(WriteAll(log.file.get(), "appended"), 0);
         EXPECT_EQ(log.file.close(), 0);
         return ReadFile(path);
       },
       "saved|appended"},
      {"a picture drawn",
       [&](const std::string& path) { WriteFileReplacing(path, EncodeBmp8(bitmap)); },
       [](const std::string& path) { return EncodeBmp8(LoadBitmapFile(path)); },
       EncodeBmp8(bitmap)},
      {"a document loaded", [&](const std::string& path) { composer.SaveDocument(path); },
       [](const std::string& path) {
         TErrorInfo otherErrors;
         PageComposer other(otherErrors);
         other.LoadDocument(path);
         return std::to_string(other.Document().pageCount()) + " pages";
       },
       std::to_string(composer.Document().pageCount()) + " pages"},
  };
  struct Name {
    const char* what;
    std::function<std::string(const TempDir&)> make;  // the file's other name
  };
  const std::vector<Name> names = {
      {"its own name", [](const TempDir& d) { return d.file("file"); }},
      {"another spelling of its folder", [](const TempDir& d) { return d.path() + "/./file"; }},
      {"a link to it",
       [](const TempDir& d) {
         EXPECT_EQ(symlink(d.file("file").c_str(), d.file("alias").c_str()), 0);
         return d.file("alias");
       }},
  };
  for (const Case& c : cases)
    for (const Name& n : names) {
      TempDir dir;
      const std::string target = dir.write("file", "old");
      const std::string other = dir.write("other", "");
      const std::string readAs = n.make(dir);
      ScopedFileBatch batch;
      c.save(target);
      // An append elsewhere commits nothing.
      Appending elsewhere;
      EXPECT_EQ(elsewhere.open(other, O_WRONLY | O_APPEND), 0);
      EXPECT_EQ(ReadFile(target), "old") << c.what << " under " << n.what;
      std::string read;
      EXPECT_EQ(FailureOf([&] { read = c.read(readAs); }), "") << c.what << " under " << n.what;
      EXPECT_EQ(read, c.expected) << c.what << " under " << n.what;
      // The batch stays open for what follows.
      EXPECT_TRUE(FileBatchOpen());
      WriteFileReplacing(other, "later");
      EXPECT_EQ(ReadFile(other), "") << c.what << " under " << n.what;
      batch.commit();
      EXPECT_EQ(ReadFile(other), "later") << c.what << " under " << n.what;
    }
}

size_t OpenDescriptors() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++count;
  return count;
}

// A batch commits by itself once it keeps kMaxPendingFiles files or kMaxPendingBytes bytes, so
// that its descriptors stay few however many files it saves.
TEST(FileBatch, CommitsByItselfAtItsBounds) {
  TempDir dir;
  auto name = [&](size_t i) { return dir.file("f" + std::to_string(i)); };
  const size_t before = OpenDescriptors();
  size_t most = before;
  const size_t files = 3 * kMaxPendingFiles + 7;
  {
    ScopedFileBatch batch;
    for (size_t i = 0; i < files; ++i) {
      WriteFileReplacing(name(i), "file " + std::to_string(i));
      most = std::max(most, OpenDescriptors());
      if (i + 2 == kMaxPendingFiles) {
        EXPECT_FALSE(Exists(name(0))) << "committed early";
      } else if (i + 1 == kMaxPendingFiles) {
        EXPECT_EQ(ReadFile(name(0)), "file 0") << "not committed";
      }
    }
    batch.commit();
  }
  EXPECT_LT(most, before + kMaxPendingFiles);
  EXPECT_EQ(OpenDescriptors(), before);
  for (size_t i = 0; i < files; ++i)
    ASSERT_EQ(ReadFile(name(i)), "file " + std::to_string(i));

  const std::string block(size_t{1} << 20, 'b');
  const RepeatedBytes half{{}, block, kMaxPendingBytes / 2 / block.size(), {}};
  ScopedFileBatch batch;
  WriteFileReplacing(dir.file("big0"), half);
  EXPECT_FALSE(Exists(dir.file("big0"))) << "committed early";
  WriteFileReplacing(dir.file("big1"), half);
  struct stat info {};
  EXPECT_EQ(stat(dir.file("big0").c_str(), &info), 0) << "not committed";
  EXPECT_EQ(static_cast<uint64_t>(info.st_size), half.size());
}

// Takes new names, renames and removals from a folder: immutable for root, whom permissions do
// not stop, read-only for everyone else.
class ClosedFolder {
 public:
  explicit ClosedFolder(std::string path) : path_(std::move(path)) {}
  ~ClosedFolder() { reopen(); }
  ClosedFolder(const ClosedFolder&) = delete;
  ClosedFolder& operator=(const ClosedFolder&) = delete;

  // The system's text for what saves there meet from now on; nothing when it cannot be closed.
  std::optional<std::string> close() {
    if (geteuid() != 0) {
      if (chmod(path_.c_str(), 0555) != 0) return std::nullopt;
      closed_ = true;
      return FileWriteErrorText(EACCES);
    }
    FileDescriptor folder(open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int flags = 0;
    if (ioctl(folder.get(), FS_IOC_GETFLAGS, &flags) != 0) return std::nullopt;
    flags |= FS_IMMUTABLE_FL;
    if (ioctl(folder.get(), FS_IOC_SETFLAGS, &flags) != 0) return std::nullopt;
    closed_ = true;
    return FileWriteErrorText(EPERM);
  }
  void reopen() {
    if (!std::exchange(closed_, false)) return;
    if (geteuid() != 0) {
      chmod(path_.c_str(), 0755);
      return;
    }
    FileDescriptor folder(open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int flags = 0;
    if (ioctl(folder.get(), FS_IOC_GETFLAGS, &flags) != 0) return;
    flags &= ~FS_IMMUTABLE_FL;
    ioctl(folder.get(), FS_IOC_SETFLAGS, &flags);
  }

 private:
  std::string path_;
  bool closed_ = false;
};

// A commit that cannot rename a file names it and leaves its old content; the batch's other
// files, on the disk by then, are renamed all the same. What could not be removed goes with the
// next save of its file.
TEST(FileBatch, CommitThatCannotRenameNamesTheFileAndKeepsItsOldContent) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("closed"));
  std::filesystem::create_directory(dir.file("open"));
  const std::string x = dir.write("closed/x", "old x"), z = dir.file("closed/z");
  const std::string y = dir.write("open/y", "old y");
  ScopedFileBatch batch;
  for (const std::string& path : {x, y, z})
    WriteFileReplacing(path, "new " + path);
  ClosedFolder closed(dir.file("closed"));
  std::optional<std::string> reason = closed.close();
  if (!reason) GTEST_SKIP() << "the folder cannot be closed here: " << strerror(errno);
  EXPECT_EQ(FailureOf([&] { batch.commit(); }),
            "cannot write " + x + ": " + *reason + "; cannot write " + z + ": " + *reason);
  EXPECT_EQ(ReadFile(x), "old x");
  EXPECT_FALSE(Exists(z));
  EXPECT_EQ(ReadFile(y), "new " + y);
  EXPECT_EQ(Entries(dir.file("open")), std::set<std::string>{"y"});
  closed.reopen();
  for (const std::string& path : {x, z})
    WriteFileReplacing(path, "saved again");
  EXPECT_EQ(Entries(dir.file("closed")), (std::set<std::string>{"x", "z"}));
}

constexpr const char* kWriter = FILE_BATCH_WRITER;

// Batches of saves over existing files, killed at random moments of their saves and commits:
// each file is its old content or a whole content of one of the rounds, never a part; the
// temporary files left go with the next save of each file.
TEST(FileBatch, KilledAtAnyMomentLeavesEveryFileOldOrWholeNew) {
  constexpr int kFiles = 40;
  constexpr int kKills = 12;
  TempDir dir;
  const std::string folder = dir.file("labels");
  std::filesystem::create_directory(folder);
  std::set<std::string> targets;
  for (int i = 0; i < kFiles; ++i)
    targets.insert("target-" + std::to_string(i));
  auto putOld = [&] {
    for (int i = 0; i < kFiles; ++i)
      std::ofstream(BatchTarget(folder, i), std::ios::binary | std::ios::trunc) << "old " << i;
  };
  // How long a round takes here, for the kills to spread over a few of them.
  putOld();
  std::chrono::microseconds round{};
  {
    Child writer({kWriter, "rounds", folder, std::to_string(kFiles)});
    ASSERT_EQ(writer.line(10s), "started");
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(writer.line(30s), "committed 1");
    ASSERT_EQ(writer.line(30s), "committed 2");
    round = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                  start) /
            2;
  }
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int64_t> moment(0, 3 * round.count());
  int leftTemporaries = 0, leftNew = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    putOld();
    Child writer({kWriter, "rounds", folder, std::to_string(kFiles)});
    ASSERT_EQ(writer.line(10s), "started");
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    const int status = writer.stop(SIGKILL);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer ended by itself: " << status;
    bool anyNew = false;
    for (int i = 0; i < kFiles; ++i) {
      const std::string content = ReadFile(BatchTarget(folder, i));
      if (content == "old " + std::to_string(i)) continue;
      anyNew = true;
      const int r = BatchRound(content);
      EXPECT_GT(r, 0) << "file " << i << " after kill " << kill;
      EXPECT_TRUE(content == BatchContent(r, i))
          << "file " << i << " after kill " << kill << " holds a part of round " << r;
    }
    leftNew += anyNew;
    std::set<std::string> entries = Entries(folder);
    const size_t temporaries =
        static_cast<size_t>(std::count_if(entries.begin(), entries.end(), IsTemporary));
    leftTemporaries += temporaries > 0;
    EXPECT_EQ(entries.size() - temporaries, targets.size()) << "after kill " << kill;
  }
  // Else the kills missed the batches altogether.
  EXPECT_GT(leftTemporaries, 0);
  EXPECT_GT(leftNew, 0);
  for (int i = 0; i < kFiles; ++i)
    WriteFileReplacing(BatchTarget(folder, i), "saved again");
  EXPECT_EQ(Entries(folder), targets);
}

// The program's PATH entry of name; empty when there is none.
std::string FindProgram(const std::string& name) {
  std::istringstream path(getenv("PATH") != nullptr ? getenv("PATH") : "");
  for (std::string folder; std::getline(path, folder, ':');)
    if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0)
      return folder + "/" + name;
  return {};
}

// The calls of the sync family in a summary strace -c wrote.
int SyncCalls(const std::string& summary) {
  std::istringstream lines(summary);
  int calls = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string word; fields >> word;)
      words.push_back(word);
    if (words.size() >= 5 &&
        (words.back() == "fsync" || words.back() == "fdatasync" || words.back() == "syncfs"))
      calls += std::stoi(words[3]);
  }
  return calls;
}

// A batch of many files puts them on the disk with a call or two, where saves one by one take a
// call each.
TEST(FileBatch, SyncsOnceAFileSystemNotOnceAFile) {
  const std::string strace = FindProgram("strace");
  if (strace.empty()) GTEST_SKIP() << "strace is not installed";
  {
    Child probe({strace, "-o", "/dev/null", "/bin/true"});
    std::optional<int> status = probe.wait(30s);
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
      GTEST_SKIP() << "strace cannot trace here";
  }
  // LeakSanitizer cannot work under ptrace: in a sanitizer build the traced writer goes without.
  struct NoLeakCheck {
    std::optional<std::string> saved;
    NoLeakCheck() {
      if (const char* options = getenv("ASAN_OPTIONS")) saved = options;
      setenv("ASAN_OPTIONS",
             (saved ? *saved + ":" : std::string()).append("detect_leaks=0").c_str(), 1);
    }
    ~NoLeakCheck() {
      if (saved)
        setenv("ASAN_OPTIONS", saved->c_str(), 1);
      else
        unsetenv("ASAN_OPTIONS");
    }
  } noLeakCheck;
  constexpr int kFiles = 200;
  int calls[2] = {};
  const char* modes[2] = {"single", "batch"};
  for (int m = 0; m < 2; ++m) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("labels"));
    Child traced({strace, "-f", "-c", "-e", "trace=fsync,fdatasync,syncfs", "-o", dir.file("calls"),
                  kWriter, "once", dir.file("labels"), std::to_string(kFiles), modes[m]});
    std::optional<int> status = traced.wait(120s);
    ASSERT_TRUE(status.has_value()) << "the traced writer did not end";
    ASSERT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << modes[m] << ": " << *status;
    calls[m] = SyncCalls(ReadFile(dir.file("calls")));
    EXPECT_EQ(Entries(dir.file("labels")).size(), static_cast<size_t>(kFiles)) << modes[m];
  }
  EXPECT_GE(calls[0], kFiles) << "the count missed the saves' own syncs";
  EXPECT_LE(calls[1], 3) << "one syncfs and one fsync of the folder";
}

}  // namespace
}  // namespace corvantile
