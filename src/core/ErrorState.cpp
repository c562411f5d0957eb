#include "core/ErrorState.h"

#include "core/Codec.h"

namespace corvantile {

void TErrorInfo::Fail(std::string_view descriptionUtf8) {
  Description = Utf8ToCp1251(descriptionUtf8);
  ErrorType = 1;
}

}  // namespace corvantile
