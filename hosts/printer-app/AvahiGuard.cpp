// PAPPL 1.3 lists network printers through Avahi even when its Avahi client could not be made
// (no daemon running, as in a container): libavahi-client then fails an assertion and takes the
// whole server down, for instance when someone opens the "Add Printer" page. This definition
// stands in for libavahi-client's in the program and answers "no browser" for a missing client,
// which PAPPL reports as a listing that found nothing; with a client it is Avahi's own.
#include <avahi-client/lookup.h>
#include <dlfcn.h>

extern "C" __attribute__((visibility("default"))) AvahiServiceBrowser* avahi_service_browser_new(
    AvahiClient* client, AvahiIfIndex interface, AvahiProtocol protocol, const char* type,
    const char* domain, AvahiLookupFlags flags, AvahiServiceBrowserCallback callback, void* data) {
  if (client == nullptr) return nullptr;
  using Create =
      AvahiServiceBrowser* (*)(AvahiClient*, AvahiIfIndex, AvahiProtocol, const char*, const char*,
                               AvahiLookupFlags, AvahiServiceBrowserCallback, void*);
  static const auto avahi = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "avahi_service_browser_new"));
  return avahi != nullptr ? avahi(client, interface, protocol, type, domain, flags, callback, data)
                          : nullptr;
}
