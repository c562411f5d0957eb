// The call-script language of the quendrik host, one statement a line:
//   Member arg, arg, ...      a method call (arguments may also stand in parentheses)
//   Member = value            a property put
//   Print Member[(args)]      writes a property's (or a call's) value to standard output
// Values: "strings" with "" for a quote, integers, reals, True, False, Null and Empty.
// A line starting with ' or # is a comment, as is anything after one outside a string.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace corvantile::host {

struct Literal {
  enum class Kind { Integer, Real, String, Boolean, Null, Empty } kind = Kind::Empty;
  int64_t integer = 0;  // also the boolean: 0 or 1
  double real = 0;
  std::u16string text;
};

struct Statement {
  enum class Kind { Call, Put, Print } kind = Kind::Call;
  std::u16string member;
  std::vector<Literal> args;
};

class SyntaxError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Nothing for a blank or comment line; SyntaxError for a line that is not a statement.
std::optional<Statement> ParseStatement(std::u16string_view line);

// Splits a script (UTF-8, an optional byte-order mark) into lines.
std::vector<std::u16string> ScriptLines(std::string_view utf8);

}  // namespace corvantile::host
