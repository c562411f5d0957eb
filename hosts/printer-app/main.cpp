// corvantile-printer-app: an IPP Everywhere printer application for the EZ-series and Citizen
// CLP-521 label printers, on PAPPL's main loop and its standard sub-commands.
#include <pappl/pappl.h>

#include "Drivers.h"
#include "PortDevice.h"
#include "System.h"

int main(int argc, char* argv[]) {
  corvantile::printerapp::AddPortScheme();
  return papplMainloop(argc, argv, CORVANTILE_VERSION, nullptr,
                       corvantile::printerapp::DriverCount(), corvantile::printerapp::DriverList(),
                       corvantile::printerapp::AutoAddCallback,
                       corvantile::printerapp::DriverCallback, nullptr, nullptr,
                       corvantile::printerapp::MakeSystem, nullptr, nullptr);
}
