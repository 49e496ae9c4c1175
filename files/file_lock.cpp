// file_lock.cpp - the lock on the score file, the other turns a save waits
// for, and the waiting line shown meanwhile
#include "files/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string_view>

#include "common/fatal_error.h"
#include "files/globals.h"
#include "files/score_file.h"
#include "files/shared_table.h"
#include "screen/backend.h"
#include "screen/console.h"
#include "screen/shared_store.h"

namespace {

// Another game holds the lock, or a signal broke in: wait and try again. Any
// other answer is a file system that gives no locks.
bool LockIsBusy(int error) {
  return error == EWOULDBLOCK || error == EINTR;
}

}  // namespace

void LockFile(const char* path, void (*waiting)(int waitedMs), FileLock& lock) {
  for (int waited = 0;;) {
    const int fd =
        OpenIn(ScoreFolder(), path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    if (fd < 0) return;
    struct stat opened, named;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      ::close(fd);
      return;
    }
    ActNow(FileStep::BeforeLock);
    if (SysCall(FileStep::Lock, [fd] { return ::flock(fd, LOCK_EX | LOCK_NB); }) == 0) {
      // Another game may have renamed a new file over this one while this
      // one waited: then the lock is taken again on the file there now.
      if (::fstatat(ScoreFolder(), path, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
          IsTheFile(named, opened.st_dev, opened.st_ino)) {
        lock.Fd = fd;
        lock.Held = true;
        return;
      }
      ::close(fd);
      continue;
    }
    const int error = errno;
    if (!LockIsBusy(error)) {
      lock.Fd = fd;  // no lock to be had; the table can still be read
      return;
    }
    ::close(fd);
    waiting(waited);
    const timespec step{0, 20 * 1000 * 1000};
    ::nanosleep(&step, nullptr);
    waited += 20;
  }
}

namespace {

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

// The keeper's wait for the lock: as for another game's save in a folder,
// but a signal to end the game ends the wait at once.
bool WaitForTheKeeper(int waitedMs) {
  WaitForAnotherSave(waitedMs);
  const int signal = Console.Backend != nullptr ? Console.Backend->EndRequested() : 0;
  if (signal != 0 && Console.IsOpen && SignalWhileWaiting == 0) SignalWhileWaiting = signal;
  return signal == 0 && SignalWhileWaiting == 0;
}

}  // namespace

void TakeSaveLock(const char* path, FileLock& lock) {
  const NoticeTakenAway afterTheWait;
  LockFile(path, WaitForAnotherSave, lock);
}

StoreTurn::~StoreTurn() {
  if (Asked) SharedStore.EndTurn();
}

void StoreTurn::Take() {
  if (SharedStore.TakeTurn == nullptr) return;
  Asked = true;
  const NoticeTakenAway afterTheWait;
  for (int waited = 0; !SharedStore.TakeTurn(StepMs); waited += StepMs)
    WaitForAnotherSave(waited);
}

KeeperAnswer SaveThroughKeeper(const HighScoreEntry* entries, int count,
                               uint8_t (&table)[ScoreFileSize]) {
  const NoticeTakenAway afterTheWait;
  return AskKeeperToSave(entries, count, WaitForTheKeeper, table);
}

void ForgetSignalOfTheWait() {
  SignalWhileWaiting = 0;
}

void RaiseSignalOfTheWait() {
  if (SignalWhileWaiting == 0) return;
  const int signal = SignalWhileWaiting;
  SignalWhileWaiting = 0;
  throw TerminationRequest{signal};
}
