// shared_table.h - the score file every player of the machine shares: its
// folder, opened once, and the games group, held only for the calls on it
#pragma once

#include <sys/types.h>

// A shared table the game makes itself (when the package's one is gone):
// every player of the games group may rewrite it.
constexpr mode_t SharedTableMode = 0664;

// The program's first act: the effective group goes back to the player's
// own; the saved one (games, for a binary installed setgid games) is kept
// for the shared table alone. A program that is not setgid holds nothing.
void SetGameGroupAside();

// The program holds a group of its own (it is installed setgid), set aside.
bool GameGroupSetAside();
// The group set aside taken as the effective one, for the keeper's opens.
void TakeGameGroup();

// Real, effective and saved group all the player's own, for the rest of the
// run: nothing can take the games group back.
void GiveUpGameGroup();

// Keeps the score file in `folder`, a path the build fixed, opened here once
// as a folder itself (never through a link). Answers 0, or the errno that
// stopped it, EACCES when the table there (or, with no table yet, the
// folder) cannot be written even with the group; the group is then given up
// for good, and so it is when the folder is not of the group held.
int UseSharedFolder(const char* folder);
// Back to the game folder's own table, the shared folder closed.
void StopSharingScores();

// The score file is the shared one.
bool ScoresShared();
// The folder the score file's names are taken in: the shared folder's
// descriptor, or AT_FDCWD (the game folder).
int ScoreFolder();
// `folder` is the shared folder's descriptor: names in it are never links.
bool IsSharedFolder(int folder);

// Holds the games group while it lives, for one call on a name in `folder`
// when that folder is the shared one, and nothing otherwise; errno outlives
// it, so that the call's own error is the one seen.
class GameGroupHeld {
 public:
  explicit GameGroupHeld(int folder);
  ~GameGroupHeld();
  GameGroupHeld(const GameGroupHeld&) = delete;
  GameGroupHeld& operator=(const GameGroupHeld&) = delete;

 private:
  bool Held = false;
};
