#include "support/CupsServer.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace corvantile::testing {
namespace {

namespace fs = std::filesystem;

pid_t Spawn(const std::vector<std::string>& argv, bool quiet) {
  std::vector<char*> args;
  for (const auto& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    if (quiet) {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

bool CanConnect(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof(address.sun_path) - 1);
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  close(fd);
  return ok;
}

}  // namespace

int RunProgram(const std::vector<std::string>& argv) {
  pid_t pid = Spawn(argv, true);
  if (pid < 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void UseNoPrinterServer() {
  setenv("CUPS_SERVER", "/nonexistent/corvantile-test/cups.sock", 1);
}

CupsServer::CupsServer() {
  char pattern[] = "/tmp/corvantile-cups.XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  chmod(dir_.c_str(), 0755);
  bool root = geteuid() == 0;
  const passwd* lp = root ? getpwnam("lp") : nullptr;
  if (root && lp == nullptr) throw std::runtime_error("no user lp to run cupsd jobs as");
  for (std::string sub : {"root", "spool", "cache", "state", "log", "tmp"}) {
    fs::create_directories(dir_ + "/" + sub);
    // The scheduler's own user writes spool files, its cache, logs and temporary files.
    bool schedulerWrites = sub != "root" && sub != "state";
    if (root && schedulerWrites && chown((dir_ + "/" + sub).c_str(), lp->pw_uid, lp->pw_gid) != 0)
      throw std::runtime_error("cannot hand " + sub + " to user lp");
  }
  socket_ = dir_ + "/cups.sock";
  {
    std::ofstream files(dir_ + "/root/cups-files.conf");
    files << "ServerRoot " << dir_ << "/root\n"
          << "RequestRoot " << dir_ << "/spool\n"
          << "TempDir " << dir_ << "/tmp\n"
          << "CacheDir " << dir_ << "/cache\n"
          << "StateDir " << dir_ << "/state\n"
          << "ErrorLog " << dir_ << "/log/error_log\n"
          << "AccessLog " << dir_ << "/log/access_log\n"
          << "PageLog " << dir_ << "/log/page_log\n"
          << "ServerBin /usr/lib/cups\nDataDir /usr/share/cups\n";
    // cupsd refuses to run jobs as root; as root it must switch to lp, and root stays the admin.
    if (root) files << "User lp\nGroup lp\nSystemGroup root\n";
    std::ofstream conf(dir_ + "/root/cupsd.conf");
    conf << "Listen " << socket_ << "\n"
         << "LogLevel warn\nBrowsing Off\nWebInterface No\nDefaultAuthType Basic\n"
         << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
         << "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
         << "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
  }
  pid_ = Spawn(
      {"cupsd", "-f", "-c", dir_ + "/root/cupsd.conf", "-s", dir_ + "/root/cups-files.conf"}, true);
  if (pid_ < 0) throw std::runtime_error("cannot start cupsd");
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (!CanConnect(socket_)) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("cupsd exited at start; see " + dir_ + "/log/error_log");
    }
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("cupsd did not start listening");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const char* previous = std::getenv("CUPS_SERVER");
  hadPreviousServer_ = previous != nullptr;
  if (previous != nullptr) previousServer_ = previous;
  setenv("CUPS_SERVER", socket_.c_str(), 1);
}

CupsServer::~CupsServer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGCONT);  // a stopped scheduler would not act on the SIGTERM
    ::kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (hadPreviousServer_)
    setenv("CUPS_SERVER", previousServer_.c_str(), 1);
  else
    unsetenv("CUPS_SERVER");
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

void CupsServer::addRawQueue(const std::string& name, const std::string& deviceUri) {
  int status =
      RunProgram({"lpadmin", "-h", socket_, "-p", name, "-E", "-v", deviceUri, "-m", "raw"});
  if (status != 0) throw std::runtime_error("lpadmin failed for queue " + name);
}

void CupsServer::pause() {
  const pid_t pid = pid_;
  if (pid <= 0) throw std::runtime_error("the scheduler is not running");
  ::kill(pid, SIGSTOP);
  // Stopped only once the kernel says so; until then it may still answer.
  for (;;) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string field;
    for (int i = 0; i < 3 && stat >> field; ++i) {
    }
    if (field == "T" || field == "t" || !stat) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void CupsServer::resume() {
  const pid_t pid = pid_;
  if (pid > 0) ::kill(pid, SIGCONT);
}

void CupsServer::kill() {
  const pid_t pid = pid_.exchange(-1);
  if (pid <= 0) return;
  ::kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
}

}  // namespace corvantile::testing
