// flags.h - the one-byte flags that steer the program flow
#pragma once

// Each flag is named by the state it records. The program entry clears the
// first three; StartUp, the commands and the loaders set the rest as they go.
struct ProgramFlags {
  bool ScoresLoaded;         // StartUp must not read the score file again
  bool InstructionsLoaded;   // StartUp must not read the instruction file again
  bool ScoresSaved;          // saving the score table has begun; it is never tried twice
  bool QuitRequested;        // the episode ends at the bottom of the turn loop
  bool SoundOn;              // the cues of play sound
  bool NewGameConfirmed;     // the answer of ConfirmNewGame
  bool ReadingInstructions;  // the loader that ran last was the instruction file's
};

extern ProgramFlags Flags;  // the flags of the whole run
