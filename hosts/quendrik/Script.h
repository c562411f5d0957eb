// The call-script language of the quendrik host, one statement a line:
//   Member arg, arg, ...      a method call (arguments may also stand in parentheses)
//   Member = value            a property put
//   Print Member[(args)]      writes a property's (or a call's) value to standard output
// Values: "strings" with "" for a quote, integers, reals, True, False, Null and Empty.
// A line starting with ' or # is a comment, as is anything after one outside a string.
// With fields (a batch): inside a string, ${name} stands for the record's field name and $$ for
// a dollar sign; an argument written ${name} is the field taken as a number.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace corvantile::host {

// A piece of a string with fields: its text, or the name of the field that stands there.
struct Piece {
  bool field = false;
  std::u16string text;
};

struct Literal {
  enum class Kind { Integer, Real, String, Boolean, Null, Empty, Field } kind = Kind::Empty;
  int64_t integer = 0;  // also the boolean: 0 or 1
  double real = 0;
  std::u16string text;  // a string's text (without fields), or a Field's name
  // A string with fields: its pieces in order (empty for a string without any).
  std::vector<Piece> pieces;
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

struct ParseOptions {
  bool fields = false;  // ${name} and $$ as a batch reads them
};

// Nothing for a blank or comment line; SyntaxError for a line that is not a statement.
std::optional<Statement> ParseStatement(std::u16string_view line, const ParseOptions& options = {});

// The names of the fields a statement refers to, in order of appearance.
std::vector<std::u16string> FieldsOf(const Statement& statement);

// Splits a script (UTF-8, an optional byte-order mark) into lines.
std::vector<std::u16string> ScriptLines(std::string_view utf8);

}  // namespace corvantile::host
