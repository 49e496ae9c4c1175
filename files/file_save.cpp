// file_save.cpp - putting new contents in place of a data file so that the
// file is always either the old one or the new one, whole
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "app/fatal_error.h"
#include "files/file_io.h"
#include "files/shared_table.h"

namespace {

int NewFilesMade = 0;  // with the process id, gives every new file a name of its own

// Each step answers with the errno that stopped it, or 0.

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

// Makes a rename durable; a folder that cannot be flushed is no failure of
// the save, whose file is whole either way.
void FlushFolder(const char* path) {
  if (ScoresShared()) {
    ::fsync(ScoreFolder());
    return;
  }
  FilePath folder;
  FolderOf(path, folder);
  const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

// The new file takes the old one's owner and group where the player may
// give them, then its permission bits (a change of owner can clear them).
void KeepAttributes(int fd, const struct stat* old) {
  if (old == nullptr) {
    ::fchmod(fd, ScoresShared() ? SharedTableMode : OrdinaryMode());
    return;
  }
  if (old->st_uid != ::geteuid() || old->st_gid != ::getegid()) {
    if (::fchown(fd, old->st_uid, old->st_gid) != 0)
      (void)!::fchown(fd, static_cast<uid_t>(-1), old->st_gid);
  }
  ::fchmod(fd, old->st_mode & 0777);
}

// A new file beside the old one, renamed over it once it is whole. Nothing
// of it outlives a failure.
int WriteBeside(const char* path, const struct stat* old, const uint8_t* bytes, size_t size) {
  FilePath temp;
  int fd = -1;
  for (int tries = 0; fd < 0; ++tries) {
    std::snprintf(temp, sizeof temp, "%s.%ld-%d", path, static_cast<long>(::getpid()),
                  ++NewFilesMade);
    do {
      fd = SysOpenAt(FileStep::Create, ScoreFolder(), temp,
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && (errno != EEXIST || tries == 100)) return errno;
  }
  KeepAttributes(fd, old);
  int error = WriteAll(fd, bytes, size);
  if (error == 0) {
    error = FlushAndClose(fd);
  } else {
    ::close(fd);
  }
  if (error == 0 && SysRenameAt(ScoreFolder(), temp, path) < 0) error = errno;
  if (error != 0) {
    RemoveIn(ScoreFolder(), temp);
    return error;
  }
  FlushFolder(path);
  return 0;
}

// Everything that could stop a rewrite half-way, checked before a byte of
// the file changes: the same file still, the size limit, and every block
// it needs allocated.
int ReadyToRewrite(int fd, const struct stat& old, size_t size) {
  struct stat now;
  if (::fstat(fd, &now) != 0) return errno;
  if (!S_ISREG(now.st_mode)) return EISDIR;
  if (now.st_dev != old.st_dev || now.st_ino != old.st_ino) return ESTALE;
  struct rlimit limit;
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      limit.rlim_cur < size) {
    return EFBIG;
  }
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

// The file itself, rewritten without being emptied first.
int RewriteInPlace(const char* path, const struct stat& old, const uint8_t* bytes, size_t size) {
  int fd;
  do {
    fd = SysOpenAt(FileStep::Open, ScoreFolder(), path,
                   O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  int error = ReadyToRewrite(fd, old, size);
  if (error == 0) error = WriteAll(fd, bytes, size);
  const off_t length = static_cast<off_t>(size);
  if (error == 0 && old.st_size > length &&
      SysCall(FileStep::Truncate, [&] { return ::ftruncate(fd, length); }) < 0) {
    error = errno;
  }
  if (error != 0) {
    ::close(fd);
    return error;
  }
  return FlushAndClose(fd);
}

// A new file beside the old one cannot be made, for want of rights or room.
bool NoWayBeside(int error) {
  return error == EACCES || error == EPERM || error == ENOSPC || error == EDQUOT;
}

bool Refused(int error) {
  return error == EACCES || error == EPERM;
}

}  // namespace

void ReplaceFileContents(const char* name, const char* path, const uint8_t* bytes, size_t size) {
  struct stat old;
  const bool haveOld = ::fstatat(ScoreFolder(), path, &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (haveOld && S_ISLNK(old.st_mode)) throw FatalError{ErrorCode::ForeignLink, name, false};
  if (haveOld && !S_ISREG(old.st_mode)) throw FatalError{ErrorCode::NotPlainFile, name, false};
  int besideError = 0;
  // The shared table keeps the owner, group and mode the package gave it:
  // it is always rewritten in place, never replaced.
  const bool keepSharedTable = haveOld && ScoresShared();
  if (!haveOld || (old.st_nlink == 1 && !keepSharedTable)) {
    besideError = WriteBeside(path, haveOld ? &old : nullptr, bytes, size);
    if (besideError == 0) return;
    if (!haveOld || !NoWayBeside(besideError)) {
      throw WritingFailure(name, path, besideError);
    }
  }
  const int error = RewriteInPlace(path, old, bytes, size);
  if (error == 0) return;
  // A file the player may not write, in a folder they may not write
  // either, is write-protected; one that only the file itself refuses is
  // access denied.
  int16_t code = CodeForErrno(error, true);
  if (Refused(error) && !Refused(besideError)) code = ErrorCode::AccessDenied;
  throw FatalError{code, name, false};
}

FileLock::~FileLock() {
  if (Fd >= 0) ::close(Fd);
}

void LockFile(const char* path, int waitMs, FileLock& lock) {
  for (int waited = 0; waited <= waitMs;) {
    const int fd =
        OpenIn(ScoreFolder(), path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    if (fd < 0) return;
    struct stat opened, named;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      ::close(fd);
      return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      // Another game may have renamed a new file over this one while this
      // one waited: then the lock is taken again on the file there now.
      if (::fstatat(ScoreFolder(), path, &named, 0) == 0 && named.st_dev == opened.st_dev &&
          named.st_ino == opened.st_ino) {
        lock.Fd = fd;
        return;
      }
      ::close(fd);
      ++waited;
      continue;
    }
    const int error = errno;
    ::close(fd);
    if (error != EWOULDBLOCK && error != EINTR) return;
    const timespec step{0, 20 * 1000 * 1000};
    ::nanosleep(&step, nullptr);
    waited += 20;
  }
}
