// globals.h - the globals of files/ that no other header declares, and the
// reset of every global of the folder (the list is in globals.cpp)
#pragma once

#include <sys/types.h>

#include <cstdint>

#include "files/file_io.h"

// Where the line that says a save waits for another game's stands while it
// is shown: at the cursor of the screen the game ends on, cleared before
// the save.
struct WaitingNotice {
  bool Shown;
  int16_t X, Y;
};

extern WaitingNotice WaitNotice;
extern int SignalWhileWaiting;
extern FileFault Faults[static_cast<int>(FileStep::Count)];
extern FileAct FaultActs[static_cast<int>(FileStep::Count)];
extern FilePath FailedFolder;
extern gid_t PlayerGroup;
extern gid_t GamesGroup;
extern int SharedFolder;
extern int KeeperSocket;
extern pid_t KeeperPid;

// Puts every global of files/ back to its state before the program starts,
// but for those that outlive it (globals.cpp says why).
void ResetFilesGlobals();
