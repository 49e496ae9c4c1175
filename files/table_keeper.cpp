// table_keeper.cpp - the shared table's keeper and the game's requests to it
#include "files/table_keeper.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "files/file_io.h"
#include "files/globals.h"
#include "files/shared_table.h"
#include "files/table_merge.h"
#include "rules/game_state.h"

namespace {

// Requests and replies, one message each on a socket pair that keeps their
// bounds.
constexpr uint8_t AskTable = 'R';   // reply: TableFollows
constexpr uint8_t AskToSave = 'S';  // then the count and each entry; reply: any of these
constexpr uint8_t TableFollows = 'T';
constexpr uint8_t LockBusy = 'B';
constexpr uint8_t NotWritten = 'E';
constexpr uint8_t RequestRefused = 'X';

constexpr int StepMs = 20;  // how often a waiting save asks again

// --- the keeper's side: nothing here reads a player's file, the
// environment, or anything outside the shared folder.

bool ReadWhole(int fd, uint8_t (&bytes)[ScoreFileSize], size_t& got) {
  const ssize_t part = ReadFromStart(fd, bytes, ScoreFileSize);
  got = part > 0 ? static_cast<size_t>(part) : 0;
  return part >= 0;
}

// The table rewritten where it lies: its owner, group and mode stay the
// package's. A file size limit that would cut it stops the save before a
// byte changes; so does a disk without room for its blocks.
bool RewriteTable(int fd, const uint8_t (&bytes)[ScoreFileSize]) {
  if (PastSizeLimit(ScoreFileSize)) return false;
  const int allocated = ::posix_fallocate(fd, 0, static_cast<off_t>(ScoreFileSize));
  if (allocated != 0 && allocated != EOPNOTSUPP && allocated != EINVAL) return false;
  return WriteAll(fd, bytes, ScoreFileSize) == 0 && ::fsync(fd) == 0;
}

int16_t PointsAt(const uint8_t* at) {
  return static_cast<int16_t>(static_cast<uint16_t>(at[0] | (at[1] << 8)));
}

// The entries of a save request; false for anything a game does not send.
bool TakeEntries(const uint8_t* request, size_t size, HighScoreEntry (&entries)[TableSize],
                 int& count) {
  if (size < 2 || request[0] != AskToSave) return false;
  count = request[1];
  if (count < 1 || count > TableSize || size != 2 + count * EntryRequestSize) return false;
  for (int i = 0; i < count; ++i) {
    const uint8_t* at = request + 2 + i * EntryRequestSize;
    if (at[0] > KeptNameLength) return false;
    AssignText(entries[i].Name, {reinterpret_cast<const char*>(at + 1), at[0]});
    entries[i].Points = PointsAt(at + 1 + KeptNameLength);
    if (!IsEntryAGameMakes(entries[i])) return false;
  }
  return true;
}

// Under the lock, or not at all: the table as it stands, the entries ranked
// into it, and the table rewritten. Another game's lock is answered at once.
size_t Save(const HighScoreEntry* entries, int count, int table, int lock,
            uint8_t (&reply)[KeeperReplySize]) {
  if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
    reply[0] = errno == EWOULDBLOCK ? LockBusy : NotWritten;
    return 1;
  }
  uint8_t bytes[ScoreFileSize];
  size_t got = 0;
  bool written = false;
  if (ReadWhole(table, bytes, got) && got == ScoreFileSize) {
    HighScoreTableRecord record;
    ParseTable(bytes, record);
    for (int i = 0; i < count; ++i) {
      const int16_t rank = InsertionRank(record, entries[i].Points);
      if (rank != 0) InsertEntry(record, rank, entries[i]);
    }
    TableBytes(record, bytes);
    written = RewriteTable(table, bytes);
  }
  ::flock(lock, LOCK_UN);
  if (!written) {
    reply[0] = NotWritten;
    return 1;
  }
  reply[0] = TableFollows;
  std::memcpy(reply + 1, bytes, ScoreFileSize);
  return KeeperReplySize;
}

// Every descriptor but the four the keeper works with is closed: it holds
// no terminal and no file of the player's.
// (The browser edition, which has no other process, never starts one.)
void CloseAllBut(int (&keep)[4]) {
#ifndef __EMSCRIPTEN__
  std::sort(keep, keep + 4);
  unsigned from = 0;
  for (const int fd : keep) {
    const auto at = static_cast<unsigned>(fd);
    if (at > from) ::close_range(from, at - 1, 0);
    from = at + 1;
  }
  ::close_range(from, ~0U, 0);
#else
  (void)keep;
#endif
}

