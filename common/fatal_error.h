// fatal_error.h - the one failure path of the game
#pragma once

#include <cstdint>

// Raised where a failure happens and never handled there: it abandons all
// work in progress and ends in ExitHandler, which decides what follows.
// File is the data file the failed operation worked on (empty for a user
// break); Reading tells a failed load from a failed save, so that the exit
// handler can tell a start-up failure that would only repeat. SystemError is
// the errno the system gave for it (0 where the game refused by itself), and
// Folder, for a file that could not be written, the folder it was to be
// written in, so that the player can be told both.
struct FatalError {
  int16_t Code;
  const char* File = "";
  bool Reading = false;
  int SystemError = 0;
  const char* Folder = "";
};

// The codes a FatalError carries. Every one is positive; 0 is the normal end.
// The exit handler opens a new episode after a missing file (2) and a user
// break (255), ends the program on a file that exists but cannot be read,
// and reports a save that failed.
namespace ErrorCode {
constexpr int16_t FileNotFound = 2;   // a file to be read does not exist; reading alone
constexpr int16_t FolderMissing = 3;  // a file to be written has no folder any more
constexpr int16_t AccessDenied = 5;
constexpr int16_t ReadShort = 100;       // a record read whole came up short
constexpr int16_t WriteShort = 101;      // a record written whole came up short; disk full
constexpr int16_t WriteProtected = 150;  // read-only file system or folder on create or write
constexpr int16_t InputOutput = 160;     // the device reported an input/output error
constexpr int16_t OtherFileError = 161;  // any other failure of the file system
constexpr int16_t NotPlainFile = 162;    // a pipe, device or folder where a data file belongs
constexpr int16_t ForeignLink = 163;     // a link the game does not follow: another user's
constexpr int16_t TooLarge = 164;        // the file size limit is below the file's size
constexpr int16_t UserBreak = 255;       // Ctrl-C
}  // namespace ErrorCode

// A signal that would end the program reached it (SIGTERM, SIGHUP, SIGUSR1
// and the like), or the terminal went away, which counts as SIGHUP. Not a
// FatalError: the program saves the scores once and ends, with no new episode.
struct TerminationRequest {
  int Signal;
};

// The player ended the game from outside its own screens (Esc on the
// terminal's small-window notice). Not a FatalError: the episode ends as a
// confirmed quit ends it, and the exit handler saves and says goodbye.
struct QuitRequest {};
