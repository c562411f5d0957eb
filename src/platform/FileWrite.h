// Files written whole or not at all: the bytes go to a temporary file beside the target, which
// is renamed over it only when everything was written, so a failure keeps the earlier file.
#pragma once

#include <string>
#include <string_view>

namespace corvantile {

// Failure with the system's reason when the file cannot be written.
void WriteFileReplacing(const std::string& path, std::string_view bytes);

}  // namespace corvantile
