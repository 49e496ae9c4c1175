// globals.cpp - every global of files/, one a line
#include "files/globals.h"

#include "files/instructions.h"
#include "files/score_file.h"
#include "files/shared_table.h"

HighScoreTableRecord HighScoreTable;                // the table in memory, as shown and saved
ScoreFileRecord ScoreFile;                          // what the game knows of the score file
InstructionTextRecord InstructionText;              // the help text as read
InstalledInstructionsRecord InstalledInstructions;  // installed copies of the instruction file
WaitingNotice WaitNotice;                           // the waiting line, while it is shown
int SignalWhileWaiting = 0;                         // a signal to end that came while a save waited
FileFault Faults[static_cast<int>(FileStep::Count)];   // the faults a test injected, by step
FileAct FaultActs[static_cast<int>(FileStep::Count)];  // what a test has another game do, by step
FilePath FailedFolder;                       // where the last file that could not be written lies
gid_t PlayerGroup = static_cast<gid_t>(-1);  // the real group, the player's own
gid_t GamesGroup = static_cast<gid_t>(-1);   // the saved group; the player's own when not setgid
int SharedFolder = -1;                       // the shared folder's descriptor, or -1
int KeeperSocket = -1;                       // the game's end of the socket to the keeper, or -1
pid_t KeeperPid = -1;                        // the keeper's process; 0 once stopped, -1 for none

// PlayerGroup and GamesGroup outlive a new program start: they are the
// process's own groups, set aside before the program starts, and a setgid
// group given up for good cannot be taken again. So do KeeperSocket and
// KeeperPid: the keeper was split off before the program started, and no
// other can be, the group being gone.
void ResetFilesGlobals() {
  HighScoreTable = {};
  ScoreFile = {};
  InstructionText = {};
  InstalledInstructions = {};
  WaitNotice = {};
  SignalWhileWaiting = 0;
  ClearFileFaults();
  FailedFolder[0] = '\0';
  StopSharingScores();
}
