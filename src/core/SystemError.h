// The operating system's message text for an error number.
#pragma once

#include <string>

namespace corvantile {

std::string SystemErrorText(int errorNumber);

}  // namespace corvantile
