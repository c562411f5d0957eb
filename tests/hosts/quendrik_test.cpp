#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <random>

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
  using namespace std::string_literals;
  struct Case {
    std::string script;
    const char* report;
  } cases[] = {
      {"Print Width\nFrobnicate 1\nPrint Height\n", "s.qs:2: Frobnicate: unknown member\n"},
      {"BeginLabel 30, 20\0\n"s, "s.qs:1: syntax error: unexpected '\\x00'\n"},
      {"Print Width\x1b]0;title\x07\n", "s.qs:1: syntax error: unexpected '\\x1B]0;title\\x07'\n"},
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

// A name server that takes every query and answers none, on an address of its own in 127/8 (a
// resolver's name server has port 53), so that suites running side by side do not meet.
class SilentNameServer {
 public:
  SilentNameServer() {
    std::random_device random;
    for (int attempt = 0; attempt < 20 && socket_ < 0; ++attempt) {
      address_ =
          "127.53." + std::to_string(random() % 256) + "." + std::to_string(1 + random() % 254);
      sockaddr_in bound{};
      bound.sin_family = AF_INET;
      bound.sin_port = htons(53);
      inet_pton(AF_INET, address_.c_str(), &bound.sin_addr);
      int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      if (bind(fd, reinterpret_cast<sockaddr*>(&bound), sizeof bound) == 0) {
        socket_ = fd;
      } else {
        EXPECT_EQ(errno, EADDRINUSE) << address_;
        close(fd);
      }
    }
    EXPECT_GE(socket_, 0);
  }
  ~SilentNameServer() { close(socket_); }
  const std::string& address() const { return address_; }
  // The queries that came so far, taken.
  int queries() {
    char buffer[512];
    int n = 0;
    while (recv(socket_, buffer, sizeof buffer, MSG_DONTWAIT) >= 0)
      ++n;
    return n;
  }

 private:
  std::string address_;
  int socket_ = -1;
};

// The name of a network printer is looked up within the connect time: a silent name server, with
// three search domains to try, holds the system's lookup for 20 s. quendrik runs in a mount
// namespace of its own whose resolver configuration names that server.
TEST_F(QuendrikTest, SilentNameServerEndsTheConnectInTime) {
  if (geteuid() != 0 || RunCapture({"/usr/bin/unshare", "-m", "/bin/true"}).status != 0)
    GTEST_SKIP() << "a mount namespace needs root";
  if (access("/etc/resolv.conf", F_OK) != 0) GTEST_SKIP() << "no /etc/resolv.conf to mount over";
  SilentNameServer server;
  std::string conf = dir_.write(
      "resolv.conf", "nameserver " + server.address() + "\nsearch one.test two.test three.test\n");
  std::string script = dir_.write("s.qs",
                                  "EZPrintLabel 1, \"PORT\", 9\n"
                                  "Print ErrorType\nPrint ErrorDescription\n");
  setenv("QUENDRIK_PORT_LPT9", "socket://labelprinter", 1);
  auto start = std::chrono::steady_clock::now();
  auto r = RunCapture({"/usr/bin/unshare", "-m", "/bin/sh", "-c",
                       "mount --bind \"$0\" /etc/resolv.conf && exec \"$@\"", conf, QUENDRIK_PATH,
                       "--library", CORVANTILE_LIBRARY_PATH, script});
  auto took = std::chrono::steady_clock::now() - start;
  unsetenv("QUENDRIK_PORT_LPT9");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1\nне удалось открыть порт LPT9. Connection timed out\n");
  // The 5 s of the connect time and the start of the host, however slow; far less than the 20 s
  // of the lookup.
  EXPECT_LT(took, std::chrono::seconds(12));
  EXPECT_GE(took, std::chrono::seconds(5));
  EXPECT_GT(server.queries(), 0) << "the lookup did not reach the silent server";
}

TEST_F(QuendrikTest, KeepGoingReportsEveryFailure) {
  auto r = Script("Frobnicate\nBeginLabel 30\nBeginLabel 31, 21\nPrint Width\n", {"--keep-going"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Reported(r),
            "s.qs:1: Frobnicate: unknown member\ns.qs:2: BeginLabel: wrong number of arguments\n");
  EXPECT_EQ(r.out, "31\n");
}

// Every form of the command line, with its exit status (0 done, 1 a failure, 2 a usage error),
// what it writes to standard output and what it reports.
TEST_F(QuendrikTest, CommandLines) {
  const std::string lib = CORVANTILE_LIBRARY_PATH;
  const std::string good = dir_.write("good.qs", "BeginLabel 58, 40\nPrint Width\n");
  const std::string bad = dir_.write("bad.qs", "Frobnicate 1\nPrint Width\n");
  const std::string fake = dir_.write("fake.so", "not a library");
  const std::string idl = testing::Server().TypeLibraryText();
  const std::string tryHelp = "Try 'quendrik --help' for more information.\n";
  // As GNU programs say it: the program, its version, the copyright and the licence.
  const std::string version =
      "quendrik (Quendrik) 1.6.0.0\n"
      "Copyright (C) 2026 Morvexant\n"
      "License Apache-2.0: Apache License, Version 2.0 "
      "<https://www.apache.org/licenses/LICENSE-2.0>.\n"
      "This is free software: you are free to change and redistribute it.\n"
      "There is NO WARRANTY, to the extent permitted by law.\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;  // a text standard error holds; "" for nothing at all
    std::string input = {};
  } cases[] = {
      {{"--library", lib, "--version"}, 0, version, ""},
      {{"--library=" + lib, "--version"}, 0, version, ""},
      // Long options shortened to a prefix that names one of them.
      {{"--lib", lib, "--vers"}, 0, version, ""},
      {{"--l=" + lib, "--v"}, 0, version, ""},
      {{"--libr", lib, "--typ"}, 0, idl, ""},
      {{"--library", lib, "--k", "--no", bad, good},
       1,
       "30\n58\n",
       "bad.qs:1: Frobnicate: unknown member\n"},
      {{"--versions"}, 2, "", "quendrik: Unknown option 'versions'.\n" + tryHelp},
      {{"--library", lib, "--typelib"}, 0, idl, ""},
      {{"--library", lib, good}, 0, "58\n", ""},
      {{good, "--library", lib}, 0, "58\n", ""},
      {{"--library", lib, "-"}, 0, "34\n", "", "BeginLabel 12, 34\nPrint Height\n"},
      {{"--library", lib, "--", "--version"},
       1,
       "",
       "quendrik: cannot read --version: No such file or directory\n"},
      {{"--library", lib, "--", "--vers"},
       1,
       "",
       "quendrik: cannot read --vers: No such file or directory\n"},
      {{"--library", lib, "--no-wait", good, good}, 0, "58\n58\n", ""},
      {{"--library", lib, bad, good}, 1, "", "bad.qs:1: Frobnicate: unknown member\n"},
      {{"--library", lib, "--keep-going", bad, good},
       1,
       "30\n58\n",
       "bad.qs:1: Frobnicate: unknown member\n"},
      {{"--library", lib, dir_.file("nope.qs")},
       1,
       "",
       "quendrik: cannot read " + dir_.file("nope.qs") + ": No such file or directory\n"},
      {{"--library", lib, dir_.path()},
       1,
       "",
       "quendrik: cannot read " + dir_.path() + ": Is a directory\n"},
      {{"--library", fake, "--version"}, 1, "", "quendrik: cannot load " + fake},
      {{good}, 1, "", "quendrik: class Corvantile.LabelImage is not registered ("},
      {{}, 2, "", "quendrik: nothing to do\n" + tryHelp},
      {{"--bogus"}, 2, "", "quendrik: Unknown option 'bogus'.\n" + tryHelp},
      {{"-x", good}, 2, "", "quendrik: Unknown option 'x'.\n" + tryHelp},
      {{"--library"}, 2, "", "quendrik: Missing value after '--library'.\n" + tryHelp},
      {{"--library=", "--version"}, 2, "", "quendrik: --library needs a path\n" + tryHelp},
      {{"--register", "--unregister"},
       2,
       "",
       "quendrik: --register and --unregister cannot be used together\n" + tryHelp},
      {{"--typelib", good}, 2, "", "quendrik: --typelib and scripts cannot be used together\n"},
      {{"--version", "--help"}, 2, "", "quendrik: --help and --version cannot be used together\n"},
      {{"--system", good},
       2,
       "",
       "quendrik: --system goes only with --register or --unregister\n" + tryHelp},
      {{"--keep-going", "--typelib"}, 2, "", "quendrik: --keep-going goes only with scripts\n"},
      {{"--no-wait", "--register"}, 2, "", "quendrik: --no-wait goes only with scripts\n"},
      {{"--library", lib, "--help"}, 2, "", "quendrik: --library does not go with --help\n"},
      {{"--system"}, 2, "", "quendrik: nothing to do\n"},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const auto& a : c.args)
      line += " " + a;
    auto r = Run(c.args, c.input);
    EXPECT_EQ(r.status, c.status) << line << "\n" << r.err;
    EXPECT_EQ(r.out, c.out) << line;
    if (c.err.empty()) {
      EXPECT_EQ(Reported(r), "") << line;
    } else {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << line << "\n" << r.err;
    }
    if (c.status == 2) {
      EXPECT_EQ(r.err.find("Usage:"), std::string::npos) << line << ": help is asked for";
    }
  }
}

