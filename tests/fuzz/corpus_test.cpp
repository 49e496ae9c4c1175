// corpus_test.cpp - every committed fuzz input, replayed in the ordinary tests
#include <filesystem>

#include "fuzz/fuzz_targets.h"
#include "test_support.h"

namespace {

using FuzzCorpus = GameTest;

// Feeds each file in a target's folder to that target and expects an empty text back. The trace
// puts the input's path into the message when one fails.
TEST_F(FuzzCorpus, EveryCommittedInputStillPasses) {
  struct Target {
    const char* Folder;
    std::string (*Run)(const uint8_t*, size_t);
  };
  const Target targets[] = {
      {"scores", FuzzScoreFile}, {"instructions", FuzzInstructionFile}, {"keys", FuzzKeyStream}};
  int inputs = 0;
  for (const Target& target : targets) {
    const auto folder = std::filesystem::path(TESSARIN_FUZZ_CORPUS) / target.Folder;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      SCOPED_TRACE(entry.path().string());
      const std::string bytes = ReadFileBytes(entry.path());
      EXPECT_EQ(target.Run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "");
      ++inputs;
    }
  }
  // Folders that exist but hold no files would otherwise let the test pass without running
  // anything.
  EXPECT_GT(inputs, 0);
}

}  // namespace
