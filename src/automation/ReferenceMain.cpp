// Writes the interface reference of the build: reference.md and the man page corvantile.3.
//   corvantile_make_reference OUTPUT_FOLDER DATE
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "automation/Reference.h"

namespace {

// Written beside the target and renamed over it, so a failed run leaves no half file that the
// build would take as up to date.
bool WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::path temporary = path;
  temporary += ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
      std::fprintf(stderr, "corvantile_make_reference: cannot write %s: %s\n", temporary.c_str(),
                   std::strerror(errno));
      return false;
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::fprintf(stderr, "corvantile_make_reference: cannot write %s: %s\n", path.c_str(),
                 error.message().c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: corvantile_make_reference OUTPUT_FOLDER DATE\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "corvantile_make_reference: cannot make %s: %s\n", folder.c_str(),
                 error.message().c_str());
    return 1;
  }
  using namespace corvantile::reference;
  const bool ok = WriteFile(folder / "reference.md", MarkdownReference()) &&
                  WriteFile(folder / "corvantile.3", ManPageReference(argv[2]));
  return ok ? 0 : 1;
}
