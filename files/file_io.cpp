// file_io.cpp - opening and reading the data files, the error codes, and the
// system calls under them with their fault injection
#include "files/file_io.h"
#include "files/globals.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/fatal_error.h"
#include "files/shared_table.h"

namespace {

[[noreturn]] void Fail(const DataFile& file, int16_t code, int error = 0) {
  throw FatalError{code, file.Name, file.Reading, error};
}

[[noreturn]] void FailReading(const DataFile& file, int error) {
  Fail(file, CodeForErrno(error, false), error);
}

// The folder a path lies in, as the player would look for it: from the
// root, links resolved; a folder that is gone, as the path names it.
void NameFolderOf(const char* path, FilePath& named) {
  static_assert(PathSize >= PATH_MAX, "realpath fills a buffer of PATH_MAX bytes");
  FilePath folder;
  FolderOf(path, folder);
  if (::realpath(folder, named) != nullptr) return;
  FilePath current;
  if (folder[0] != '/' && ::getcwd(current, sizeof current) != nullptr) {
    const int length = std::snprintf(named, sizeof named, "%s/%s", current, folder);
    if (length >= 0 && static_cast<size_t>(length) < sizeof named) return;
  }
  std::snprintf(named, sizeof named, "%s", folder);
}

void Discard(DataFile& file) {
  if (file.Fd >= 0) ::close(file.Fd);
  file.Fd = -1;
}

// Gives up on the file and raises.
[[noreturn]] void DiscardAndFail(DataFile& file, int16_t code) {
  Discard(file);
  Fail(file, code);
}

}  // namespace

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

int SysOpenAt(FileStep step, int folder, const char* path, int flags, mode_t mode) {
  int fd = -1;
  do {
    fd = SysCall(step, [&] { return OpenIn(folder, path, flags, mode); });
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int OpenIn(int folder, const char* path, int flags, mode_t mode) {
  if (IsSharedFolder(folder)) flags |= O_NOFOLLOW;
  const GameGroupHeld group(folder);
  return ::openat(folder, path, flags, mode);
}

int SysRenameAt(int folder, const char* from, const char* to) {
  return SysCall(FileStep::Rename, [&] {
    const GameGroupHeld group(folder);
    return ::renameat(folder, from, folder, to);
  });
}

void RemoveIn(int folder, const char* path) {
  const GameGroupHeld group(folder);
  ::unlinkat(folder, path, 0);
}

namespace {

// A read or write of up to `size` bytes, `move(size)`: it fails as a test
// asked at `step`, or, where the test gave no errno, moves half the bytes.
template <typename Move>
ssize_t SysMove(FileStep step, size_t size, Move move) {
  int error = 0;
  if (!FaultNow(step, error)) return move(size);
  if (error == 0) return move(size > 1 ? size / 2 : size);
  errno = error;
  return -1;
}

}  // namespace

ssize_t SysRead(int fd, void* buffer, size_t size) {
  return SysMove(FileStep::Read, size, [&](size_t part) { return ::read(fd, buffer, part); });
}

ssize_t SysWrite(int fd, const void* buffer, size_t size, off_t offset) {
  return SysMove(FileStep::Write, size,
                 [&](size_t part) { return ::pwrite(fd, buffer, part, offset); });
}

int WriteAll(int fd, const uint8_t* bytes, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t put = SysWrite(fd, bytes + done, size - done, static_cast<off_t>(done));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    if (put == 0) return ENOSPC;
    done += static_cast<size_t>(put);
  }
  return 0;
}

ssize_t ReadFromStart(int fd, uint8_t* bytes, size_t size) {
  size_t got = 0;
  while (got < size) {
    const ssize_t part = ::pread(fd, bytes + got, size - got, static_cast<off_t>(got));
    if (part < 0 && errno == EINTR) continue;
    if (part < 0) return -1;
    if (part == 0) break;
    got += static_cast<size_t>(part);
  }
  return static_cast<ssize_t>(got);
}

bool PastSizeLimit(size_t size) {
  struct rlimit limit;
  return ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
         limit.rlim_cur < size;
}

bool IsTheFile(const struct stat& status, dev_t device, ino_t inode) {
  return status.st_dev == device && status.st_ino == inode;
}

OwnedFd::~OwnedFd() {
  if (Fd >= 0) ::close(Fd);
}

// The codes a failed file operation raises:
//
//   errno            code  meaning to the game
//   ENOENT             2   the file to read does not exist
//                      3   ... when writing: its folder is gone (also ENOTDIR)
//   EACCES, EPERM      5   access denied: a read-only or unreadable file
//                    150   ... when writing: the folder or file is write-protected
//   EROFS            150   the disk is write-protected
//   ENOSPC, EDQUOT   101   the disk is full (also a write that stops short)
//   (end of file)    100   a record read whole came up short
//   EIO              160   the device failed
//   EISDIR           162   not a plain file (also a pipe or a device, told by fstat)
//   ELOOP            163   a link the game does not follow (also a file put in
//                          place of the one looked at)
//   EFBIG            164   past the file size limit
//   anything else    161
//
// EINTR is no failure: the call is made again, except close, after which
// the descriptor is gone either way and the close counts as done. Code 2
// comes from reading alone: it starts the recovery that writes a default
// table, which a failed save must never do.
int16_t CodeForErrno(int error, bool writing) {
  switch (error) {
    case ENOENT:
      return writing ? ErrorCode::FolderMissing : ErrorCode::FileNotFound;
    case ENOTDIR:
      return writing ? ErrorCode::FolderMissing : ErrorCode::OtherFileError;
    case EACCES:
    case EPERM:
      return writing ? ErrorCode::WriteProtected : ErrorCode::AccessDenied;
    case EROFS:
      return ErrorCode::WriteProtected;
    case ENOSPC:
    case EDQUOT:
      return ErrorCode::WriteShort;
    case EIO:
      return ErrorCode::InputOutput;
    case EISDIR:
      return ErrorCode::NotPlainFile;
    case ELOOP:
      return ErrorCode::ForeignLink;
    case EFBIG:
      return ErrorCode::TooLarge;
    default:
      return ErrorCode::OtherFileError;
  }
}

FatalError WritingFailure(const char* name, const char* path, int error) {
  NameFolderOf(path, FailedFolder);
  return FatalError{CodeForErrno(error, true), name, false, error, FailedFolder};
}

namespace {

void NoteSeen(const struct stat& seen, ResolvedName& file) {
  file.Exists = true;
  file.Device = seen.st_dev;
  file.Inode = seen.st_ino;
  file.Owner = seen.st_uid;
  file.Type = seen.st_mode & S_IFMT;
}

// The file open is the one seen at its name: a file put there since, or a
// link that was followed after all, is not.
bool IsFileSeen(const ResolvedName& file, const struct stat& opened) {
  return IsTheFile(opened, file.Device, file.Inode) && opened.st_uid == file.Owner &&
         (opened.st_mode & S_IFMT) == file.Type;
}

}  // namespace

void ResolveOwnLinks(const char* name, bool reading, ResolvedName& file) {
  FilePath& path = file.Path;
  file.Exists = false;
  std::snprintf(path, sizeof path, "%s", name);
  for (int hop = 0;; ++hop) {
    struct stat link;
    if (::lstat(path, &link) != 0) return;
    if (!S_ISLNK(link.st_mode)) {
      NoteSeen(link, file);
      return;
    }
    if (link.st_uid != ::geteuid() || hop == 16) {
      throw FatalError{ErrorCode::ForeignLink, name, reading};
    }
    FilePath target;
    const ssize_t length = ::readlink(path, target, sizeof target - 1);
    if (length < 0) throw FatalError{CodeForErrno(errno, !reading), name, reading};
    target[length] = '\0';
    if (target[0] == '/') {
      std::memcpy(path, target, static_cast<size_t>(length) + 1);
      continue;
    }
    FilePath folder;
    FolderOf(path, folder);
    const size_t folderLength = std::strlen(folder);
    if (folderLength + 1 + static_cast<size_t>(length) >= sizeof path) {
      throw FatalError{CodeForErrno(ENAMETOOLONG, !reading), name, reading};
    }
    std::memcpy(path, folder, folderLength);
    path[folderLength] = '/';
    std::memcpy(path + folderLength + 1, target, static_cast<size_t>(length) + 1);
  }
}

void ResolveInstalled(const char* path, ResolvedName& file) {
  file.Exists = false;
  if (::realpath(path, file.Path) == nullptr)
    std::snprintf(file.Path, sizeof file.Path, "%s", path);
  struct stat seen;
  if (::lstat(file.Path, &seen) == 0 && !S_ISLNK(seen.st_mode)) NoteSeen(seen, file);
}

void ResolveIn(int folder, const char* name, ResolvedName& file) {
  file.Exists = false;
  std::snprintf(file.Path, sizeof file.Path, "%s", name);
  struct stat seen;
  if (::fstatat(folder, name, &seen, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISLNK(seen.st_mode))
    NoteSeen(seen, file);
}

void FolderOf(const char* path, FilePath& folder) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) {
    std::snprintf(folder, sizeof folder, ".");
  } else if (slash == path) {
    std::snprintf(folder, sizeof folder, "/");
  } else {
    std::snprintf(folder, sizeof folder, "%.*s", static_cast<int>(slash - path), path);
  }
}

