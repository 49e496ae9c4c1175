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
  // Both the seed and the expected saved file start from this call, so the two differ in nothing
  // but the marks added below. Without those marks a save that did nothing would pass for one that
  // succeeded.
  std::string bytes = UniformTable("Old", "55");
  // The file is 20 records of 256 bytes, 5120 in all. A text is stored as a length byte and its
  // characters, so "Old" fills bytes 0 to 3 of its record and byte 100 lies well past it. Record
  // 3, for instance, is marked at 3 * 256 + 100 = 868. A mark inside the text would change the
  // table itself.
  for (size_t record = 0; record < 20; ++record)
    bytes[record * 256 + 100] = '\x7F';
  return bytes;
}

// What the score file must hold once the program has ended: the seeded bytes untouched, the same
// entries saved again with the marks gone, a fresh table of "nobody" and "0", or no file at all.
// New does not need a game: when the help file fails to open, the table has already been loaded
// and is still saved. When the table itself could not be read, the file must stay Old.
enum class Left { Old, New, Default, None };

// One row of the table below. The rows use designated initializers, which must follow the order of
// declaration here, so moving a field means reordering the rows. Fields with a default may be left
// out of a row.
struct Case {
  const char* What;
  // This decides only whether the file is really on disk. "score file missing" keeps it true and
  // fakes the absence with ENOENT on the first open, so the program puts a default table over the
  // old one.
  bool ScoresThere = true;  // else the game starts without one
  FileStep Step;
  // The numbers are the calls let through first, the errno to fail with, and how many calls in a
  // row are affected. {2, EROFS, 1} on Open spares the score and help files and fails the third
  // open, the one made by the save. An errno of 0 makes the call transfer less than asked instead
  // of failing.
  FileFault Fault;
  // A failure while loading or creating files gives a nonzero status. A failed save after a game
  // leaves it 0 and shows only in the closing lines.
  int Status;
  // Empty whenever the program stops before a game; such rows expect a Note instead, so the player
  // gets one or the other.
  std::vector<std::string> Lines;  // the closing lines
  int Episodes;                    // games played to a quit
  Left File;
  const char* Note = "";                // {here} stands for the game folder
  // Count means no second fault. The first fault stops the save from making its new file beside
  // the old one, and this one then breaks the rewrite in place. A failed flush leaves New there,
  // as the bytes are already in the file itself, while in the ordinary save it leaves Old, because
  // the rename never comes.
  FileStep AlsoStep = FileStep::Count;  // a second fault, for the rewrite in place
  FileFault AlsoFault = {};
};

std::vector<std::string> Said(const char* line) {
  return {line, "Goodbye!"};
}

// These lists are copied into the table when it is built. Globals in one source file are
// initialized in order of definition, so they must stay above it.
const std::vector<std::string> Bye = {"Goodbye!"};
const std::vector<std::string> Protected = Said("Write protect error - scores not saved.");
const std::vector<std::string> DiskError = Said("Disk error - scores not saved.");
const std::vector<std::string> Nothing = {};

