// Files written whole or not at all. A regular file (or a new one) is replaced: the bytes go to a
// temporary file beside it, which is renamed over it only when everything was written, so a
// failure keeps the earlier file and its mode. What exists and is not a regular file (a device,
// a FIFO) cannot be replaced that way and is written in place. A symbolic link is followed: the
// file it names is replaced and the link stays.
//
// The temporary file of a save of NAME is ".NAME.corvantile-tmp-" and six letters or digits, in
// the folder of the file replaced. The save holds an advisory lock (flock) on it until it is
// renamed; one whose lock is free is what a killed save left, and the next save of NAME removes
// it (regular files of this user only). A process reads a folder for them only when the folder
// changed since it last saved there (the folder's times tell); the ones it saw and could not
// remove then it remembers and checks again. So only a save that began while this process was
// saving into the same folder, or within the same tick of the folder's clock after that, and
// then died, is left to the next process that saves its file.
//
// The bytes reach the disk (fsync) before the rename: after a crash the name holds the old file
// or the whole new one, never a part.
//
// A file batch (a script run once for every record of a table: thousands of small files) pays
// for that disk round once instead of once a file. While a batch is open a regular file's save
// writes its temporary file and keeps it, locked and not renamed; the commit puts the contents
// of all kept files on the disk together, then renames each over its file in the order they were
// saved, and makes each folder's new names lasting (one fsync a folder). Getting the contents on
// the disk is one syncfs a file system where that call reports a failed write-back (Linux 5.8
// on, not FUSE), else an fsync a file as without a batch. A crash or a kill at any moment still
// leaves every name with its old file or its whole new one; the temporary files left are what
// the next save of each name removes. Until the commit other programs see the old files; the
// library's own reads of a kept file commit first. A batch still open when the process exits
// normally is committed then.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "core/Files.h"

namespace corvantile {

// Failure with the system's reason when the file cannot be written, or with the time waited when
// a FIFO's or device's reader took nothing for the stall limit of files. opened, when given, runs
// once the destination is open (the temporary file made, or the device opened), before any byte
// is written; a destination that cannot be opened never runs it.
void WriteFileReplacing(const std::string& path, std::string_view bytes,
                        const std::function<void()>& opened = {});
// The same for bytes in pieces, written one after the other.
void WriteFileReplacing(const std::string& path, const RepeatedBytes& bytes,
                        const std::function<void()>& opened = {});

// The saves a batch keeps before it commits by itself: each holds a descriptor, and the bytes
// are the disk's work at the commit. A host's batch of thousands of labels commits every 256
// files (64 MiB), well inside the usual limit of 1024 descriptors.
inline constexpr size_t kMaxPendingFiles = 256;
inline constexpr uint64_t kMaxPendingBytes = uint64_t{64} << 20;

// Opens the process's file batch: true when it did, false when one was open already (which stays
// open; batches do not nest, the first commit ends it). From here on, saves of regular (or new)
// files are kept until the commit; devices and FIFOs are written at once as ever. A save that fails
// fails at once as without a batch, and the file keeps what it held (or what an earlier save of it
// in the batch gave it). A second save of a file in the batch replaces the first, whose temporary
// file goes at once.
bool BeginFileBatch();
// Whether a batch is open (in this process: a forked child writes at once).
bool FileBatchOpen();
// Commits what the batch kept and closes it; nothing happens without an open batch. Throws a
// Failure naming every file that was not saved ("cannot write NAME: reason", joined by "; "),
// those of commits the batch made by itself or before a read included. A file whose bytes did
// not reach the disk keeps its old content and its temporary file is removed; the others are
// renamed all the same.
void CommitFileBatch();
// Commits the batch's kept saves (the batch stays open) when one of them is of the file the
// path names (links followed, any spelling of its folder), so that what opens the path reads
// what was saved: appends, images and documents loaded. At once when nothing is kept.
void CommitFileBatchIfPending(const std::string& path);

// A batch for the life of the object, unless one was open already (whose owner commits it): the
// destructor commits what is still kept and drops the failure; commit() reports it.
class ScopedFileBatch {
 public:
  ScopedFileBatch() : owner_(BeginFileBatch()) {}
  ~ScopedFileBatch();
  ScopedFileBatch(const ScopedFileBatch&) = delete;
  ScopedFileBatch& operator=(const ScopedFileBatch&) = delete;
  void commit() {
    if (!std::exchange(owner_, false)) return;
    CommitFileBatch();
  }

 private:
  bool owner_;
};

}  // namespace corvantile
