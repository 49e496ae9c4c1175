// held_error.cpp - the error output parked in a temporary file
#include "terminal/held_error.h"

#include <unistd.h>

#include <cstdio>

#include "terminal/globals.h"

void HoldStandardError() {
  std::FILE* held = std::tmpfile();
  if (held == nullptr) return;
  // The duplicate keeps the temporary file open once fclose has closed the stream's own
  // descriptor.
  HeldErrorFd = ::dup(fileno(held));
  std::fclose(held);
  SavedErrorFd = ::dup(STDERR_FILENO);
  if (HeldErrorFd < 0 || SavedErrorFd < 0) return;
  // Text still buffered must go to the old error output before the descriptor is switched.
  std::fflush(stderr);
  ::dup2(HeldErrorFd, STDERR_FILENO);
}

void ReleaseStandardError() {
  if (SavedErrorFd < 0) return;
  std::fflush(stderr);
  ::dup2(SavedErrorFd, STDERR_FILENO);
  ::close(SavedErrorFd);
  SavedErrorFd = -1;
  if (HeldErrorFd < 0) return;
  // The held writes moved the file offset both descriptors share, so reading has to rewind first.
  char buffer[4096];
  ::lseek(HeldErrorFd, 0, SEEK_SET);
  for (ssize_t n; (n = ::read(HeldErrorFd, buffer, sizeof buffer)) > 0;) {
    const ssize_t ignored = ::write(STDERR_FILENO, buffer, static_cast<size_t>(n));
    (void)ignored;
  }
  ::close(HeldErrorFd);
  HeldErrorFd = -1;
}
