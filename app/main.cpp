// main.cpp - the game on the player's terminal
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/command_line.h"
#include "app/exit_handler.h"
#include "app/program.h"
#include "files/instructions.h"
#include "files/shared_table.h"
#include "files/table_keeper.h"
#include "screen/console.h"
#include "terminal/terminal.h"

#ifndef TESSARIN_INSTALLED_INS
#error "the build sets TESSARIN_INSTALLED_INS to the installed instruction file"
#endif
#ifndef TESSARIN_SHARED_DIR
#error "the build sets TESSARIN_SHARED_DIR to the machine's shared score folder"
#endif
#ifndef TESSARIN_INS_FROM_BINARY
#error "the build sets TESSARIN_INS_FROM_BINARY to the instruction file relative to the binary"
#endif

namespace {

// Where the build put the instruction file, and the same place seen from
// the binary, so that an installed tree moved elsewhere as a whole (or
// unpacked under another root) still finds its own copy.
void FindInstalledInstructions() {
  AddInstalledInstructionFile(TESSARIN_INSTALLED_INS);
  char binary[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", binary, sizeof binary - 1);
  if (length <= 0) return;
  binary[length] = '\0';
  char* lastSlash = std::strrchr(binary, '/');
  if (lastSlash == nullptr) return;
  lastSlash[1] = '\0';
  char besideBinary[PATH_MAX];
  const int written =
      std::snprintf(besideBinary, sizeof besideBinary, "%s%s", binary, TESSARIN_INS_FROM_BINARY);
  if (written <= 0 || static_cast<size_t>(written) >= sizeof besideBinary) return;
  // Named without the "bin/../", as --help shows it, where it exists.
  char resolved[PATH_MAX];
  AddInstalledInstructionFile(::realpath(besideBinary, resolved) != nullptr ? resolved
                                                                            : besideBinary);
}

// The shared table, when chosen: its keeper split off with the games group,
// or in a program that is not setgid its folder opened once. Answers -1 when the game is to start,
// else the exit status after one line saying why the table cannot be used.
int TakeSharedTable() {
  if (!SharedTableChosen) {
    GiveUpGameGroup();
    return -1;
  }
  // Installed setgid: the group goes to a keeper that does nothing else.
  if (GameGroupSetAside()) return StartTableKeeper(TESSARIN_SHARED_DIR);
  const int error = UseSharedFolder(TESSARIN_SHARED_DIR);
  if (error == 0) return -1;
  std::fprintf(stderr, "tessarin: cannot use the shared table in '%s': %s\n", TESSARIN_SHARED_DIR,
               std::strerror(error));
  return 2;
}

// A standard descriptor the game was started without is opened on
// /dev/null before anything else opens a file. Otherwise the first file or
// pipe the game opens takes its number: the wake pipe on a closed error
// output, for one, is then swapped for the held error file, and the key
// wait watches a file that is always ready. With /dev/null there, closed
// input or output is refused as any that is no terminal. False where even
// /dev/null cannot be opened.
bool OpenMissingStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number, which is fd, as those below it are open.
    if (::open("/dev/null", O_RDWR) != fd) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  // The games group of a setgid binary serves the shared table alone: set
  // aside before anything else, handed to the table's keeper when the table
  // is chosen, and given up for good in the game either way.
  SetGameGroupAside();
  if (!OpenMissingStandardDescriptors()) return 1;
  FindInstalledInstructions();  // before --help, which names the one found
  // The command line's refusals give the group up and take the locale
  // themselves, before the line they print.
  const int answered = TakeCommandLine(argc, argv);
  if (answered >= 0) return answered;
  const int refused = TakeSharedTable();
  if (refused >= 0) return refused;
  // The character set decides which bytes of a name echoed on the error
  // output are characters at all; from here on the game holds no group.
  std::setlocale(LC_CTYPE, "");
  UseBackend(&TheTerminal());
  const int status = ProgramEntry();
  EndTableKeeper();
  if (ExitNote[0] != '\0') std::fprintf(stderr, "%s\n", ExitNote);
  return status;
}
