// kept_entries.cpp - the entries kept aside for the next save to the shared table
#include "files/kept_entries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/file_io.h"
#include "files/table_keeper.h"
#include "rules/game_state.h"

namespace {

// Writes a short list of score entries to a text file in the player's state folder, reads it back
// and deletes it. Writing goes to "kept-scores.new", which is then renamed over this name, so a
// reader finds the earlier list or the new one, whole. Reading trusts nothing in the file: each
// line is checked again before it counts as an entry.
constexpr const char* KeptName = "kept-scores";

// The player's state folder for the game, as the XDG rules name it.
bool KeptFolder(FilePath& folder) {
  const char* state = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  int length = -1;
  // A relative or empty XDG_STATE_HOME is passed over for HOME. With neither absolute, length
  // stays -1 and the answer is false.
  if (state != nullptr && state[0] == '/') {
    length = std::snprintf(folder, sizeof folder, "%s/tessarin", state);
  } else if (home != nullptr && home[0] == '/') {
    length = std::snprintf(folder, sizeof folder, "%s/.local/state/tessarin", home);
  }
  return length > 0 && static_cast<size_t>(length) < sizeof folder;
}

// Every folder of the path that is missing, made for the player alone.
int MakeFolders(FilePath& folder) {
  // Cuts the path at each slash in turn, so "/a/b/c" makes "/a", "/a/b", then the whole. Starting
  // past the first character keeps the root's slash from leaving an empty path.
  for (char* slash = std::strchr(folder + 1, '/');; slash = std::strchr(slash + 1, '/')) {
    if (slash != nullptr) *slash = '\0';
    const bool made = ::mkdir(folder, 0700) == 0 || errno == EEXIST;
    const int error = errno;
    if (slash != nullptr) *slash = '/';
    if (!made) return error;
    if (slash == nullptr) return 0;
  }
}

int PathIn(const FilePath& folder, const char* name, FilePath& path) {
  const int length = std::snprintf(path, sizeof path, "%s/%s", folder, name);
  return length > 0 && static_cast<size_t>(length) < sizeof path ? 0 : ENAMETOOLONG;
}

// A line of the file: the points, a blank and the name.
bool TakeLine(const char*& at, const char* end, HighScoreEntry& entry) {
  const char* line = at;
  const char* newline = static_cast<const char*>(std::memchr(line, '\n', end - line));
  if (newline == nullptr) return false;
  at = newline + 1;
  // The points are held to what a game scores before they are narrowed to
  // the table's 16 bits, which would take 65636 for 100.
  long points = 0;
  const char* c = line;
  // Stopping as soon as the limit is passed also keeps a long run of digits from overflowing.
  for (; c < newline && *c >= '0' && *c <= '9' && points <= MostPointsInAGame; ++c)
    points = points * 10 + (*c - '0');
  if (c == line || c == newline || *c != ' ' || points > MostPointsInAGame) return false;
  ++c;
  if (newline - c > KeptNameLength) return false;
  AssignText(entry.Name, {c, static_cast<size_t>(newline - c)});
  entry.Points = static_cast<int16_t>(points);
  return IsEntryAGameMakes(entry);
}

}  // namespace

// Replaces what was kept before rather than adding to it; answers 0 or an errno.
int KeepEntriesAside(const HighScoreEntry* entries, int count) {
  FilePath folder, path, temp;
  if (!KeptFolder(folder)) return ENOENT;
  int error = MakeFolders(folder);
  if (error == 0) error = PathIn(folder, KeptName, path);
  if (error == 0) error = PathIn(folder, "kept-scores.new", temp);
  if (error != 0) return error;
  char text[TableSize * 24];
  size_t length = 0;
  for (int i = 0; i < count && i < TableSize; ++i) {
    const std::string_view name = entries[i].Name.View();
    length += static_cast<size_t>(std::snprintf(text + length, sizeof text - length, "%d %.*s\n",
                                                entries[i].Points, static_cast<int>(name.size()),
                                                name.data()));
  }
  const int fd = ::open(temp, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  const bool written = ::write(fd, text, length) == static_cast<ssize_t>(length);
  error = written ? 0 : (errno != 0 ? errno : ENOSPC);
  // Flushed before the rename, or a power cut could leave the final name on a file whose contents
  // never reached the disk.
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  if (error == 0 && ::rename(temp, path) != 0) error = errno;
  if (error != 0) ::unlink(temp);
  return error;
}

int EntriesKeptAside(HighScoreEntry (&entries)[TableSize]) {
  FilePath folder, path;
  if (!KeptFolder(folder) || PathIn(folder, KeptName, path) != 0) return 0;
  // O_NONBLOCK keeps a FIFO of this name from holding up the open until a writer comes.
  const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat status;
  char text[TableSize * 24];
  ssize_t got = 0;
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid())
    got = ::read(fd, text, sizeof text);
  ::close(fd);
  int count = 0;
  const char* at = text;
  const char* end = text + (got > 0 ? got : 0);
  while (count < TableSize && at < end && TakeLine(at, end, entries[count]))
    ++count;
  return count;
}

void ForgetEntriesKeptAside() {
  FilePath folder, path;
  if (KeptFolder(folder) && PathIn(folder, KeptName, path) == 0) ::unlink(path);
}
