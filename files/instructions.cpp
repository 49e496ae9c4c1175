// instructions.cpp - loading the instruction file and the viewer
#include "files/instructions.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "common/fatal_error.h"
#include "common/flags.h"
#include "files/file_io.h"
#include "screen/console.h"
#include "screen/drawing.h"

namespace {

constexpr uint8_t CarriageReturn = 0x0D, LineFeed = 0x0A, EndOfText = 0x1A;
constexpr int16_t TextAttr = 0x2E;   // yellow on green
constexpr int16_t FrameAttr = 0x2F;  // white on green

// Hands out the file's characters one at a time, reading it in blocks.
struct CharReader {
  explicit CharReader(DataFile& file) : File(file) {}
  DataFile& File;
  uint8_t Buffer[4096];
  size_t Have = 0, Next = 0;

  // The next character without taking it; -1 at the end of the file.
  int Peek() {
    if (Next == Have) {
      Have = ReadBytes(File, Buffer, sizeof Buffer);
      Next = 0;
      if (Have == 0) return -1;
    }
    return Buffer[Next];
  }
  void Take() { ++Next; }
};

bool EndsText(int c) {
  return c < 0 || c == EndOfText;
}

void ReadLine(CharReader& reader, ShortText& line) {
  line.Length = 0;
  for (int c = reader.Peek(); !EndsText(c) && c != CarriageReturn; c = reader.Peek()) {
    AppendChar(line, static_cast<char>(c));  // past 255 the rest is dropped
    reader.Take();
  }
  if (reader.Peek() == CarriageReturn) {
    reader.Take();
    if (reader.Peek() == LineFeed) reader.Take();
  }
}

void ShowLine(int16_t y, int16_t lineNumber) {
  WriteText(13, y, TextAttr, InstructionText.InstructionLines[lineNumber].View());
}

// The game folder's own file, under the score file's rule for links: a link
// the player does not own counts as no file there, so that F1 cannot show
// another user's file of the player's.
DataFile OpenFolderInstructions() {
  try {
    ResolvedName file;
    ResolveOwnLinks(InstructionFileName, true, file);
    return OpenForReading(InstructionFileName, file, false);
  } catch (const FatalError& refused) {
    if (refused.Code != ErrorCode::ForeignLink) throw;
    throw FatalError{ErrorCode::FileNotFound, InstructionFileName, true};
  }
}

// The game folder's file, else the first installed copy that exists. A
// copy that exists but cannot be opened fails like the game folder's own.
DataFile OpenInstructionFile() {
  try {
    return OpenFolderInstructions();
  } catch (const FatalError& notInFolder) {
    if (notInFolder.Code != ErrorCode::FileNotFound) throw;
    for (int16_t i = 0; i < InstalledInstructions.Count; ++i) {
      try {
        ResolvedName file;
        ResolveInstalled(InstalledInstructions.Paths[i], file);
        return OpenForReading(InstalledInstructions.Paths[i], file, false);
      } catch (const FatalError& notInstalled) {
        if (notInstalled.Code != ErrorCode::FileNotFound) throw;
      }
    }
    throw;
  }
}

}  // namespace

void AddInstalledInstructionFile(const char* path) {
  if (InstalledInstructions.Count == MostInstalledInstructionFiles) return;
  const size_t length = std::strlen(path);
  if (length >= sizeof InstalledInstructions.Paths[0]) return;
  std::memcpy(InstalledInstructions.Paths[InstalledInstructions.Count], path, length + 1);
  ++InstalledInstructions.Count;
}

const char* InstalledInstructionFileFound() {
  for (int16_t i = 0; i < InstalledInstructions.Count; ++i) {
    struct stat status {};
    if (::stat(InstalledInstructions.Paths[i], &status) == 0 || errno != ENOENT)
      return InstalledInstructions.Paths[i];
  }
  return nullptr;
}

void LoadInstructions() {
  Flags.ReadingInstructions = true;
  DataFile file = OpenInstructionFile();
  CharReader reader(file);
  int16_t n = 0;
  do {
    ++n;
    ReadLine(reader, InstructionText.InstructionLines[n]);
  } while (!EndsText(reader.Peek()) && n < MostInstructionLines);
  InstructionText.InstructionCount = static_cast<int16_t>(n - 1);
  CloseFile(file);
}

void ShowInstructions() {
  SaveScreen();
  DrawWindow(10, 5, 70, 18, 15, 2, 4);
  PutCell(10, 16, 0xC7, FrameAttr);         // ╟
  FillRun(11, 16, 59, 0xC4, 1, FrameAttr);  // ─
  PutCell(70, 16, 0xB6, FrameAttr);         // ╢
  WriteText(15, 17, FrameAttr, "Use arrow keys to scroll instructions, ESC when done. ");
  int16_t topLine = 1;
  for (int16_t i = 1; i <= 10; ++i)
    ShowLine(5 + i, i);
  for (;;) {
    const KeyCode code = ReadKeyAsOne().Code;
    if (code == Key::Down) {
      if (topLine < InstructionText.InstructionCount - 8) {
        ScrollRegion(true, 12, 6, 69, 15, TextAttr);
        ShowLine(15, topLine + 10);
        ++topLine;
      }
    } else if (code == Key::Up) {
      if (topLine > 1) {
        ScrollRegion(false, 12, 6, 69, 15, TextAttr);
        ShowLine(6, topLine - 1);
        --topLine;
      }
    }
    if (code == Key::Esc) break;
  }
  RestoreScreen();
}
