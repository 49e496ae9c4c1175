// fuzz_targets.cpp - what each fuzz target does with one input
#include "fuzz/fuzz_targets.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string_view>

#include "app/program.h"
#include "common/fatal_error.h"
#include "files/high_scores.h"
#include "files/instructions.h"
#include "files/score_file.h"
#include "kit/invariants.h"
#include "kit/memory_backend.h"
#include "screen/console.h"

namespace {

// Truncating matters because the name is the same for every input: a shorter one must not keep the
// tail of a longer one before it.
void WriteFile(const char* name, const uint8_t* data, size_t size) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// A fresh program on a fresh console, for one input.
void FreshConsole(MemoryBackend& keys) {
  ResetProgramState();
  UseBackend(&keys);
  InitConsole();
}

// Holds the first broken invariant of a run; later ones never replace it. It outlives a run, so
// FuzzKeyStream clears it before hooking up the check.
std::string FirstBroken;
void CheckAtEveryKey(MemoryBackend&) {
  if (FirstBroken.empty()) FirstBroken = BrokenInvariant();
}

}  // namespace

// An empty result means the input passed; any other text says what went wrong.
std::string FuzzScoreFile(const uint8_t* data, size_t size) {
  MemoryBackend keys;
  FreshConsole(keys);
  WriteFile(ScoreFileName, data, size);
  try {
    LoadScores();
  } catch (const FatalError& error) {
    // A file too short for the table may fail this way, and the run goes on to the window
    // regardless. Any other code counts as a finding.
    if (error.Code != ErrorCode::ReadShort)
      return "a readable file failed with " + std::to_string(error.Code);
  }
  // Queued before the window opens, so that its wait for a key ends.
  keys.Type({'x'});
  const TextScreen before = Console.Screen;
  ShowHighScores();
  if (std::memcmp(before.Bytes, Console.Screen.Bytes, ScreenBytes) != 0) {
    return "the table window left a mark";
  }
  // Every score the file can hold reads back as itself.
  if (size >= 2) {
    // Low byte first, and the cast makes the value signed: FF FF gives -1, so negative points are
    // tried too.
    const int16_t points = static_cast<int16_t>(data[0] | (data[1] << 8));
    char text[8];
    const int length = PointsText(points, text);
    if (DecimalValue({text, static_cast<size_t>(length)}) != points) {
      return "points " + std::to_string(points) + " did not read back";
    }
  }
  // Arbitrary bytes have no expected value; the call only has to return.
  DecimalValue({reinterpret_cast<const char*>(data), size});
  return "";
}

std::string FuzzInstructionFile(const uint8_t* data, size_t size) {
  MemoryBackend keys;
  FreshConsole(keys);
  WriteFile(InstructionFileName, data, size);
  LoadInstructions();
  const int16_t count = InstructionText.InstructionCount;
  if (count < 0 || count >= MostInstructionLines) return "count " + std::to_string(count);
  // The size test keeps an empty input from being indexed. At most 169 Down keys are followed by
  // at most 19 Up keys, and the Esc after them closes the viewer.
  for (int i = 0; i < (size > 0 ? data[0] % 170 : 0); ++i)
    keys.TypeExtended(0x50);
  for (int i = 0; i < (size > 1 ? data[1] % 20 : 0); ++i)
    keys.TypeExtended(0x48);
  keys.Type({27});
  const TextScreen before = Console.Screen;
  ShowInstructions();
  if (std::memcmp(before.Bytes, Console.Screen.Bytes, ScreenBytes) != 0) {
    return "the viewer left a mark";
  }
  return "";
}

std::string FuzzKeyStream(const uint8_t* data, size_t size) {
  static const int ExtendedKeys[15] = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x47,
                                       0x48, 0x49, 0x4B, 0x4D, 0x4F, 0x50, 0x51};
  if (size > 4000) return "";  // long enough for a whole game and then some
  MemoryBackend keys;
  ResetProgramState();
  UseBackend(&keys);
  static const char Help[] = "help\r\nmore help\r\n";
  WriteFile(InstructionFileName, reinterpret_cast<const uint8_t*>(Help), sizeof Help - 1);
  // An odd first byte starts with a score file, an even one without.
  std::remove(ScoreFileName);
  if (size > 0 && (data[0] & 1) != 0) {
    // Twenty records of 256 bytes, each a length byte and its text: names in the even records,
    // points in the odd ones.
    uint8_t table[5120] = {};
    for (int record = 0; record < 20; record += 2) {
      std::copy_n("\x06nobody", 7, table + 256 * record);
      std::copy_n(
          "\x01"
          "0",
          2, table + 256 * (record + 1));
    }
    WriteFile(ScoreFileName, table, sizeof table);
  }
  for (size_t i = 0; i < size; ++i) {
    // FF is a break, F0 to FE pick one of the 15 extended keys (F8 gives 0x48, Up), and lower
    // bytes are typed as they are. The first byte is a key as well as the score file switch.
    if (data[i] == 0xFF) {
      keys.Type({MemoryBackend::Break});
    } else if (data[i] >= 0xF0) {
      keys.TypeExtended(ExtendedKeys[data[i] - 0xF0]);
    } else {
      keys.Type({data[i]});
    }
  }
  FirstBroken.clear();
  keys.OnKeyWait = CheckAtEveryKey;
  try {
    ProgramEntry();
  } catch (const KeyScriptEnded&) {
    // The keys ran out before the player quit: as good an end as any.
  }
  // Reached whether the program returned or the keys ran out, while the backend still exists.
  CloseConsole();
  return FirstBroken;
}
