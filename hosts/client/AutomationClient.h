// The client helper is public: its interface lives in include/corvantile/Client.h.
#pragma once

#include "corvantile/Client.h"

namespace corvantile::host {

// What Invoke's own result codes mean, with the argument at fault counted from 1 (0: unknown);
// the one wording of the C++ client and quendrik.
std::string InvokeFailureText(HRESULT hr, uint32_t argument);

// The description of the error information the library published for the thread's last failed
// call (registration and creation publish their reasons); empty when there is none.
std::string PublishedErrorText(const ServerLibrary& server);

// The classes root's file a registration writes (QUENDRIK_REGISTRY, else the user's), and the
// system-wide one.
std::string ClassesRootFile();
std::string SystemClassesRootFile();

// What a host that found no registration tells its user to do.
inline constexpr const char* kRegisterHint =
    "run quendrik --register (or install the libcorvantile1 package)";

}  // namespace corvantile::host
