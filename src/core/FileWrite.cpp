#include "core/FileWrite.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/Failure.h"
#include "core/Files.h"

namespace corvantile {
namespace {

constexpr std::string_view kTemporaryMark = ".corvantile-tmp-";
constexpr size_t kRandomLength = 6;  // what mkostemp puts in place of "XXXXXX"
constexpr int kMaxLinks = 40;        // as many as the kernel follows in one lookup
constexpr int kCreateAttempts = 5;

[[noreturn]] void Fail(const std::string& path, int error) {
  throw Failure("cannot write " + path + ": " + FileWriteErrorText(error));
}

// Follows symbolic links to the file the path finally names, which need not exist yet; info
// is that file's, when it exists. 0 or the error number.
int FollowLinks(std::string& path, std::optional<struct stat>& info) {
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    info.emplace();
    if (lstat(path.c_str(), &*info) != 0) {
      info.reset();
      return errno == ENOENT ? 0 : errno;
    }
    if (!S_ISLNK(info->st_mode)) return 0;
    char text[PATH_MAX];
    ssize_t n = readlink(path.c_str(), text, sizeof text);
    if (n < 0) return errno;
    if (static_cast<size_t>(n) == sizeof text) return ENAMETOOLONG;
    std::string target(text, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    path = target.starts_with('/') || slash == std::string::npos
               ? target
               : path.substr(0, slash + 1) + target;
  }
  return ELOOP;
}

// ".NAME.corvantile-tmp-", NAME shortened at a character boundary when the whole name with its
// six random characters would be longer than a file name may be.
std::string TemporaryPrefix(std::string_view name) {
  const size_t room = NAME_MAX - 1 - kTemporaryMark.size() - kRandomLength;
  if (name.size() > room) {
    size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
      --cut;
    name = name.substr(0, cut);
  }
  return "." + std::string(name) + std::string(kTemporaryMark);
}

bool IsRandomPart(std::string_view part) {
  if (part.size() != kRandomLength) return false;
  for (char c : part)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  return true;
}

bool IsTemporaryName(std::string_view entry, std::string_view prefix) {
  return entry.starts_with(prefix) && IsRandomPart(entry.substr(prefix.size()));
}

// The temporary name of a save of any file.
bool IsAnyTemporaryName(std::string_view entry) {
  const size_t tail = kTemporaryMark.size() + kRandomLength;
  return entry.size() >= 1 + tail && entry.front() == '.' &&
         entry.substr(entry.size() - tail, kTemporaryMark.size()) == kTemporaryMark &&
         IsRandomPart(entry.substr(entry.size() - kRandomLength));
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

struct DirectoryCloser {
  void operator()(DIR* directory) const { closedir(directory); }
};

// The temporary names in the folder.
std::vector<std::string> ScanTemporaries(const std::string& folder) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, DirectoryCloser> directory(opendir(folder.c_str()));
  if (!directory) return names;
  while (const dirent* entry = readdir(directory.get()))
    if (IsAnyTemporaryName(entry->d_name)) names.emplace_back(entry->d_name);
  return names;
}

// Removes the entry when it is what a killed save left: a regular file of this user whose lock
// no save holds. True when it is gone; whatever cannot be checked stays.
bool RemoveIfLeftover(int at, const std::string& name) {
  struct stat named {};
  if (fstatat(at, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISREG(named.st_mode) || named.st_uid != geteuid()) return false;
  FileDescriptor file(
      openat(at, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat opened {};
  if (!file.isOpen() || fstat(file.get(), &opened) != 0 || !SameFile(named, opened)) return false;
  if (flock(file.get(), LOCK_EX | LOCK_NB) != 0) return false;  // a save is writing it
  // Held locked until it is gone, so a save that has just created it sees that and retries.
  return fstatat(at, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(named, opened) &&
         unlinkat(at, name.c_str(), 0) == 0;
}

// A folder as it was after this process last saved into it, and the temporary names it held
// that were not removed then (other files' leftovers, saves going on, which may die later
// without changing the folder). While the folder is unchanged no temporary file can have
// appeared in it, so it is not read again: reading a folder of many files for every save cost
// more than the saves.
struct FolderState {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  timespec changed{};
  std::vector<std::string> temporaries;

  bool describes(const struct stat& info) const {
    return info.st_dev == device && info.st_ino == inode &&
           info.st_mtim.tv_sec == modified.tv_sec && info.st_mtim.tv_nsec == modified.tv_nsec &&
           info.st_ctim.tv_sec == changed.tv_sec && info.st_ctim.tv_nsec == changed.tv_nsec;
  }
  void take(const struct stat& info) {
    device = info.st_dev;
    inode = info.st_ino;
    modified = info.st_mtim;
    changed = info.st_ctim;
  }
};

std::mutex foldersLock;
std::map<std::string, FolderState>& Folders() {
  static std::map<std::string, FolderState> folders;
  return folders;
}

// Removes what killed saves of the same file left in the folder: the temporary names of this
// file that RemoveIfLeftover takes. The folder is read when this process has not seen it as it
// is now.
void RemoveLeftovers(const std::string& folder, const std::string& prefix) {
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0) return;
  std::lock_guard<std::mutex> guard(foldersLock);
  FolderState& state = Folders()[folder];
  if (!state.describes(info)) state.temporaries = ScanTemporaries(folder);
  state.take(info);
  FileDescriptor at;
  std::erase_if(state.temporaries, [&](const std::string& name) {
    if (!IsTemporaryName(name, prefix)) return false;
    if (!at.isOpen()) at = FileDescriptor(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return at.isOpen() && RemoveIfLeftover(at.get(), name);
  });
}

// After a save: the folder as the save left it, with the same temporary names as before.
void RememberFolder(const std::string& folder) {
  struct stat info {};
  std::lock_guard<std::mutex> guard(foldersLock);
  auto known = Folders().find(folder);
  if (known == Folders().end()) return;
  if (stat(folder.c_str(), &info) == 0)
    known->second.take(info);
  else
    Folders().erase(known);
}

// A new temporary file from the pattern (ending in "XXXXXX"), locked for as long as the
// descriptor lives. 0 or the error number.
int CreateTemporary(const std::string& pattern, std::string& temporary, FileDescriptor& file) {
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    temporary = pattern;
    FileDescriptor created(mkostemp(temporary.data(), O_CLOEXEC));
    if (!created.isOpen()) return errno;
    if (flock(created.get(), LOCK_EX | LOCK_NB) == 0) {
      // Another save may have taken it for a leftover between its creation and the lock.
      struct stat named {
      }, opened{};
      if (lstat(temporary.c_str(), &named) != 0 || fstat(created.get(), &opened) != 0 ||
          !SameFile(named, opened))
        continue;
    } else if (errno == EWOULDBLOCK) {
      continue;  // that save holds it now and removes it
    }
    // Without locks on this file system no save can tell a leftover, so none is removed.
    file = std::move(created);
    return 0;
  }
  return EAGAIN;
}

// existing is what the path names now, if anything.
void ReplaceRegularFile(const std::string& shown, const std::string& path,
                        const std::optional<struct stat>& existing, const RepeatedBytes& bytes,
                        const std::function<void()>& opened) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string prefix = TemporaryPrefix(std::string_view(path).substr(folder.size()));
  const std::string folderName = folder.empty() ? "." : folder;
  RemoveLeftovers(folderName, prefix);
  // Keep the mode an earlier file had, else what a new file would get.
  mode_t mode;
  if (existing) {
    mode = existing->st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  std::string temporary;
  FileDescriptor file;
  if (int error = CreateTemporary(folder + prefix + "XXXXXX", temporary, file); error != 0)
    Fail(shown, error);
  if (opened) {
    try {
      opened();
    } catch (...) {
      unlink(temporary.c_str());
      throw;
    }
  }
  int error = WriteAll(file.get(), bytes);
  // The mode comes last, so a leftover stays readable to the save that removes it.
  if (error == 0 && fchmod(file.get(), mode) != 0) error = errno;
  if (error == 0 && fsync(file.get()) != 0) error = errno;
  // Renamed while still locked: no other save may take it for a leftover first.
  if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(temporary.c_str());
    Fail(shown, error);
  }
  file.close();  // any write error was reported by fsync already
  RememberFolder(folderName);
}

// Devices and FIFOs: opened as they are, nothing created or truncated, without waiting for a
// reader; a reader that stops reading ends the write at the stall limit. False when a regular
// file has taken the name since it was looked at.
bool WriteInPlace(const std::string& shown, const std::string& path, const RepeatedBytes& bytes,
                  const std::function<void()>& opened) {
  FileDescriptor file;
  if (int error = OpenForWriting(file, path, O_WRONLY); error != 0) Fail(shown, error);
  struct stat info {};
  if (fstat(file.get(), &info) != 0) Fail(shown, errno);
  if (S_ISREG(info.st_mode)) return false;
  if (opened) opened();
  SigpipeGuard guard;
  int error = WriteAll(file.get(), bytes);
  if (error == 0) error = file.close();
  if (error != 0) Fail(shown, error);
  return true;
}

}  // namespace

void WriteFileReplacing(const std::string& path, std::string_view bytes,
                        const std::function<void()>& opened) {
  WriteFileReplacing(path, RepeatedBytes::Whole(bytes), opened);
}

void WriteFileReplacing(const std::string& path, const RepeatedBytes& bytes,
                        const std::function<void()>& opened) {
  // Renaming over a link would put a file in its place; the file it names is what is meant.
  std::string target = path;
  std::optional<struct stat> existing;
  if (int error = FollowLinks(target, existing); error != 0) Fail(path, error);
  if (existing && !S_ISREG(existing->st_mode)) {
    if (WriteInPlace(path, target, bytes, opened)) return;
    // A regular file took the name meanwhile: its mode is the one to keep.
    if (stat(target.c_str(), &*existing) != 0) existing.reset();
  }
  ReplaceRegularFile(path, target, existing, bytes, opened);
}

}  // namespace corvantile
