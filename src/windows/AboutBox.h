// The about box: the module's icon and its version in a modal message box.
#pragma once

#include <QString>

namespace corvantile {

// Two lines, each ended by LF then CR: the product and version padded to 49 characters, then
// 49 underscores.
QString AboutText();
void ShowAbout();

}  // namespace corvantile
