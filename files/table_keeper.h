// table_keeper.h - the machine's shared table kept by a process of its own:
// the keeper holds the games group and the table's descriptors and does
// nothing else; the game, which holds neither, asks it for the table and
// hands it a run's new entries
#pragma once

#include <cstddef>
#include <cstdint>

#include "files/score_file.h"

// Beside the table, root:games 0660 as the package makes it: the saves take
// turns under a lock on this file, which no player outside the group can
// open, let alone lock.
constexpr const char* SharedLockName = "tessarin.lock";

// The longest name a request may carry: the name field's 9 characters, with
// room to spare, and no more.
constexpr int KeptNameLength = 12;
// A save waits no longer than this for another game's; the player's entries
// are then kept aside for their next game.
constexpr int SaveWaitMs = 10000;

// The program's first act once it knows that the shared table in `folder`
// is chosen, for a program installed setgid games: the table and its lock
// are opened with the group, the keeper is split off with them, and the
// game gives the group up for good. Answers -1 when the game is to start;
// else, after one line on the error output naming the file that cannot
// serve and what to do, the exit status.
int StartTableKeeper(const char* folder);
// The shared table goes through the keeper.
bool TableKept();
// At the program's end, with no request of the game's unanswered: the
// keeper goes before the game does.
void EndTableKeeper();

// The table as the keeper reads it, `got` bytes of it; false when the
// keeper does not answer.
bool AskKeeperForTable(uint8_t (&table)[ScoreFileSize], size_t& got);

enum class KeeperAnswer {
  Saved,    // ranked into the table, which `table` holds as written
  Busy,     // another game held the lock for all of the wait
  Stopped,  // `waiting` ended the wait
  Gone,     // the keeper did not answer, or could not write the table
  Refused,  // the keeper would not take the entries
};
// Hands `count` entries to the keeper, which ranks them into the table as it
// stands under the lock and rewrites it in place. While another game holds
// the lock it asks again, for at most SaveWaitMs; `waiting` is called at
// every step with the milliseconds waited and answers false to end the
// wait (it may also raise to give the save up). A keeper that holds a
// request when the wait ends is ended once it has answered it, so that it
// cannot write the entries after the game has kept them aside, nor stop
// half-way through the table; when that answer is the table saved, so is
// the answer here.
KeeperAnswer AskKeeperToSave(const HighScoreEntry* entries, int count,
                             bool (*waiting)(int waitedMs), uint8_t (&table)[ScoreFileSize]);

// An entry some game could have made: a name of at most KeptNameLength
// printable characters, and points that one game can score.
bool IsEntryAGameMakes(const HighScoreEntry& entry);

// The keeper's side, for the tests: the answer to one request, read from
// `request` (`size` bytes), with the table and its lock open in `table` and
// `lock`. Requests are a read of the table, or the entries of one run;
// anything else is refused and changes nothing. Answers the reply's size.
constexpr size_t KeeperReplySize = 1 + ScoreFileSize;
size_t AnswerRequest(const uint8_t* request, size_t size, int table, int lock,
                     uint8_t (&reply)[KeeperReplySize]);
// The bytes of a save request as the game sends it; answers its size.
constexpr size_t EntryRequestSize = 1 + KeptNameLength + 2;
constexpr size_t SaveRequestSize = 2 + TableSize * EntryRequestSize;
size_t SaveRequest(const HighScoreEntry* entries, int count, uint8_t (&request)[SaveRequestSize]);
