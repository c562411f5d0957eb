#include "core/FileWrite.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "core/Failure.h"
#include "core/Files.h"
#include "core/SystemError.h"

namespace corvantile {
namespace {

constexpr std::string_view kTemporaryMark = ".corvantile-tmp-";
constexpr size_t kRandomLength = 6;  // what mkostemp puts in place of "XXXXXX"
constexpr int kMaxLinks = 40;        // as many as the kernel follows in one lookup
constexpr int kCreateAttempts = 5;

[[noreturn]] void Fail(const std::string& path, int error) {
  throw Failure("cannot write " + path + ": " + SystemErrorText(error));
}

// Follows symbolic links to the file the path finally names, which need not exist yet.
// 0 or the error number.
int FollowLinks(std::string& path) {
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISLNK(info.st_mode)) return 0;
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

bool IsTemporaryName(std::string_view entry, std::string_view prefix) {
  if (entry.size() != prefix.size() + kRandomLength || !entry.starts_with(prefix)) return false;
  for (char c : entry.substr(prefix.size()))
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  return true;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

struct DirectoryCloser {
  void operator()(DIR* directory) const { closedir(directory); }
};

// Removes what killed saves of the same file left in the folder: regular files of this user
// under its temporary name whose lock no save holds. Whatever cannot be checked stays.
void RemoveLeftovers(const std::string& folder, const std::string& prefix) {
  std::unique_ptr<DIR, DirectoryCloser> directory(opendir(folder.c_str()));
  if (!directory) return;
  int at = dirfd(directory.get());
  while (const dirent* entry = readdir(directory.get())) {
    if (!IsTemporaryName(entry->d_name, prefix)) continue;
    struct stat named {};
    if (fstatat(at, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
        named.st_uid != geteuid())
      continue;
    FileDescriptor file(
        openat(at, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened {};
    if (!file.isOpen() || fstat(file.get(), &opened) != 0 || !SameFile(named, opened)) continue;
    if (flock(file.get(), LOCK_EX | LOCK_NB) != 0) continue;  // a save is writing it
    // Held locked until it is gone, so a save that has just created it sees that and retries.
    if (fstatat(at, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(named, opened))
      unlinkat(at, entry->d_name, 0);
  }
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

void ReplaceRegularFile(const std::string& shown, const std::string& path,
                        const RepeatedBytes& bytes, const std::function<void()>& opened) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string prefix = TemporaryPrefix(std::string_view(path).substr(folder.size()));
  RemoveLeftovers(folder.empty() ? "." : folder, prefix);
  // Keep the mode an earlier file had, else what a new file would get.
  struct stat existing {};
  mode_t mode;
  if (stat(path.c_str(), &existing) == 0) {
    mode = existing.st_mode & 07777;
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
}

// Devices and FIFOs: opened as they are, nothing created or truncated, without waiting for a
// reader. False when a regular file has taken the name since it was looked at.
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
  if (int error = FollowLinks(target); error != 0) Fail(path, error);
  struct stat info {};
  if (stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode) &&
      WriteInPlace(path, target, bytes, opened))
    return;
  ReplaceRegularFile(path, target, bytes, opened);
}

}  // namespace corvantile
