// instructions.h - the help text, its file and its scrolling viewer
#pragma once

#include <cstdint>

#include "files/short_text.h"

constexpr const char* InstructionFileName = "tessarin.ins";
constexpr int16_t MostInstructionLines = 150;

struct InstructionTextRecord {
  ShortText InstructionLines[MostInstructionLines + 1];  // lines 1..150; 0 unused
  int16_t InstructionCount;  // lines read minus one; bounds the scrolling
};

extern InstructionTextRecord InstructionText;

// The copies an installed game ships, tried in order when the game folder
// holds no instruction file. The program entry fills the list from where the
// build was configured to install; while it is empty only the game folder
// is read.
constexpr int16_t MostInstalledInstructionFiles = 2;
constexpr int InstalledPathSize = 4096;

struct InstalledInstructionsRecord {
  char Paths[MostInstalledInstructionFiles][InstalledPathSize];
  int16_t Count;
};

extern InstalledInstructionsRecord InstalledInstructions;

// Adds a path to the list; one that does not fit is left out.
void AddInstalledInstructionFile(const char* path);

// The installed copy the game reads when the game folder holds none: the
// first in the list that exists, as LoadInstructions tries them; nullptr
// when none does.
const char* InstalledInstructionFileFound();

// Reads the instruction file: lines end at CR (an LF right after it belongs
// to the line end; any other LF is a character), the text ends at Ctrl-Z or
// the end of the file, a line keeps its first 255 characters, and at most
// 150 lines are read. The game folder's file comes first; when it does not
// exist the installed copies are tried, and when none exists either the
// game folder's "file not found" is raised.
void LoadInstructions();

// F1: ten lines at a time, Up and Down scroll a line, Esc closes.
void ShowInstructions();
