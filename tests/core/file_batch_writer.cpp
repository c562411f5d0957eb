// A process that saves files in file batches, for the tests to kill at any moment or to count
// its system calls:
//   file_batch_writer rounds FOLDER COUNT
//     round after round, a batch that saves FOLDER/target-0 .. target-(COUNT-1) with the round's
//     content and commits; "started" on its output before the first, "committed R" after each
//   file_batch_writer once FOLDER COUNT batch|single
//     saves each of them once, in one batch or one by one
// It ends by itself after a minute, or on the first failure (status 1, the reason on stderr).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "core/BatchContent.h"
#include "core/FileWrite.h"

namespace {

using corvantile::testing::BatchContent;
using corvantile::testing::BatchTarget;

constexpr unsigned kLimitSeconds = 60;
constexpr int kMaxRounds = 100000;

void SaveRound(const std::string& folder, int count, int round) {
  for (int i = 0; i < count; ++i)
    corvantile::WriteFileReplacing(BatchTarget(folder, i), BatchContent(round, i));
}

}  // namespace

int main(int argc, char** argv) {
  alarm(kLimitSeconds);
  const std::string mode = argc > 1 ? argv[1] : "";
  if (argc < 4 || (mode != "rounds" && mode != "once") || (mode == "once" && argc < 5)) {
    std::fprintf(stderr, "usage: file_batch_writer rounds|once FOLDER COUNT [batch|single]\n");
    return 2;
  }
  const std::string folder = argv[2];
  const int count = std::atoi(argv[3]);
  try {
    if (mode == "once") {
      const bool batch = std::string(argv[4]) == "batch";
      if (batch) corvantile::BeginFileBatch();
      SaveRound(folder, count, 1);
      if (batch) corvantile::CommitFileBatch();
      return 0;
    }
    std::printf("started\n");
    std::fflush(stdout);
    for (int round = 1; round <= kMaxRounds; ++round) {
      corvantile::BeginFileBatch();
      SaveRound(folder, count, round);
      corvantile::CommitFileBatch();
      std::printf("committed %d\n", round);
      std::fflush(stdout);
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