// The keeper's whole life: it ends when the game does, by the end of the
// socket or by the death signal, and takes no signal while it works on a
// request, so that it never stops half-way through the table.
[[noreturn]] void KeepTable(int socket, int folder, int table, int lock, pid_t game) {
  sigset_t all, none;
  ::sigfillset(&all);
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &all, nullptr);
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (::getppid() != game) ::_exit(0);
  ::setsid();  // the terminal's Ctrl-C, Ctrl-Z and hang-up are the game's
  int keep[4] = {socket, folder, table, lock};
  CloseAllBut(keep);
  if (::fchdir(folder) != 0) ::_exit(1);
  struct rlimit limit;
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  uint8_t request[SaveRequestSize + 1];
  uint8_t reply[KeeperReplySize];
  for (;;) {
    pollfd ready{socket, POLLIN, 0};
    if (::ppoll(&ready, 1, nullptr, &none) < 0 && errno != EINTR) ::_exit(1);
    const ssize_t got = ::recv(socket, request, sizeof request, MSG_TRUNC | MSG_DONTWAIT);
    if (got == 0) ::_exit(0);
    if (got < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      ::_exit(1);
    }
    // A message longer than any request is refused by its size alone.
    const size_t size =
        static_cast<size_t>(got) > sizeof request ? sizeof request + 1 : static_cast<size_t>(got);
    const size_t answer = AnswerRequest(request, size, table, lock, reply);
    if (::send(socket, reply, answer, MSG_NOSIGNAL) < 0 && errno == EPIPE) ::_exit(0);
  }
}

// --- the game's side.

// The keeper ends here, its requests with it.
void StopKeeper() {
  if (KeeperSocket < 0) return;
  ::kill(KeeperPid, SIGKILL);
  ::close(KeeperSocket);
  ::waitpid(KeeperPid, nullptr, 0);
  KeeperSocket = -1;
  KeeperPid = 0;  // the table is still the keeper's: no save goes elsewhere
}

bool Send(const uint8_t* message, size_t size) {
  for (;;) {
    const ssize_t sent = ::send(KeeperSocket, message, size, MSG_NOSIGNAL);
    if (sent == static_cast<ssize_t>(size)) return true;
    if (sent < 0 && errno == EINTR) continue;
    return false;
  }
}

