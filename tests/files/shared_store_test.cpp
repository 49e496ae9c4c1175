// shared_store_test.cpp - the score file in a store that other copies of the
// game share, as the browser edition's tabs share IndexedDB: a stand-in
// store behind the hooks, the folder of the test as each copy's own
#include "screen/shared_store.h"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <string>

#include "common/fatal_error.h"
#include "common/flags.h"
#include "files/file_io.h"
#include "files/high_scores.h"
#include "files/score_file.h"
#include "rules/game_state.h"
#include "screen/console.h"
#include "test_support.h"

namespace {

// The store: the score file as the other copies left it, and what was asked
// of it in which order.
struct KeptTable {
  std::string Kept, Base;  // an empty base: only the kept table is known
};
struct FakeStore {
  std::string Stored;
  int Failure = 0;
  int TurnAfter = 0;  // calls of TakeTurn before this copy has the turn
  std::deque<KeptTable> Kept;
  KeptTable KeptHere;   // what this copy keeps unsaved
  std::string SavedBy;  // stored by another copy when this one stores next
  std::vector<std::string> Steps;
};
FakeStore Store;

void BringBackFile() {
  if (!Store.Stored.empty()) WriteFileBytes(ScoreFileName, Store.Stored);
}

bool HookTakeTurn(int /*waitMs*/) {
  if (Store.TurnAfter > 0) {
    --Store.TurnAfter;
    return false;
  }
  Store.Steps.push_back("turn");
  return true;
}
void HookEndTurn() {
  Store.Steps.push_back("end");
}
void HookBringBack() {
  Store.Steps.push_back("bring back");
  BringBackFile();
}
int HookStore() {
  Store.Steps.push_back("store");
  if (!Store.SavedBy.empty()) {
    Store.Stored = Store.SavedBy;
    Store.SavedBy.clear();
    return StoreMoved;
  }
  if (Store.Failure == 0) {
    Store.Stored = ReadFileBytes(ScoreFileName);
    Store.KeptHere = {};
  }
  return Store.Failure;
}
void HookKeep(const uint8_t* kept, const uint8_t* base, size_t size) {
  Store.Steps.push_back("keep");
  if (kept == nullptr) {
    Store.KeptHere = {};
    return;
  }
  Store.KeptHere = {std::string(kept, kept + size), std::string(base, base + size)};
}
int HookTakeKept(uint8_t* kept, uint8_t* base, size_t size) {
  if (Store.Kept.empty()) return 0;
  const KeptTable table = Store.Kept.front();
  Store.Kept.pop_front();
  EXPECT_EQ(table.Kept.size(), size);
  std::copy(table.Kept.begin(), table.Kept.end(), kept);
  if (table.Base.empty()) return 1;
  std::copy(table.Base.begin(), table.Base.end(), base);
  return 2;
}

std::string TableOf(std::vector<std::pair<std::string, std::string>> entries) {
  entries.resize(10, {"nobody", "5"});
  return ScoreFileBytes(entries);
}

class SharedStoreTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    Store = FakeStore{};
    SharedStore = {HookTakeTurn, HookEndTurn, HookBringBack, HookStore, HookKeep, HookTakeKept};
  }
  void TearDown() override {
    SharedStore = {};
    GameTest::TearDown();
  }

  // Reads the table as this copy opens, with the store holding `stored`.
  void Open(const std::string& stored) {
    Store.Stored = stored;
    WriteFileBytes(ScoreFileName, stored);
    LoadScores();
  }

  // A new high score of this copy, named at once; the table window closed.
  void MakeHighScore(const std::string& name, int16_t points) {
    Game.Score = points;
    Keys.TypeText(name + "\r");
    Keys.Type({'x'});
    RecordHighScore();
  }
};

std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (int16_t k = 1; k <= TableSize; ++k)
    names.emplace_back(HighScoreTable.Entries[k].Name.View());
  return names;
}

TEST_F(SharedStoreTest, ASaveTakesItsTurnAndRanksItsEntriesIntoTheTableAsStoredNow) {
  Open(TableOf({}));
  MakeHighScore("Ann", 30);
  Store.Stored = TableOf({{"Cy", "40"}});  // another copy saved since
  Store.Steps.clear();
  SaveScores();
  EXPECT_EQ(Store.Stored, TableOf({{"Cy", "40"}, {"Ann", "30"}}));
  EXPECT_EQ(Store.Steps, (std::vector<std::string>{"keep", "turn", "bring back", "store", "end"}));
}

