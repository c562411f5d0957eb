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
#pragma once

#include <functional>
#include <string>
#include <string_view>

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

}  // namespace corvantile
