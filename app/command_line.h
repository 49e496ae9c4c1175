// command_line.h - the few options the game takes before it owns the terminal
#pragma once

// Reads the options with getopt_long, answers --help and --version, and
// moves into the game folder (--dir, else TESSARIN_DIR, else the current
// folder). Returns -1 when the game is to start; otherwise the exit status,
// after printing the help, the version, or one line naming the problem and
// the usage line. Draws nothing and touches no file.
int TakeCommandLine(int argc, char* argv[]);

// Set by TakeCommandLine when the score file is to be the machine's shared
// table (--shared, or TESSARIN_SHARED=1), which takes no game folder.
extern bool SharedTableChosen;
