// score_file.cpp - the score file loaded and saved: in the game folder, through
// the shared table's keeper, or in a store other copies of the game share
#include "files/score_file.h"

#include <cerrno>
#include <cstring>

#include "common/fatal_error.h"
#include "common/flags.h"
#include "files/file_io.h"
#include "files/file_lock.h"
#include "files/kept_entries.h"
#include "files/shared_table.h"
#include "files/table_keeper.h"
#include "files/table_merge.h"
#include "screen/shared_store.h"

namespace {

// The table in memory is now the one in the file, with no entry of this run
// that the file lacks.
void NoteTableAsInFile() {
  ScoreFile.Known = true;
  ScoreFile.AsRead = HighScoreTable;
  for (bool& made : ScoreFile.MadeThisRun)
    made = false;
}

// Writes the table as the score file, in place of the old one only once it
// is whole; from then on the file holds what this run knows.
void WriteScoreFile(const char* path) {
  uint8_t bytes[ScoreFileSize];
  TableBytes(HighScoreTable, bytes);
  ReplaceFileContents(ScoreFileName, path, bytes, ScoreFileSize);
  NoteTableAsInFile();
}

// The score file's name as the calls on it take it: the shared table by its
// own name in the shared folder, where no link is followed; otherwise
// through the player's own links.
void ScoreFilePath(bool reading, ResolvedName& file) {
  if (ScoresShared()) {
    ResolveIn(ScoreFolder(), ScoreFileName, file);
  } else {
    ResolveOwnLinks(ScoreFileName, reading, file);
  }
}

// What the file's save to a shared store failed with, as the player is told.
// A store that refuses the page its data denies it access.
int16_t StoreFailureCode(int error) {
  return error == EACCES ? ErrorCode::AccessDenied : CodeForErrno(error, true);
}

// The entries of this run and the table they were made on, kept in the
// shared store until a save stores them, so that no end of this copy loses
// them; nothing, once every entry is saved.
void KeepEntries() {
  if (SharedStore.Keep == nullptr) return;
  if (!TableHasNewEntries()) {
    SharedStore.Keep(nullptr, nullptr, ScoreFileSize);
    return;
  }
  uint8_t kept[ScoreFileSize], base[ScoreFileSize];
  TableBytes(HighScoreTable, kept);
  TableBytes(ScoreFile.AsRead, base);
  SharedStore.Keep(kept, base, ScoreFileSize);
}

// A save whose store keeps finding a newer table gives up after this many.
constexpr int MostStoreTries = 8;

// Read, merge and write, under the lock and, where copies of the game share
// a store, in this copy's turn at it. The store takes the file only when it
// still holds the table the merge read; else the merge is done again on the
// table it holds now.
void SaveTable() {
  ResolvedName resolved;
  ScoreFilePath(false, resolved);
  const char* const path = resolved.Path;
  ForgetSignalOfTheWait();
  KeepEntries();
  StoreTurn turn;
  turn.Take();
  if (SharedStore.BringBack != nullptr) SharedStore.BringBack();
  FileLock lock;
  TakeSaveLock(path, lock);
  MergeWithTableIn(lock.Fd);
  for (int tries = 1;; ++tries) {
    bool made[TableSize + 1];
    std::memcpy(made, ScoreFile.MadeThisRun, sizeof made);
    WriteScoreFile(path);
    ScoreFile.SavedUnlocked = lock.Fd >= 0 && !lock.Held;
    const int error = SharedStore.Store != nullptr ? SharedStore.Store() : 0;
    if (error == 0) break;
    // The folder in memory holds the table, the store not: its entries stay
    // this run's, for the next try or a later save to rank into what the
    // store holds then.
    std::memcpy(ScoreFile.MadeThisRun, made, sizeof made);
    if (error != StoreMoved || tries == MostStoreTries) {
      throw FatalError{StoreFailureCode(error == StoreMoved ? EIO : error), ScoreFileName, false};
    }
    MergeWithStoredTable();
  }
  RaiseSignalOfTheWait();
}

// The shared table as its keeper reads it, with the entries the player's
// earlier games kept aside ranked in as this run's, for this run's save.
void LoadKeptTable() {
  uint8_t bytes[ScoreFileSize];
  size_t got = 0;
  if (!AskKeeperForTable(bytes, got)) throw FatalError{ErrorCode::InputOutput, ScoreFileName, true};
  if (got < ScoreFileSize) throw FatalError{ErrorCode::ReadShort, ScoreFileName, true};
  ParseTable(bytes, HighScoreTable);
  NoteTableAsInFile();
  HighScoreEntry kept[TableSize];
  const int count = EntriesKeptAside(kept);
  for (int i = 0; i < count; ++i)
    EnterEntry(HighScoreTable, ScoreFile.MadeThisRun, kept[i]);
}

// This run's new entries handed to the keeper, which ranks them into the
// table as it stands under the lock. When the table stays busy for all of
// the wait, or a signal ends it, they are kept aside for the player's next
// game instead; the signal then ends this one.
void SaveKeptTable() {
  ScoreFile.KeptAside = false;
  HighScoreEntry entries[TableSize];
  int count = 0;
  for (int16_t k = 1; k <= TableSize; ++k) {
    if (ScoreFile.MadeThisRun[k]) entries[count++] = HighScoreTable.Entries[k];
  }
  if (count == 0) return;
  ForgetSignalOfTheWait();
  uint8_t bytes[ScoreFileSize];
  const KeeperAnswer answer = SaveThroughKeeper(entries, count, bytes);
  if (answer == KeeperAnswer::Refused)
    throw FatalError{ErrorCode::OtherFileError, ScoreFileName, false};
  if (answer == KeeperAnswer::Saved) {
    ParseTable(bytes, HighScoreTable);
    NoteTableAsInFile();
    ForgetEntriesKeptAside();
  } else {
    const int error = KeepEntriesAside(entries, count);
    if (error != 0) throw FatalError{CodeForErrno(error, true), ScoreFileName, false, error};
    ScoreFile.KeptAside = true;
  }
  RaiseSignalOfTheWait();
}

// Tables other copies left behind as they ended, with no time to save into
// the shared store: the entries they made are ranked into the table as read
// and saved at once. A table that adds nothing changes nothing; a save that
// fails leaves the entries to this run's own save.
void TakeKeptEntries() {
  if (SharedStore.TakeKept == nullptr) return;
  uint8_t kept[ScoreFileSize], base[ScoreFileSize];
  bool entered = false;
  bool taken = false;
  for (int got; (got = SharedStore.TakeKept(kept, base, ScoreFileSize)) != 0;) {
    HighScoreTableRecord keptTable, baseTable = ScoreFile.AsRead;
    ParseTable(kept, keptTable);
    if (got == 2) ParseTable(base, baseTable);
    if (EnterEntriesMadeThere(keptTable, baseTable)) entered = true;
    taken = true;
  }
  if (!entered) {
    if (taken) KeepEntries();  // no longer kept anywhere: they add nothing
    return;
  }
  try {
    SaveTable();
  } catch (const FatalError&) {
    // The entries are this run's now, and go with its save.
  }
}

}  // namespace

