// file_faults_test.cpp - every step of every file operation made to fail, and
// what the player is left with: the exit status, the closing lines, the
// episodes played, and a score file that is the old one or the new one, whole
#include <cerrno>
#include <filesystem>
#include <string>

#include "app/exit_handler.h"
#include "app/program.h"
#include "files/file_io.h"
#include "screen/console.h"
#include "test_support.h"

namespace {

// The old table carries bytes after each text, which a save writes as zeros,
// so that the old file and the one saved over it can be told apart.
std::string OldTable() {
  std::string bytes = UniformTable("Old", "55");
  for (size_t record = 0; record < 20; ++record)
    bytes[record * 256 + 100] = '\x7F';
  return bytes;
}

enum class Left { Old, New, Default, None };

struct Case {
  const char* What;
  bool ScoresThere;
  FileStep Step;
  FileFault Fault;
  int Status;
  std::vector<std::string> Lines;  // the closing lines
  int Episodes;                    // games played to a quit
  Left File;
  const char* Note = "";                // {here} stands for the game folder
  FileStep AlsoStep = FileStep::Count;  // a second fault, for the rewrite in place
  FileFault AlsoFault = {};
};

std::vector<std::string> Said(const char* line) {
  return {line, "Goodbye!"};
}

const std::vector<std::string> Bye = {"Goodbye!"};
const std::vector<std::string> Protected = Said("Write protect error - scores not saved.");
const std::vector<std::string> DiskError = Said("Disk error - scores not saved.");
const std::vector<std::string> Nothing = {};

// Calls of each step before the end-of-game save: opening the two files,
// 20 record reads and one or more reads of the help text, two closes.
const std::vector<Case> Cases = {
    {"score file missing", true, FileStep::Open, {0, ENOENT, 1}, 0, Bye, 1, Left::Default},
    {"score file denied",
     true,
     FileStep::Open,
     {0, EACCES, 1},
     5,
     Nothing,
     0,
     Left::Old,
     "tessarin.scr: access denied (error 5)"},
    {"score file on a read-only disk",
     true,
     FileStep::Open,
     {0, EROFS, 1},
     150,
     Nothing,
     0,
     Left::Old,
     "tessarin.scr: the disk is write-protected (error 150)"},
    {"score file open fails",
     true,
     FileStep::Open,
     {0, EIO, 1},
     160,
     Nothing,
     0,
     Left::Old,
     "tessarin.scr: input/output error (error 160)"},
    {"score open interrupted", true, FileStep::Open, {0, EINTR, 1}, 0, Bye, 1, Left::New},
    {"score read fails",
     true,
     FileStep::Read,
     {3, EIO, 1},
     160,
     Nothing,
     0,
     Left::Old,
     "tessarin.scr: input/output error (error 160)"},
    {"score read interrupted", true, FileStep::Read, {3, EINTR, 2}, 0, Bye, 1, Left::New},
    {"score read comes short", true, FileStep::Read, {3, 0, 5}, 0, Bye, 1, Left::New},
    {"score file close fails",
     true,
     FileStep::Close,
     {0, EIO, 1},
     160,
     Nothing,
     0,
     Left::Old,
     "tessarin.scr: input/output error (error 160)"},
    {"help file missing", true, FileStep::Open, {1, ENOENT, 1}, 0, Bye, 1, Left::New},
    {"help file denied",
     true,
     FileStep::Open,
     {1, EACCES, 1},
     5,
     Nothing,
     0,
     Left::New,
     "tessarin.ins: access denied (error 5)"},
    {"help read fails",
     true,
     FileStep::Read,
     {20, EIO, 1},
     160,
     Nothing,
     0,
     Left::New,
     "tessarin.ins: input/output error (error 160)"},
    {"save on a read-only disk", true, FileStep::Open, {2, EROFS, 1}, 0, Protected, 1, Left::Old},
    {"save in a read-only folder rewrites the file",
     true,
     FileStep::Create,
     {0, EACCES, 1},
     0,
     Bye,
     1,
     Left::New},
    {"save over a read-only file",
     true,
     FileStep::Open,
     {2, EACCES, 1},
     0,
     Said("Access denied - scores not saved."),
     1,
     Left::Old},
    {"no room for a second file rewrites the file",
     true,
     FileStep::Create,
     {0, ENOSPC, 1},
     0,
     Bye,
     1,
     Left::New},
    {"no room beside, file read-only",
     true,
     FileStep::Create,
     {0, ENOSPC, 1},
     0,
     Said("Access denied - scores not saved."),
     1,
     Left::Old,
     "",
     FileStep::Open,
     {2, EACCES, 1}},
    {"no room beside and no block to allocate",
     true,
     FileStep::Create,
     {0, ENOSPC, 1},
     0,
     Said("Disk full - scores not saved."),
     1,
     Left::Old,
     "",
     FileStep::Allocate,
     {0, ENOSPC, 1}},
    {"rewrite in place fails to write",
     true,
     FileStep::Create,
     {0, EACCES, 1},
     0,
     DiskError,
     1,
     Left::Old,
     "",
     FileStep::Write,
     {0, EIO, 1}},
    {"rewrite in place fails to flush",
     true,
     FileStep::Create,
     {0, EACCES, 1},
     0,
     DiskError,
     1,
     Left::New,
     "",
     FileStep::Flush,
     {0, EIO, 1}},
    {"save fills the disk, then rewrites",
     true,
     FileStep::Write,
     {0, ENOSPC, 1},
     0,
     Bye,
     1,
     Left::New},
    {"every name beside taken rewrites the file",
     true,
     FileStep::Create,
     {0, EEXIST, 100},
     0,
     Bye,
     1,
     Left::New},
    {"a create failing for another cause rewrites the file",
     true,
     FileStep::Create,
     {0, EIO, 1},
     0,
     Bye,
     1,
     Left::New},
    {"save write fails", true, FileStep::Write, {0, EIO, 1}, 0, DiskError, 1, Left::Old},
    {"save past the size limit",
     true,
     FileStep::Write,
     {0, EFBIG, 1},
     0,
     Said("File size limit - scores not saved."),
     1,
     Left::Old},
    {"save write comes short", true, FileStep::Write, {0, 0, 4}, 0, Bye, 1, Left::New},
    {"save write interrupted", true, FileStep::Write, {0, EINTR, 3}, 0, Bye, 1, Left::New},
    {"save flush fails", true, FileStep::Flush, {0, EIO, 1}, 0, DiskError, 1, Left::Old},
    {"save close runs out of room", true, FileStep::Close, {2, ENOSPC, 1}, 0, Bye, 1, Left::New},
    {"save rename denied rewrites the file",
     true,
     FileStep::Rename,
     {0, EACCES, 1},
     0,
     Bye,
     1,
     Left::New},
    {"save rename finds no folder",
     true,
     FileStep::Rename,
     {0, ENOENT, 1},
     0,
     Said("Folder missing - scores not saved."),
     1,
     Left::Old},
    {"save rename fails", true, FileStep::Rename, {0, EIO, 1}, 0, DiskError, 1, Left::Old},
    {"new score file on a read-only disk",
     false,
     FileStep::Create,
     {0, EROFS, 1},
     150,
     Nothing,
     0,
     Left::None,
     "tessarin.scr: cannot be created in {here}: Read-only file system (error 150)"},
    {"new score file in a read-only folder",
     false,
     FileStep::Create,
     {0, EACCES, 1},
     150,
     Nothing,
     0,
     Left::None,
     "tessarin.scr: cannot be created in {here}: Permission denied (error 150)"},
    {"new score file fills the disk",
     false,
     FileStep::Write,
     {0, ENOSPC, 1},
     101,
     Nothing,
     0,
     Left::None,
     "tessarin.scr: cannot be created in {here}: No space left on device (error 101)"},
    {"new score file rename fails",
     false,
     FileStep::Rename,
     {0, EIO, 1},
     160,
     Nothing,
     0,
     Left::None,
     "tessarin.scr: cannot be created in {here}: Input/output error (error 160)"},
    {"new score file, then the save fails",
     false,
     FileStep::Open,
     {2, EROFS, 1},
     0,
     Protected,
     1,
     Left::Default},
};

// Files a save leaves beside the score file: none, whatever happened.
std::vector<std::string> LeftBeside() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("tessarin.scr.", 0) == 0) names.push_back(name);
  }
  return names;
}

