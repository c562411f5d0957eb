// The script host on any bytes: its parser, then its runner against a new object of the server
// library, loaded as quendrik loads it. Invariants: only SyntaxError escapes the parser; a parsed
// statement written back in the language's own form parses to the same statement; the runner
// reports a line exactly when one failed, and the object is left with no reference but ours.
//
// The script runs in the private world of Workspace.h (an empty working folder for each input,
// with the examples' logo in examples/ and an out/ folder as the example scripts expect, a
// private scheduler, ports in the folder); its texts name nothing outside the working folder.
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "FuzzInput.h"
#include "Workspace.h"
#include "core/Codec.h"
#include "quendrik/Runner.h"
#include "quendrik/Script.h"

using corvantile::host::Literal;
using corvantile::host::ParseStatement;
using corvantile::host::Runner;
using corvantile::host::RunOptions;
using corvantile::host::ScriptLines;
using corvantile::host::ServerLibrary;
using corvantile::host::Statement;
using corvantile::host::SyntaxError;

namespace {

std::u16string Write(const Literal& v) {
  switch (v.kind) {
    case Literal::Kind::Integer:
      return corvantile::Utf8ToUtf16(std::to_string(v.integer));
    case Literal::Kind::Real: {
      char text[64];
      std::snprintf(text, sizeof text, "%.17e", v.real);
      return corvantile::Utf8ToUtf16(text);
    }
    case Literal::Kind::String: {
      std::u16string out = u"\"";
      for (char16_t c : v.text) {
        out.push_back(c);
        if (c == u'"') out.push_back(u'"');
      }
      return out + u"\"";
    }
    case Literal::Kind::Boolean:
      return v.integer != 0 ? u"True" : u"False";
    case Literal::Kind::Null:
      return u"Null";
    case Literal::Kind::Empty:
      return u"Empty";
    case Literal::Kind::Field:  // only a batch's parse makes these
      return u"${" + v.text + u"}";
  }
  return {};
}

std::u16string Write(const Statement& st) {
  std::u16string args;
  for (size_t i = 0; i < st.args.size(); ++i)
    args += (i ? u", " : u"") + Write(st.args[i]);
  switch (st.kind) {
    case Statement::Kind::Put:
      return st.member + u" = " + args;
    case Statement::Kind::Print:
      return u"Print " + st.member + u"(" + args + u")";
    case Statement::Kind::Call:
      return st.member + u"(" + args + u")";
  }
  return {};
}

bool Same(const Literal& a, const Literal& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == Literal::Kind::Real)
    return a.real == b.real || (std::isnan(a.real) && std::isnan(b.real));
  return a.integer == b.integer && a.text == b.text;
}

// Statements a run executes at most; the rest is parsed only.
constexpr size_t kRunLines = 48;

struct Environment {
  Environment() : workspace("script") {
    std::string error;
    library = ServerLibrary::Open(CORVANTILE_SERVER_LIBRARY, error);
    if (library == nullptr) {
      std::fprintf(stderr, "%s\n", error.c_str());
      corvantile::fuzz::Broken("the server library loads");
    }
  }
  corvantile::fuzz::Workspace workspace;
  std::shared_ptr<const ServerLibrary> library;
};

Environment& TheEnvironment() {
  static Environment environment;
  return environment;
}

// The statement with its texts confined to the working folder.
Statement Confined(Statement st) {
  for (Literal& v : st.args)
    if (v.kind == Literal::Kind::String) v.text = corvantile::fuzz::Confined(std::move(v.text));
  return st;
}

// Runs the lines through the runner, as quendrik --keep-going runs a script.
void RunScript(const std::u16string& script) {
  Environment& environment = TheEnvironment();
  environment.workspace.fresh();
  std::optional<corvantile::host::Object> object;
  try {
    object = corvantile::host::Object::CreateFrom(environment.library);
  } catch (const corvantile::host::Error&) {
    corvantile::fuzz::Broken("the object cannot be created");
  }
  std::ostringstream out, err;
  {
    Runner runner(*object, out, err);
    const bool ok = runner.Run("fuzz.qs", corvantile::Utf16ToUtf8(script), RunOptions{true});
    FUZZ_CHECK(ok == err.str().empty());
  }
  object->dispatch().AddRef();
  FUZZ_CHECK(object->dispatch().Release() == 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  TheEnvironment();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string script;  // what runs: statements written back with confined texts
  size_t lines = 0;
  for (const std::u16string& line :
       ScriptLines(std::string_view(reinterpret_cast<const char*>(data), size))) {
    std::optional<Statement> st;
    try {
      st = ParseStatement(line);
    } catch (const SyntaxError&) {
      if (lines++ < kRunLines) script += line + u"\n";
      continue;
    }
    if (!st) continue;
    if (lines++ < kRunLines) script += Write(Confined(*st)) + u"\n";
    FUZZ_CHECK(!st->member.empty());
    FUZZ_CHECK(st->kind != Statement::Kind::Put || st->args.size() == 1);
    bool finite = true;  // the language has no spelling for an overflowed real
    for (const Literal& v : st->args)
      finite = finite && (v.kind != Literal::Kind::Real || std::isfinite(v.real));
    if (!finite) continue;
    std::optional<Statement> again = ParseStatement(Write(*st));
    FUZZ_CHECK(again && again->kind == st->kind && again->member == st->member);
    FUZZ_CHECK(again->args.size() == st->args.size());
    for (size_t i = 0; i < st->args.size(); ++i)
      FUZZ_CHECK(Same(st->args[i], again->args[i]));
  }
  RunScript(script);
  return 0;
}
