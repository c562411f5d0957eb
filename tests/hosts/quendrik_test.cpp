#include <gtest/gtest.h>

#include "support/ServerFixture.h"

namespace corvantile {
namespace {

using testing::ProcessResult;
using testing::RunCapture;
using testing::TempDir;

class QuendrikTest : public testing::ServerTest {
 protected:
  ProcessResult Run(std::vector<std::string> args, const std::string& input = {}) {
    args.insert(args.begin(), QUENDRIK_PATH);
    return RunCapture(args, input);
  }
  // Runs a script given as text, with the library named on the command line.
  ProcessResult Script(const std::string& text, std::vector<std::string> extra = {}) {
    std::string path = dir_.write("s.qs", text);
    std::vector<std::string> args = {"--library", CORVANTILE_LIBRARY_PATH};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(path);
    return Run(args);
  }
  // The lines the host reported, without what the platform may print besides.
  std::string Reported(const ProcessResult& r) {
    std::string lines;
    size_t start = 0;
    while (start < r.err.size()) {
      size_t end = r.err.find('\n', start);
      std::string line = r.err.substr(start, end - start);
      if (line.rfind(dir_.path(), 0) == 0) lines += line.substr(dir_.path().size() + 1) + "\n";
      if (line.rfind("quendrik:", 0) == 0) lines += line + "\n";
      start = end == std::string::npos ? r.err.size() : end + 1;
    }
    return lines;
  }

  TempDir dir_;
};

TEST_F(QuendrikTest, RegisterThenRunByProgId) {
  auto noRegistration = Run({dir_.write("a.qs", "Print Width\n")});
  EXPECT_EQ(noRegistration.status, 1);
  EXPECT_NE(noRegistration.err.find("not registered"), std::string::npos);

  ASSERT_EQ(Run({"--library", CORVANTILE_LIBRARY_PATH, "--register"}).status, 0);
  auto r = Run({dir_.write("b.qs", "BeginLabel 58, 40\nPrint Width\nPrint Height\n")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "58\n40\n");

  ASSERT_EQ(Run({"--unregister"}).status, 0);
  EXPECT_EQ(Run({dir_.file("b.qs")}).status, 1);
}

TEST_F(QuendrikTest, EveryStatementForm) {
  auto r = Script(
      "' the default label, then settings\n"
      "# both comment forms\n"
      "Print Width\n"
      "BeginLabel(40, 25)   ' parenthesised arguments\n"
      "Print Height\n"
      "Darkness = 3\n"
      "Print Darkness\n"
      "LogFile = \"журнал \"\"1\"\".log\"\n"
      "Print LogFile\n"
      "EZSetupOptions 9, 40, 5, 3, -29, 35\n"
      "Print PrinterType\n"
      "Print ForwardPaper()\n"
      "ErrorClear\n"
      "Print ErrorDescription\n"
      "Print ErrorType\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "30\n25\n3\nжурнал \"1\".log\n3\n-29\n\n0\n");
  EXPECT_EQ(Reported(r), "");
}

TEST_F(QuendrikTest, ScriptFromStandardInput) {
  auto r = Run({"--library", CORVANTILE_LIBRARY_PATH, "-"}, "BeginLabel 12, 34\nPrint Height\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "34\n");
}

TEST_F(QuendrikTest, ErrorsNameTheScriptLineAndMember) {
  struct Case {
    const char* script;
    const char* report;
  } cases[] = {
      {"Print Width\nFrobnicate 1\nPrint Height\n", "s.qs:2: Frobnicate: unknown member\n"},
      {"BeginLabel 30\n", "s.qs:1: BeginLabel: wrong number of arguments\n"},
      {"BeginLabel \"abc\", 20\n", "s.qs:1: BeginLabel: type mismatch in argument 1\n"},
      {"BeginLabel 30, 3000000000\n", "s.qs:1: BeginLabel: argument 2 is out of range\n"},
      {"\nLogFile = \"open\n", "s.qs:2: syntax error: unterminated string\n"},
      {"Width = 5\n", "s.qs:1: Width: the member cannot be used this way\n"},
      {"DrawLine 0, 0, 268435456, 0, 1\n",
       "s.qs:1: DrawLine: Range check error: 2147483648 does not fit a 32-bit integer\n"},
      {"LogFile = Null\n",
       "s.qs:1: LogFile: Could not convert variant of type (Null) into type (String)\n"},
  };
  for (const auto& c : cases) {
    auto r = Script(c.script);
    EXPECT_EQ(r.status, 1) << c.script;
    EXPECT_EQ(Reported(r), c.report) << c.script;
    EXPECT_EQ(r.out.find("20\n"), std::string::npos) << "ran past the failure: " << c.script;
  }
}

TEST_F(QuendrikTest, PrintsAndMovesPaperByName) {
  std::string port = dir_.write("lpt8.bin", "");
  setenv("QUENDRIK_PORT_LPT8", port.c_str(), 1);
  std::string prn = dir_.file("label.prn");
  auto r = Script("EZPrintLabel 1, \"FILE_REWRITE\", \"" + prn +
                  "\"\nPrint ErrorType\n"
                  "DoFormFeed \"PORT\", 8\nDoForwardPaper 7, \"PORT\", \"8\"\nPrint Port\n"
                  "EZPrintLabel 1, \"FILE\", \"x\"\nPrint ErrorDescription\n"
                  "EZPrintLabel 1, Null, \"x\"\n");
  unsetenv("QUENDRIK_PORT_LPT8");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "0\n8\nне верно задан параметр Тип_вывода\n");
  EXPECT_EQ(Reported(r),
            "s.qs:8: EZPrintLabel: Could not convert variant of type (Null) into type (String)\n");
  std::string script = testing::ReadFile(prn);
  EXPECT_EQ(script.size(), 5456u);
  EXPECT_EQ(script.substr(0, 5), "\x1BQ032");
  EXPECT_EQ(testing::ReadFile(port),
            "\x0C\x1B"
            "f07");
}

TEST_F(QuendrikTest, KeepGoingReportsEveryFailure) {
  auto r = Script("Frobnicate\nBeginLabel 30\nBeginLabel 31, 21\nPrint Width\n", {"--keep-going"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Reported(r),
            "s.qs:1: Frobnicate: unknown member\ns.qs:2: BeginLabel: wrong number of arguments\n");
  EXPECT_EQ(r.out, "31\n");
}

TEST_F(QuendrikTest, AdministrativeCommands) {
  auto version = Run({"--library", CORVANTILE_LIBRARY_PATH, "--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("Quendrik 1.6.0.0 (", 0), 0u) << version.out;
  auto idl = Run({"--library", CORVANTILE_LIBRARY_PATH, "--typelib"});
  EXPECT_EQ(idl.status, 0);
  EXPECT_EQ(idl.out, testing::Server().TypeLibraryText());
  auto help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: quendrik"), std::string::npos);
  EXPECT_EQ(Run({"--bogus"}).status, 2);
  EXPECT_EQ(Run({}).status, 2);
  auto missing = Run({"--library", CORVANTILE_LIBRARY_PATH, dir_.file("nope.qs")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("cannot read"), std::string::npos);
  auto badLibrary = Run({"--library", dir_.write("fake.so", "not a library"), "--version"});
  EXPECT_EQ(badLibrary.status, 1);
  EXPECT_NE(badLibrary.err.find("cannot load"), std::string::npos);
}

}  // namespace
}  // namespace corvantile
