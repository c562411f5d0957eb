#include "support/Process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace corvantile::testing {

TempDir::TempDir() {
  char pattern[] = "/tmp/corvantile-test.XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void UsePrivateHome() {
  // Removed at exit by the process that made it, never by a forked child that exits.
  struct Home {
    std::string path;
    pid_t owner = getpid();
    Home() {
      char pattern[] = "/tmp/corvantile-home.XXXXXX";
      if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
      path = pattern;
    }
    ~Home() {
      std::error_code ignored;
      if (getpid() == owner) std::filesystem::remove_all(path, ignored);
    }
  };
  static const Home home;
  const std::string& path = home.path;
  const std::pair<const char*, const char*> folders[] = {{"XDG_CONFIG_HOME", "/.config"},
                                                         {"XDG_CACHE_HOME", "/.cache"},
                                                         {"XDG_DATA_HOME", "/.local/share"},
                                                         {"XDG_STATE_HOME", "/.local/state"}};
  setenv("HOME", path.c_str(), 1);
  for (const auto& [variable, folder] : folders) {
    std::filesystem::create_directories(path + folder);
    setenv(variable, (path + folder).c_str(), 1);
  }
}

std::string TempDir::write(const std::string& name, const std::string& content) const {
  std::string path = file(name);
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

ProcessResult RunCapture(const std::vector<std::string>& argv, const std::string& input) {
  TempDir dir;
  std::string inPath = dir.write("stdin", input);
  std::string outPath = dir.file("stdout");
  std::string errPath = dir.file("stderr");
  pid_t pid = fork();
  if (pid == 0) {
    int in = open(inPath.c_str(), O_RDONLY);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    std::vector<char*> args;
    for (const auto& a : argv)
      args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  ProcessResult result;
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
    result.status = WEXITSTATUS(status);
  result.out = ReadFile(outPath);
  result.err = ReadFile(errPath);
  return result;
}

std::string InChild(const std::function<int()>& work, unsigned limitSeconds) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return std::string("fork failed: ") + std::strerror(errno);
  if (child == 0) {
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    alarm(limitSeconds);
    int code = 3;
    try {
      code = work();
    } catch (...) {
      code = 4;
    }
    _exit(code);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return "the child was lost";
  if (WIFEXITED(status)) return "exited " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
    return "still running after " + std::to_string(limitSeconds) + " s";
  if (WIFSIGNALED(status)) return std::string("killed by ") + strsignal(WTERMSIG(status));
  return "ended with status " + std::to_string(status);
}

}  // namespace corvantile::testing
