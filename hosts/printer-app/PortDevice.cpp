/*
 * Gives PAPPL a device scheme whose URIs carry the names of the library's ports. ListPorts makes
 * such URIs, and OpenDevice takes the name back out of one and opens the port. The resulting
 * OpenPort hangs on the PAPPL device as its data, where WriteDevice finds it, until CloseDevice
 * takes it off and frees it. Data flows one way, to the printer.
 */
#include "PortDevice.h"

#include <pappl/pappl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/Ports.h"

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace corvantile::printerapp {
namespace {

struct OpenPort {
  std::string name;
  PortHandle handle;
};

OpenPort* PortOf(pappl_device_t* device) {
  return static_cast<OpenPort*>(papplDeviceGetData(device));
}

// Whatever follows the scheme, less trailing slashes, so "://LPT1/" after the scheme gives LPT1.
// Another scheme or a missing name gives an empty string, which OpenDevice rejects.
std::string PortName(const char* uri) {
  std::string_view rest = uri;
  const std::string prefix = std::string(kPortScheme) + "://";
  if (rest.substr(0, prefix.size()) != prefix) return {};
  rest.remove_prefix(prefix.size());
  while (!rest.empty() && rest.back() == '/')
    rest.remove_suffix(1);
  return std::string(rest);
}

bool ListPorts(pappl_device_cb_t found, void* data, pappl_deverror_cb_t, void*) {
  std::vector<std::string> names;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view variable = *entry;
    constexpr std::string_view kPrefix = "QUENDRIK_PORT_";
    if (variable.substr(0, kPrefix.size()) != kPrefix) continue;
    variable.remove_prefix(kPrefix.size());
    // QUENDRIK_PORT_LPT1=/dev/usb/lp0 yields LPT1; the value is not used here, as PortDevicePath
    // resolves the name below.
    names.emplace_back(variable.substr(0, variable.find('=')));
  }
  // The standard names are tried even when no variable sets them, but not twice.
  for (const char* lpt : {"LPT1", "LPT2", "LPT3"})
    if (std::find(names.begin(), names.end(), lpt) == names.end()) names.emplace_back(lpt);
  for (const std::string& name : names) {
    // Ports whose device is there: a file or device, or a network printer.
    std::optional<std::string> path = PortDevicePath(name);
    // Socket paths are not files, so access() would drop them; they are listed without a check
    // that the printer answers.
    if (!path || (path->rfind("socket://", 0) != 0 && access(path->c_str(), F_OK) != 0)) continue;
    std::string uri = std::string(kPortScheme) + "://" + name;
    std::string info = "Port " + name + " (" + *path + ")";
    // A true result from the callback ends the listing and is passed on.
    if (found(info.c_str(), uri.c_str(), "", data)) return true;
  }
  return false;
}

bool OpenDevice(pappl_device_t* device, const char* uri, const char*) {
  auto port = std::make_unique<OpenPort>();
  port->name = PortName(uri);
  if (port->name.empty()) {
    papplDeviceError(device, "Not a port: %s", uri);
    return false;
  }
  if (int error = port->handle.open(port->name); error != 0) {
    papplDeviceError(device, "Unable to open port %s: %s", port->name.c_str(),
                     PortErrorText(error).c_str());
    return false;
  }
  // Ownership moves to the device only once the port is open; on the error returns above, the
  // unique_ptr still frees it.
  papplDeviceSetData(device, port.release());
  return true;
}

void CloseDevice(pappl_device_t* device) {
  // Takes ownership back and clears the device's pointer, so no later call finds the freed port. A
  // device without data is left alone.
  std::unique_ptr<OpenPort> port(PortOf(device));
  papplDeviceSetData(device, nullptr);
  if (port) port->handle.flushAndClose();
}

ssize_t ReadDevice(pappl_device_t*, void*, size_t) {
  return 0;  // ports are written only
}

ssize_t WriteDevice(pappl_device_t* device, const void* buffer, size_t bytes) {
  OpenPort* port = PortOf(device);
  if (port == nullptr) return -1;
  std::string_view piece(static_cast<const char*>(buffer), bytes);
  if (int error = port->handle.write(RepeatedBytes::Whole(piece), PortTimeouts{}); error != 0) {
    papplDeviceError(device, "Unable to write to port %s: %s", port->name.c_str(),
                     PortErrorText(error).c_str());
    return -1;
  }
  // All or nothing: the full count or -1, never a partial count that the caller would have to
  // continue from.
  return static_cast<ssize_t>(bytes);
}

pappl_preason_t DeviceStatus(pappl_device_t*) {
  // Nothing is read from a port, so there is no printer condition to report.
  return PAPPL_PREASON_NONE;
}

char* DeviceId(pappl_device_t*, char* buffer, size_t size) {
  // With size 0 there is no room even for the terminator, so the buffer is left untouched.
  if (size > 0) buffer[0] = '\0';
  return buffer;
}

}  // namespace

void AddPortScheme() {
  // PAPPL makes its own schemes with the first question about one; adding ours first would
  // leave them out.
  (void)papplDeviceIsSupported("socket://localhost");
  papplDeviceAddScheme(kPortScheme, PAPPL_DEVTYPE_CUSTOM_LOCAL, ListPorts, OpenDevice, CloseDevice,
                       ReadDevice, WriteDevice, DeviceStatus, DeviceId);
}

}  // namespace corvantile::printerapp
