// Runs a program to completion and collects what it wrote.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace corvantile::testing {

struct ProcessResult {
  int status = -1;  // exit status, -1 when it did not exit normally
  std::string out;
  std::string err;
};

ProcessResult RunCapture(const std::vector<std::string>& argv, const std::string& input = {});

// Runs work in a forked child, so that a crash or a hang there cannot end the suite, and says how
// it ended: "exited N" with work's result (4 when it threw), "still running after N s" when the
// child gave up by itself after the limit (a watchdog against hangs, not a speed goal), or the
// signal that killed it.
std::string InChild(const std::function<int()>& work, unsigned limitSeconds = 120);

// A fresh temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Writes a file inside the folder and returns its path.
  std::string write(const std::string& name, const std::string& content) const;

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);

// Points HOME and the XDG user folders at a fresh temporary folder for the rest of the process
// and its children, so that nothing a test does (settings, window layouts, registrations) reaches
// the real user's files; the folder goes when the process ends normally.
void UsePrivateHome();

}  // namespace corvantile::testing
