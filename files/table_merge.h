// table_merge.h - ranking entries into a table: a new score's rank, and the
// entries of this run ranked into a table another game saved
#pragma once

#include <cstdint>

#include "files/score_layout.h"

// The rank a score of `points` enters the table at: the smallest rank whose
// points are strictly below it, so that an equal score goes below the entry
// it equals; 0 when it does not enter.
int16_t InsertionRank(const HighScoreTableRecord& table, int16_t points);
// Moves the entries from rank k down one rank, dropping rank 10, and puts
// `entry` at rank k.
void InsertEntry(HighScoreTableRecord& table, int16_t k, const HighScoreEntry& entry);

// Ranks `entry` into `table` by RecordHighScore's rule, keeping `made`, the
// marks of the entries made in this run, on the ranks they move to. Answers
// the rank, or 0 when the entry does not enter.
int16_t EnterEntry(HighScoreTableRecord& table, bool (&made)[TableSize + 1],
                   const HighScoreEntry& entry);

// The entries of `kept` that `base` lacks, ranked into the table as entries
// of this run; true when one entered.
bool EnterEntriesMadeThere(const HighScoreTableRecord& kept, const HighScoreTableRecord& base);

// The entries of this run ranked into the score file open at `fd` (the
// lock's descriptor, -1 for none), when another game has saved into the
// file since this run read it. Without the lock the table is read all the
// same.
void MergeWithTableIn(int fd);

// The table as the store holds it now, with this run's entries ranked into
// it where it differs from the one this run read.
void MergeWithStoredTable();
