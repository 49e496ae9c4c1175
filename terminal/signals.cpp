// signals.cpp - signal handlers that only take notes, the wake pipe that
// ends the key wait, and the restore a crash writes
#include "terminal/signals.h"
#include "terminal/globals.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Handlers set a flag in the shared globals, then write one byte to a pipe that
// WaitForInputOrSignal polls beside the keyboard, so a signal landing just before the poll still
// ends it. The backend later reads the flags in ordinary code, where throwing or redrawing is
// possible. The terminal modes and restore bytes must be stored before InstallGameSignals, since
// the crash handler uses them as they stand.
void NoteWake() {
  if (WakePipe[1] < 0) return;
  const char byte = 0;
  const ssize_t ignored = ::write(WakePipe[1], &byte, 1);
  (void)ignored;
}

void OnTerminationSignal(int signal) {
  TerminationSignal = signal;
  NoteWake();
}

void OnBreakSignal(int) {
  BreakSignalled = 1;
  NoteWake();
}

void OnSuspendSignal(int) {
  SuspendSignalled = 1;
  NoteWake();
}

void OnCrashSignal(int signal) {
  if (RestoreLength > 0) {
    const ssize_t ignored = ::write(STDOUT_FILENO, RestoreBytes, RestoreLength);
    (void)ignored;
  }
  if (HaveSavedModes) ::tcsetattr(STDIN_FILENO, TCSANOW, &SavedModes);
  // The signal stays blocked while its handler runs, so the raised copy arrives on return and,
  // with the default action back, ends the process by that signal.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void Install(int signal, void (*handler)(int), int flags) {
  struct sigaction action = {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

void OpenWakePipe() {
  if (WakePipe[0] >= 0 || ::pipe(WakePipe) != 0) return;
  // Non-blocking at both ends: a handler cannot hang on a full pipe, and the drain loop ends once
  // the pipe is empty.
  for (int fd : WakePipe)
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// The parent of process `pid`, from the kernel's process table; 0 where it
// cannot be read.
pid_t ParentOf(pid_t pid) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  std::FILE* file = std::fopen(path, "r");
  if (file == nullptr) return 0;
  char stat[512];
  const size_t n = std::fread(stat, 1, sizeof stat - 1, file);
  std::fclose(file);
  stat[n] = '\0';
  // "pid (command) state ppid ...": the command may hold any character.
  const char* end = std::strrchr(stat, ')');
  int parent = 0;
  // For "42 (a) b) S 17" the last parenthesis leaves " S 17": the state is skipped and 17
  // returned.
  if (end == nullptr || std::sscanf(end + 1, " %*c %d", &parent) != 1) return 0;
  return parent;
}

}  // namespace

void InstallGameSignals(bool suspend) {
  OpenWakePipe();
  std::vector<int> ending = {SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,   SIGALRM,
                             SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGSTKFLT, SIGPWR};
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
    ending.push_back(signal);
  for (int signal : ending) {
    struct sigaction inherited = {};
    if (sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) continue;
    // Without SA_RESTART a blocking call can fail with EINTR, which the backend's Send retries and
    // its PauseFor uses to notice a termination.
    Install(signal, OnTerminationSignal, 0);
  }
  Install(SIGINT, OnBreakSignal, 0);
  Install(SIGPIPE, SIG_IGN, 0);
  if (suspend) Install(SIGTSTP, OnSuspendSignal, 0);
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP}) {
    Install(signal, OnCrashSignal, SA_RESETHAND);
  }
}

bool SuspendAllowedAtStart() {
  struct sigaction suspend = {};
  return sigaction(SIGTSTP, nullptr, &suspend) == 0 && suspend.sa_handler != SIG_IGN;
}

void SetCrashRestore(std::string_view bytes) {
  RestoreLength = std::min(bytes.size(), MostRestoreBytes);
  std::memcpy(RestoreBytes, bytes.data(), RestoreLength);
}

void SaveTerminalModes() {
  HaveSavedModes = ::tcgetattr(STDIN_FILENO, &SavedModes) == 0;
}

// With the length at zero a later crash writes no bytes, but still sets the saved modes back.
void ForgetCrashRestore() {
  RestoreLength = 0;
}

int TerminationRequested() {
  return TerminationSignal;
}

void NoteHangUp() {
  TerminationSignal = SIGHUP;
}

bool TakeBreakSignal() {
  if (BreakSignalled == 0) return false;
  BreakSignalled = 0;
  return true;
}

bool TakeSuspendSignal() {
  if (SuspendSignalled == 0) return false;
  SuspendSignalled = 0;
  return true;
}

// No wake byte is needed: Fetch checks the flags again before it waits.
void NoteSuspendRequest() {
  SuspendSignalled = 1;
}

void WaitForInputOrSignal(int fd) {
  // The zeroed revents make an interrupted poll read as no event, not as a hang-up; the byte left
  // in the pipe just ends the next wait at once.
  struct pollfd watched[2] = {{fd, POLLIN, 0}, {WakePipe[0], POLLIN, 0}};
  if (::poll(watched, 2, -1) > 0 && (watched[1].revents & POLLIN)) {
    char drain[16];
    while (::read(WakePipe[0], drain, sizeof drain) > 0) {
    }
  }
  int waiting = 0;
  if ((watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) ||
      ((watched[0].revents & POLLIN) && (::ioctl(fd, FIONREAD, &waiting) != 0 || waiting == 0))) {
    NoteHangUp();
  }
}

bool ShellCanResume() {
  const pid_t group = ::getpgrp(), session = ::getsid(0);
  pid_t process = ::getppid();
  // From a game under make under a shell, make shares the group and is stepped over, then the
  // shell's own group gives true. An unreadable parent comes back as 0 and ends the walk.
  for (int depth = 0; process > 1 && depth < 64; ++depth) {
    if (::getsid(process) != session) return false;
    if (::getpgid(process) != group) return true;
    process = ParentOf(process);
  }
  return false;
}

void StopUntilContinued() {
  Install(SIGTSTP, SIG_DFL, 0);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  // A blocked SIGTSTP would stay pending and the game would run on instead of stopping.
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  ::kill(0, SIGTSTP);
  Install(SIGTSTP, OnSuspendSignal, 0);
}