// An entry is kept in the store the moment it has its name, with the table
// it was made on, and again as each save begins; a save that fails leaves
// it kept, and once it is stored nothing is kept.
TEST_F(SharedStoreTest, AnEntryIsKeptTheMomentItIsMadeUntilASaveStoresIt) {
  Open(TableOf({{"Cy", "40"}}));
  EXPECT_TRUE(Store.KeptHere.Kept.empty());
  MakeHighScore("Ann", 30);
  EXPECT_EQ(Store.KeptHere.Kept, TableOf({{"Cy", "40"}, {"Ann", "30"}}));
  EXPECT_EQ(Store.KeptHere.Base, TableOf({{"Cy", "40"}}));
  Store.Failure = EIO;
  Store.KeptHere = {};
  EXPECT_THROW(SaveScores(), FatalError);
  EXPECT_EQ(Store.KeptHere.Kept, TableOf({{"Cy", "40"}, {"Ann", "30"}}));
  Store.Failure = 0;
  SaveScores();
  Store.Steps.clear();
  SaveScores();  // nothing new: what was kept goes
  EXPECT_EQ(Store.Steps.front(), "keep");
  EXPECT_TRUE(Store.KeptHere.Kept.empty());
}

// Another copy saved after this one's merge read the table: the store
// refuses the older table, and the save merges again with the newer one.
TEST_F(SharedStoreTest, AStoreThatHoldsANewerTableMakesTheSaveMergeAgain) {
  Open(TableOf({}));
  MakeHighScore("Ann", 30);
  Store.Steps.clear();
  Store.SavedBy = TableOf({{"Cy", "40"}});
  SaveScores();
  EXPECT_EQ(Store.Stored, TableOf({{"Cy", "40"}, {"Ann", "30"}}));
  EXPECT_EQ(Store.Steps, (std::vector<std::string>{"keep", "turn", "bring back", "store",
                                                   "bring back", "store", "end"}));
  EXPECT_FALSE(TableHasNewEntries());
}

// The wait for the turn is the file lock's: quiet for a second, then told;
// Esc or Ctrl-C gives up the save, which then never stores; other keys,
// an extended one whose scan code is Esc's too, wait on.
TEST_F(SharedStoreTest, TheWaitForTheTurnIsToldAfterASecondAndEscOrCtrlCGivesItUp) {
  struct Case {
    const char* What;
    int Waits;  // steps of 20 ms before the turn comes
    std::vector<int> Typed;
    bool Break;
    bool Told, Saved;
  };
  const Case cases[] = {
      {"a short wait goes unremarked", 45, {}, false, false, true},
      {"a long one is told", 55, {}, false, true, true},
      {"Esc gives it up", 55, {Key::Esc}, false, false, false},
      {"Ctrl-C gives it up", 55, {}, true, false, false},
      {"another key waits on", 55, {'x', 0, Key::Esc}, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Store = FakeStore{};
    Open(TableOf({}));
    MakeHighScore("Ann", 30);
    for (const int code : c.Typed)
      Keys.PressNow({code});
    if (c.Break) Keys.InjectUserBreak();
    Store.TurnAfter = c.Waits;
    Store.Steps.clear();
    bool told = false;
    SharedStore.TakeTurn = [](int waitMs) {
      // The line stands on the screen while the wait goes on, and only then.
      if (ScreenRow(Console.CursorY).find("Waiting for another game to finish saving...") !=
          std::string::npos) {
        Store.Steps.push_back("told");
      }
      return HookTakeTurn(waitMs);
    };
    try {
      SaveScores();
    } catch (const FatalError& failure) {
      EXPECT_EQ(failure.Code, ErrorCode::UserBreak);
    }
    told = std::find(Store.Steps.begin(), Store.Steps.end(), "told") != Store.Steps.end();
    EXPECT_EQ(told, c.Told);
    EXPECT_EQ(Store.Stored, c.Saved ? TableOf({{"Ann", "30"}}) : TableOf({}));
    EXPECT_EQ(Store.Steps.back(), "end");  // the place in the queue is given up too
    EXPECT_EQ(ScreenRow(Console.CursorY).find("Waiting"), std::string::npos);
    SharedStore.TakeTurn = HookTakeTurn;
  }
}

// The table window shows what the store holds now, this copy's unsaved entry
// ranked into it; the save that follows still counts that entry once.
TEST_F(SharedStoreTest, TheTableWindowShowsTheStoredTableAndTheEntriesOfThisRun) {
  Open(TableOf({}));
  Store.Stored = TableOf({{"Cy", "40"}});
  MakeHighScore("Ann", 30);  // the window after the new entry, brought back
  EXPECT_EQ(Names()[0], "Cy");
  EXPECT_EQ(Names()[1], "Ann");
  Store.Stored = TableOf({{"Cy", "40"}, {"Dee", "35"}});
  Keys.Type({'x'});
  ShowHighScores();  // F6
  EXPECT_EQ(Names()[1], "Dee");
  EXPECT_EQ(Names()[2], "Ann");
  Store.Stored = TableOf({{"Cy", "40"}, {"Dee", "35"}, {"Eve", "32"}});
  SaveScores();
  EXPECT_EQ(Store.Stored, TableOf({{"Cy", "40"}, {"Dee", "35"}, {"Eve", "32"}, {"Ann", "30"}}));
}

TEST_F(SharedStoreTest, WithoutASharedStoreTheTableWindowShowsTheTableThisRunKnows) {
  SharedStore = {};
  Open(TableOf({}));
  WriteFileBytes(ScoreFileName, TableOf({{"Cy", "40"}}));
  Keys.Type({'x'});
  ShowHighScores();
  EXPECT_EQ(Names()[0], "nobody");
}

// A store that cannot keep the file fails the save with the line the player
// knows; the folder in memory holds the table, and a later save still ranks
// the entry into what the store holds then, once.
TEST_F(SharedStoreTest, AStoreThatFailsFailsTheSaveAndTheEntryGoesWithTheNext) {
  struct Case {
    int Failure;
    int16_t Code;
  };
  const Case cases[] = {{EACCES, ErrorCode::AccessDenied},
                        {ENOSPC, ErrorCode::WriteShort},
                        {EIO, ErrorCode::InputOutput}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Failure);
    Open(TableOf({}));
    MakeHighScore("Ann", 30);
    Store.Failure = c.Failure;
    Store.Steps.clear();
    try {
      SaveScores();
      ADD_FAILURE() << "the save did not fail";
    } catch (const FatalError& failure) {
      EXPECT_EQ(failure.Code, c.Code);
      EXPECT_FALSE(failure.Reading);
    }
    EXPECT_EQ(Store.Steps,
              (std::vector<std::string>{"keep", "turn", "bring back", "store", "end"}));
    EXPECT_EQ(ReadFileBytes(ScoreFileName), TableOf({{"Ann", "30"}}));
    EXPECT_EQ(Store.Stored, TableOf({}));
    Store.Failure = 0;
    Store.Stored = TableOf({{"Cy", "40"}});
    SaveScores();
    EXPECT_EQ(Store.Stored, TableOf({{"Cy", "40"}, {"Ann", "30"}}));
  }
}

