// score_file.cpp - reading and writing the score file
#include "files/score_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/fatal_error.h"
#include "common/flags.h"
#include "files/file_io.h"
#include "files/globals.h"
#include "files/kept_entries.h"
#include "files/shared_table.h"
#include "files/table_keeper.h"
#include "screen/backend.h"
#include "screen/console.h"
#include "screen/shared_store.h"
#include "screen/signals.h"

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

static_assert(ScoreFileSize == 2 * TableSize * RecordSize);

// The table in memory is now the one in the file, with no entry of this run
// that the file lacks.
void NoteTableAsInFile() {
  ScoreFile.Known = true;
  ScoreFile.AsRead = HighScoreTable;
  for (bool& made : ScoreFile.MadeThisRun)
    made = false;
}

void PutEntry(const HighScoreEntry& entry, uint8_t* bytes) {
  Record& name = *reinterpret_cast<Record*>(bytes);
  Record& points = *reinterpret_cast<Record*>(bytes + RecordSize);
  FillRecord(name, entry.Name.View());
  char text[8];
  FillRecord(points, {text, static_cast<size_t>(PointsText(entry.Points, text))});
}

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

// Ranks `entry` into `table` by RecordHighScore's rule, keeping `made`, the
// marks of the entries made in this run, on the ranks they move to. Answers
// the rank, or 0 when the entry does not enter.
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

constexpr std::string_view WaitingLine = "Waiting for another game to finish saving...";
constexpr int QuietWaitMs = 1000;  // a wait shorter than this goes unremarked

// Keys typed while the save waits do nothing, but Esc and Ctrl-C give up
// the save.
void TakeKeysWhileWaiting() {
  bool extended = false;  // the code read last was an extended key's 0
  while (KeyWaiting()) {
    try {
      const KeyCode code = ReadKeyCode();
      if (!extended && code == Key::Esc) throw FatalError{ErrorCode::UserBreak};
      extended = !extended && code == 0;
    } catch (const QuitRequest&) {
      // The game is ending already.
    } catch (const FatalError&) {
      throw FatalError{ErrorCode::UserBreak, ScoreFileName, false};
    }
  }
}

// Called at every step of the wait for another game's save.
void WaitForAnotherSave(int waitedMs) {
  if (!Console.IsOpen || SignalWhileWaiting != 0) return;
  if (waitedMs >= QuietWaitMs && !WaitNotice.Shown) {
    WaitNotice = {true, Console.CursorX, Console.CursorY};
    WriteAtCursor(WaitingLine);
    Console.Backend->Show();
  }
  try {
    TakeKeysWhileWaiting();
  } catch (const TerminationRequest& request) {
    SignalWhileWaiting = request.Signal;
  }
}

// The waiting line goes once the wait is over, so that the closing lines
// stand where they always do.
struct NoticeTakenAway {
  NoticeTakenAway() = default;
  NoticeTakenAway(const NoticeTakenAway&) = delete;
  NoticeTakenAway& operator=(const NoticeTakenAway&) = delete;
  ~NoticeTakenAway() {
    if (!WaitNotice.Shown) return;
    WaitNotice.Shown = false;
    MoveCursor(WaitNotice.X, WaitNotice.Y);
    for (size_t i = 0; i < WaitingLine.size(); ++i)
      WriteAtCursor(" ");
    MoveCursor(WaitNotice.X, WaitNotice.Y);
  }
};

// The lock on the score file, once no other game is saving into it.
void TakeSaveLock(const char* path, FileLock& lock) {
  const NoticeTakenAway afterTheWait;
  LockFile(path, WaitForAnotherSave, lock);
}

// This copy's turn at a store that other copies share, for one save; where
// the folder itself is the store, the file lock alone is the turn. The wait
// for it is the file lock's: told after a second, given up by Esc or Ctrl-C.
class StoreTurn {
 public:
  StoreTurn() = default;
  StoreTurn(const StoreTurn&) = delete;
  StoreTurn& operator=(const StoreTurn&) = delete;
  ~StoreTurn() {
    if (Asked) SharedStore.EndTurn();
  }

  void Take() {
    if (SharedStore.TakeTurn == nullptr) return;
    Asked = true;
    const NoticeTakenAway afterTheWait;
    for (int waited = 0; !SharedStore.TakeTurn(StepMs); waited += StepMs)
      WaitForAnotherSave(waited);
  }

 private:
  static constexpr int StepMs = 20;  // as often as the file lock is tried
  bool Asked = false;
};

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

// The entries of this run ranked into the table on disk, when another game
// has saved into the file since this run read it. Without the lock the
// table is read all the same.
void MergeWithTableOnDisk(const FileLock& lock) {
  HighScoreTableRecord onDisk;
  if (ScoreFile.Known && lock.Fd >= 0 && ReadTableOnDisk(lock.Fd, onDisk) &&
      !SameTable(onDisk, ScoreFile.AsRead)) {
    MergeInto(onDisk);
  }
}

// The table as the store holds it now, with this run's entries ranked into
// it where it differs from the one this run read.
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

// Read, merge and write, under the lock and, where copies of the game share
// a store, in this copy's turn at it. The store takes the file only when it
// still holds the table the merge read; else the merge is done again on the
// table it holds now.
void SaveTable() {
  ResolvedName resolved;
  ScoreFilePath(false, resolved);
  const char* const path = resolved.Path;
  SignalWhileWaiting = 0;
  KeepEntries();
  StoreTurn turn;
  turn.Take();
  if (SharedStore.BringBack != nullptr) SharedStore.BringBack();
  FileLock lock;
  TakeSaveLock(path, lock);
  MergeWithTableOnDisk(lock);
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
  if (SignalWhileWaiting != 0) {
    const int signal = SignalWhileWaiting;
    SignalWhileWaiting = 0;
    throw TerminationRequest{signal};
  }
}

// The keeper's wait for the lock: as for another game's save in a folder,
// but a signal to end the game ends the wait at once.
bool WaitForTheKeeper(int waitedMs) {
  WaitForAnotherSave(waitedMs);
  const int signal = TerminationRequested();
  if (signal != 0 && Console.IsOpen && SignalWhileWaiting == 0) SignalWhileWaiting = signal;
  return signal == 0 && SignalWhileWaiting == 0;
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
  SignalWhileWaiting = 0;
  uint8_t bytes[ScoreFileSize];
  KeeperAnswer answer;
  {
    const NoticeTakenAway afterTheWait;
    answer = AskKeeperToSave(entries, count, WaitForTheKeeper, bytes);
  }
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
  if (SignalWhileWaiting != 0) {
    const int signal = SignalWhileWaiting;
    SignalWhileWaiting = 0;
    throw TerminationRequest{signal};
  }
}

// The entries of `kept` that `base` lacks, ranked into the table as entries
// of this run; true when one entered.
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
    if (value > limit) return 0;
  }
  if (i == firstDigit) return 0;
  if (negative) value = 0 - value;
  return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
}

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
