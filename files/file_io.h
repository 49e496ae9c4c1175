// file_io.h - the thin layer under the data file operations: each outcome is
// tested as the call returns, and a failure raises a FatalError with its code.
// Two reads of the score file go round it on purpose (ReadFromStart, from
// table_merge.cpp), the table read again under the save's lock and the table
// the browser brings back: a failure there is no error, the save goes on as
// if the game were alone.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "common/fatal_error.h"

constexpr int RecordSize = 256;
using Record = uint8_t[RecordSize];

// Room for a data file's path once the player's own links are followed.
constexpr int PathSize = 4096;
using FilePath = char[PathSize];

// An open data file, only ever a plain file: a pipe, a device or a folder in
// its place is refused before anything waits on it.
struct DataFile {
  int Fd = -1;
  const char* Name = "";  // the name the player knows it by, for messages
  bool Reading = false;
};

// A descriptor closed when its owner goes, however the save ends.
struct OwnedFd {
  int Fd = -1;
  OwnedFd() = default;
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  ~OwnedFd();
};

// A data file's name once the player's own links are followed, and what was
// seen there: the file is then opened once, without following a link, and
// must be the very file seen, so that nobody can put another file or a link
// in its place between the look and the open.
struct ResolvedName {
  FilePath Path;
  bool Exists = false;  // a file that is no link was seen at Path
  dev_t Device = 0;
  ino_t Inode = 0;
  uid_t Owner = 0;
  mode_t Type = 0;  // its S_IFMT bits
};

// The file a data file's name stands for: links the player owns are followed
// (a relative link from the folder it lies in); a link owned by anyone else
// is refused with ForeignLink, so that another user cannot make the game read
// or write a file of the player's through it. Names that do not exist are
// returned as they are, for the caller to open or create.
void ResolveOwnLinks(const char* name, bool reading, ResolvedName& file);
// An installed copy's path with all its links followed: they are the
// installer's, not another player's.
void ResolveInstalled(const char* path, ResolvedName& file);
// A name in `folder` taken as it stands, no link followed (the shared
// table's): what is seen there, for the open to check.
void ResolveIn(int folder, const char* name, ResolvedName& file);
// The folder a path lies in: "." for a bare name.
void FolderOf(const char* path, FilePath& folder);

// Opens the file seen at the resolved name, taken in `folder` (the game
// folder, AT_FDCWD, or the shared folder); a link found there now, or
// another file than the one seen, is refused with ForeignLink.
DataFile OpenForReading(const char* name, const ResolvedName& file, bool alsoWriting,
                        int folder = AT_FDCWD);
// Reads one whole record; a file that ends first raises 100.
void ReadRecord(DataFile& file, Record& record);
// Reads up to size bytes; 0 at the end of the file.
size_t ReadBytes(DataFile& file, uint8_t* buffer, size_t size);
void CloseFile(DataFile& file);

// Puts `bytes` in place of the file at `path` (already resolved), keeping the
// old contents whole if anything fails. A file the player may not write is
// never saved over (AccessDenied, or WriteProtected where the folder refuses
// too); otherwise:
// - normally as a new file beside it, under a name no other user can foresee,
//   flushed and renamed over it, with the old file's permission bits and,
//   where the player may set it, its group;
// - where the file is another user's (a table shared through its group) or
//   has other hard links, or no new file can be made beside it (a folder the
//   player may not write, no room for a second file, no name left), by
//   rewriting the file itself, but only once every block it needs is
//   allocated and the file size limit allows it, so that it cannot stop
//   half-way for want of room.
// New files that earlier saves of the player's left beside it, their games
// gone, are removed first.
void ReplaceFileContents(const char* name, const char* path, const uint8_t* bytes, size_t size);

// The FatalError code for a failed call's errno: reading, or creating,
// writing, flushing and renaming.
int16_t CodeForErrno(int error, bool writing);

// The FatalError for a write of the data file `name`, at `path`, that the
// system refused with `error`: its code, the errno, and the folder the file
// lies in, named from the root where it can be. The folder's name stays
// until the next such failure.
FatalError WritingFailure(const char* name, const char* path, int error);

// Fault injection, for tests: the next calls of one step fail with an errno
// of the caller's choice, or a write comes back short; at a step that makes
// no call of its own, a test's act runs instead.
enum class FileStep {
  Open,
  Create,
  Read,
  Write,
  Flush,
  Rename,
  Close,
  Allocate,
  Truncate,
  Lock,
  BeforeLock,  // the lock's file open, the lock not yet tried: no call, only an act
  Count
};

struct FileFault {
  int SkipCalls;  // calls of the step that still succeed before the fault
  int Error;      // errno the failing call reports; 0 for a short write or read
  int Times;      // how many calls fail, once the fault has begun
};

void InjectFileFault(FileStep step, FileFault fault);
// What another game does at `step` in a test, each time the step's fault
// (`when`) is due: at BeforeLock, say, it renames its new table over the
// file this save has opened and not yet locked.
using FileAct = void (*)();
void InjectFileAct(FileStep step, FileFault when, FileAct act);
void ClearFileFaults();

// The system calls under the data files, each answering as the system does
// or failing as a test asked at its step. Names are taken in `folder`
// (AT_FDCWD, or the shared folder, where the games group is held for the
// call alone and no link is followed). An open broken by a signal is made
// again; a read or write that a test cuts short comes back with half the
// bytes asked for.
int SysOpenAt(FileStep step, int folder, const char* path, int flags, mode_t mode);
int SysRenameAt(int folder, const char* from, const char* to);
ssize_t SysRead(int fd, void* buffer, size_t size);
ssize_t SysWrite(int fd, const void* buffer, size_t size, off_t offset);
// Calls no test makes fail: they answer as the system does.
int OpenIn(int folder, const char* path, int flags, mode_t mode);
void RemoveIn(int folder, const char* path);

// The fault a test asked for at `step`, when it is due: its errno in `error`.
bool FaultNow(FileStep step, int& error);
// The act a test asked for at `step`, run when it is due.
void ActNow(FileStep step);

// `call` made, or in its place the fault a test asked for at `step`: -1 and
// the fault's errno.
template <typename Call>
int SysCall(FileStep step, Call call) {
  int error = 0;
  if (FaultNow(step, error)) {
    errno = error;
    return -1;
  }
  return call();
}

// Writes all of `bytes` from the file's start, a write broken by a signal
// made again: 0, or the errno that stopped it (ENOSPC for a write that
// stopped short).
int WriteAll(int fd, const uint8_t* bytes, size_t size);
// Reads from the file's start until `size` bytes or its end, a read broken
// by a signal made again: the bytes read, or -1 with errno.
ssize_t ReadFromStart(int fd, uint8_t* bytes, size_t size);

// The file size limit would cut a file of `size` bytes.
bool PastSizeLimit(size_t size);

// `status` is that of the file with this device and inode: no other file
// has been put in its place.
bool IsTheFile(const struct stat& status, dev_t device, ino_t inode);