// Calls of each step before the end-of-game save: opening the two files,
// 20 record reads and one or more reads of the help text, two closes.
const std::vector<Case> Cases = {
    {.What = "score file missing",
     .Step = FileStep::Open,
     .Fault = {0, ENOENT, 1},
     .Status = 0,
     .Lines = Bye,
     .Episodes = 1,
     .File = Left::Default},
    {.What = "score file denied",
     .Step = FileStep::Open,
     .Fault = {0, EACCES, 1},
     .Status = 5,
     .Lines = Nothing,
     .Episodes = 0,
     .File = Left::Old,
     .Note = "tessarin.scr: access denied (error 5)"},
    {.What = "score file on a read-only disk",
     .Step = FileStep::Open,
     .Fault = {0, EROFS, 1},
     .Status = 150,
     .Lines = Nothing,
     .Episodes = 0,
     .File = Left::Old,
     .Note = "tessarin.scr: the disk is write-protected (error 150)"},
    {.What = "score file open fails",
     .Step = FileStep::Open,
     .Fault = {0, EIO, 1},
     .Status = 160,
     .Lines = Nothing,
     .Episodes = 0,
     .File = Left::Old,
     .Note = "tessarin.scr: input/output error (error 160)"},
    {.What = "score open interrupted",
     .Step = FileStep::Open,
     .Fault = {0, EINTR, 1},
     .Status = 0,
     .Lines = Bye,
     .Episodes = 1,
     .File = Left::New},
    {.What = "score read fails",
     .Step = FileStep::Read,
     .Fault = {3, EIO, 1},
     .Status = 160,
     .Lines = Nothing,
     .Episodes = 0,
     .File = Left::Old,
     .Note = "tessarin.scr: input/output error (error 160)"},
    {.What = "score read interrupted",
     .Step = FileStep::Read,
     .Fault = {3, EINTR, 2},
     .Status = 0,
     .Lines = Bye,
     .Episodes = 1,
     .File = Left::New},
    {.What = "score read comes short",
     .Step = FileStep::Read,
     .Fault = {3, 0, 5},
     .Status = 0,
     .Lines = Bye,
     .Episodes = 1,
     .File = Left::New},
    {.What = "score file close fails",
     .Step = FileStep::Close,
     .Fault = {0, EIO, 1},
     .Status = 160,
     .Lines = Nothing,
     .Episodes = 0,
     .File = Left::Old,
     .Note = "tessarin.scr: input/output error (error 160)"},
    {.What = "help file missing",
     .Step = FileStep::Open,
     .Fault = {1, ENOENT, 1},
     .Status = 0,
     .Lines = Bye,
     .Episodes = 1,
     .File = Left::New},
    {.What = "help file denied",
     .Step = FileStep::Open,
     .Fault = {1, EACCES, 1},
     .Status = 5,
     .Lines = Nothing,
     .Episodes = 0,
     .File = Left::New,
     .Note = "tessarin.ins: access denied (error 5)"},
    {.What = "help read fails",
     .Step = FileStep::Read,
     .Fault = {20, EIO, 1},
     .Status = 160,
     .Lines = Nothing,
     .Episodes = 0,
     .File = Left::New,
     .Note = "tessarin.ins: input/output error (error 160)"},
    {.What = "save on a read-only disk",
     .Step = FileStep::Open,
     .Fault = {2, EROFS, 1},
     .Status = 0,
     .Lines = Protected,
     .Episodes = 1,
     .File = Left::Old},
    {.What = "save in a read-only folder rewrites the file",
     .Step = FileStep::Create,
     .Fault = {0, EACCES, 1},
     .Status = 0,
     .Lines = Bye,
     .Episodes = 1,
     .File = Left::New},
    {.What = "save over a read-only file",
     .Step = FileStep::Open,
     .Fault = {2, EACCES, 1},
     .Status = 0,
     .Lines = Said("Access denied - scores not saved."),
     .Episodes = 1,
     .File = Left::Old},
    {.What = "no room for a second file rewrites the file",
     .Step = FileStep::Create,
     .Fault = {0, ENOSPC, 1},
     .Status = 0,
     .Lines = Bye,
     .Episodes = 1,
     .File = Left::New},
    {.What = "no room beside, file read-only",
     .Step = FileStep::Create,
     .Fault = {0, ENOSPC, 1},
     .Status = 0,
     .Lines = Said("Access denied - scores not saved."),
     .Episodes = 1,
     .File = Left::Old,
     .AlsoStep = FileStep::Open,
     .AlsoFault = {2, EACCES, 1}},
    {.What = "no room beside and no block to allocate",
     .Step = FileStep::Create,
     .Fault = {0, ENOSPC, 1},
     .Status = 0,
     .Lines = Said("Disk full - scores not saved."),
     .Episodes = 1,
     .File = Left::Old,
     .AlsoStep = FileStep::Allocate,
     .AlsoFault = {0, ENOSPC, 1}},
    {.What = "rewrite in place fails to write",
     .Step = FileStep::Create,
     .Fault = {0, EACCES, 1},
     .Status = 0,
     .Lines = DiskError,
     .Episodes = 1,
     .File = Left::Old,
     .AlsoStep = FileStep::Write,
     .AlsoFault = {0, EIO, 1}},
    {.What = "rewrite in place fails to flush",
     .Step = FileStep::Create,
     .Fault = {0, EACCES, 1},
     .Status = 0,
     .Lines = DiskError,
     .Episodes = 1,
     .File = Left::New,
     .AlsoStep = FileStep::Flush,
     .AlsoFault = {0, EIO, 1}},
    {.What = "save fills the disk, then rewrites",
     .Step = FileStep::Write,
     .Fault = {0, ENOSPC, 1},
     .Status = 0,
     .Lines = Bye,
     .Episodes = 1,
     .File = Left::New},
    {.What = "every name beside taken rewrites the file",
     .Step = FileStep::Create,
     .Fault = {0, EEXIST, 100},
     .Status = 0,
     .Lines = Bye,
     .Episodes = 1,
     .File = Left::New},
    {.What = "a create failing for another cause rewrites the file",
     .Step = FileStep::Create,
     .Fault = {0, EIO, 1},
     .Status = 0,
     .Lines = Bye,
     .Episodes = 1,
     .File = Left::New},
    {.What = "save write fails",
     .Step = FileStep::Write,
     .Fault = {0, EIO, 1},
     .Status = 0,
     .Lines = DiskError,
     .Episodes = 1,
     .File = Left::Old},
    {.What = "save past the size limit",
     .Step = FileStep::Write,
     .Fault = {0, EFBIG, 1},
     .Status = 0,
     .Lines = Said("File size limit - scores not saved."),
     .Episodes = 1,
     .File = Left::Old},
    {.What = "save write comes short",
     .Step = FileStep::Write,
     .Fault = {0, 0, 4},
     .Status = 0,
     .Lines = Bye,
     .Episodes = 1,
     .File = Left::New},
    {.What = "save write interrupted",
     .Step = FileStep::Write,
     .Fault = {0, EINTR, 3},
     .Status = 0,
     .Lines = Bye,
     .Episodes = 1,
     .File = Left::New},
    {.What = "save flush fails",
     .Step = FileStep::Flush,
     .Fault = {0, EIO, 1},
     .Status = 0,
     .Lines = DiskError,
     .Episodes = 1,
     .File = Left::Old},
    {.What = "save close runs out of room",
     .Step = FileStep::Close,
     .Fault = {2, ENOSPC, 1},
     .Status = 0,
     .Lines = Bye,
     .Episodes = 1,
     .File = Left::New},
    {.What = "save rename denied rewrites the file",
     .Step = FileStep::Rename,
     .Fault = {0, EACCES, 1},
     .Status = 0,
     .Lines = Bye,
     .Episodes = 1,
     .File = Left::New},
    {.What = "save rename finds no folder",
     .Step = FileStep::Rename,
     .Fault = {0, ENOENT, 1},
     .Status = 0,
     .Lines = Said("Folder missing - scores not saved."),
     .Episodes = 1,
     .File = Left::Old},
    {.What = "save rename fails",
     .Step = FileStep::Rename,
     .Fault = {0, EIO, 1},
     .Status = 0,
     .Lines = DiskError,
     .Episodes = 1,
     .File = Left::Old},
    {.What = "new score file on a read-only disk",
     .ScoresThere = false,
     .Step = FileStep::Create,
     .Fault = {0, EROFS, 1},
     .Status = 150,
     .Lines = Nothing,
     .Episodes = 0,
     .File = Left::None,
     .Note = "tessarin.scr: cannot be created in {here}: Read-only file system (error 150)"},
    {.What = "new score file in a read-only folder",
     .ScoresThere = false,
     .Step = FileStep::Create,
     .Fault = {0, EACCES, 1},
     .Status = 150,
     .Lines = Nothing,
     .Episodes = 0,
     .File = Left::None,
     .Note = "tessarin.scr: cannot be created in {here}: Permission denied (error 150)"},
    {.What = "new score file fills the disk",
     .ScoresThere = false,
     .Step = FileStep::Write,
     .Fault = {0, ENOSPC, 1},
     .Status = 101,
     .Lines = Nothing,
     .Episodes = 0,
     .File = Left::None,
     .Note = "tessarin.scr: cannot be created in {here}: No space left on device (error 101)"},
    {.What = "new score file rename fails",
     .ScoresThere = false,
     .Step = FileStep::Rename,
     .Fault = {0, EIO, 1},
     .Status = 160,
     .Lines = Nothing,
     .Episodes = 0,
     .File = Left::None,
     .Note = "tessarin.scr: cannot be created in {here}: Input/output error (error 160)"},
    {.What = "new score file, then the save fails",
     .ScoresThere = false,
     .Step = FileStep::Open,
     .Fault = {2, EROFS, 1},
     .Status = 0,
     .Lines = Protected,
     .Episodes = 1,
     .File = Left::Default},
};

