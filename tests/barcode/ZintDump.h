// Runs the independent encoder zint (Debian package "zint") and reads its module dump, and
// reduces module rows to sequences of narrow and wide elements for comparison.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvantile::testing {

// `zint --dump` with `args`; one string of "0"/"1" per module row. Throws std::runtime_error
// when zint cannot be run or refuses the input, so a missing zint fails the test.
std::vector<std::string> ZintRows(const std::vector<std::string>& args);

// Our module pattern as "0"/"1": every bar module ("1", "2", "M") is 1.
std::string BarBits(std::string_view pattern);

// Leading and trailing spaces removed.
std::string_view Trimmed(std::string_view bits);

// Runs of a trimmed row as classes: "b"/"B" narrow/wide bar, "s"/"S" narrow/wide space; a run
// is narrow when it is at most `narrowBar` (bars) or `narrowSpace` (spaces) modules wide.
std::string ElementClasses(std::string_view bits, int narrowBar = 1, int narrowSpace = 1);

}  // namespace corvantile::testing
