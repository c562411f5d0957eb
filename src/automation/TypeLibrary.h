// The type library of the server described as IDL text, made from the member table.
#pragma once

#include <string>

namespace corvantile {

inline constexpr const char* kLibraryName = "Corvantile";
inline constexpr const char* kLibraryHelp = "Quendrik";
inline constexpr const char* kInterfaceHelp = "Dispatch interface for LabelImage Object";
inline constexpr const char* kClassHelp = "LabelImage Object";
inline constexpr const char* kLibraryVersion = "1.6";

const std::string& TypeLibraryText();

}  // namespace corvantile
