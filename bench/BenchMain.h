// The comparison programs' way into Google Benchmark: their benchmarks run interleaved in
// random order, five times each, so that drift of the machine falls on both sides of a pair and
// the medians are taken over runs spread across the whole program.
#pragma once

namespace corvantile::bench {

// Initialises the library with those defaults before the command line (which may override
// them) and runs the registered benchmarks; the exit status of main.
int RunBenchmarks(int argc, char** argv);

}  // namespace corvantile::bench
