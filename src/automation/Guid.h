// GUIDs in their registry spelling: {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, upper case.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "corvantile/com.h"

namespace corvantile {

std::string GuidToString(const GUID& guid);
// Accepts either case, with or without the braces.
std::optional<GUID> ParseGuid(std::string_view text);

}  // namespace corvantile