TEST_F(QuendrikTest, HelpDescribesOptionsExitStatusAndEnvironment) {
  auto help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.rfind("Usage: quendrik [OPTION]... SCRIPT...\n", 0), 0u) << help.out;
  EXPECT_EQ(Run({"-h"}).out, help.out);
  EXPECT_EQ(Run({"--he"}).out, help.out);
  for (const char* text : {"\n  -h, --help  ",
                           "\n      --version  ",
                           "\n      --library=PATH  ",
                           "\n      --register  ",
                           "\n      --unregister  ",
                           "\n      --system  ",
                           "\n      --typelib  ",
                           "\n      --keep-going  ",
                           "\n      --no-wait  ",
                           "\nExit status:\n",
                           "\n  0  ",
                           "\n  1  ",
                           "\n  2  ",
                           "\nEnvironment:\n",
                           "\n  QUENDRIK_REGISTRY  ",
                           "\n  QUENDRIK_PORT_<NAME>  ",
                           "\n  QUENDRIK_UI  ",
                           "\n  CUPS_SERVER  ",
                           "\n  XDG_CONFIG_DIRS  ",
                           "socket://HOST[:PORT]",
                           "/etc/xdg/Morvexant/ClassesRoot.ini",
                           "\nFiles:\n"})
    EXPECT_NE(help.out.find(text), std::string::npos) << text;

  // The manual page is made from the help and the version.
  if (access("/usr/bin/help2man", X_OK) != 0) GTEST_SKIP() << "help2man is not installed";
  auto man = RunCapture({"/usr/bin/help2man", "--no-info", QUENDRIK_PATH});
  ASSERT_EQ(man.status, 0) << man.err;
  for (const char* text :
       {".TH QUENDRIK \"1\"", "\"Quendrik 1.6.0.0\"", ".SH SYNOPSIS\n.B quendrik\n",
        ".SH OPTIONS\n", "\\fB\\-\\-library\\fR=\\fI\\,PATH\\/\\fR", ".SS \"Exit status:\"\n",
        ".SH ENVIRONMENT\n", ".SH FILES\n", "QUENDRIK_PORT_<NAME>"})
    EXPECT_NE(man.out.find(text), std::string::npos) << text << "\n" << man.out;
}

