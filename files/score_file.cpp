// score_file.cpp - reading and writing the score file
#include "files/score_file.h"

#include <cstdio>
#include <cstring>

#include "app/flags.h"
#include "files/file_io.h"

HighScoreTableRecord HighScoreTable;

namespace {

std::string_view RecordText(const Record& record) {
  return {reinterpret_cast<const char*>(record + 1), record[0]};
}

void FillRecord(Record& record, std::string_view text) {
  std::memset(record, 0, RecordSize);
  const size_t length = text.size() < 255 ? text.size() : 255;
  record[0] = static_cast<uint8_t>(length);
  std::memcpy(record + 1, text.data(), length);
}

// Writes the table as a new score file, in place of the old one only once
// it is whole.
void WriteScoreFile() {
  DataFile file = CreateReplacement(ScoreFileName);
  Record record;
  for (int16_t k = 1; k <= TableSize; ++k) {
    const HighScoreEntry& entry = HighScoreTable.Entries[k];
    FillRecord(record, entry.Name.View());
    WriteRecord(file, record);
    char points[8];
    FillRecord(record, {points, static_cast<size_t>(PointsText(entry.Points, points))});
    WriteRecord(file, record);
  }
  CommitReplacement(file);
}

int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

int PointsText(int16_t points, char (&text)[8]) {
  return std::snprintf(text, sizeof text, "%d", points);
}

int16_t DecimalValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ')
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  // A decimal magnitude stays below 2^31; a hexadecimal one fits in 32 bits.
  const uint64_t limit = hex ? 0xFFFFFFFFULL : 0x7FFFFFFFULL;
  const size_t firstDigit = i;
  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const int digit = DigitValue(text[i], hex);
    if (digit < 0) return 0;
    value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    if (value > limit) return 0;
  }
  if (i == firstDigit) return 0;
  if (negative) value = 0 - value;
  return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
}

void LoadScores() {
  Flags.ReadingInstructions = false;
  DataFile file = OpenForReading(ScoreFileName, true);
  Record record;
  for (int16_t k = 1; k <= TableSize; ++k) {
    HighScoreEntry& entry = HighScoreTable.Entries[k];
    ReadRecord(file, record);
    AssignText(entry.Name, RecordText(record));
    ReadRecord(file, record);
    entry.Points = DecimalValue(RecordText(record));
  }
  CloseFile(file);
}

void SaveScores() {
  Flags.ScoresSaved = true;
  WriteScoreFile();
  Flags.ScoresUnsaved = false;
}

void CreateDefaultScores() {
  for (int16_t k = 1; k <= TableSize; ++k) {
    AssignText(HighScoreTable.Entries[k].Name, "nobody");
    HighScoreTable.Entries[k].Points = 0;
  }
  WriteScoreFile();
}