bool TableHasNewEntries() {
  for (const bool made : ScoreFile.MadeThisRun) {
    if (made) return true;
  }
  return false;
}

void LoadScores() {
  Flags.ReadingInstructions = false;
  if (TableKept()) {
    LoadKeptTable();
    return;
  }
  ResolvedName resolved;
  ScoreFilePath(true, resolved);
  DataFile file = OpenForReading(ScoreFileName, resolved, true, ScoreFolder());
  uint8_t bytes[ScoreFileSize];
  size_t records = 0;
  try {
    for (; records < 2 * TableSize; ++records)
      ReadRecord(file, *reinterpret_cast<Record*>(bytes + records * RecordSize));
  } catch (const FatalError&) {
    // A file that ends early leaves the records read whole in place.
    ParseTable(bytes, HighScoreTable, records);
    throw;
  }
  CloseFile(file);
  ParseTable(bytes, HighScoreTable);
  NoteTableAsInFile();
  TakeKeptEntries();
}

// Read, merge and write, under the lock.
void SaveScores() {
  Flags.ScoresSaved = true;
  if (TableKept()) {
    SaveKeptTable();
    return;
  }
  SaveTable();
}

void CreateDefaultScores() {
  for (int16_t k = 1; k <= TableSize; ++k) {
    AssignText(HighScoreTable.Entries[k].Name, "nobody");
    HighScoreTable.Entries[k].Points = 0;
  }
  ResolvedName resolved;
  ScoreFilePath(false, resolved);
  WriteScoreFile(resolved.Path);
  TakeKeptEntries();
}

void BringBackScores() {
  MergeWithStoredTable();
}

void KeepNewEntries() {
  KeepEntries();
}
