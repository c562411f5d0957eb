#include "automation/TypeLibrary.h"

#include <cstdio>
#include <sstream>

#include "automation/Guid.h"
#include "automation/MemberTable.h"
#include "corvantile/LabelImage.h"

namespace corvantile {
namespace {

std::string Uuid(const GUID& g) {
  std::string text = GuidToString(g);
  return text.substr(1, text.size() - 2);
}

std::string DispidText(DISPID id) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(id));
  return text;
}

void WriteMember(std::ostringstream& out, const Member& m) {
  out << "    [";
  if (m.kind == MemberKind::PropertyGet) out << "propget, ";
  if (m.kind == MemberKind::PropertyPut) out << "propput, ";
  out << "id(" << DispidText(m.dispid) << ")]\n    HRESULT _stdcall " << m.name << "(";
  switch (m.kind) {
    case MemberKind::Method:
      for (size_t i = 0; i < m.params.size(); ++i)
        out << (i ? ", " : "") << "[in] " << IdlTypeName(m.params[i].type) << " "
            << m.params[i].name;
      break;
    case MemberKind::PropertyGet:
      out << "[out, retval] " << IdlTypeName(m.value) << "* Value";
      break;
    case MemberKind::PropertyPut:
      out << "[in] " << IdlTypeName(m.value);  // the put's parameter has no name
      break;
  }
  out << ");\n";
}

// Each interface lists the members it declares; a derived one names its base.
void WriteInterface(std::ostringstream& out, const InterfaceEntry& i) {
  out << "  [\n    uuid(" << Uuid(i.iid) << "),\n    version(" << i.version
      << "),\n    helpstring(\"" << i.help
      << "\"),\n    dual,\n    oleautomation\n  ]\n  interface " << InterfaceName(i.id) << ": "
      << BaseName(i.id) << "\n  {\n";
  for (const Member& m : MembersOf(i.id))
    WriteMember(out, m);
  out << "  };\n\n";
}

std::string Build() {
  std::ostringstream out;
  out << "[\n  uuid(" << Uuid(LIBID_Corvantile) << "),\n  version(" << kLibraryVersion
      << "),\n  helpstring(\"" << kLibraryHelp << "\")\n]\nlibrary " << kLibraryName
      << "\n{\n  importlib(\"stdole2.tlb\");\n\n";
  for (const InterfaceEntry& i : kInterfaceEntries)
    out << "  interface " << InterfaceName(i.id) << ";\n";
  out << "  coclass LabelImage;\n\n";
  for (const InterfaceEntry& i : kInterfaceEntries)
    WriteInterface(out, i);
  out << "  [\n    uuid(" << Uuid(CLSID_LabelImage) << "),\n    version(" << kLibraryVersion
      << "),\n    helpstring(\"" << kClassHelp
      << "\"),\n    appobject,\n    predeclid\n  ]\n  coclass LabelImage\n  {\n"
      << "    [default] interface " << InterfaceName(kDefaultInterface) << ";\n  };\n\n};\n";
  return out.str();
}

}  // namespace

const std::string& TypeLibraryText() {
  static const std::string text = Build();
  return text;
}

}  // namespace corvantile
