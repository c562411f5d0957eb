// The type library of the server described as IDL text, made from the member table.
#pragma once

#include <string>

namespace corvantile {

inline constexpr const char* kLibraryName = "Corvantile";
inline constexpr const char* kLibraryHelp = "Quendrik";
inline constexpr const char* kInterfaceHelp = "Dispatch interface for LabelImage Object";
inline constexpr const char* kInterface2Help =
    "Dispatch interface for LabelImage Object with two-dimensional barcodes";
inline constexpr const char* kClassHelp = "LabelImage Object";
// The library's version, which its class shares; an interface keeps the version of the library
// it first appeared in.
inline constexpr const char* kLibraryVersion = "1.7";
inline constexpr const char* kInterfaceVersion = "1.6";
inline constexpr const char* kInterface2Version = "1.7";

const std::string& TypeLibraryText();

}  // namespace corvantile
