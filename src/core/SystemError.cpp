#include "core/SystemError.h"

#include <string.h>

namespace corvantile {

std::string SystemErrorText(int errorNumber) {
  char buffer[256];
  // The GNU variant may return a static text instead of filling the buffer.
  const char* text = strerror_r(errorNumber, buffer, sizeof buffer);
  return text != nullptr ? text : "";
}

}  // namespace corvantile
