// score_file.h - the high-score table and the score file it is kept in
#pragma once

#include "files/score_layout.h"

constexpr const char* ScoreFileName = "tessarin.scr";

extern HighScoreTableRecord HighScoreTable;

// What a save needs to lose nothing when another game has saved into the
// same file since this one read it.
struct ScoreFileRecord {
  bool Known;                       // this run has read or written the file
  HighScoreTableRecord AsRead;      // the table as this run last read or wrote the file
  bool MadeThisRun[TableSize + 1];  // ranks of the table holding an entry made since
  // The last save found no lock to take (a file system without locks): it
  // merged with the table on disk but cannot tell that no other game saved
  // at the same moment.
  bool SavedUnlocked;
  // The last save found the shared table busy and kept this run's new
  // entries in the player's own folder, for their next game to save.
  bool KeptAside;
};

extern ScoreFileRecord ScoreFile;

// The table holds an entry made since the score file was last read or
// written, which reading the file again would lose.
bool TableHasNewEntries();

// Reads the table from the score file (laid out as score_layout.h says).
// Where the folder lives in a store that other copies of the game share,
// the entries in tables those copies left behind unsaved are then ranked
// into the table and saved (screen/shared_store.h).
void LoadScores();
// Saves under a lock on the file, waiting for as long as another game is
// saving into it (Esc or Ctrl-C gives up the save, raising UserBreak); when another
// game has saved into it since this run read it, the entries made in this
// run are ranked into the table found there, and that table is saved and
// kept. Where the store is shared, the save takes its turn with the other
// copies and reads the file as the store holds it; a store that cannot keep
// the file fails the save (one that keeps nothing at all as access denied),
// the table written to the folder in memory all the same. The store takes
// the file only as long as it holds the table the save merged with; else
// the save merges with the newer table and tries again.
void SaveScores();
void CreateDefaultScores();
// Where the store is shared: the table as stored now, with the entries made
// in this run and not yet saved ranked into it as a save would rank them.
// Elsewhere the table stays as this run knows it.
void BringBackScores();
// Where the store is shared: keeps the entries made in this run and not yet
// saved in it, at once, where no end of this copy can lose them before a
// save stores them.
void KeepNewEntries();
