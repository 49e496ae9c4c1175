// score_file.h - the high-score table and the score file it is kept in
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "files/short_text.h"

constexpr const char* ScoreFileName = "tessarin.scr";
constexpr int16_t TableSize = 10;
constexpr size_t ScoreFileSize = 5120;  // 20 records of 256 bytes, as LoadScores describes

struct HighScoreEntry {
  ShortText Name;
  int16_t Points;
};

// Ranks 1..10, rank 1 the best; entry 0 is unused.
struct HighScoreTableRecord {
  HighScoreEntry Entries[TableSize + 1];
};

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

// The rank a score of `points` enters the table at: the smallest rank whose
// points are strictly below it, so that an equal score goes below the entry
// it equals; 0 when it does not enter.
int16_t InsertionRank(const HighScoreTableRecord& table, int16_t points);
// Moves the entries from rank k down one rank, dropping rank 10, and puts
// `entry` at rank k.
void InsertEntry(HighScoreTableRecord& table, int16_t k, const HighScoreEntry& entry);

// The file is 20 records of 256 bytes, no header: for each rank its name,
// then its points as decimal text. Each record is a length byte and the
// text; the bytes after the text are written as zeros and ignored when read.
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

// The table in the score file's bytes (its first `records` records, the
// rest of the table left as it is), and the bytes of a table.
void ParseTable(const uint8_t* bytes, HighScoreTableRecord& table, size_t records = 2 * TableSize);
void TableBytes(const HighScoreTableRecord& table, uint8_t (&bytes)[ScoreFileSize]);

// Points as the file holds them: "-" for a negative value, then the digits.
// Returns the length of the text written into `text` (at most 6).
int PointsText(int16_t points, char (&text)[8]);

// The value of a decimal text as the file may hold it: leading blanks, a
// sign, decimal digits or "$" and hexadecimal digits, nothing after them.
// Anything else reads as 0; the value keeps its low 16 bits.
int16_t DecimalValue(std::string_view text);
