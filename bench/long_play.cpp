// long_play.cpp - ten thousand bot-played games on the memory backend, timed
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "kit/bot.h"

// Plays the games inside a throwaway folder, times the play alone without the set-up or clean-up,
// and turns a broken invariant into exit status 1.
int main(int argc, char** argv) {
  // Text that is no number becomes 0 here, not the default.
  const int games = argc > 1 ? std::atoi(argv[1]) : 10000;
  char pattern[] = "/tmp/tessarin-long-play-XXXXXX";
  // mkdtemp writes the real name over the X's, so the pattern must be a writable array.
  const std::filesystem::path folder = mkdtemp(pattern);
  std::filesystem::current_path(folder);
  std::ofstream("tessarin.ins", std::ios::binary) << "help\r\n";

  MemoryBackend keys;
  const auto start = std::chrono::steady_clock::now();
  const BotReport report = PlayRandomGames(keys, games, 1);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  // Steps out first, so the folder removed is not the working directory.
  std::filesystem::current_path("/");
  std::filesystem::remove_all(folder);
  // The rates use the counts reported, not the number asked for.
  std::printf("long play: %d games, %ld keys in %.2f s: %.0f games/s, %.0f keys/s\n", report.Games,
              report.Keys, seconds, report.Games / seconds, report.Keys / seconds);
  if (!report.Broken.empty()) {
    std::printf("broken invariant: %s\n", report.Broken.c_str());
    return 1;
  }
  std::printf("every invariant held after every key\n");
  return 0;
}
