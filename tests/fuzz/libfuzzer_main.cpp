// libfuzzer_main.cpp - one libFuzzer entry point, chosen by the target built
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_targets.h"

namespace {

std::filesystem::path Folder;

void RemoveFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(Folder, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The game reads and writes its files in the current folder; corpus
  // folders are therefore given with their whole paths.
  char pattern[] = "/tmp/tessarin-fuzz-XXXXXX";
  Folder = mkdtemp(pattern);
  std::filesystem::current_path(Folder);
  std::atexit(RemoveFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string broken = TESSARIN_FUZZ_TARGET(data, size);
  if (!broken.empty()) {
    std::fprintf(stderr, "broken: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
