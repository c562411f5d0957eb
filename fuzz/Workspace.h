// The private world of a fuzz target that drives the whole object: a folder of its own in the
// temporary directory (corvantile-fuzz-NAME-PID) with the settings, the classes root and a
// private CUPS scheduler holding two raw queues, and a working folder that every input starts
// from empty, seeded with bitmaps and page documents and with the ports' devices. Every file the
// process writes is capped in size; the folder and the scheduler go when the process ends, and
// the folders of earlier processes that died without cleaning up go when the next one starts.
#pragma once

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "FuzzInput.h"

namespace corvantile::fuzz {

namespace fs = std::filesystem;

// No file written grows past this: a job appended to, a metafile of a huge label, a log.
inline constexpr rlim_t kFileSizeCap = rlim_t{16} << 20;
// A job the scheduler takes is smaller still, so that it never meets the cap itself.
inline constexpr long kRequestCap = 8L << 20;

// The raw queues of the private scheduler; jobs go to /dev/null.
inline constexpr const char* kQueues[] = {"office", "LABELS"};

// The devices behind the port names ("LPT" and the destination a job names): plain files in the
// working folder, a folder, a name that does not exist, a device that is always full and a
// network printer nobody answers for.
struct PortDevice {
  const char* name;
  const char* device;  // relative: in the working folder
  bool file;           // made as an empty file for every input
};
inline constexpr PortDevice kPorts[] = {
    {"LPT1", "lpt1.bin", true},
    {"LPT2", "lpt2.bin", true},
    {"LPT3", "lpt3.bin", true},
    {"LPT4", "lpt4.bin", true},
    {"LPT5", "sub", false},
    {"LPT6", "missing.bin", false},
    {"LPT7", "/dev/full", false},
    {"LPT8", "lpt8.bin", true},
    {"LPT9", "lpt9.bin", true},
    {"LPT0", "lpt0.bin", true},
    {"LPTLABELS", "labels.bin", true},
    {"LPTNET", "socket://127.0.0.1:9", false},
};

// The files every input finds in its working folder: copies of the examples' logo and of seed
// inputs, whole or cut short.
struct SeedFile {
  const char* name;
  const char* source;  // below the source tree
  size_t skip;         // leading bytes that are not part of the file (a seed's settings)
  size_t keep;         // 0: the whole rest
};
inline constexpr SeedFile kSeeds[] = {
    {"logo.bmp", "examples/logo.bmp", 0, 0},
    {"photo.bmp", "fuzz/corpus/bmp/rgb24-turned45", 4, 0},
    {"gray.bmp", "fuzz/corpus/bmp/gray256-turned90", 4, 0},
    {"core.bmp", "fuzz/corpus/bmp/core-header", 4, 0},
    {"v3.bmp", "fuzz/corpus/bmp/v3-header-turned180", 4, 0},
    {"broken.bmp", "examples/logo.bmp", 0, 200},
    {"doc.mxd", "fuzz/corpus/mxd/sample-pages.mxd", 0, 0},
    {"labels.mxd", "fuzz/corpus/mxd/two-labels.mxd", 0, 0},
    {"empty.mxd", "fuzz/corpus/mxd/empty.mxd", 0, 0},
    {"broken.mxd", "fuzz/corpus/mxd/sample-pages.mxd", 0, 300},
};

// The file names a call is given: the seeds, names to write, a folder, names in folders that do
// and do not exist, blank ones.
inline constexpr const char* kFileNames[] = {
    "logo.bmp",      "photo.bmp",     "gray.bmp",        "core.bmp",   "broken.bmp", "v3.bmp",
    "doc.mxd",       "labels.mxd",    "empty.mxd",       "broken.mxd", "out.bmp",    "out.pcx",
    "out.emf",       "out.wmf",       "out.mxd",         "label.prn",  "job.log",    "sub",
    "sub/inner.bmp", "sub/inner.mxd", "missing/out.bmp", "",           "  ",         "OUT.BMP",
    "out",           "lpt1.bin",
};

// A text as this process may pass it on: a file name made of it stays inside the working folder
// (no leading slash, no step up out of a folder).
inline std::u16string Confined(std::u16string text) {
  size_t slashes = text.find_first_not_of(u'/');
  text.erase(0, slashes == std::u16string::npos ? text.size() : slashes);
  for (size_t at = text.find(u".."); at != std::u16string::npos; at = text.find(u"..", at))
    text[at + 1] = u'_';
  return text;
}

class Workspace {
 public:
  // Sets up the folder, the environment and (unless left out) the scheduler; call before the
  // first object.
  explicit Workspace(std::string_view target, bool scheduler = true) {
    const fs::path tmp = fs::temp_directory_path();
    const std::string prefix = "corvantile-fuzz-" + std::string(target) + "-";
    RemoveStale(tmp, prefix);
    base_ = tmp / (prefix + std::to_string(getpid()));
    work_ = base_ / "work";
    fs::remove_all(base_);
    fs::create_directories(base_ / "config");
    LoadSeeds();
    // Writes beyond the cap fail with EFBIG instead of ending the process.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{kFileSizeCap, kFileSizeCap};
    setrlimit(RLIMIT_FSIZE, &limit);
    setenv("QUENDRIK_UI", "headless", 1);
    setenv("XDG_CONFIG_HOME", (base_ / "config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (base_ / "config").c_str(), 1);
    setenv("QUENDRIK_REGISTRY", (base_ / "config" / "classes.ini").c_str(), 1);
    for (const PortDevice& port : kPorts) {
      std::string device = port.device;
      if (device.find(':') == std::string::npos && device.front() != '/')
        device = (work_ / device).string();
      setenv(("QUENDRIK_PORT_" + std::string(port.name)).c_str(), device.c_str(), 1);
    }
    if (scheduler) StartScheduler();
  }

  ~Workspace() {
    StopScheduler();
    std::error_code ignored;
    fs::current_path(fs::temp_directory_path(), ignored);
    fs::remove_all(base_, ignored);
  }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  // An empty working folder with the seeds and the ports' files, made the current folder.
  void fresh() {
    // Again for every input: libFuzzer takes the signal for itself once it has started.
    signal(SIGXFSZ, SIG_IGN);
    fs::current_path(base_);
    std::error_code ignored;
    fs::remove_all(work_, ignored);
    fs::create_directories(work_ / "sub");
    fs::create_directories(work_ / "out");  // where the example scripts write
    fs::create_directories(work_ / "examples");
    for (const auto& [name, bytes] : seeds_) {
      std::ofstream out(work_ / name, std::ios::binary);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    fs::copy_file(work_ / "logo.bmp", work_ / "examples" / "logo.bmp");
    for (const PortDevice& port : kPorts)
      if (port.file) std::ofstream(work_ / port.device, std::ios::binary);
    fs::current_path(work_);
  }

  bool hasScheduler() const { return scheduler_ > 0; }
  const fs::path& work() const { return work_; }

 private:
  // Folders of processes of this target that are gone.
  static void RemoveStale(const fs::path& tmp, const std::string& prefix) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(tmp, error)) {
      const std::string name = entry.path().filename().string();
      if (!name.starts_with(prefix)) continue;
      const std::string pid = name.substr(prefix.size());
      if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
      if (kill(static_cast<pid_t>(std::stol(pid)), 0) == 0 || errno == EPERM) continue;
      std::error_code ignored;
      fs::remove_all(entry.path(), ignored);
    }
  }

  void LoadSeeds() {
    for (const SeedFile& seed : kSeeds) {
      std::ifstream in(fs::path(CORVANTILE_SOURCE_DIR) / seed.source, std::ios::binary);
      if (!in) Broken("a seed file cannot be opened");
      std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      if (bytes.size() <= seed.skip) Broken("a seed file is too short");
      bytes.erase(0, seed.skip);
      if (seed.keep != 0 && seed.keep < bytes.size()) bytes.resize(seed.keep);
      seeds_.emplace_back(seed.name, std::move(bytes));
    }
  }

  // Runs a program to its end, killed after the time-out; its exit status, or -1.
  static int Run(std::vector<std::string> argv, std::chrono::seconds timeout) {
    pid_t pid = Spawn(argv);
    if (pid < 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // A child without output that dies with this process (a crash leaves no scheduler behind).
  static pid_t Spawn(std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (std::string& a : argv)
      args.push_back(a.data());
    args.push_back(nullptr);
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(127);
      int null = open("/dev/null", O_RDWR);
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      execvp(args[0], args.data());
      _exit(127);
    }
    return pid;
  }

  static bool CanConnect(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof(address.sun_path) - 1);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return ok;
  }

  // A scheduler that keeps no job: raw queues printing to /dev/null, no files or history kept.
  // Without cupsd the process has no printers, and the members that need one fail.
  void StartScheduler() {
    const fs::path dir = base_ / "cups";
    const std::string socketPath = (dir / "cups.sock").string();
    setenv("CUPS_SERVER", socketPath.c_str(), 1);  // nothing listens there until cupsd does
    const bool root = geteuid() == 0;
    const passwd* lp = root ? getpwnam("lp") : nullptr;
    for (const char* sub : {"root", "spool", "cache", "state", "log", "tmp"}) {
      fs::create_directories(dir / sub);
      if (lp != nullptr && std::string_view(sub) != "root" && std::string_view(sub) != "state" &&
          chown((dir / sub).c_str(), lp->pw_uid, lp->pw_gid) != 0)
        return;
    }
    chmod(base_.c_str(), 0755);
    chmod(dir.c_str(), 0755);
    {
      std::ofstream files(dir / "root" / "cups-files.conf");
      files << "ServerRoot " << (dir / "root").string() << "\nRequestRoot "
            << (dir / "spool").string() << "\nTempDir " << (dir / "tmp").string() << "\nCacheDir "
            << (dir / "cache").string() << "\nStateDir " << (dir / "state").string()
            << "\nErrorLog " << (dir / "log" / "error_log").string()
            << "\nAccessLog /dev/null\nPageLog /dev/null\nFileDevice Yes\n"
            << "ServerBin /usr/lib/cups\nDataDir /usr/share/cups\n";
      if (lp != nullptr) files << "User lp\nGroup lp\nSystemGroup root\n";
      std::ofstream conf(dir / "root" / "cupsd.conf");
      conf << "Listen " << socketPath << "\nLogLevel warn\nBrowsing Off\nWebInterface No\n"
           << "PreserveJobFiles No\nPreserveJobHistory No\nMaxJobs 50\nLimitRequestBody "
           << kRequestCap << "\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
           << "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
           << "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
    }
    std::vector<std::string> argv{"cupsd", "-f",
                                  "-c",    (dir / "root" / "cupsd.conf").string(),
                                  "-s",    (dir / "root" / "cups-files.conf").string()};
    scheduler_ = Spawn(argv);
    if (scheduler_ < 0) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!CanConnect(socketPath)) {
      int status = 0;
      if (waitpid(scheduler_, &status, WNOHANG) == scheduler_ ||
          std::chrono::steady_clock::now() > deadline) {
        std::fprintf(stderr, "fuzz: no private cupsd (see %s); running without printers\n",
                     (dir / "log" / "error_log").c_str());
        StopScheduler();
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (const char* queue : kQueues)
      if (Run({"lpadmin", "-h", socketPath, "-p", queue, "-E", "-v", "file:///dev/null", "-m",
               "raw"},
              std::chrono::seconds(20)) != 0)
        std::fprintf(stderr, "fuzz: lpadmin could not add the queue %s\n", queue);
    Run({"lpadmin", "-h", socketPath, "-d", kQueues[0]}, std::chrono::seconds(20));
  }

  void StopScheduler() {
    if (scheduler_ <= 0) return;
    kill(scheduler_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (waitpid(scheduler_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(scheduler_, SIGKILL);
        waitpid(scheduler_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    scheduler_ = -1;
  }

  fs::path base_;
  fs::path work_;
  std::vector<std::pair<std::string, std::string>> seeds_;
  pid_t scheduler_ = -1;
};

}  // namespace corvantile::fuzz
