#include "platform/Spooler.h"

#include <cups/cups.h>

#include <memory>

namespace corvantile {

std::vector<std::string> InstalledPrinters() {
  cups_dest_t* dests = nullptr;
  int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  auto release = [count](cups_dest_t* d) { cupsFreeDests(count, d); };
  std::unique_ptr<cups_dest_t, decltype(release)> owner(dests, release);
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i)
    if (dests[i].instance == nullptr) names.emplace_back(dests[i].name);
  return names;
}

}  // namespace corvantile
