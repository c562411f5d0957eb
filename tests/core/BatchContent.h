// What the batch writer (file_batch_writer) saves and the tests check against: every file of every
// round its own content, which no part of it or of another equals.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace corvantile::testing {

inline std::string BatchContent(int round, int file) {
  std::string text = "round " + std::to_string(round) + " file " + std::to_string(file) + "\n";
  const size_t size = 8192 + static_cast<size_t>((round * 131 + file * 977) % 24576);
  uint32_t x = static_cast<uint32_t>(round) * 2654435761u ^ static_cast<uint32_t>(file);
  for (size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    text += static_cast<char>('a' + (x >> 16) % 26);
  }
  return text + "\nend\n";
}

// The round a content names in its first line; 0 when it names none.
inline int BatchRound(const std::string& content) {
  int round = 0, file = 0;
  return std::sscanf(content.c_str(), "round %d file %d\n", &round, &file) == 2 ? round : 0;
}

// The path of file i of a batch writer's folder.
inline std::string BatchTarget(const std::string& folder, int file) {
  return folder + "/target-" + std::to_string(file);
}

}  // namespace corvantile::testing
