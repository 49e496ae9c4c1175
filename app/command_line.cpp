// command_line.cpp - the options, the help and version texts, the game folder
#include "app/command_line.h"

#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/instructions.h"
#include "files/shared_table.h"
#include "screen/printable.h"

#ifndef TESSARIN_VERSION
#error "the build sets TESSARIN_VERSION from the project version"
#endif
#ifndef TESSARIN_INSTALLED_INS
#error "the build sets TESSARIN_INSTALLED_INS to the installed instruction file"
#endif
#ifndef TESSARIN_SHARED_DIR
#error "the build sets TESSARIN_SHARED_DIR to the machine's shared score folder"
#endif

namespace {

constexpr int StatusUsage = 2;
constexpr int OptionVersion = 0x100;  // a long option with no short form
constexpr int OptionShared = 0x101;

constexpr const char* UsageLine =
    "Usage: tessarin [--dir DIR | --shared] [-h | --help] [--version]\n";

constexpr const char* HelpText =
    "Place 72 tiles by letter and colour on a 12 x 8 board.\n"
    "\n"
    "Options:\n"
    "  --dir DIR    keep the score file in DIR and read the instruction file\n"
    "               from there (default: $TESSARIN_DIR, else the current folder)\n"
    "  --shared     keep the score file in the table every player of the machine\n"
    "               shares, " TESSARIN_SHARED_DIR
    "/tessarin.scr\n"
    "               (also TESSARIN_SHARED=1)\n"
    "  -h, --help   show this help and exit\n"
    "  --version    show the version and exit\n"
    "\n"
    "Keys:\n"
    "  arrow keys move the frame; Home, PgUp, End, PgDn move it diagonally;\n"
    "  Enter or Space places the tile.\n"
    "  F1 help, F2 sound, F3 takeback, F4 where the tile fits, F5 new game,\n"
    "  F6 high scores, F7 or Esc quit; typed twins ; < = > ? @ A.\n"
    "  Ctrl-C abandons the game for a new one, keeping the score table.\n"
    "\n"
    "Files, in the game folder:\n"
    "  tessarin.scr  the ten best scores; created when missing\n"
    "  tessarin.ins  the help text shown by F1; when the game folder has none,\n";

// The installed copy named as the game would find it now, so that a tree
// moved elsewhere names its own.
void PrintInstalledInstructionFile() {
  const char* found = InstalledInstructionFileFound();
  if (found != nullptr)
    std::printf("                the installed %s\n", found);
  else
    std::printf(
        "                the installed copy, which is missing from\n"
        "                %s\n",
        TESSARIN_INSTALLED_INS);
}

const option LongOptions[] = {
    {"dir", required_argument, nullptr, 'd'},
    {"help", no_argument, nullptr, 'h'},
    {"shared", no_argument, nullptr, OptionShared},
    {"version", no_argument, nullptr, OptionVersion},
    {nullptr, 0, nullptr, 0},
};

// One line naming the problem, then the usage line, both on standard error.
// The subject is the player's own text, shown with its control characters
// escaped.
int Refuse(const char* what, const char* subject, const char* detail = "") {
  GiveUpGameGroup();
  std::setlocale(LC_CTYPE, "");
  PrintableText shown;
  std::fprintf(stderr, "tessarin: %s '%s'%s\n", what, Printable(subject, shown), detail);
  std::fputs(UsageLine, stderr);
  return StatusUsage;
}

// The text getopt_long stopped at, for naming it in the problem line.
const char* OffendingArgument(char* argv[]) {
  return argv[optind - 1];
}

int RefuseOption(char* argv[]) {
  const char* text = OffendingArgument(argv);
  if (std::strncmp(text, "--", 2) != 0) {
    const char shortForm[3] = {'-', static_cast<char>(optopt), '\0'};
    return Refuse("unknown option", shortForm);
  }
  if (optopt != 0) return Refuse("no value is taken by", text);
  return Refuse("unknown option", text);
}

// The folder must exist and be one the player may enter; the game's files
// are then found and made in it as in the current folder.
int EnterGameFolder(const char* folder, const char* namedBy) {
  if (::chdir(folder) == 0) return -1;
  char detail[128];
  std::snprintf(detail, sizeof detail, " (%s): %s", namedBy, std::strerror(errno));
  return Refuse("cannot use the folder", folder, detail);
}

}  // namespace

int TakeCommandLine(int argc, char* argv[]) {
  const char* folder = nullptr;
  bool help = false, version = false, shared = false;
  opterr = 0;  // the problems are told in the game's own words
  for (;;) {
    const int option = getopt_long(argc, argv, ":h", LongOptions, nullptr);
    if (option == -1) break;
    switch (option) {
      case 'd':
        folder = optarg;
        break;
      case 'h':
        help = true;
        break;
      case OptionVersion:
        version = true;
        break;
      case OptionShared:
        shared = true;
        break;
      case ':':
        return Refuse("a folder must follow", OffendingArgument(argv));
      default:
        return RefuseOption(argv);
    }
  }
  if (optind < argc) return Refuse("unexpected argument", argv[optind]);
  if (help) {
    std::fputs(UsageLine, stdout);
    std::fputs(HelpText, stdout);
    PrintInstalledInstructionFile();
    return 0;
  }
  if (version) {
    std::fputs("tessarin " TESSARIN_VERSION "\n", stdout);
    return 0;
  }
  // The shared table has a folder of its own, which no option names.
  const char* sharedBy = shared ? "--shared" : nullptr;
  const char* fromShared = std::getenv("TESSARIN_SHARED");
  if (sharedBy == nullptr && fromShared != nullptr && std::strcmp(fromShared, "1") == 0)
    sharedBy = "TESSARIN_SHARED=1";
  if (sharedBy != nullptr && folder != nullptr) {
    char detail[64];
    std::snprintf(detail, sizeof detail, " (--dir) with %s", sharedBy);
    return Refuse("cannot use the folder", folder, detail);
  }
  SharedTableChosen = sharedBy != nullptr;
  if (folder != nullptr) return EnterGameFolder(folder, "--dir");
  const char* fromEnvironment = std::getenv("TESSARIN_DIR");
  if (fromEnvironment != nullptr && fromEnvironment[0] != '\0')
    return EnterGameFolder(fromEnvironment, "TESSARIN_DIR");
  return -1;
}