DataFile OpenForReading(const char* name, const ResolvedName& resolved, bool alsoWriting,
                        int folder) {
  DataFile file;
  file.Name = name;
  file.Reading = true;
  // Without blocking, so that a pipe in the file's place cannot stop the
  // game before fstat has told it from a file; without following a link,
  // which only ResolveOwnLinks may judge.
  const int flags =
      (alsoWriting ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  file.Fd = SysOpenAt(FileStep::Open, folder, resolved.Path, flags, 0);
  if (file.Fd < 0) FailReading(file, errno);
  struct stat status;
  if (::fstat(file.Fd, &status) != 0) {
    const int error = errno;
    Discard(file);
    FailReading(file, error);
  }
  if (resolved.Exists && !IsFileSeen(resolved, status)) {
    DiscardAndFail(file, ErrorCode::ForeignLink);
  }
  if (!S_ISREG(status.st_mode)) DiscardAndFail(file, ErrorCode::NotPlainFile);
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
  // The descriptor is gone whatever close reports, even on EINTR, so it is
  // never closed twice.
  const int real = ::close(file.Fd);
  const int result = SysCall(FileStep::Close, [real] { return real; });
  file.Fd = -1;
  if (result < 0 && errno != EINTR) FailReading(file, errno);
}

void InjectFileFault(FileStep step, FileFault fault) {
  Faults[static_cast<int>(step)] = fault;
}

void InjectFileAct(FileStep step, FileFault when, FileAct act) {
  Faults[static_cast<int>(step)] = when;
  FaultActs[static_cast<int>(step)] = act;
}

void ActNow(FileStep step) {
  int error = 0;
  const FileAct act = FaultActs[static_cast<int>(step)];
  if (FaultNow(step, error) && act != nullptr) act();
}

void ClearFileFaults() {
  for (FileFault& fault : Faults)
    fault = {};
  for (FileAct& act : FaultActs)
    act = nullptr;
}