// Files a save leaves beside the score file: none, whatever happened.
std::vector<std::string> LeftBeside() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    // Finding the prefix at position 0 anchors the match to the start of the name, and the final
    // dot keeps the score file itself out of the list.
    if (name.rfind("tessarin.scr.", 0) == 0) names.push_back(name);
  }
  return names;
}

// A note as the player reads it in the folder the test plays in.
std::string InGameFolder(std::string note) {
  // The canonical path has its symbolic links resolved, so the folder named in the program's note
  // is expected in that form too.
  const std::string here = std::filesystem::canonical(".").string();
  const size_t at = note.find("{here}");
  // Most notes have no placeholder, and replacing at npos would throw. The 6 is the length of
  // "{here}".
  if (at != std::string::npos) note.replace(at, 6, here);
  return note;
}

using FileFaults = GameTest;

TEST_F(FileFaults, EveryStepOfEveryOperation) {
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.What);
    // Faults are among the globals this clears, so it must come before the injection below. A
    // fault set for 100 calls could otherwise outlast its row and strike the next one.
    ResetProgramState();
    // The previous row may have left a table behind, and rows with ScoresThere false need it gone.
    // Removing a file that is not there is no error.
    std::filesystem::remove("tessarin.scr");
    if (c.ScoresThere) WriteFileBytes("tessarin.scr", OldTable());
    WriteFileBytes("tessarin.ins", "help\r\n");
    // A new backend for each row, so that the keys left and the closes counted belong to that row
    // alone.
    MemoryBackend keys;
    UseBackend(&keys);
    // More keys than any row should use: a program that wrongly opened another episode would find
    // keys for it and be caught by the count below.
    keys.Type({27, 'y', 27, 'y', 27, 'y'});  // up to three episodes, each quit at once
    InjectFileFault(c.Step, c.Fault);
    // Faults are kept one to a step, so the second must name a different step from the first or it
    // would replace it.
    if (c.AlsoStep != FileStep::Count) InjectFileFault(c.AlsoStep, c.AlsoFault);

    EXPECT_EQ(ProgramEntry(), c.Status);
    std::vector<std::string> lines;
    lines.reserve(static_cast<size_t>(Console.Closing.Count));
    for (int i = 0; i < Console.Closing.Count; ++i)
      lines.push_back(Console.Closing.Text[i]);
    EXPECT_EQ(lines, c.Lines);
    // An episode takes two keys, Esc and y. With 4 of the 6 left, (6 - 4) / 2 gives 1 episode;
    // with all 6 left, the program ended before asking for any.
    EXPECT_EQ(static_cast<int>(6 - keys.KeysLeft()) / 2, c.Episodes);
    // The right side is a std::string, so the texts are compared and not the addresses. Rows
    // without a Note require an empty one.
    EXPECT_EQ(ExitNote, InGameFolder(c.Note));
    // The console is closed exactly once on every way out, including those where no game began.
    EXPECT_EQ(keys.Closes, 1);

    // Noted apart from the contents, so that a missing file is not mistaken for an empty one.
    const bool there = std::filesystem::exists("tessarin.scr");
    const std::string file = there ? ReadFileBytes("tessarin.scr") : "";
    switch (c.File) {
      case Left::Old:
        EXPECT_EQ(file, OldTable());
        break;
      case Left::New:
        // The whole file is compared, so one surviving 0x7F mark, or a file part old and part new,
        // fails here.
        EXPECT_EQ(file, UniformTable("Old", "55"));
        break;
      case Left::Default:
        EXPECT_EQ(file, UniformTable("nobody", "0"));
        break;
      case Left::None:
        EXPECT_FALSE(there);
        break;
    }
    // Checked for every row, since a save that fails midway must also remove the file it was
    // writing. Comparing with an empty list makes a failure print the stray names.
    EXPECT_EQ(LeftBeside(), std::vector<std::string>{}) << "a half-written file was left";
  }
}

}  // namespace
