// The library's named ports as a PAPPL device scheme: port://NAME is the port NAME as every
// thermal job of the library finds it (QUENDRIK_PORT_<NAME>, then the [Ports] settings, then the
// parallel port of that number), with the same time limits.
#pragma once

namespace corvantile::printerapp {

inline constexpr const char* kPortScheme = "port";

void AddPortScheme();

}  // namespace corvantile::printerapp
