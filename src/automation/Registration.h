// Registration of the class and its type library in the file-based classes root.
#pragma once

#include <QString>

#include "corvantile/com.h"

namespace corvantile {

// The library file this code was loaded from, as an absolute path.
QString LibraryPath();

HRESULT RegisterServer();
HRESULT UnregisterServer();

}  // namespace corvantile
