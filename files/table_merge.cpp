// table_merge.cpp - this run's entries ranked into the tables other games saved
#include "files/table_merge.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "files/file_io.h"
#include "files/score_file.h"
#include "screen/shared_store.h"

namespace {

// The score file as it stands now, read through the lock's descriptor; false
// when it cannot be read whole, and the save then goes on as if alone.
bool ReadTableOnDisk(int fd, HighScoreTableRecord& table) {
  uint8_t bytes[ScoreFileSize];
  if (ReadFromStart(fd, bytes, ScoreFileSize) != static_cast<ssize_t>(ScoreFileSize)) return false;
  ParseTable(bytes, table);
  return true;
}

bool SameEntry(const HighScoreEntry& a, const HighScoreEntry& b) {
  return a.Points == b.Points && a.Name.View() == b.Name.View();
}

bool SameTable(const HighScoreTableRecord& a, const HighScoreTableRecord& b) {
  for (int16_t k = 1; k <= TableSize; ++k) {
    if (!SameEntry(a.Entries[k], b.Entries[k])) return false;
  }
  return true;
}

// The entries this run made, ranked into the table another game saved, as
// RecordHighScore would have ranked them there, best first. They stay this
// run's entries until a save writes them, at the ranks they now hold.
void MergeInto(const HighScoreTableRecord& onDisk) {
  HighScoreTableRecord merged = onDisk;
  bool made[TableSize + 1] = {};
  for (int16_t k = 1; k <= TableSize; ++k) {
    if (ScoreFile.MadeThisRun[k]) EnterEntry(merged, made, HighScoreTable.Entries[k]);
  }
  HighScoreTable = merged;
  ScoreFile.AsRead = onDisk;
  std::memcpy(ScoreFile.MadeThisRun, made, sizeof made);
}

}  // namespace

int16_t InsertionRank(const HighScoreTableRecord& table, int16_t points) {
  for (int16_t k = 1; k <= TableSize; ++k) {
    if (table.Entries[k].Points < points) return k;
  }
  return 0;
}

void InsertEntry(HighScoreTableRecord& table, int16_t k, const HighScoreEntry& entry) {
  for (int16_t j = TableSize; j >= k + 1; --j)
    table.Entries[j] = table.Entries[j - 1];
  table.Entries[k] = entry;
}

int16_t EnterEntry(HighScoreTableRecord& table, bool (&made)[TableSize + 1],
                   const HighScoreEntry& entry) {
  const int16_t rank = InsertionRank(table, entry.Points);
  if (rank == 0) return 0;
  InsertEntry(table, rank, entry);
  for (int16_t j = TableSize; j >= rank + 1; --j)
    made[j] = made[j - 1];
  made[rank] = true;
  return rank;
}

bool EnterEntriesMadeThere(const HighScoreTableRecord& kept, const HighScoreTableRecord& base) {
  bool matched[TableSize + 1] = {};
  bool entered = false;
  for (int16_t k = 1; k <= TableSize; ++k) {
    int16_t j = 1;
    while (j <= TableSize && (matched[j] || !SameEntry(base.Entries[j], kept.Entries[k])))
      ++j;
    if (j <= TableSize) {
      matched[j] = true;
    } else if (EnterEntry(HighScoreTable, ScoreFile.MadeThisRun, kept.Entries[k]) != 0) {
      entered = true;
    }
  }
  return entered;
}

void MergeWithTableIn(int fd) {
  HighScoreTableRecord onDisk;
  if (ScoreFile.Known && fd >= 0 && ReadTableOnDisk(fd, onDisk) &&
      !SameTable(onDisk, ScoreFile.AsRead)) {
    MergeInto(onDisk);
  }
}

void MergeWithStoredTable() {
  if (SharedStore.BringBack == nullptr || !ScoreFile.Known) return;
  SharedStore.BringBack();
  // Only the browser edition brings the file back, into a folder of its own
  // that holds no links.
  const int fd = ::open(ScoreFileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  HighScoreTableRecord stored;
  if (ReadTableOnDisk(fd, stored) && !SameTable(stored, ScoreFile.AsRead)) MergeInto(stored);
  ::close(fd);
}
