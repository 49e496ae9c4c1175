// shared_table.cpp - the shared score file's folder and the games group
#include "files/shared_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "files/globals.h"
#include "files/score_file.h"

namespace {

bool HoldsAGroupOfItsOwn() {
  return GamesGroup != PlayerGroup;
}

// A group that cannot be let go again must not stay: nothing the game does
// next may run with it.
void SetEffectiveGroup(gid_t group) {
  if (::setresgid(static_cast<gid_t>(-1), group, static_cast<gid_t>(-1)) != 0) std::abort();
}

// With the group, where the folder is the shared one: the table itself, or
// the folder a first table is made in.
int TableWritable(int folder) {
  const GameGroupHeld group(folder);
  if (::faccessat(folder, ScoreFileName, R_OK | W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0)
    return 0;
  if (errno != ENOENT) return errno;
  return ::faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

}  // namespace

void SetGameGroupAside() {
  gid_t real, effective, saved;
  if (::getresgid(&real, &effective, &saved) != 0) std::abort();
  PlayerGroup = real;
  GamesGroup = saved;
  SetEffectiveGroup(real);
}

bool GameGroupSetAside() {
  return HoldsAGroupOfItsOwn();
}

void TakeGameGroup() {
  SetEffectiveGroup(GamesGroup);
}

void GiveUpGameGroup() {
  const gid_t real = ::getgid();
  if (::setresgid(real, real, real) != 0) std::abort();
  PlayerGroup = GamesGroup = real;
}

int UseSharedFolder(const char* folder) {
  StopSharingScores();
  // The folder itself is opened without the group: the package makes it
  // open to every player for reading, and a link in its place is refused.
  const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    GiveUpGameGroup();
    return error;
  }
  struct stat status;
  if (HoldsAGroupOfItsOwn() && (::fstat(fd, &status) != 0 || status.st_gid != GamesGroup))
    GiveUpGameGroup();
  SharedFolder = fd;
  const int error = TableWritable(fd);
  if (error != 0) {
    StopSharingScores();
    GiveUpGameGroup();
  }
  return error;
}

void StopSharingScores() {
  if (SharedFolder >= 0) ::close(SharedFolder);
  SharedFolder = -1;
}

bool ScoresShared() {
  return SharedFolder >= 0;
}

int ScoreFolder() {
  return SharedFolder >= 0 ? SharedFolder : AT_FDCWD;
}

bool IsSharedFolder(int folder) {
  return SharedFolder >= 0 && folder == SharedFolder;
}

GameGroupHeld::GameGroupHeld(int folder) {
  if (!IsSharedFolder(folder) || !HoldsAGroupOfItsOwn()) return;
  SetEffectiveGroup(GamesGroup);
  Held = true;
}

GameGroupHeld::~GameGroupHeld() {
  if (!Held) return;
  const int error = errno;
  SetEffectiveGroup(PlayerGroup);
  errno = error;
}
