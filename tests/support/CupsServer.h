// A private CUPS scheduler for tests: its own ServerRoot in a temporary folder, listening on a
// domain socket only. While it runs, CUPS_SERVER points at it.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <string>
#include <vector>

namespace corvantile::testing {

class CupsServer {
 public:
  CupsServer();  // throws std::runtime_error when the scheduler cannot be started
  ~CupsServer();
  CupsServer(const CupsServer&) = delete;
  CupsServer& operator=(const CupsServer&) = delete;

  const std::string& socketPath() const { return socket_; }
  // Where the scheduler keeps the documents of jobs while it takes them (d<job>-<doc> files).
  std::string spoolPath() const { return dir_ + "/spool"; }
  // A raw queue (no filters): jobs reach the device URI byte for byte.
  void addRawQueue(const std::string& name, const std::string& deviceUri);

  // The scheduler stops answering (SIGSTOP) and goes on (SIGCONT); connections stay open.
  void pause();
  void resume();
  // Kills the scheduler outright, as a crash would; it does not come back.
  void kill();

 private:
  std::string dir_;
  std::string socket_;
  std::string previousServer_;
  bool hadPreviousServer_ = false;
  std::atomic<pid_t> pid_ = -1;  // a test's watcher thread may stop or kill it
};

// Runs a program with arguments and returns its exit status (-1 when it could not run).
int RunProgram(const std::vector<std::string>& argv);

// Points CUPS_SERVER at a socket that does not exist, so the system has no installed printers.
void UseNoPrinterServer();

}  // namespace corvantile::testing
