// corvantile-printer-app: an IPP Everywhere printer application for the EZ-series and Citizen
// CLP-521 label printers, on PAPPL's main loop and its standard sub-commands.
#include <pappl/pappl.h>

#include <string_view>

#include "Drivers.h"
#include "PortDevice.h"
#include "System.h"

namespace {

// Whether the sub-command is "server": the first argument that is neither an option nor an
// option's value. PAPPL's main loop also makes a system for other sub-commands (to list the
// drivers), which must not listen or watch jobs.
bool RunsServer(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (argument == "--") break;
    if (argument.size() > 1 && argument[0] == '-') {
      // Options with a value: -d PRINTER, -j JOB, -m DRIVER, -n COPIES, -o NAME=VALUE, -u URI,
      // -v DEVICE, given apart or joined.
      if (argument.size() == 2 &&
          std::string_view("djmnouv").find(argument[1]) != std::string_view::npos)
        ++i;
      continue;
    }
    return argument == "server";
  }
  return false;
}

}  // namespace

int main(int argc, char* argv[]) {
  corvantile::printerapp::AddPortScheme();
  corvantile::printerapp::SystemRole role{.server = RunsServer(argc, argv)};
  return papplMainloop(argc, argv, CORVANTILE_VERSION, nullptr,
                       corvantile::printerapp::DriverCount(), corvantile::printerapp::DriverList(),
                       corvantile::printerapp::AutoAddCallback,
                       corvantile::printerapp::DriverCallback, nullptr, nullptr,
                       corvantile::printerapp::MakeSystem, nullptr, &role);
}
