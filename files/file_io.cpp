// file_io.cpp - opening, reading, writing and replacing the data files
#include "files/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/fatal_error.h"

namespace {

FileFault Faults[static_cast<int>(FileStep::Count)];

// Answers whether this call of the step is to fail, and with which errno
// (0 for a short transfer).
bool FaultNow(FileStep step, int& error) {
  FileFault& fault = Faults[static_cast<int>(step)];
  if (fault.Times <= 0) return false;
  if (fault.SkipCalls > 0) {
    --fault.SkipCalls;
    return false;
  }
  --fault.Times;
  error = fault.Error;
  return true;
}

// Each wrapper answers like the system call, or fails as a test asked.
int SysOpen(FileStep step, const char* path, int flags, mode_t mode) {
  int error = 0;
  if (FaultNow(step, error)) {
    errno = error;
    return -1;
  }
  return ::open(path, flags, mode);
}

ssize_t SysRead(int fd, void* buffer, size_t size) {
  int error = 0;
  if (FaultNow(FileStep::Read, error)) {
    if (error == 0) return ::read(fd, buffer, size > 1 ? size / 2 : size);
    errno = error;
    return -1;
  }
  return ::read(fd, buffer, size);
}

ssize_t SysWrite(int fd, const void* buffer, size_t size) {
  int error = 0;
  if (FaultNow(FileStep::Write, error)) {
    if (error == 0) return ::write(fd, buffer, size > 1 ? size / 2 : size);
    errno = error;
    return -1;
  }
  return ::write(fd, buffer, size);
}

template <typename Call>
int SysCall(FileStep step, Call call) {
  int error = 0;
  if (FaultNow(step, error)) {
    errno = error;
    return -1;
  }
  return call();
}

[[noreturn]] void Fail(const DataFile& file, int16_t code) {
  throw FatalError{code, file.Name, file.Reading};
}

[[noreturn]] void FailWithErrno(const DataFile& file, bool creating) {
  Fail(file, CodeForErrno(errno, creating));
}

void Discard(DataFile& file) {
  if (file.Fd >= 0) ::close(file.Fd);
  file.Fd = -1;
  if (file.TempName[0] != '\0') ::unlink(file.TempName);
}

// Gives up on the file, removing a half-written replacement, and raises.
[[noreturn]] void DiscardAndFail(DataFile& file, int16_t code) {
  Discard(file);
  Fail(file, code);
}

}  // namespace

// The codes a failed file operation raises:
//
//   errno            code  meaning to the game
//   ENOENT             2   the file to read does not exist
//   EACCES, EPERM      5   access denied: a read-only or unreadable file
//                    150   ... when creating: the folder is write-protected
//   EROFS            150   the disk is write-protected
//   ENOSPC, EDQUOT   101   the disk is full (also a write that stops short)
//   (end of file)    100   a record read whole came up short
//   EIO              160   the device failed
//   anything else    161
//
// EINTR is no failure: the call is made again.
int16_t CodeForErrno(int error, bool creating) {
  switch (error) {
    case ENOENT:
      return ErrorCode::FileNotFound;
    case EACCES:
    case EPERM:
      return creating ? ErrorCode::WriteProtected : ErrorCode::AccessDenied;
    case EROFS:
      return ErrorCode::WriteProtected;
    case ENOSPC:
    case EDQUOT:
      return ErrorCode::WriteShort;
    case EIO:
      return ErrorCode::InputOutput;
    default:
      return ErrorCode::OtherFileError;
  }
}

DataFile OpenForReading(const char* name, bool alsoWriting) {
  DataFile file;
  file.Name = name;
  file.Reading = true;
  const int flags = (alsoWriting ? O_RDWR : O_RDONLY) | O_CLOEXEC;
  do {
    file.Fd = SysOpen(FileStep::Open, name, flags, 0);
  } while (file.Fd < 0 && errno == EINTR);
  if (file.Fd < 0) FailWithErrno(file, false);
  return file;
}

size_t ReadBytes(DataFile& file, uint8_t* buffer, size_t size) {
  for (;;) {
    const ssize_t got = SysRead(file.Fd, buffer, size);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno == EINTR) continue;
    DiscardAndFail(file, CodeForErrno(errno, false));
  }
}

void ReadRecord(DataFile& file, Record& record) {
  size_t have = 0;
  while (have < RecordSize) {
    const size_t got = ReadBytes(file, record + have, RecordSize - have);
    if (got == 0) {
      DiscardAndFail(file, ErrorCode::ReadShort);
    }
    have += got;
  }
}

void CloseFile(DataFile& file) {
  const int real = ::close(file.Fd);  // the descriptor is gone whatever is reported
  const int result = SysCall(FileStep::Close, [real] { return real; });
  file.Fd = -1;
  if (result < 0 && errno != EINTR) FailWithErrno(file, false);
}

DataFile CreateReplacement(const char* name) {
  DataFile file;
  file.Name = name;
  std::snprintf(file.TempName, sizeof file.TempName, "%s.new", name);
  const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC;
  do {
    file.Fd = SysOpen(FileStep::Create, file.TempName, flags, 0666);
  } while (file.Fd < 0 && errno == EINTR);
  if (file.Fd < 0) {
    const int16_t code = CodeForErrno(errno, true);
    file.TempName[0] = '\0';  // nothing of ours to remove
    Fail(file, code);
  }
  return file;
}

void WriteRecord(DataFile& file, const Record& record) {
  size_t done = 0;
  while (done < RecordSize) {
    const ssize_t put = SysWrite(file.Fd, record + done, RecordSize - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      DiscardAndFail(file, put == 0 ? ErrorCode::WriteShort : CodeForErrno(errno, true));
    }
    done += static_cast<size_t>(put);
  }
}

void CommitReplacement(DataFile& file) {
  auto failNow = [&file] { DiscardAndFail(file, CodeForErrno(errno, true)); };
  if (SysCall(FileStep::Flush, [&] { return ::fsync(file.Fd); }) < 0) failNow();
  const int real = ::close(file.Fd);
  const int closed = SysCall(FileStep::Close, [real] { return real; });
  file.Fd = -1;
  if (closed < 0 && errno != EINTR) failNow();
  if (SysCall(FileStep::Rename, [&] { return ::rename(file.TempName, file.Name); }) < 0) failNow();
  file.TempName[0] = '\0';
  // Make the rename itself last; a folder that cannot be flushed is no
  // failure of the save.
  const int folder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
}

void InjectFileFault(FileStep step, FileFault fault) {
  Faults[static_cast<int>(step)] = fault;
}

void ClearFileFaults() {
  for (FileFault& fault : Faults)
    fault = {};
}
