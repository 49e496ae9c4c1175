// score_layout.h - the high-score table's entries and the score file's bytes
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "files/short_text.h"

constexpr int16_t TableSize = 10;
constexpr size_t ScoreFileSize = 5120;  // 20 records of 256 bytes, as below

struct HighScoreEntry {
  ShortText Name;
  int16_t Points;
};

// Ranks 1..10, rank 1 the best; entry 0 is unused.
struct HighScoreTableRecord {
  HighScoreEntry Entries[TableSize + 1];
};

// The file is 20 records of 256 bytes, no header: for each rank its name,
// then its points as decimal text. Each record is a length byte and the
// text; the bytes after the text are written as zeros and ignored when read.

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
