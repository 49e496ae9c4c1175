// file_lock.h - the turns saves take: the lock on the score file, a shared
// store's turn and the keeper's wait, with the line that tells the player
// a save waits
#pragma once

#include <cstdint>

#include "files/file_io.h"
#include "files/table_keeper.h"

// An advisory lock on an existing file, held by the descriptor: another game
// saving into the same file waits for it. Fd is -1 when the file is missing;
// Fd is open with Held false where the file system has no locks to give,
// and the table can still be read through it.
struct FileLock : OwnedFd {
  bool Held = false;
};
// Waits for as long as another game holds the lock, since its holder is
// always a save that is running. `waiting` is called at every step of the
// wait with the milliseconds waited so far; it may raise to give up.
void LockFile(const char* path, void (*waiting)(int waitedMs), FileLock& lock);

// The lock on the score file at `path`, once no other game is saving into
// it. A wait of a second or more is told on the screen, until it ends; Esc
// or Ctrl-C gives up the save (UserBreak), and a signal to end the game is
// noted for once the save is done (RaiseSignalOfTheWait).
void TakeSaveLock(const char* path, FileLock& lock);

// This copy's turn at a store that other copies share, for one save; where
// the folder itself is the store, the file lock alone is the turn. The wait
// for it is the file lock's: told after a second, given up by Esc or Ctrl-C.
class StoreTurn {
 public:
  StoreTurn() = default;
  StoreTurn(const StoreTurn&) = delete;
  StoreTurn& operator=(const StoreTurn&) = delete;
  ~StoreTurn();

  void Take();

 private:
  static constexpr int StepMs = 20;  // as often as the file lock is tried
  bool Asked = false;
};

// This run's new entries handed to the keeper (AskKeeperToSave), its wait for
// the shared table's lock told as the file lock's is; a signal to end the
// game ends the wait at once, and is raised by RaiseSignalOfTheWait.
KeeperAnswer SaveThroughKeeper(const HighScoreEntry* entries, int count,
                               uint8_t (&table)[ScoreFileSize]);

// A save begins with no signal noted from an earlier wait.
void ForgetSignalOfTheWait();
// A signal to end the game that came while the save waited ends it now,
// once the save is done (TerminationRequest).
void RaiseSignalOfTheWait();
