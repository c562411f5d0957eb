// The type library of the server described as IDL text, made from the member table.
#pragma once

#include <iterator>
#include <string>

#include "automation/MemberTable.h"
#include "corvantile/LabelImage.h"

namespace corvantile {

inline constexpr const char* kLibraryName = "Corvantile";
inline constexpr const char* kLibraryHelp = "Quendrik";
inline constexpr const char* kInterfaceHelp = "Dispatch interface for LabelImage Object";
inline constexpr const char* kInterface2Help =
    "Dispatch interface for LabelImage Object with two-dimensional barcodes";
inline constexpr const char* kInterface3Help =
    "Dispatch interface for LabelImage Object with PNG, SVG and PDF files";
inline constexpr const char* kClassHelp = "LabelImage Object";
// The library's version, which its class shares; an interface keeps the version of the library
// it first appeared in.
inline constexpr const char* kLibraryVersion = "1.8";

// Every interface of the class with its identifier and its type library entry, oldest first.
struct InterfaceEntry {
  Interface id;
  const IID& iid;
  const char* version;
  const char* help;
};
inline constexpr InterfaceEntry kInterfaceEntries[] = {
    {Interface::ILabelImage, IID_ILabelImage, "1.6", kInterfaceHelp},
    {Interface::ILabelImage2, IID_ILabelImage2, "1.7", kInterface2Help},
    {Interface::ILabelImage3, IID_ILabelImage3, kLibraryVersion, kInterface3Help},
};
static_assert(std::size(kInterfaceEntries) == std::size(kInterfaces));

// Whether iid names one of the class's interfaces.
inline bool IsLabelImageInterface(const IID& iid) {
  for (const InterfaceEntry& entry : kInterfaceEntries)
    if (entry.iid == iid) return true;
  return false;
}

const std::string& TypeLibraryText();

}  // namespace corvantile
