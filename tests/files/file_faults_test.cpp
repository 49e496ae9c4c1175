// file_faults_test.cpp - every step of every file operation made to fail, and
// what the player is left with: the exit status, the closing lines, the
// episodes played, and a score file that is the old one or the new one, whole
#include <cerrno>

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
  const char* Note = "";
};

const std::vector<std::string> Bye = {"Goodbye!"};
const std::vector<std::string> Protected = {"Write protect error - scores not saved.", "Goodbye!"};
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
    {"save on a read-only disk", true, FileStep::Create, {0, EROFS, 1}, 0, Protected, 1, Left::Old},
    {"save in a read-only folder",
     true,
     FileStep::Create,
     {0, EACCES, 1},
     0,
     Protected,
     1,
     Left::Old},
    {"save cannot create", true, FileStep::Create, {0, ENOSPC, 1}, 0, Bye, 1, Left::Old},
    {"save fills the disk", true, FileStep::Write, {7, ENOSPC, 1}, 0, Bye, 1, Left::Old},
    {"save write fails", true, FileStep::Write, {0, EIO, 1}, 0, Bye, 1, Left::Old},
    {"save write comes short", true, FileStep::Write, {2, 0, 4}, 0, Bye, 1, Left::New},
    {"save write interrupted", true, FileStep::Write, {2, EINTR, 3}, 0, Bye, 1, Left::New},
    {"save flush fails", true, FileStep::Flush, {0, EIO, 1}, 0, Bye, 1, Left::Old},
    {"save close fails", true, FileStep::Close, {2, ENOSPC, 1}, 0, Bye, 1, Left::Old},
    {"save rename denied", true, FileStep::Rename, {0, EACCES, 1}, 0, Protected, 1, Left::Old},
    {"save rename fails", true, FileStep::Rename, {0, EIO, 1}, 0, Bye, 1, Left::Old},
    {"new score file on a read-only disk",
     false,
     FileStep::Create,
     {0, EROFS, 1},
     150,
     Nothing,
     0,
     Left::None},
    {"new score file fills the disk",
     false,
     FileStep::Write,
     {3, ENOSPC, 1},
     101,
     Nothing,
     0,
     Left::None},
    {"new score file rename fails",
     false,
     FileStep::Rename,
     {0, EIO, 1},
     160,
     Nothing,
     0,
     Left::None},
    {"new score file, then the save fails",
     false,
     FileStep::Create,
     {1, EROFS, 1},
     0,
     Protected,
     1,
     Left::Default},
};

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

    EXPECT_EQ(ProgramEntry(), c.Status);
    std::vector<std::string> lines;
    lines.reserve(static_cast<size_t>(Console.Closing.Count));
    for (int i = 0; i < Console.Closing.Count; ++i)
      lines.push_back(Console.Closing.Text[i]);
    EXPECT_EQ(lines, c.Lines);
    EXPECT_EQ(static_cast<int>(6 - keys.KeysLeft()) / 2, c.Episodes);
    EXPECT_STREQ(ExitNote, c.Note);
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
    EXPECT_FALSE(std::filesystem::exists("tessarin.scr.new")) << "a half-written file was left";
  }
}

}  // namespace
