// high_scores.cpp - the new-high-score window and the score table window
#include "files/high_scores.h"

#include <cstdio>

#include "files/name_field.h"
#include "files/score_file.h"
#include "files/table_merge.h"
#include "rules/game_state.h"
#include "screen/console.h"
#include "screen/drawing.h"

namespace {

constexpr int16_t TableAttr = 0x5F;  // white on magenta

void ShowEntry(int16_t k) {
  const HighScoreEntry& entry = HighScoreTable.Entries[k];
  const int16_t y = 7 + k;
  char rank[8];
  std::snprintf(rank, sizeof rank, "%d", k);
  WriteText(k < 10 ? 32 : 31, y, TableAttr, rank);
  WriteText(36, y, TableAttr, entry.Name.View());
  char points[8];
  WriteText(48, y, TableAttr, {points, static_cast<size_t>(PointsText(entry.Points, points))});
}

}  // namespace

void RecordHighScore() {
  const int16_t k = InsertionRank(HighScoreTable, Game.Score);
  if (k == 0) return;
  // Until the player has typed a name the entry has none, rather than the
  // name of the entry it pushed down, should the entry outlive a break.
  InsertEntry(HighScoreTable, k, HighScoreEntry{ShortText{}, Game.Score});
  for (int16_t j = TableSize; j >= k + 1; --j)
    ScoreFile.MadeThisRun[j] = ScoreFile.MadeThisRun[j - 1];
  ScoreFile.MadeThisRun[k] = true;
  SaveScreen();
  DrawWindow(20, 7, 60, 13, 15, 4, 4);
  WriteText(23, 9, 0x4F, "Congratulations! A new high score!");
  WriteText(26, 11, 0x4F, "Enter your name:");
  HighScoreTable.Entries[k].Name = EditField(44, 11, 9, 15, ShortText{});
  KeepNewEntries();
  RestoreScreen();
  ShowHighScores();
}

void ShowHighScores() {
  BringBackScores();
  SaveScreen();
  DrawWindow(28, 5, 53, 18, 15, 5, 4);
  WriteText(31, 6, TableAttr, "TESSARIN High Scores");
  PutCell(28, 7, 0xC7, TableAttr);         // ╟
  FillRun(29, 7, 24, 0xC4, 1, TableAttr);  // ─
  PutCell(53, 7, 0xB6, TableAttr);         // ╢
  for (int16_t k = 1; k <= TableSize; ++k)
    ShowEntry(k);
  ReadKeyCode();
  RestoreScreen();
}
