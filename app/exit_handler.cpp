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
    case ErrorCode::AccessDenied:
      return "access denied";
    case ErrorCode::ReadShort:
      return "file is too short";
    case ErrorCode::InputOutput:
      return "input/output error";
    case ErrorCode::WriteProtected:
      return "the disk is write-protected";
    default:
      return "cannot be read";
  }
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
      } else if (ending.Code == ErrorCode::WriteProtected) {
        WriteLine("Write protect error - scores not saved.");
      }
    } catch (const FatalError& failure) {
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
    } catch (const FatalError&) {
      // Nothing more can be done on the way out; the old file is still whole.
    }
  }
  return 128 + request.Signal;
}

void ResetExitHandler() {
  ExitNote[0] = '\0';
}