// The classes root is the user's file, then Morvexant/ClassesRoot.ini along XDG_CONFIG_DIRS;
// --system registers in the first of those.
TEST_F(QuendrikTest, SystemWideRegistration) {
  const std::string first = dir_.path() + "/xdg1", second = dir_.path() + "/xdg2";
  const std::string systemFile = first + "/Morvexant/ClassesRoot.ini";
  setenv("XDG_CONFIG_DIRS", (first + ":relative/ignored:" + second).c_str(), 1);
  const std::string script = dir_.write("w.qs", "BeginLabel 44, 20\nPrint Width\n");

  mode_t umaskBefore = umask(077);  // what root's maintainer scripts may run with
  auto registered = Run({"--library", CORVANTILE_LIBRARY_PATH, "--register", "--system"});
  umask(umaskBefore);
  ASSERT_EQ(registered.status, 0) << registered.err;
  EXPECT_NE(testing::ReadFile(systemFile).find("InprocServer32"), std::string::npos);
  struct stat file {
  }, folder{};
  ASSERT_EQ(stat(systemFile.c_str(), &file), 0);
  ASSERT_EQ(stat((first + "/Morvexant").c_str(), &folder), 0);
  EXPECT_EQ(file.st_mode & 0777, 0644u) << "everyone reads the system-wide file";
  EXPECT_EQ(folder.st_mode & 0777, 0755u);
  EXPECT_NE(access(registryFile().c_str(), F_OK), 0) << "the user's file stays untouched";
  auto r = Run({script});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "44\n");

  // The user's registration comes first: one of a library that is gone fails the run.
  TempDir gone;
  std::string copy = gone.path() + "/libcorvantile.so";
  std::filesystem::copy_file(CORVANTILE_LIBRARY_PATH, copy);
  ASSERT_EQ(Run({"--library", copy, "--register"}).status, 0);
  std::filesystem::remove(copy);
  r = Run({script});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot load " + copy), std::string::npos) << r.err;
  ASSERT_EQ(Run({"--library", CORVANTILE_LIBRARY_PATH, "--unregister"}).status, 0);
  EXPECT_NE(access(registryFile().c_str(), F_OK), 0) << "an empty classes root is removed";
  EXPECT_EQ(Run({script}).out, "44\n");

  // Unregistering from the system removes its file and folder; the next folder is read too.
  ASSERT_EQ(Run({"--unregister", "--system"}).status, 0);
  EXPECT_NE(access((first + "/Morvexant").c_str(), F_OK), 0);
  setenv("XDG_CONFIG_DIRS", second.c_str(), 1);
  ASSERT_EQ(Run({"--library", CORVANTILE_LIBRARY_PATH, "--register", "--system"}).status, 0);
  setenv("XDG_CONFIG_DIRS", (first + ":" + second).c_str(), 1);
  EXPECT_EQ(Run({script}).out, "44\n");
  setenv("XDG_CONFIG_DIRS", second.c_str(), 1);
  ASSERT_EQ(Run({"--unregister", "--system"}).status, 0);
  setenv("XDG_CONFIG_DIRS", (first + ":" + second).c_str(), 1);
  r = Run({script});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("is not registered (" + registryFile() + ", " + systemFile + ", " + second +
                       "/Morvexant/ClassesRoot.ini)"),
            std::string::npos)
      << r.err;

  // A system folder that cannot be made fails the registration and names the file.
  std::string blocked = dir_.write("plain", "") + "/etc";
  setenv("XDG_CONFIG_DIRS", blocked.c_str(), 1);
  r = Run({"--library", CORVANTILE_LIBRARY_PATH, "--register", "--system"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(blocked + "/Morvexant/ClassesRoot.ini"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace corvantile
