// instructions.h - the help text, its file and its scrolling viewer
#pragma once

#include <cstdint>

#include "screen/short_text.h"

constexpr const char* InstructionFileName = "tessarin.ins";
constexpr int16_t MostInstructionLines = 150;

struct InstructionTextRecord {
  ShortText InstructionLines[MostInstructionLines + 1];  // lines 1..150; 0 unused
  int16_t InstructionCount;  // lines read minus one; bounds the scrolling
};

extern InstructionTextRecord InstructionText;

// Reads the instruction file: lines end at CR (an LF right after it belongs
// to the line end; any other LF is a character), the text ends at Ctrl-Z or
// the end of the file, a line keeps its first 255 characters, and at most
// 150 lines are read.
void LoadInstructions();

// F1: ten lines at a time, Up and Down scroll a line, Esc closes.
void ShowInstructions();
