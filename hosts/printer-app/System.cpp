#include "System.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "Delivery.h"
#include "Images.h"
#include "LabelPages.h"
#include "Strings.h"

namespace corvantile::printerapp {
namespace {

pappl_loglevel_t LogLevel(const char* name) {
  std::string_view level = name != nullptr ? name : "";
  if (level == "fatal") return PAPPL_LOGLEVEL_FATAL;
  if (level == "error") return PAPPL_LOGLEVEL_ERROR;
  if (level == "warn") return PAPPL_LOGLEVEL_WARN;
  if (level == "info") return PAPPL_LOGLEVEL_INFO;
  if (level == "debug") return PAPPL_LOGLEVEL_DEBUG;
  return PAPPL_LOGLEVEL_WARN;
}

}  // namespace

pappl_system_t* MakeSystem(int optionCount, cups_option_t* options, void* context) {
  const bool server = context != nullptr && static_cast<const SystemRole*>(context)->server;
  auto option = [&](const char* name) { return cupsGetOption(name, optionCount, options); };
  const char* port = option("server-port");
  int portNumber = port != nullptr ? std::atoi(port) : 0;
  if (port != nullptr && (portNumber < 1 || portNumber > 65535)) {
    std::fprintf(stderr, "corvantile-printer-app: Bad server-port value '%s'.\n", port);
    return nullptr;
  }
  if (const char* timeout = option("device-timeout")) {
    int seconds = std::atoi(timeout);
    if (seconds < 1 || seconds > 3600) {
      std::fprintf(stderr, "corvantile-printer-app: Bad device-timeout value '%s'.\n", timeout);
      return nullptr;
    }
    SetDeviceTimeout(seconds);
  }
  const char* spool = option("spool-directory");
  const char* log = option("log-file");
  const char* name = option("server-name");
  const char* listen = option("listen-hostname");
  // A server on the loopback address alone has nobody on the wire to hide from and no name a
  // certificate could carry: it speaks plain IPP (and says so in uri-security-supported).
  std::string_view listenName = listen != nullptr ? listen : "";
  const bool loopback =
      listenName == "localhost" || listenName == "127.0.0.1" || listenName == "::1";
  unsigned flags = PAPPL_SOPTIONS_MULTI_QUEUE | PAPPL_SOPTIONS_WEB_INTERFACE |
                   PAPPL_SOPTIONS_WEB_LOG | PAPPL_SOPTIONS_WEB_NETWORK |
                   PAPPL_SOPTIONS_WEB_SECURITY;
  flags |= loopback ? PAPPL_SOPTIONS_NO_TLS : PAPPL_SOPTIONS_WEB_TLS;
  pappl_system_t* system = papplSystemCreate(
      static_cast<pappl_soptions_t>(flags), name != nullptr ? name : "Corvantile Label Printers",
      portNumber, "_print,_universal", spool, log != nullptr ? log : "-",
      LogLevel(option("log-level")), option("auth-service"), false);
  if (system == nullptr) return nullptr;
  if (server && !papplSystemAddListeners(system, listen != nullptr ? listen : nullptr)) {
    std::fprintf(stderr, "corvantile-printer-app: Cannot listen on %s port %d.\n",
                 listen != nullptr ? listen : "all addresses", papplSystemGetHostPort(system));
    papplSystemDelete(system);
    return nullptr;
  }
  if (const char* group = option("admin-group")) papplSystemSetAdminGroup(system, group);
  // PAPPL looks for a filter to the printer's own language before its raster ones.
  // (Rasters PAPPL streams to the raster callbacks itself, cut to the medium at 203 dpi.)
  for (std::string_view format : {kEZFormat, kCitizenFormat})
    for (const char* image : {"image/png", "image/jpeg"})
      papplSystemAddMIMEFilter(system, image, format.data(), PrintImageFile, nullptr);
  // The texts localise the web pages. PAPPL 1.3 appends another printer-strings-languages-
  // supported to a printer's attributes at every Get-Printer-Attributes while a strings file
  // is offered, which breaks the response; so the files are taken back as resources once PAPPL
  // has read them, and the web pages keep what it read.
  for (const LocalizedStrings& strings : kLocalizedStrings) {
    papplSystemAddStringsData(system, strings.path, strings.language, strings.text);
    papplSystemRemoveResource(system, strings.path);
  }
  if (server) WatchJobs(system);
  papplSystemSetFooterHTML(system, "Corvantile label printers: EZ2, EZ4 and Citizen CLP-521.");
  return system;
}

}  // namespace corvantile::printerapp
