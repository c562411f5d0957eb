// Writes the C++ side of the interfaces (ILabelImage, ILabelImage2, ILabelImage3) from the member
// table, one function for each row in its order:
//   corvantile_make_interface TEMPLATE HEADER FOLDER
// HEADER is the public <corvantile/LabelImage.h>: TEMPLATE with each interface's marker line
// replaced by the functions of that interface's rows. FOLDER receives what the library compiles
// in:
//   ComObjectMembers.inc   LabelImageObject's overrides, each forwarding to the label object
//   LabelImageMembers.inc  TLabelImage's declarations of the operations
//   InterfaceFunctions.h   the functions of all interfaces as one list, which dispatch walks
// A program rather than X-macros, because the public header has to stay plain C++17 for hosts
// to read, without the table (C++20, internal) behind it.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "automation/MemberTable.h"

namespace corvantile {
namespace {

// The line of the template that an interface's functions replace.
std::string Marker(Interface owner) {
  std::string name(InterfaceName(owner));
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return "@" + name + "_FUNCTIONS@";
}
constexpr std::string_view kMadeBy =
    "// Made by corvantile_make_interface from the member table; do not edit.\n";
constexpr std::string_view kMadeFromTemplate =
    "// Made by corvantile_make_interface from LabelImage.h.in and the member table; do not "
    "edit.\n";
// The line length of .clang-format, which the written declarations keep.
constexpr size_t kColumns = 100;

// How a value type is written at the interface and where the label object receives it.
std::string InterfaceType(ParamType type) {
  switch (type) {
    case ParamType::Long:
      return "int32_t";
    case ParamType::String:
      return "BSTR";
    case ParamType::Variant:
      return "VARIANT";
  }
  return "?";
}

std::string ImplementationType(ParamType type) {
  switch (type) {
    case ParamType::Long:
      return "int32_t";
    case ParamType::String:
      return "std::u16string_view";
    case ParamType::Variant:
      return "const VARIANT&";
  }
  return "?";
}

struct Parameter {
  std::string type;
  std::string name;
};

// A method's own parameters, or a property's one Value: a pointer to it for a get.
std::vector<Parameter> Parameters(const Member& m, std::string (*spell)(ParamType)) {
  std::vector<Parameter> list;
  switch (m.kind) {
    case MemberKind::Method:
      for (const Param& p : m.params)
        list.push_back({spell(p.type), std::string(p.name)});
      break;
    case MemberKind::PropertyGet:
      list.push_back({InterfaceType(m.value) + "*", "Value"});
      break;
    case MemberKind::PropertyPut:
      list.push_back({spell(m.value), "Value"});
      break;
  }
  return list;
}

std::vector<std::string> Declared(const std::vector<Parameter>& list) {
  std::vector<std::string> items;
  for (const Parameter& p : list)
    items.push_back(p.type + " " + p.name);
  return items;
}

std::vector<std::string> Named(const std::vector<Parameter>& list) {
  std::vector<std::string> items;
  for (const Parameter& p : list)
    items.push_back(p.name);
  return items;
}

// head(items)tail on as few lines as clang-format puts it: as many items on a line as fit, the
// others continued under the first.
std::string Packed(const std::string& head, const std::vector<std::string>& items,
                   std::string_view tail) {
  std::string out = head + "(";
  const size_t indent = out.size();
  size_t lineStart = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string piece = items[i] + (i + 1 < items.size() ? "," : "");
    if (i > 0) {
      const size_t last = i + 1 < items.size() ? 0 : 1 + tail.size();
      if (out.size() - lineStart + 1 + piece.size() + last > kColumns) {
        out += '\n';
        lineStart = out.size();
        out += std::string(indent, ' ');
      } else {
        out += ' ';
      }
    }
    out += piece;
  }
  return out + ")" + std::string(tail) + "\n";
}

std::string PublicFunctions(Interface owner) {
  std::string out;
  for (const Member& m : MembersOf(owner))
    out += Packed("  virtual HRESULT " + FunctionName(m), Declared(Parameters(m, InterfaceType)),
                  " = 0;");
  return out;
}

std::string ComObjectMembers() {
  std::string out(kMadeBy);
  for (size_t i = 0; i < kMembers.size(); ++i) {
    const Member& m = kMembers[i];
    const std::vector<Parameter> list = Parameters(m, InterfaceType);
    out += Packed("  HRESULT " + FunctionName(m), Declared(list), " override {");
    out += Packed(
        "    return Forward<" + std::to_string(i) + ", &TLabelImage::" + FunctionName(m) + ">",
        Named(list), ";");
    out += "  }\n";
  }
  return out;
}

std::string LabelImageMembers() {
  std::string out(kMadeBy);
  for (const Member& m : kMembers)
    out += Packed("  HRESULT " + FunctionName(m), Declared(Parameters(m, ImplementationType)), ";");
  return out;
}

std::string InterfaceFunctions() {
  std::string out(kMadeBy);
  out +=
      R"(// The functions of the interfaces in interface order, entry n standing for row n of the member
// table.
#pragma once

#include <tuple>

#include "corvantile/LabelImage.h"

namespace corvantile {

inline constexpr std::tuple kInterfaceFunctions{
)";
  for (const Member& m : kMembers)
    out += "    &" + std::string(InterfaceName(m.owner)) + "::" + FunctionName(m) + ",\n";
  out += "};\n\n}  // namespace corvantile\n";
  return out;
}

bool Fail(const std::string& what, const std::filesystem::path& path, const std::string& why) {
  std::fprintf(stderr, "corvantile_make_interface: %s %s: %s\n", what.c_str(), path.c_str(),
               why.c_str());
  return false;
}

bool ReadFile(const std::filesystem::path& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  text = all.str();
  return true;
}

// A file that already holds the text keeps its time, so a change of the table that leaves the
// interface as it was (a description) rebuilds nothing that includes it. Otherwise the text is
// written beside the file and renamed over it, so a failed run leaves no half file.
bool WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::string old;
  if (ReadFile(path, old) && old == text) return true;
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  if (error) return Fail("cannot make the folder of", path, error.message());
  std::filesystem::path temporary = path;
  temporary += ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) return Fail("cannot write", temporary, std::strerror(errno));
  }
  std::filesystem::rename(temporary, path, error);
  if (error) return Fail("cannot write", path, error.message());
  return true;
}

