// exit_handler.cpp - recovery from missing files, the one save and the farewell
#include "app/exit_handler.h"

#include <cstdio>
#include <cstring>

#include "app/flags.h"
#include "app/program.h"
#include "files/instructions.h"
#include "files/score_file.h"
#include "screen/console.h"

char ExitNote[128];

namespace {

void PutPlaceholderInstructions() {
  Flags.InstructionsLoaded = true;
  for (int16_t line = 1; line <= 10; ++line) {
    AssignText(InstructionText.InstructionLines[line], " ");
  }
  AssignText(InstructionText.InstructionLines[3], "*** Instruction file missing! ***");
  InstructionText.InstructionCount = 8;
}

const char* Cause(int16_t code) {
  switch (code) {
    case ErrorCode::FolderMissing:
      return "the folder is gone";
    case ErrorCode::AccessDenied:
      return "access denied";
    case ErrorCode::ReadShort:
      return "file is too short";
    case ErrorCode::WriteShort:
      return "the disk is full";
    case ErrorCode::InputOutput:
      return "input/output error";
    case ErrorCode::WriteProtected:
      return "the disk is write-protected";
    case ErrorCode::NotPlainFile:
      return "not a plain file";
    case ErrorCode::ForeignLink:
      return "a link owned by another user, not followed";
    case ErrorCode::TooLarge:
      return "the file size limit is too small";
    default:
      return "cannot be read";
  }
}

// The line that tells the player a save failed, and why.
const char* SaveFailedLine(int16_t code) {
  switch (code) {
    case ErrorCode::WriteProtected:
      return "Write protect error - scores not saved.";
    case ErrorCode::WriteShort:
      return "Disk full - scores not saved.";
    case ErrorCode::AccessDenied:
      return "Access denied - scores not saved.";
    case ErrorCode::InputOutput:
      return "Disk error - scores not saved.";
    case ErrorCode::FolderMissing:
      return "Folder missing - scores not saved.";
    case ErrorCode::NotPlainFile:
      return "Not a plain file - scores not saved.";
    case ErrorCode::ForeignLink:
      return "Link not followed - scores not saved.";
    case ErrorCode::TooLarge:
      return "File size limit - scores not saved.";
    default:
      return "File error - scores not saved.";
  }
}

bool SaveFailed(const FatalError& failure) {
  return !failure.Reading && std::strcmp(failure.File, ScoreFileName) == 0;
}

// A file that exists but cannot be read fails again in every new episode,
// so the program ends instead, saying which file and why. The score file
// is never saved over when it is the file that could not be read.
int16_t EndOnStartUpFailure(const FatalError& failure) {
  std::snprintf(ExitNote, sizeof ExitNote, "%s: %s (error %d)", failure.File, Cause(failure.Code),
                failure.Code);
  const bool scoreFileFailed = std::strcmp(failure.File, ScoreFileName) == 0;
  if (!scoreFileFailed && !Flags.ScoresSaved) {
    try {
      SaveScores();
    } catch (const FatalError&) {
      // The note already tells the player why the program ended.
    }
  }
  return failure.Code;
}

bool RepeatsAtStartUp(const FatalError& failure) {
  return failure.Reading && failure.Code != ErrorCode::FileNotFound;
}

}  // namespace

int16_t ExitHandler(FatalError ending) {
  for (;;) {
    if (RepeatsAtStartUp(ending)) return EndOnStartUpFailure(ending);
    // Steps taken disarmed: a failure here ends the program at once, with
    // its code as the exit status.
    try {
      if (ending.Code == ErrorCode::FileNotFound) {
        if (Flags.ReadingInstructions) {
          PutPlaceholderInstructions();
        } else {
          Flags.ScoresLoaded = true;
          CreateDefaultScores();
        }
      } else if (SaveFailed(ending)) {
        WriteLine(SaveFailedLine(ending.Code));
      }
    } catch (const FatalError& failure) {
      // The score file could not be created: nothing was drawn, so the
      // player reads why on the terminal once it is restored.
      std::snprintf(ExitNote, sizeof ExitNote, "%s: cannot be created: %s (error %d)", failure.File,
                    Cause(failure.Code), failure.Code);
      return failure.Code;
    }
    const int16_t previous = ending.Code;
    // Armed again: a failure from here on starts the handler over.
    try {
      if (previous > 0 && !Flags.ScoresSaved) RunGame();
      if (!Flags.ScoresSaved) SaveScores();
      WriteLine("Goodbye!");
      return 0;
    } catch (const FatalError& failure) {
      ending = failure;
    }
  }
}

int EndOnSignal(const TerminationRequest& request) {
  CloseConsole();
  if (!Flags.ScoresSaved) {
    try {
      SaveScores();
    } catch (const FatalError& failure) {
      // The old file is still whole; the player is told on the way out.
      std::snprintf(ExitNote, sizeof ExitNote, "%s", SaveFailedLine(failure.Code));
    }
  }
  return 128 + request.Signal;
}

void ResetExitHandler() {
  ExitNote[0] = '\0';
}
