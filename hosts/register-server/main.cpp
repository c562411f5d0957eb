// register-server: writes the server library's registration into the system-wide classes root
// (Morvexant/ClassesRoot.ini in the first folder of XDG_CONFIG_DIRS, /etc/xdg by default), or
// removes it. The library's own package runs it from its maintainer scripts, so that every host
// finds the server by its ProgID as soon as the library is installed, with or without quendrik.
//   register-server --register LIBRARY
//   register-server --unregister LIBRARY
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "client/AutomationClient.h"

namespace {

constexpr int kSucceeded = 0;
constexpr int kFailed = 1;
constexpr int kUsageError = 2;

int Usage() {
  std::cerr << "usage: register-server --register LIBRARY\n"
               "   or: register-server --unregister LIBRARY\n"
               "Registers the server LIBRARY in the system-wide classes root, or removes its\n"
               "registration.\n";
  return kUsageError;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Usage();
  const std::string_view action = argv[1];
  const bool registering = action == "--register";
  if (!registering && action != "--unregister") return Usage();
  const std::string library = argv[2];
  if (library.empty()) return Usage();

  std::string error;
  auto server = corvantile::host::ServerLibrary::Open(library, error);
  if (!server) {
    std::cerr << "register-server: " << error << "\n";
    return kFailed;
  }
  // The server writes the classes root QUENDRIK_REGISTRY names: here the system-wide one.
  const std::string root = corvantile::host::SystemClassesRootFile();
  setenv("QUENDRIK_REGISTRY", root.c_str(), 1);
  const HRESULT hr = registering ? server->Register() : server->Unregister();
  if (FAILED(hr)) {
    const std::string reason = corvantile::host::PublishedErrorText(*server);
    std::cerr << "register-server: " << action << " failed (0x" << std::hex
              << static_cast<unsigned>(hr) << std::dec
              << "): " << (reason.empty() ? "cannot write " + root : reason) << "\n";
    return kFailed;
  }
  return kSucceeded;
}
