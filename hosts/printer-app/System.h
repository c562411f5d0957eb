// The printer application's system: PAPPL's system object made from the standard server options,
// with the application's own document filters and the texts of its settings in English and
// Russian. PAPPL's main loop adds the local socket, the drivers and the state file to it.
#pragma once

#include <pappl/pappl.h>

namespace corvantile::printerapp {

// What the system is made for: the server, or another sub-command that only asks it things.
struct SystemRole {
  bool server = false;
};

// context: the SystemRole.
pappl_system_t* MakeSystem(int optionCount, cups_option_t* options, void* context);

}  // namespace corvantile::printerapp