// A note as the player reads it in the folder the test plays in.
std::string InGameFolder(std::string note) {
  const std::string here = std::filesystem::canonical(".").string();
  const size_t at = note.find("{here}");
  if (at != std::string::npos) note.replace(at, 6, here);
  return note;
}

using FileFaults = GameTest;

TEST_F(FileFaults, EveryStepOfEveryOperation) {
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.What);
    ResetProgramState();
    std::filesystem::remove("tessarin.scr");
    if (c.ScoresThere) WriteFileBytes("tessarin.scr", OldTable());
    WriteFileBytes("tessarin.ins", "help\r\n");
    MemoryBackend keys;
    UseBackend(&keys);
    keys.Type({27, 'y', 27, 'y', 27, 'y'});  // up to three episodes, each quit at once
    InjectFileFault(c.Step, c.Fault);
    if (c.AlsoStep != FileStep::Count) InjectFileFault(c.AlsoStep, c.AlsoFault);

    EXPECT_EQ(ProgramEntry(), c.Status);
    std::vector<std::string> lines;
    lines.reserve(static_cast<size_t>(Console.Closing.Count));
    for (int i = 0; i < Console.Closing.Count; ++i)
      lines.push_back(Console.Closing.Text[i]);
    EXPECT_EQ(lines, c.Lines);
    EXPECT_EQ(static_cast<int>(6 - keys.KeysLeft()) / 2, c.Episodes);
    EXPECT_EQ(ExitNote, InGameFolder(c.Note));
    EXPECT_EQ(keys.Closes, 1);

    const bool there = std::filesystem::exists("tessarin.scr");
    const std::string file = there ? ReadFileBytes("tessarin.scr") : "";
    switch (c.File) {
      case Left::Old:
        EXPECT_EQ(file, OldTable());
        break;
      case Left::New:
        EXPECT_EQ(file, UniformTable("Old", "55"));
        break;
      case Left::Default:
        EXPECT_EQ(file, UniformTable("nobody", "0"));
        break;
      case Left::None:
        EXPECT_FALSE(there);
        break;
    }
    EXPECT_EQ(LeftBeside(), std::vector<std::string>{}) << "a half-written file was left";
  }
}

}  // namespace
