// file_save.cpp - putting new contents in place of a data file so that the
// file is always either the old one or the new one, whole
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "common/fatal_error.h"
#include "files/file_io.h"
#include "files/shared_table.h"

namespace {

// Each step answers with the errno that stopped it, or 0.

// Makes what was written durable, then lets the descriptor go; it is gone
// whatever close reports.
int FlushAndClose(int fd) {
  int error = 0;
  if (SysCall(FileStep::Flush, [fd] { return ::fsync(fd); }) < 0) error = errno;
  const int real = ::close(fd);
  if (SysCall(FileStep::Close, [real] { return real; }) < 0 && errno != EINTR && error == 0) {
    error = errno;
  }
  return error;
}

// Lets a written file's descriptor go: flushed first where the writing
// went well (answering what the flush and close report), else closed and
// the writing's error answered.
int CloseWritten(int fd, int writeError) {
  if (writeError == 0) return FlushAndClose(fd);
  ::close(fd);
  return writeError;
}

// A descriptor of the folder the score file at `path` lies in, or -1: the
// shared folder's own again, whose names are taken in it, or the folder the
// path names.
int OpenFolderOf(const char* path) {
  if (ScoresShared()) return ::dup(ScoreFolder());
  FilePath folder;
  FolderOf(path, folder);
  return ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Makes a rename durable; a folder that cannot be flushed is no failure of
// the save, whose file is whole either way.
void FlushFolder(const char* path) {
  const int fd = OpenFolderOf(path);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// A first score file gets what the umask leaves of read and write for all,
// but always read and write for the player, who must open it again.
mode_t OrdinaryMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return (0666 & ~mask) | 0600;
}

// The new file takes the old one's group where the player may give it, then
// its permission bits (a change of group can clear them). Its owner is the
// player's, as the old one's was: no other user's file is saved over.
void KeepAttributes(int fd, const struct stat* old) {
  if (old == nullptr) {
    ::fchmod(fd, ScoresShared() ? SharedTableMode : OrdinaryMode());
    return;
  }
  if (old->st_gid != ::getegid()) (void)!::fchown(fd, static_cast<uid_t>(-1), old->st_gid);
  ::fchmod(fd, old->st_mode & 0777);
}

// The new files a save makes beside the score file are named after it, then
// the game's process id and 64 random bits: "tessarin.scr.4711-9f3c...". No
// other user can foresee the name, and a later save can tell a file whose
// game has gone from one that is still being written.
int NewFileName(const char* path, FilePath& name) {
  // getentropy is getrandom's blocking call for a few bytes, in glibc and in
  // the browser's C library alike.
  uint64_t bits = 0;
  if (::getentropy(&bits, sizeof bits) != 0) return errno;
  const int length =
      std::snprintf(name, sizeof name, "%s.%ld-%016llx", path, static_cast<long>(::getpid()),
                    static_cast<unsigned long long>(bits));
  return length < 0 || static_cast<size_t>(length) >= sizeof name ? ENAMETOOLONG : 0;
}

constexpr int NamesToTry = 16;  // names taken by chance alone: never more than one

// Creates the new file under a fresh name; the errno that stopped it, EEXIST
// when every name tried was taken.
int CreateBeside(const char* path, FilePath& temp, int& fd) {
  for (int tries = 0; tries < NamesToTry; ++tries) {
    const int error = NewFileName(path, temp);
    if (error != 0) return error;
    fd = SysOpenAt(FileStep::Create, ScoreFolder(), temp,
                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) return 0;
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

// Writes the new file made beside the old one and renames it over it once it
// is whole. Nothing of it outlives a failure.
int FillAndRename(const char* path, const char* temp, int fd, const struct stat* old,
                  const uint8_t* bytes, size_t size) {
  KeepAttributes(fd, old);
  int error = CloseWritten(fd, WriteAll(fd, bytes, size));
  if (error == 0 && SysRenameAt(ScoreFolder(), temp, path) < 0) error = errno;
  if (error != 0) {
    RemoveIn(ScoreFolder(), temp);
    return error;
  }
  FlushFolder(path);
  return 0;
}

// The process id in a new file's name as NewFileName writes it (and as
// saves before it wrote it: a count in place of the random bits); 0 for any
// other name.
long PidInNewFileName(const char* name, const char* base) {
  const size_t baseLength = std::strlen(base);
  if (std::strncmp(name, base, baseLength) != 0 || name[baseLength] != '.') return 0;
  const char* at = name + baseLength + 1;
  long pid = 0;
  for (; *at >= '0' && *at <= '9'; ++at) {
    if (pid > 100000000) return 0;
    pid = pid * 10 + (*at - '0');
  }
  if (*at != '-' || at[1] == '\0') return 0;
  for (++at; *at != '\0'; ++at) {
    if (std::strchr("0123456789abcdef", *at) == nullptr) return 0;
  }
  return pid;
}

bool GameIsGone(long pid) {
  return pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// A save stopped between making its new file and renaming it (the power
// went, or SIGKILL) leaves the file behind. The player's own such files
// whose games have ended are removed; another user's are never touched.
void RemoveLeftNewFiles(const char* path) {
  const char* slash = std::strrchr(path, '/');
  const char* base = slash != nullptr ? slash + 1 : path;
  const int listed = OpenFolderOf(path);
  if (listed < 0) return;
  DIR* listing = ::fdopendir(listed);
  if (listing == nullptr) {
    ::close(listed);
    return;
  }
  const int at = ::dirfd(listing);
  while (const dirent* entry = ::readdir(listing)) {
    const long pid = PidInNewFileName(entry->d_name, base);
    struct stat left;
    if (pid <= 0 || ::fstatat(at, entry->d_name, &left, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(left.st_mode) && left.st_uid == ::geteuid() && GameIsGone(pid)) {
      const GameGroupHeld group(ScoreFolder());  // held in the shared folder alone
      ::unlinkat(at, entry->d_name, 0);
    }
  }
  ::closedir(listing);
}

// Everything that could stop a rewrite half-way, checked before a byte of
// the file changes: the size limit, and every block it needs allocated.
// The descriptor is the old file's, as MaySaveOver found it.
int ReadyToRewrite(int fd, size_t size) {
  struct stat now;
  if (::fstat(fd, &now) != 0) return errno;
  if (PastSizeLimit(size)) return EFBIG;
  const off_t length = static_cast<off_t>(size);
  const int allocated = SysCall(FileStep::Allocate, [&] {
    errno = ::posix_fallocate(fd, 0, length);  // answers with its error, not through errno
    return errno == 0 ? 0 : -1;
  });
  if (allocated == 0) return 0;
  if (errno != EOPNOTSUPP && errno != EINVAL) return errno;
  // A file system that cannot allocate ahead: a file with no holes over
  // the whole length needs no new block either.
  const bool whole = now.st_size >= length && now.st_blocks * 512 >= length;
  return whole ? 0 : EOPNOTSUPP;
}

// The file itself, through the descriptor open for writing it, rewritten
// without being emptied first.
int RewriteInPlace(int fd, const struct stat& old, const uint8_t* bytes, size_t size) {
  int error = ReadyToRewrite(fd, size);
  if (error == 0) error = WriteAll(fd, bytes, size);
  const off_t length = static_cast<off_t>(size);
  if (error == 0 && old.st_size > length &&
      SysCall(FileStep::Truncate, [&] { return ::ftruncate(fd, length); }) < 0) {
    error = errno;
  }
  return error;
}

bool Refused(int error) {
  return error == EACCES || error == EPERM;
}

// A new file beside the old one was made but could not be filled or put in
// place, for want of room or rights.
bool NoWayBeside(int error) {
  return Refused(error) || error == ENOSPC || error == EDQUOT;
}

// How the table may be put in place of a file that is there.
enum class SaveWay { Beside, InPlaceOnly };

// The rule for saving over a file that is there. The player must be able to
// write the file itself, as a rewrite in place needs: a file they may not
// write is never saved over, not even by a rename the folder would allow. A
// file of another user's (a table shared through its group, say) is only
// ever rewritten in place, so that it keeps its owner, group and mode and is
// never replaced by a file of the player's; so is a file with other hard
// links, which must stay one file. Opens the file for writing into `fd`;
// answers the errno of a refusal, or 0.
int MaySaveOver(const char* path, const struct stat& old, int& fd, SaveWay& way) {
  fd = SysOpenAt(FileStep::Open, ScoreFolder(), path,
                 O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  if (fd < 0) return errno;
  struct stat opened;
  if (::fstat(fd, &opened) != 0) return errno;
  if (!IsTheFile(opened, old.st_dev, old.st_ino)) return ELOOP;
  // The shared table keeps the owner, group and mode the package gave it,
  // whoever saves into it.
  const bool keep = old.st_uid != ::geteuid() || old.st_nlink != 1 || ScoresShared();
  way = keep ? SaveWay::InPlaceOnly : SaveWay::Beside;
  return 0;
}

// The code of a file the player may not write: access denied, or where the
// folder refuses too, write-protected, as a read-only disk is.
int16_t CodeForRefusal(const char* path, int error) {
  if (!Refused(error)) return CodeForErrno(error, true);
  if (ScoresShared()) return ErrorCode::AccessDenied;
  FilePath folder;
  FolderOf(path, folder);
  const bool folderWritable = ::faccessat(AT_FDCWD, folder, W_OK | X_OK, AT_EACCESS) == 0;
  return folderWritable ? ErrorCode::AccessDenied : ErrorCode::WriteProtected;
}

// The first score file: a new file, renamed into place.
void WriteFirstFile(const char* name, const char* path, const uint8_t* bytes, size_t size) {
  FilePath temp;
  int fd = -1;
  int error = CreateBeside(path, temp, fd);
  if (error == 0) error = FillAndRename(path, temp, fd, nullptr, bytes, size);
  if (error != 0) throw WritingFailure(name, path, error);
}

}  // namespace

void ReplaceFileContents(const char* name, const char* path, const uint8_t* bytes, size_t size) {
  RemoveLeftNewFiles(path);
  struct stat old;
  if (::fstatat(ScoreFolder(), path, &old, AT_SYMLINK_NOFOLLOW) != 0) {
    WriteFirstFile(name, path, bytes, size);
    return;
  }
  if (S_ISLNK(old.st_mode)) throw FatalError{ErrorCode::ForeignLink, name, false};
  if (!S_ISREG(old.st_mode)) throw FatalError{ErrorCode::NotPlainFile, name, false};
  OwnedFd file;  // the old file, open for writing it
  SaveWay way = SaveWay::Beside;
  const int refusal = MaySaveOver(path, old, file.Fd, way);
  if (refusal != 0) throw FatalError{CodeForRefusal(path, refusal), name, false};
  if (way == SaveWay::Beside) {
    // Any failure to make the new file falls back to the rewrite: a folder
    // the player may not write, a full disk, every name taken.
    FilePath temp;
    int fd = -1;
    if (CreateBeside(path, temp, fd) == 0) {
      const int error = FillAndRename(path, temp, fd, &old, bytes, size);
      if (error == 0) return;
      if (!NoWayBeside(error)) throw FatalError{CodeForErrno(error, true), name, false};
    }
  }
  const int fd = file.Fd;
  file.Fd = -1;
  const int error = CloseWritten(fd, RewriteInPlace(fd, old, bytes, size));
  if (error != 0) throw FatalError{CodeForErrno(error, true), name, false};
}
