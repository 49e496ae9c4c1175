// score_file.h - the high-score table and the score file it is kept in
#pragma once

#include <cstdint>
#include <string_view>

#include "screen/short_text.h"

constexpr const char* ScoreFileName = "tessarin.scr";
constexpr int16_t TableSize = 10;

struct HighScoreEntry {
  ShortText Name;
  int16_t Points;
};

// Ranks 1..10, rank 1 the best; entry 0 is unused.
struct HighScoreTableRecord {
  HighScoreEntry Entries[TableSize + 1];
};

extern HighScoreTableRecord HighScoreTable;

// The file is 20 records of 256 bytes, no header: for each rank its name,
// then its points as decimal text. Each record is a length byte and the
// text; the bytes after the text are written as zeros and ignored when read.
void LoadScores();
void SaveScores();
void CreateDefaultScores();

// Points as the file holds them: "-" for a negative value, then the digits.
// Returns the length of the text written into `text` (at most 6).
int PointsText(int16_t points, char (&text)[8]);

// The value of a decimal text as the file may hold it: leading blanks, a
// sign, decimal digits or "$" and hexadecimal digits, nothing after them.
// Anything else reads as 0; the value keeps its low 16 bits.
int16_t DecimalValue(std::string_view text);
