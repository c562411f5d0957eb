// The system's installed printers, as the CUPS server named by the usual environment
// (CUPS_SERVER, client.conf) lists them. A server that cannot be reached lists none.
#pragma once

#include <string>
#include <vector>

namespace corvantile {

std::vector<std::string> InstalledPrinters();

}  // namespace corvantile