// Waits up to `ms` for the keeper's reply: its size, 0 when there is none
// yet, -1 when the keeper is gone.
ssize_t Reply(uint8_t (&reply)[KeeperReplySize], int ms) {
  pollfd ready{KeeperSocket, POLLIN, 0};
  const int polled = ::poll(&ready, 1, ms);
  if (polled < 0) return errno == EINTR ? 0 : -1;
  if (polled == 0) return 0;
  const ssize_t got = ::recv(KeeperSocket, reply, sizeof reply, MSG_DONTWAIT);
  if (got < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
  return got > 0 ? got : -1;
}

// The keeper ended with a request of the game's unanswered. It takes no
// signal while it works on a request, so a SIGTERM ends it either before it
// takes the request or once its answer is sent, never half-way through the
// table; killed at once, it could be, and the entries it had written would
// be kept aside as well. Answers true when the answer is the table saved,
// which `table` then holds. A keeper that gives no answer and does not end
// within a save's wait has been stopped, and is killed as it stands.
bool EndKeeperAfterItsAnswer(uint8_t (&table)[ScoreFileSize]) {
  ::kill(KeeperPid, SIGTERM);
  uint8_t reply[KeeperReplySize];
  bool saved = false;
  for (int waited = 0; waited < SaveWaitMs; waited += StepMs) {
    const ssize_t got = Reply(reply, StepMs);
    if (got == 0) continue;
    saved = got == static_cast<ssize_t>(KeeperReplySize) && reply[0] == TableFollows;
    if (saved) std::memcpy(table, reply + 1, ScoreFileSize);
    break;
  }
  StopKeeper();
  return saved;
}

// A request the keeper has not answered yet when the wait ends, by its end
// or by a raise: the keeper is ended with it, once it has answered.
struct Outstanding {
  bool Asked = false;
  Outstanding() = default;
  Outstanding(const Outstanding&) = delete;
  Outstanding& operator=(const Outstanding&) = delete;
  // True when the request outstanding, if any, saved the entries after all.
  bool Settle(uint8_t (&table)[ScoreFileSize]) {
    if (!Asked) return false;
    Asked = false;
    return EndKeeperAfterItsAnswer(table);
  }
  ~Outstanding() {
    uint8_t table[ScoreFileSize];
    Settle(table);
  }
};

// The games group for the opens of the table and its lock, which the keeper
// keeps: the table must be the package's, root:games.
enum class Unusable { No, Missing, NotThePackages, NotOpened };

Unusable OpenKept(int folder, const char* name, gid_t games, int& fd, int& error) {
  fd = ::openat(folder, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  error = errno;
  if (fd < 0) {
    if (error == ENOENT) return Unusable::Missing;
    return error == ELOOP ? Unusable::NotThePackages : Unusable::NotOpened;
  }
  struct stat status;
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != 0 ||
      status.st_gid != games) {
    ::close(fd);
    fd = -1;
    return Unusable::NotThePackages;
  }
  return Unusable::No;
}

// One line for a table or lock that cannot serve: which file, and the
// package's way to make both again.
int RefuseFile(const char* what, const char* folder, const char* name, Unusable why, int error) {
  char reason[96];
  if (why == Unusable::Missing) {
    std::snprintf(reason, sizeof reason, "is missing");
  } else if (why == Unusable::NotThePackages) {
    std::snprintf(reason, sizeof reason, "is not a plain file of root:games");
  } else {
    std::snprintf(reason, sizeof reason, "cannot be opened: %s", std::strerror(error));
  }
  std::fprintf(stderr,
               "tessarin: %s '%s/%s' %s; 'dpkg-reconfigure tessarin' (as root) makes it again\n",
               what, folder, name, reason);
  return 2;
}

}  // namespace

bool IsEntryAGameMakes(const HighScoreEntry& entry) {
  if (entry.Name.Length > KeptNameLength) return false;
  for (const char c : entry.Name.View()) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return entry.Points >= 0 && entry.Points <= MostPointsInAGame;
}

size_t AnswerRequest(const uint8_t* request, size_t size, int table, int lock,
                     uint8_t (&reply)[KeeperReplySize]) {
  if (size == 1 && request[0] == AskTable) {
    size_t got = 0;
    uint8_t bytes[ScoreFileSize];
    if (!ReadWhole(table, bytes, got)) {
      reply[0] = NotWritten;
      return 1;
    }
    reply[0] = TableFollows;
    std::memcpy(reply + 1, bytes, got);
    return 1 + got;
  }
  HighScoreEntry entries[TableSize];
  int count = 0;
  if (!TakeEntries(request, size, entries, count)) {
    reply[0] = RequestRefused;
    return 1;
  }
  return Save(entries, count, table, lock, reply);
}

size_t SaveRequest(const HighScoreEntry* entries, int count, uint8_t (&request)[SaveRequestSize]) {
  std::memset(request, 0, sizeof request);
  request[0] = AskToSave;
  request[1] = static_cast<uint8_t>(count);
  for (int i = 0; i < count; ++i) {
    uint8_t* at = request + 2 + i * EntryRequestSize;
    const std::string_view name = entries[i].Name.View();
    at[0] = static_cast<uint8_t>(std::min<size_t>(name.size(), KeptNameLength));
    std::memcpy(at + 1, name.data(), at[0]);
    const auto points = static_cast<uint16_t>(entries[i].Points);
    at[1 + KeptNameLength] = static_cast<uint8_t>(points & 0xFF);
    at[2 + KeptNameLength] = static_cast<uint8_t>(points >> 8);
  }
  return 2 + static_cast<size_t>(count) * EntryRequestSize;
}

