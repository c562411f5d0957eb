#include "quendrik/Script.h"

#include <gtest/gtest.h>

#include "core/Codec.h"

namespace corvantile::host {
namespace {

using K = Literal::Kind;

TEST(ScriptParser, StatementForms) {
  struct Case {
    const char16_t* line;
    Statement::Kind kind;
    const char16_t* member;
    std::vector<K> args;
  } cases[] = {
      {u"BeginLabel 30, 20", Statement::Kind::Call, u"BeginLabel", {K::Integer, K::Integer}},
      {u"  BeginLabel(30,20)  ' comment",
       Statement::Kind::Call,
       u"BeginLabel",
       {K::Integer, K::Integer}},
      {u"ErrorClear", Statement::Kind::Call, u"ErrorClear", {}},
      {u"ErrorClear()", Statement::Kind::Call, u"ErrorClear", {}},
      {u"Darkness = 7", Statement::Kind::Put, u"Darkness", {K::Integer}},
      {u"LogFile=\"a.log\" # note", Statement::Kind::Put, u"LogFile", {K::String}},
      {u"LogFile = Null", Statement::Kind::Put, u"LogFile", {K::Null}},
      {u"Print Width", Statement::Kind::Print, u"Width", {}},
      {u"print ErrorDescription()", Statement::Kind::Print, u"ErrorDescription", {}},
      {u"EZPrintLabel 1, \"FILE_REWRITE\", \"out/x.prn\"",
       Statement::Kind::Call,
       u"EZPrintLabel",
       {K::Integer, K::String, K::String}},
      {u"X 1.5, -2, +3, 1e3, True, false, EMPTY",
       Statement::Kind::Call,
       u"X",
       {K::Real, K::Integer, K::Integer, K::Real, K::Boolean, K::Boolean, K::Empty}},
      {u"Big 99999999999999999999", Statement::Kind::Call, u"Big", {K::Real}},
  };
  for (const auto& c : cases) {
    auto st = ParseStatement(c.line);
    ASSERT_TRUE(st.has_value()) << Utf16ToUtf8(c.line);
    EXPECT_EQ(st->kind, c.kind) << Utf16ToUtf8(c.line);
    EXPECT_EQ(st->member, c.member);
    ASSERT_EQ(st->args.size(), c.args.size()) << Utf16ToUtf8(c.line);
    for (size_t i = 0; i < c.args.size(); ++i)
      EXPECT_EQ(st->args[i].kind, c.args[i]);
  }
}

TEST(ScriptParser, LiteralValues) {
  auto st = ParseStatement(u"M \"say \"\"hi\"\", друг\", -2147483649, 2.5, \"\", \"'#\"");
  ASSERT_TRUE(st);
  ASSERT_EQ(st->args.size(), 5u);
  EXPECT_EQ(st->args[0].text, u"say \"hi\", друг");
  EXPECT_EQ(st->args[1].integer, -2147483649LL);
  EXPECT_EQ(st->args[2].real, 2.5);
  EXPECT_EQ(st->args[3].text, u"");
  EXPECT_EQ(st->args[4].text, u"'#");  // comment marks inside a string are text
}

TEST(ScriptParser, BlankAndCommentLinesAreNoStatements) {
  for (const char16_t* line : {u"", u"   \t", u"' a comment", u"# another", u"  ' indented"})
    EXPECT_FALSE(ParseStatement(line).has_value()) << Utf16ToUtf8(line);
}

TEST(ScriptParser, SyntaxErrorsSayWhatIsWrong) {
  using namespace std::string_view_literals;
  struct Case {
    std::u16string_view line;
    const char* message;
  } cases[] = {
      {u"LogFile = \"open", "unterminated string"},
      {u"BeginLabel 30,", "expected a value"},
      {u"BeginLabel 30 20", "unexpected '20'"},
      {u"BeginLabel(30, 20", "missing ')'"},
      {u"Darkness =", "expected a value"},
      {u"Print", "Print needs a member name"},
      {u"123 go", "expected a member name, found '123 go'"},
      {u"M abc", "unknown value 'abc' (strings need double quotes)"},
      {u"M 12abc", "malformed number '12abc'"},
      {u"M -", "malformed number '-'"},
      // Control characters of the script are shown escaped, never raw; so is a backslash, which
      // would make an escape ambiguous.
      {u"Print\0Width"sv, "expected a member name after Print, found '\\x00Width'"},
      {u"BeginLabel 30\x01\x1b[2J\x7f"sv, "unexpected '\\x01\\x1B[2J\\x7F'"},
      {u"M \u0085\u009f \u00a0"sv, "expected a value, found '\\u0085\\u009F \u00a0'"},
      {u"M 1 2\t3\\x00"sv, "unexpected '2\\x093\\\\x00'"},
  };
  for (const auto& c : cases) {
    try {
      ParseStatement(c.line);
      ADD_FAILURE() << "no error for " << Utf16ToUtf8(c.line);
    } catch (const SyntaxError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << Utf16ToUtf8(c.line);
    }
  }
}

TEST(ScriptParser, LinesOfAScript) {
  auto lines = ScriptLines(
      "\xEF\xBB\xBF"
      "a\r\nb\n\nc");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], u"a");
  EXPECT_EQ(lines[1], u"b");
  EXPECT_EQ(lines[2], u"");
  EXPECT_EQ(lines[3], u"c");
  EXPECT_EQ(ScriptLines("x\n").size(), 1u);
}

}  // namespace
}  // namespace corvantile::host
