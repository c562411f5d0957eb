#include "core/FileWrite.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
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

std::string FailureText(const std::string& path, int error) {
  return "cannot write " + path + ": " + FileWriteErrorText(error);
}

[[noreturn]] void Fail(const std::string& path, int error) {
  throw Failure(FailureText(path, error));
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

// A temporary file of this process's that could not be removed: a leftover once its lock goes,
// for a later save of its file to remove even if the folder never changes again.
void RememberLeftover(const std::string& folder, const std::string& name) {
  std::lock_guard<std::mutex> guard(foldersLock);
  auto known = Folders().find(folder);
  if (known != Folders().end()) known->second.temporaries.push_back(name);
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

// Where a file is: its folder as the system knows it (whatever the path's spelling) and its name
// there. Two saves of one file in a batch, and a read of a file a batch keeps, meet by it.
struct Place {
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;
  bool operator==(const Place&) const = default;
};

// The place of a file named by a path without links in its last part; nothing when its folder
// cannot be looked at.
std::optional<Place> PlaceOf(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0) return std::nullopt;
  return Place{info.st_dev, info.st_ino, path.substr(slash == std::string::npos ? 0 : slash + 1)};
}

// A save a batch keeps: its temporary file written whole and locked, neither on the disk for
// sure nor renamed.
struct PendingSave {
  std::string shown;      // the name the save was given, for failures
  std::string target;     // the file it names, links followed
  std::string folder;     // the target's folder ("." for none)
  std::string temporary;  // path
  Place place;
  FileDescriptor file;  // holds the lock
  mode_t mode = 0;      // the target's, given at the commit
  uint64_t size = 0;
  int error = 0;  // what went wrong at the commit
};

// Whether the Linux release is at least major.minor.
bool ReleaseAtLeast(int major, int minor) {
  utsname name{};
  if (uname(&name) != 0) return false;
  const char* end = name.release + std::char_traits<char>::length(name.release);
  int found[2] = {0, 0};
  const char* at = name.release;
  for (int& part : found) {
    auto [next, error] = std::from_chars(at, end, part);
    if (error != std::errc()) return false;
    at = next < end && *next == '.' ? next + 1 : next;
  }
  return found[0] > major || (found[0] == major && found[1] >= minor);
}

// Whether one syncfs on a descriptor of a file system makes all the batch's files there lasting
// and says when it did not. It writes back every dirty file of the file system and flushes the
// disk's cache once: one call and one journal commit for the batch, where fsync makes one a file
// (and fdatasync of each would still cost a commit a file, their sizes having changed). Narrower
// calls do not do: sync_file_range waits for no metadata and no cache flush. syncfs takes along
// other processes' dirty files of that file system, the price of one call. Sound only where it
// reports a failure: Linux returns a write-back error that happened since the descriptor was
// opened only since 5.8, so the descriptor used is the file system's earliest opened of the
// batch; FUSE hands syncfs to its server only for some servers, where fsync always reaches it.
// Elsewhere each file is fsync'ed, as without a batch.
bool SyncfsSuffices(int fd) {
  static const bool reportsErrors = ReleaseAtLeast(5, 8);
  struct statfs fs {};
  return reportsErrors && fstatfs(fd, &fs) == 0 && fs.f_type != FUSE_SUPER_MAGIC;
}

// Puts the saves' bytes on the disk, each file system's at once; a failure is the error of every
// save it concerns. Saves come in the order they were written, so the first of a file system was
// opened before any of its others' bytes were written.
void MakeLasting(std::vector<PendingSave>& saves) {
  std::vector<dev_t> devices(saves.size());
  for (size_t i = 0; i < saves.size(); ++i) {
    struct stat info {};
    if (saves[i].error == 0 && fstat(saves[i].file.get(), &info) != 0) saves[i].error = errno;
    devices[i] = info.st_dev;
  }
  std::vector<bool> done(saves.size());
  for (size_t i = 0; i < saves.size(); ++i) {
    if (done[i] || saves[i].error != 0) continue;
    const bool whole = SyncfsSuffices(saves[i].file.get());
    const int error = whole && syncfs(saves[i].file.get()) != 0 ? errno : 0;
    for (size_t j = i; j < saves.size(); ++j) {
      if (done[j] || saves[j].error != 0 || devices[j] != devices[i]) continue;
      done[j] = true;
      if (whole)
        saves[j].error = error;
      else if (fsync(saves[j].file.get()) != 0)
        saves[j].error = errno;
    }
  }
}

// The process's file batch: the saves it keeps, in the order they were written. The lock is held
// through a commit, so that no read waiting on it finds a file between the two.
class Batch {
 public:
  // The folders' states are made first, so that they are still there when the batch commits at
  // the end of the process.
  Batch() { Folders(); }
  // A batch still open when the process ends normally commits: the host was told its saves were
  // done. (A process that is killed leaves the temporary files, as any killed save does.)
  ~Batch() {
    std::lock_guard<std::mutex> guard(lock);
    if (!openHere()) return;
    try {
      commitKept();
    } catch (...) {
      // Nobody is left to be told.
    }
  }
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  // Whether the batch is open in this process: a forked child inherits the state, not the
  // batch, and never commits its parent's saves.
  bool openHere() const { return active && owner == getpid(); }
  void commitKept();

  std::mutex lock;
  std::atomic<bool> active{false};
  std::atomic<size_t> kept{0};  // saves.size(), read without the lock
  pid_t owner = 0;
  std::vector<PendingSave> saves;
  uint64_t bytes = 0;
  std::vector<std::string> failures;  // of the commits since the batch opened
};

Batch& TheBatch() {
  static Batch batch;
  return batch;
}

// The temporary file of a save that did not happen goes; one that cannot is remembered, so that
// the next save of its file removes it once its lock is free.
void RemoveTemporary(const PendingSave& save) {
  if (unlink(save.temporary.c_str()) == 0 || errno == ENOENT) return;
  size_t slash = save.temporary.rfind('/');
  RememberLeftover(save.folder, save.temporary.substr(slash == std::string::npos ? 0 : slash + 1));
}

// The kept saves' bytes go on the disk first; only then is any renamed, so that after a crash at
// any moment a name holds its old file or the whole new one. What did not reach the disk is not
// renamed and keeps its old file; the others are renamed all the same, each failure recorded.
// Then each folder's new names go on the disk, one fsync a folder.
void Batch::commitKept() {
  if (saves.empty()) return;
  std::vector<PendingSave> committing = std::exchange(saves, {});
  bytes = 0;
  kept = 0;
  // The mode comes last, as for a single save: a leftover of a batch killed before its commit
  // stays readable to the save that removes it.
  for (PendingSave& save : committing)
    if (fchmod(save.file.get(), save.mode) != 0) save.error = errno;
  MakeLasting(committing);
  auto sameFolder = [](const PendingSave& a, const PendingSave& b) {
    return a.place.device == b.place.device && a.place.inode == b.place.inode;
  };
  std::vector<std::string> folders;             // every save's, as it named it
  std::vector<const PendingSave*> renamedInto;  // one save of each folder renamed into
  for (PendingSave& save : committing) {
    // Renamed while still locked: no other save may take it for a leftover first.
    if (save.error == 0 && rename(save.temporary.c_str(), save.target.c_str()) != 0)
      save.error = errno;
    if (save.error != 0) {
      failures.push_back(FailureText(save.shown, save.error));
      RemoveTemporary(save);
    } else if (std::none_of(renamedInto.begin(), renamedInto.end(),
                            [&](const PendingSave* other) { return sameFolder(*other, save); })) {
      renamedInto.push_back(&save);
    }
    save.file.close();
    if (std::find(folders.begin(), folders.end(), save.folder) == folders.end())
      folders.push_back(save.folder);
  }
  for (const PendingSave* first : renamedInto) {
    FileDescriptor at(open(first->folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int error = !at.isOpen() ? errno : fsync(at.get()) != 0 ? errno : 0;
    if (error == EINVAL) error = 0;  // a file system without a way to make names lasting
    if (error != 0)
      for (const PendingSave& save : committing)
        if (save.error == 0 && sameFolder(save, *first))
          failures.push_back(FailureText(save.shown, error));
  }
  for (const std::string& folder : folders)
    RememberFolder(folder);
}

// Takes a written save into the open batch; false when none is open here, and the save goes on
// at once.
bool Keep(PendingSave& save) {
  Batch& batch = TheBatch();
  std::lock_guard<std::mutex> guard(batch.lock);
  if (!batch.openHere()) return false;
  // A later save of a file replaces an earlier one, once it is written whole: a later save that
  // fails leaves the earlier one in the batch, as it would leave the file.
  auto earlier = std::find_if(batch.saves.begin(), batch.saves.end(),
                              [&](const PendingSave& kept) { return kept.place == save.place; });
  if (earlier != batch.saves.end()) {
    RemoveTemporary(*earlier);
    batch.bytes -= earlier->size;
    batch.saves.erase(earlier);
  }
  batch.bytes += save.size;
  batch.saves.push_back(std::move(save));
  batch.kept = batch.saves.size();
  if (batch.saves.size() >= kMaxPendingFiles || batch.bytes >= kMaxPendingBytes) batch.commitKept();
  return true;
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
  if (error == 0 && TheBatch().active) {
    if (std::optional<Place> place = PlaceOf(path)) {
      PendingSave save{shown,           path, folderName,  temporary, std::move(*place),
                       std::move(file), mode, bytes.size()};
      if (Keep(save)) {
        RememberFolder(folderName);
        return;
      }
      file = std::move(save.file);
    }
  }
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

bool BeginFileBatch() {
  Batch& batch = TheBatch();
  std::lock_guard<std::mutex> guard(batch.lock);
  if (batch.openHere()) return false;
  // What a forked child inherited is its parent's to commit: only its descriptors go.
  batch.saves.clear();
  batch.bytes = 0;
  batch.kept = 0;
  batch.failures.clear();
  batch.owner = getpid();
  batch.active = true;
  return true;
}

bool FileBatchOpen() {
  Batch& batch = TheBatch();
  std::lock_guard<std::mutex> guard(batch.lock);
  return batch.openHere();
}

void CommitFileBatch() {
  Batch& batch = TheBatch();
  std::vector<std::string> failures;
  {
    std::lock_guard<std::mutex> guard(batch.lock);
    if (!batch.openHere()) return;
    batch.commitKept();
    batch.active = false;
    failures = std::exchange(batch.failures, {});
  }
  if (failures.empty()) return;
  std::string text = failures.front();
  for (size_t i = 1; i < failures.size(); ++i)
    text += "; " + failures[i];
  throw Failure(text);
}

void CommitFileBatchIfPending(const std::string& path) {
  Batch& batch = TheBatch();
  if (batch.kept.load(std::memory_order_relaxed) == 0) return;
  std::string target = path;
  std::optional<struct stat> existing;
  std::optional<Place> place;
  if (FollowLinks(target, existing) == 0) place = PlaceOf(target);
  std::lock_guard<std::mutex> guard(batch.lock);
  if (!batch.openHere()) return;
  // A path that cannot be placed might name any of them.
  if (!place || std::any_of(batch.saves.begin(), batch.saves.end(),
                            [&](const PendingSave& save) { return save.place == *place; }))
    batch.commitKept();
}

ScopedFileBatch::~ScopedFileBatch() {
  if (!owner_) return;
  try {
    CommitFileBatch();
  } catch (...) {
    // Dropped, as the class says: commit() is the way to hear of it.
  }
}

}  // namespace corvantile
