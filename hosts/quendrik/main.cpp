// quendrik: runs call scripts against a LabelImage object, created by its ProgID through the
// classes root or from a library named on the command line.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "client/AutomationClient.h"
#include "quendrik/Runner.h"

namespace {

constexpr const char* kUsage =
    "usage: quendrik [--library PATH] [--keep-going] [--no-wait] SCRIPT...\n"
    "                                  run call scripts (- reads stdin); while a preview window\n"
    "                                  is open the host keeps running it, unless --no-wait\n"
    "       quendrik [--library PATH] --register | --unregister\n"
    "       quendrik [--library PATH] --typelib | --version\n"
    "       quendrik --help\n"
    "\n"
    "Objects are created by the ProgID Corvantile.LabelImage through the classes root\n"
    "(QUENDRIK_REGISTRY names its file) unless --library names the library.\n";

using corvantile::host::ServerLibrary;

bool ReadScript(const std::string& name, std::string& text) {
  std::ostringstream buffer;
  if (name == "-") {
    buffer << std::cin.rdbuf();
  } else {
    std::ifstream in(name, std::ios::binary);
    if (!in) return false;
    buffer << in.rdbuf();
  }
  text = buffer.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string library;
  std::string action;
  bool keepGoing = false;
  bool wait = true;
  std::vector<std::string> scripts;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "--library" && i + 1 < argc) {
      library = argv[++i];
    } else if (arg == "--keep-going") {
      keepGoing = true;
    } else if (arg == "--no-wait") {
      wait = false;
    } else if (arg == "--register" || arg == "--unregister" || arg == "--typelib" ||
               arg == "--version") {
      action = arg;
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
      std::cerr << "quendrik: unknown option " << arg << "\n" << kUsage;
      return 2;
    } else {
      scripts.push_back(arg);
    }
  }
  if (action.empty() && scripts.empty()) {
    std::cerr << kUsage;
    return 2;
  }

  std::string error;
  if (library.empty()) {
    auto registered = corvantile::host::ResolveProgId("Corvantile.LabelImage", error);
    if (registered) {
      library = *registered;
    } else if (!action.empty()) {
      library = corvantile::host::LibraryBesideProgram();  // registering needs no registry yet
    } else {
      std::cerr << "quendrik: " << error << "; run quendrik --register or pass --library\n";
      return 1;
    }
  }
  auto server = ServerLibrary::Open(library, error);
  if (!server) {
    std::cerr << "quendrik: " << error << "\n";
    return 1;
  }

  if (action == "--register" || action == "--unregister") {
    HRESULT hr = action == "--register" ? server->Register() : server->Unregister();
    if (FAILED(hr)) {
      std::cerr << "quendrik: " << action.substr(2) << " failed (0x" << std::hex
                << static_cast<unsigned>(hr) << ")\n";
      return 1;
    }
    return 0;
  }
  if (action == "--typelib") {
    std::cout << server->TypeLibraryText();
    return 0;
  }
  if (action == "--version") {
    const auto& v = server->Version();
    std::cout << v.productName << " " << v.fileVersion[0] << "." << v.fileVersion[1] << "."
              << v.fileVersion[2] << "." << v.fileVersion[3] << " (" << server->path() << ")\n";
    return 0;
  }

  bool ok = true;
  for (const std::string& name : scripts) {
    std::string text;
    if (!ReadScript(name, text)) {
      std::cerr << "quendrik: cannot read " << name << "\n";
      ok = false;
      if (!keepGoing) break;
      continue;
    }
    corvantile::ComPtr<IDispatch> object;
    if (FAILED(server->CreateObject(object, error))) {
      std::cerr << "quendrik: " << error << "\n";
      return 1;
    }
    corvantile::host::Runner runner(*server, *object.get(), std::cout, std::cerr);
    bool ran = runner.Run(name, text, {.keepGoing = keepGoing});
    // A page preview the script opened stays usable until the person closes it.
    server->ServiceWindows(wait);
    if (!ran) {
      ok = false;
      if (!keepGoing) break;
    }
  }
  return ok ? 0 : 1;
}