TEST_F(SharedStoreTest, TheTurnEndsWhenTheSaveFailsBeforeTheStore) {
  Open(TableOf({}));
  MakeHighScore("Ann", 30);
  Store.Steps.clear();
  InjectFileFault(FileStep::Create, {0, ENOSPC, 1});
  InjectFileFault(FileStep::Open, {0, EIO, 1});
  EXPECT_THROW(SaveScores(), FatalError);
  EXPECT_EQ(Store.Steps, (std::vector<std::string>{"keep", "turn", "bring back", "end"}));
}

// Tables other copies left behind unsaved, as a tab kept in localStorage
// when it was closed: their own entries are ranked into the table as stored
// and saved as the next copy opens; tables that add nothing change nothing.
TEST_F(SharedStoreTest, TablesLeftBehindAddTheirOwnEntriesOnly) {
  struct Case {
    const char* What;
    std::vector<KeptTable> Kept;
    std::string Stored;  // after this copy has read the table; empty: not saved
  };
  const std::string start = TableOf({{"Cy", "40"}});
  const Case cases[] = {
      {"one entry made on an older table",
       {{TableOf({{"Kim", "50"}}), TableOf({})}},
       TableOf({{"Kim", "50"}, {"Cy", "40"}})},
      {"an entry equal to one it started from",
       {{TableOf({{"Cy", "40"}, {"Cy", "40"}}), TableOf({{"Cy", "40"}})}},
       TableOf({{"Cy", "40"}, {"Cy", "40"}})},
      {"two tabs left",
       {{TableOf({{"Kim", "50"}}), TableOf({})}, {TableOf({{"Lou", "45"}}), TableOf({})}},
       TableOf({{"Kim", "50"}, {"Lou", "45"}, {"Cy", "40"}})},
      {"no table it started from: what the store lacks",
       {{TableOf({{"Cy", "40"}, {"Old", "20"}}), ""}},
       TableOf({{"Cy", "40"}, {"Old", "20"}})},
      {"an idle tab's old table", {{TableOf({}), TableOf({})}}, ""},
      {"an old table that lost its entry since", {{TableOf({}), TableOf({{"Cy", "40"}})}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Store = FakeStore{};
    Store.Kept.assign(c.Kept.begin(), c.Kept.end());
    Open(start);  // LoadScores takes them
    if (c.Stored.empty()) {
      EXPECT_EQ(Store.Steps, std::vector<std::string>{"keep"});  // kept nowhere any more
      EXPECT_EQ(Store.Stored, start);
    } else {
      EXPECT_EQ(Store.Stored, c.Stored);
    }
    EXPECT_TRUE(Store.Kept.empty());
    EXPECT_FALSE(TableHasNewEntries());
    EXPECT_FALSE(Flags.ScoresSaved);
  }
}

// A table left behind whose save fails at the next visit stays that run's
// entry: the run's own save brings it in.
TEST_F(SharedStoreTest, ATableLeftBehindThatCannotBeSavedGoesWithTheRunsSave) {
  Store.Failure = ENOSPC;
  Store.Kept.push_back({TableOf({{"Kim", "50"}}), TableOf({})});
  Store.Stored = TableOf({});
  WriteFileBytes(ScoreFileName, Store.Stored);
  LoadScores();
  EXPECT_TRUE(TableHasNewEntries());
  Store.Failure = 0;
  SaveScores();
  EXPECT_EQ(Store.Stored, TableOf({{"Kim", "50"}}));
}

}  // namespace
