// exit_handler.cpp - recovery from missing files, the one save and the farewell
#include "app/exit_handler.h"

#include <cstdio>
#include <cstring>

#include "common/flags.h"
#include "files/instructions.h"
#include "files/score_file.h"
#include "screen/console.h"
#include "screen/printable.h"

namespace {

void PutPlaceholderInstructions() {
  Flags.InstructionsLoaded = true;
  for (int16_t line = 1; line <= 10; ++line) {
    AssignText(InstructionText.InstructionLines[line], " ");
  }
  AssignText(InstructionText.InstructionLines[3], "*** Instruction file missing! ***");
  InstructionText.InstructionCount = 8;
}

// What each failure code means to the player: the cause a start-up note
// names, and the line that tells of a failed save.
struct CodeMeaning {
  int16_t Code;
  const char* Cause;
  const char* SaveFailedLine;
};

constexpr CodeMeaning Meanings[] = {
    {ErrorCode::FolderMissing, "the folder is gone", "Folder missing - scores not saved."},
    {ErrorCode::AccessDenied, "access denied", "Access denied - scores not saved."},
    {ErrorCode::ReadShort, "file is too short", "File error - scores not saved."},
    {ErrorCode::WriteShort, "the disk is full", "Disk full - scores not saved."},
    {ErrorCode::InputOutput, "input/output error", "Disk error - scores not saved."},
    {ErrorCode::WriteProtected, "the disk is write-protected",
     "Write protect error - scores not saved."},
    {ErrorCode::NotPlainFile, "not a plain file", "Not a plain file - scores not saved."},
    {ErrorCode::ForeignLink, "a link owned by another user, not followed",
     "Link not followed - scores not saved."},
    {ErrorCode::TooLarge, "the file size limit is too small",
     "File size limit - scores not saved."},
    // Ctrl-C while the save waited for another game's.
    {ErrorCode::UserBreak, "user break", "Save given up - scores not saved."},
};

// A save made without a lock, where the file system has none.
constexpr const char* SavedUnlockedLine =
    "Saved without a lock - a game saving at once may lose its scores.";

// The shared table stayed busy for all of the save's wait, or a signal ended
// the wait: the run's new entries wait in the player's own folder.
constexpr const char* KeptAsideLine = "Shared table busy - scores kept for your next game.";

constexpr CodeMeaning AnyOtherCode = {0, "cannot be read", "File error - scores not saved."};

const CodeMeaning& MeaningOf(int16_t code) {
  for (const CodeMeaning& meaning : Meanings) {
    if (meaning.Code == code) return meaning;
  }
  return AnyOtherCode;
}

const char* Cause(int16_t code) {
  return MeaningOf(code).Cause;
}

const char* SaveFailedLine(int16_t code) {
  return MeaningOf(code).SaveFailedLine;
}

bool SaveFailed(const FatalError& failure) {
  return !failure.Reading && std::strcmp(failure.File, ScoreFileName) == 0;
}

// A file that exists but cannot be read fails again in every new episode,
// so the program ends instead, saying which file and why. The score file
// is never saved over when it is the file that could not be read.
int16_t EndOnStartUpFailure(const FatalError& failure) {
  PrintableText file;
  std::snprintf(ExitNote, sizeof ExitNote, "%s: %s (error %d)", Printable(failure.File, file),
                Cause(failure.Code), failure.Code);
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

// Where the file was to be made and the system's own reason, where the
// failure has them; else the game's word for its code.
void NoteCreationFailure(const FatalError& failure) {
  PrintableText file, folder;
  Printable(failure.File, file);
  Printable(failure.Folder, folder);
  const char* cause =
      failure.SystemError != 0 ? std::strerror(failure.SystemError) : Cause(failure.Code);
  if (folder[0] == '\0') {
    std::snprintf(ExitNote, sizeof ExitNote, "%s: cannot be created: %s (error %d)", file, cause,
                  failure.Code);
  } else {
    std::snprintf(ExitNote, sizeof ExitNote, "%s: cannot be created in %s: %s (error %d)", file,
                  folder, cause, failure.Code);
  }
}

bool RepeatsAtStartUp(const FatalError& failure) {
  return failure.Reading && failure.Code != ErrorCode::FileNotFound;
}

}  // namespace

ExitStep ExitHandler(FatalError ending) {
  for (;;) {
    if (RepeatsAtStartUp(ending)) return {false, EndOnStartUpFailure(ending)};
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
      NoteCreationFailure(failure);
      return {false, failure.Code};
    }
    if (ending.Code > 0 && !Flags.ScoresSaved) return {true, 0};
    // Armed again: a failure from here on starts the handler over.
    try {
      if (!Flags.ScoresSaved) {
        SaveScores();
        if (ScoreFile.SavedUnlocked) WriteLine(SavedUnlockedLine);
        if (ScoreFile.KeptAside) WriteLine(KeptAsideLine);
      }
      WriteLine("Goodbye!");
      return {false, 0};
    } catch (const FatalError& failure) {
      ending = failure;
    }
  }
}

int EndOnSignal(const TerminationRequest& request) {
  CloseConsole();
  // A save that a signal ended while it waited kept the entries aside.
  if (ScoreFile.KeptAside) std::snprintf(ExitNote, sizeof ExitNote, "%s", KeptAsideLine);
  if (!Flags.ScoresSaved) {
    try {
      SaveScores();
      if (ScoreFile.SavedUnlocked)
        std::snprintf(ExitNote, sizeof ExitNote, "%s", SavedUnlockedLine);
      if (ScoreFile.KeptAside) std::snprintf(ExitNote, sizeof ExitNote, "%s", KeptAsideLine);
    } catch (const FatalError& failure) {
      // The old file is still whole; the player is told on the way out.
      std::snprintf(ExitNote, sizeof ExitNote, "%s", SaveFailedLine(failure.Code));
    }
  }
  return 128 + request.Signal;
}