int StartTableKeeper(const char* folderPath) {
  const gid_t games = GamesGroup;
  const int folder = ::open(folderPath, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) {
    const int error = errno;
    GiveUpGameGroup();
    std::fprintf(stderr, "tessarin: cannot use the shared table in '%s': %s\n", folderPath,
                 std::strerror(error));
    return 2;
  }
  TakeGameGroup();
  int table = -1, lock = -1, error = 0;
  const Unusable tableState = OpenKept(folder, ScoreFileName, games, table, error);
  Unusable lockState = Unusable::No;
  if (tableState == Unusable::No) lockState = OpenKept(folder, SharedLockName, games, lock, error);
  int pair[2] = {-1, -1};
  pid_t keeper = -1;
  const bool usable = tableState == Unusable::No && lockState == Unusable::No;
  if (usable && ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) == 0) {
    const pid_t game = ::getpid();
    keeper = ::fork();
    if (keeper == 0) {
      ::close(pair[0]);
      KeepTable(pair[1], folder, table, lock, game);
    }
    ::close(pair[1]);
  }
  if (table >= 0) ::close(table);
  if (lock >= 0) ::close(lock);
  ::close(folder);
  GiveUpGameGroup();
  // Nothing this process runs from here on may take the group again (but
  // root, who may take any).
  gid_t real, effective, saved;
  if (::getresgid(&real, &effective, &saved) != 0 || real != effective || real != saved ||
      (::geteuid() != 0 &&
       ::setresgid(static_cast<gid_t>(-1), games, static_cast<gid_t>(-1)) == 0)) {
    std::abort();
  }
  if (tableState != Unusable::No)
    return RefuseFile("the shared table", folderPath, ScoreFileName, tableState, error);
  if (lockState != Unusable::No)
    return RefuseFile("the shared table's lock", folderPath, SharedLockName, lockState, error);
  if (keeper < 0) {
    std::fprintf(stderr, "tessarin: cannot start the shared table's keeper: %s\n",
                 std::strerror(errno));
    if (pair[0] >= 0) ::close(pair[0]);
    return 2;
  }
  KeeperSocket = pair[0];
  KeeperPid = keeper;
  return -1;
}

void EndTableKeeper() {
  StopKeeper();
}

bool TableKept() {
  return KeeperPid != -1;
}

bool AskKeeperForTable(uint8_t (&table)[ScoreFileSize], size_t& got) {
  const uint8_t ask = AskTable;
  uint8_t reply[KeeperReplySize];
  if (KeeperSocket < 0 || !Send(&ask, 1)) return false;
  // The keeper answers a read at once, or not at all: no lock is waited for.
  for (int waited = 0; waited < SaveWaitMs; waited += StepMs) {
    const ssize_t size = Reply(reply, StepMs);
    if (size < 0) break;
    if (size == 0) continue;
    if (reply[0] != TableFollows) return false;
    got = static_cast<size_t>(size) - 1;
    std::memcpy(table, reply + 1, got);
    return true;
  }
  StopKeeper();
  return false;
}

KeeperAnswer AskKeeperToSave(const HighScoreEntry* entries, int count,
                             bool (*waiting)(int waitedMs), uint8_t (&table)[ScoreFileSize]) {
  uint8_t request[SaveRequestSize];
  const size_t size = SaveRequest(entries, count, request);
  uint8_t reply[KeeperReplySize];
  Outstanding asked;
  // The wait is counted in its steps, not by the clock: a game stopped and
  // continued has not waited while it was stopped.
  for (int waited = 0;;) {
    if (KeeperSocket < 0) return KeeperAnswer::Gone;
    if (!asked.Asked) {
      if (!Send(request, size)) return KeeperAnswer::Gone;
      asked.Asked = true;
    }
    const ssize_t got = Reply(reply, StepMs);
    if (got < 0) return KeeperAnswer::Gone;
    if (got > 0) {
      asked.Asked = false;
      if (reply[0] == TableFollows && static_cast<size_t>(got) == KeeperReplySize) {
        std::memcpy(table, reply + 1, ScoreFileSize);
        return KeeperAnswer::Saved;
      }
      if (reply[0] == RequestRefused) return KeeperAnswer::Refused;
      if (reply[0] != LockBusy) return KeeperAnswer::Gone;
      const timespec step{0, StepMs * 1000 * 1000};
      ::nanosleep(&step, nullptr);
    }
    waited += StepMs;
    bool goOn = false;
    try {
      goOn = waiting(waited);
    } catch (...) {
      // The save given up, unless the keeper had saved the entries already.
      if (asked.Settle(table)) return KeeperAnswer::Saved;
      throw;
    }
    if (!goOn) return asked.Settle(table) ? KeeperAnswer::Saved : KeeperAnswer::Stopped;
    if (waited >= SaveWaitMs) return asked.Settle(table) ? KeeperAnswer::Saved : KeeperAnswer::Busy;
  }
}