// The template with each interface's marker line replaced by its functions.
bool PublicHeader(const std::filesystem::path& templatePath, std::string& header) {
  std::string text;
  if (!ReadFile(templatePath, text)) return Fail("cannot read", templatePath, std::strerror(errno));
  for (Interface owner : kInterfaces) {
    const std::string line = Marker(owner) + "\n";
    const size_t at = text.find(line);
    if (at == std::string::npos || (at > 0 && text[at - 1] != '\n') ||
        text.find(line, at + 1) != std::string::npos)
      return Fail("expected one line", templatePath, Marker(owner));
    text = text.substr(0, at) + PublicFunctions(owner) + text.substr(at + line.size());
  }
  header = std::string(kMadeFromTemplate) + text;
  return true;
}

}  // namespace
}  // namespace corvantile

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: corvantile_make_interface TEMPLATE HEADER FOLDER\n");
    return 2;
  }
  using namespace corvantile;
  const std::filesystem::path folder = argv[3];
  std::string header;
  const bool ok = PublicHeader(argv[1], header) && WriteFile(argv[2], header) &&
                  WriteFile(folder / "ComObjectMembers.inc", ComObjectMembers()) &&
                  WriteFile(folder / "LabelImageMembers.inc", LabelImageMembers()) &&
                  WriteFile(folder / "InterfaceFunctions.h", InterfaceFunctions());
  return ok ? 0 : 1;
}
