// score_layout.cpp - the score file's records read into a table and written from one
#include "files/score_layout.h"

#include <cstdio>
#include <cstring>

#include "files/file_io.h"

namespace {

// Ten ranks of two 256-byte records make 10 * 2 * 256 = 5120; a change to one size alone stops the
// build here.
static_assert(ScoreFileSize == 2 * TableSize * RecordSize);

// The view points into the record's own bytes, so it is valid only as long as they are.
std::string_view RecordText(const Record& record) {
  return {reinterpret_cast<const char*>(record + 1), record[0]};
}

// Clearing the whole record first keeps stale bytes out of the file; the cut at 255 is the most
// the length byte can tell.
void FillRecord(Record& record, std::string_view text) {
  std::memset(record, 0, RecordSize);
  const size_t length = text.size() < 255 ? text.size() : 255;
  record[0] = static_cast<uint8_t>(length);
  std::memcpy(record + 1, text.data(), length);
}

void PutEntry(const HighScoreEntry& entry, uint8_t* bytes) {
  Record& name = *reinterpret_cast<Record*>(bytes);
  Record& points = *reinterpret_cast<Record*>(bytes + RecordSize);
  FillRecord(name, entry.Name.View());
  char text[8];
  FillRecord(points, {text, static_cast<size_t>(PointsText(entry.Points, text))});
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

// Even records are names, odd ones points: record 5 holds the points of rank 1 + 5 / 2 = 3. An odd
// count leaves the last rank with a new name beside its old points.
void ParseTable(const uint8_t* bytes, HighScoreTableRecord& table, size_t records) {
  for (size_t i = 0; i < records; ++i) {
    HighScoreEntry& entry = table.Entries[1 + i / 2];
    const std::string_view text =
        RecordText(*reinterpret_cast<const Record*>(bytes + i * RecordSize));
    if (i % 2 == 0) {
      AssignText(entry.Name, text);
    } else {
      entry.Points = DecimalValue(text);
    }
  }
}

void TableBytes(const HighScoreTableRecord& table, uint8_t (&bytes)[ScoreFileSize]) {
  for (int16_t k = 1; k <= TableSize; ++k)
    PutEntry(table.Entries[k], bytes + 2 * RecordSize * (k - 1));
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
    // Checked after each digit, so the 64-bit value cannot overflow however long the text is.
    if (value > limit) return 0;
  }
  // Blanks, a sign or "$" with no digit after them read as 0.
  if (i == firstDigit) return 0;
  if (negative) value = 0 - value;
  // "40000" comes out as 40000 - 65536 = -25536; "-5" wraps to 0xFFFB in its low bits, which is -5
  // again.
  return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
}
