// test_support.h - a fresh game world on the memory backend for every test
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kit/memory_backend.h"

// Every test starts from the state the program has before it starts, on a
// console of its own, in an empty folder of its own.
class GameTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Lays out the constants and draws the play screen with a dealt game,
  // as StartUp does, without touching any file.
  void StartPlayScreen(uint64_t clock = 42);

  MemoryBackend Keys;
  std::filesystem::path Folder;

 private:
  std::filesystem::path Before;
};

// The characters of line y (1..25) as UTF-8, each byte shown as its glyph.
std::string ScreenRow(int y);
// The bytes of cells x1..x2 of line y, as they stand in the image.
std::string CellText(int x1, int x2, int y);
uint8_t AttrAt(int x, int y);

// Whether the screen is `expected` in every cell, character and attribute.
// A failure names the first cell that differs, by its position, with the
// character and attribute expected and seen there, and how many differ.
testing::AssertionResult SameScreen(const TextScreen& expected,
                                    const TextScreen& seen = Console.Screen);

// A screen fixture: 25 lines of characters and 25 of attributes, one
// letter a cell, with a legend naming the attribute of each letter.
struct GoldenScreen {
  std::vector<std::string> Chars;  // UTF-8
  std::vector<std::vector<uint8_t>> Attrs;
};
GoldenScreen LoadGolden(const std::string& name);
// Compares the image with a fixture line by line; the failure names the line.
void ExpectScreen(const GoldenScreen& golden);

// The tone events that the cues make one after another on the memory
// backend, so that a test can say "one chime" without counting its tones.
std::vector<ToneEvent> TonesOf(std::initializer_list<int16_t> cues);

// What lstat sees at the path: the file itself, not a link's target; all
// zeros where there is nothing.
struct stat StatOf(const std::filesystem::path& path);

std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);
// A score file of the given entries, in the file's own layout.
std::string ScoreFileBytes(const std::vector<std::pair<std::string, std::string>>& entries);
// A score file whose ten entries are all the same.
std::string UniformTable(const std::string& name, const std::string& points);
// The default score table and a one-line help text, so that a game can start.
void WriteStartFiles();

// What a child process of a test left behind: its exit status (128 + the
// signal that ended it) and what it wrote to its standard output.
struct ChildResult {
  int Status;
  std::string Output;
};
// Runs body in a child process and returns its result as the status. As the
// player, a child of root first becomes the unprivileged user nobody, so the
// file system checks it as it checks a player; a test run without root is
// a player already. A child still running after 20 seconds is ended.
ChildResult InChild(const std::function<int()>& body, bool asPlayer);
// The user and group such a child runs as.
unsigned PlayerUid();
unsigned PlayerGid();
