#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace corvantile::bench {

int RunBenchmarks(int argc, char** argv) {
  // Flags are read in order, so the caller's own come last and win.
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  static char repetitions[] = "--benchmark_repetitions=5";
  static char minTime[] = "--benchmark_min_time=0.1";
  std::vector<char*> args{argv[0], interleave, repetitions, minTime};
  args.insert(args.end(), argv + 1, argv + argc);
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace corvantile::bench
