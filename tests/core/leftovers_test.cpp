// What killed saves leave beside a file goes with the next save of that file, whenever it was
// left: a process remembers the folders it saved into and reads one again only when it changed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/FileWrite.h"
#include "support/Process.h"

namespace corvantile {
namespace {

using namespace std::chrono_literals;

// A folder's times may tick as coarsely as the kernel's clock (10 ms at HZ=100): a save that
// dies within the tick of this process's last save there is left to the next process.
void NextTick() {
  std::this_thread::sleep_for(25ms);
}

class Folder {
 public:
  explicit Folder(const testing::TempDir& dir) : path_(dir.file("labels")) {
    std::filesystem::create_directory(path_);
  }
  ~Folder() {
    for (int fd : locks_)
      close(fd);
  }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void save(const std::string& name) {
    WriteFileReplacing(file(name), "saved " + name);
    saved_.insert(name);
  }
  // What a save of name that died left.
  std::string leave(const std::string& name, const char* random = "a1B2c3") {
    std::string leftover = "." + name + ".corvantile-tmp-" + random;
    std::ofstream(file(leftover), std::ios::binary) << "half a save";
    return leftover;
  }
  // A save of name going on: its temporary file, locked. ends() lets it die.
  std::string going(const std::string& name) {
    std::string temporary = leave(name, "LiVe99");
    int fd = open(file(temporary).c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    locks_.push_back(fd);
    return temporary;
  }
  void ends() {
    for (int fd : locks_)
      close(fd);
    locks_.clear();
  }
  void makeAgain() {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directory(path_);
    saved_.clear();
  }
  std::set<std::string> entries() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      names.insert(entry.path().filename().string());
    return names;
  }
  const std::set<std::string>& saved() const { return saved_; }

 private:
  std::string path_;
  std::vector<int> locks_;
  std::set<std::string> saved_;
};

TEST(Leftovers, GoWithTheNextSaveOfTheirFileWheneverTheyWereLeft) {
  struct Case {
    const char* what;
    // Prepares the folder and saves; returns the leftovers that must stay.
    std::function<std::set<std::string>(Folder&)> run;
  };
  const std::vector<Case> cases = {
      {"left before this process saved there",
       [](Folder& f) {
         f.leave("b.pcx");
         f.save("a.pcx");
         f.save("b.pcx");
         return std::set<std::string>{};
       }},
      {"left after a save of the same file",
       [](Folder& f) {
         f.save("b.pcx");
         NextTick();
         f.leave("b.pcx");
         f.save("b.pcx");
         return std::set<std::string>{};
       }},
      {"left after a save of another file",
       [](Folder& f) {
         f.save("a.pcx");
         NextTick();
         f.leave("b.pcx");
         f.save("b.pcx");
         return std::set<std::string>{};
       }},
      {"a save going on when the folder was read, which died since",
       [](Folder& f) {
         f.going("b.pcx");
         f.save("a.pcx");
         f.ends();  // a save that dies changes nothing in the folder
         f.save("b.pcx");
         return std::set<std::string>{};
       }},
      {"a save still going on",
       [](Folder& f) {
         std::string live = f.going("b.pcx");
         f.save("a.pcx");
         f.save("b.pcx");
         return std::set<std::string>{live};
       }},
      {"the folder made again under its name",
       [](Folder& f) {
         f.save("b.pcx");
         f.makeAgain();
         f.leave("c.pcx");
         f.leave("b.pcx");
         f.save("b.pcx");
         return std::set<std::string>{};
       }},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    Folder folder(dir);
    // Leftovers of a file never saved here are not ours to take.
    const std::string other = folder.leave("c.pcx");
    std::set<std::string> expected = c.run(folder);
    expected.insert(other);
    expected.insert(folder.saved().begin(), folder.saved().end());
    EXPECT_EQ(folder.entries(), expected) << c.what;
    for (const std::string& name : folder.saved())
      EXPECT_EQ(testing::ReadFile(folder.file(name)), "saved " + name) << c.what;
  }
}

}  // namespace
}  // namespace corvantile
