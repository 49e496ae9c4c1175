// commands_test.cpp - the command keys, the yes/no questions and a new game
#include "app/commands.h"
#include "play/sound_switch.h"

#include "common/flags.h"
#include "files/instructions.h"
#include "files/score_file.h"
#include "play/cursor.h"
#include "play/layout.h"
#include "play/placing.h"
#include "play/play_screen.h"
#include "rules/game_state.h"
#include "screen/drawing.h"
#include "screen/sound.h"
#include "test_support.h"

namespace {

// Drives the command keys and the questions without a terminal: a test queues its keys in the
// memory backend, calls a command directly, then reads the result from the flags, the game state,
// the recorded tones and the screen image. What a window shows while it is open is seen only
// through the OnKeyWait and OnTone hooks, since its command closes it again before returning.
// Setup therefore starts from a drawn play screen, and plants a known help line by which the help
// window can be told.
class Commands : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    StartPlayScreen();
    AssignText(InstructionText.InstructionLines[1], "help text");
  }
};

std::string TextOnLine(int y) {
  return CellText(1, 80, y);
}

// What the screen shows, by a word of a command's window.
std::string WindowShown() {
  for (int y = 1; y <= 25; ++y) {
    const std::string line = TextOnLine(y);
    for (const char* word : {"help text", "Are you sure? (Y/N)", "High Scores"}) {
      if (line.find(word) != std::string::npos) return word;
    }
  }
  // The hints have no words to search for, so they are known by code 0xFE in the centre of board
  // cell (1, 1).
  if (ReadCellChar(CellCentreX(1), CellCentreY(1)) == 0xFE) return "hints";
  return "";
}

TEST_F(Commands, EachCodeRunsItsCommandWhateverKeyGaveIt) {
  struct Case {
    KeyCode Code;
    std::vector<int> Answer;  // keys the command's own window reads
    const char* Window;
  };
  // A function key's second code is the ASCII code of its typed twin: F1 gives 0x3B, which is ';'.
  // The paired rows thus hold the same number, and RunCommand needs no word of which key was
  // pressed.
  const Case cases[] = {
      {0x3B, {27}, "help text"},
      {';', {27}, "help text"},
      {0x3E, {'x'}, "hints"},
      {'>', {'x'}, "hints"},
      {0x3F, {'n'}, "Are you sure? (Y/N)"},
      {'?', {'N'}, "Are you sure? (Y/N)"},
      {0x40, {'x'}, "High Scores"},
      {'@', {'x'}, "High Scores"},
      {0x41, {}, ""},
      {'A', {}, ""},
      {27, {}, ""},  // Esc quits as F7 does
      {'B', {}, ""},
      {0x3A, {}, ""},
      {13, {}, ""},
      {0x48, {}, ""},
  };
  // What the first key wait of each command shows.
  std::string seen;
  Keys.OnKeyWait = [&seen](MemoryBackend& keys) {
    // Only the first window found is kept, so a later wait of the same command cannot replace it.
    if (seen.empty() && !keys.KeyWaiting()) seen = WindowShown();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << int(c.Code));
    seen.clear();
    Flags.QuitRequested = false;
    for (int key : c.Answer)
      Keys.Type({key});
    const TextScreen before = Console.Screen;
    RunCommand(c.Code);
    EXPECT_EQ(seen, c.Window);
    // Quitting only raises the flag here; the question belongs to ConfirmQuit, which is why 0x41
    // and Esc have no answer queued and show no window.
    EXPECT_EQ(Flags.QuitRequested, c.Code == 0x41 || c.Code == 27);
    EXPECT_TRUE(SameScreen(before));
    // A key left over would be read by the next case as its own answer.
    EXPECT_EQ(Keys.KeysLeft(), 0u);
  }
}

TEST_F(Commands, SoundAndTakebackKeys) {
  RunCommand('<');
  EXPECT_FALSE(Flags.SoundOn);
  RunCommand(0x3C);
  EXPECT_TRUE(Flags.SoundOn);
  PlaceTile();
  ASSERT_EQ(Game.Piece, 2);
  RunCommand('=');
  EXPECT_EQ(Game.Piece, 1);
}

TEST_F(Commands, QuestionsTakeYAndNInEitherCaseAndNothingElse) {
  struct Case {
    std::vector<int> Codes;
    bool Yes;
  };
  // The long row ends in 'n' because the keys before it, among them Enter, Esc and an extended key
  // (0, 0x48), must leave the question open.
  const Case cases[] = {
      {{'y'}, true},
      {{'Y'}, true},
      {{'n'}, false},
      {{'N'}, false},
      {{'x', 13, 27, 0, 0x48, ' ', 'n'}, false},
      {{0, 0x59}, true},  // an extended key whose scan code is Y's
      {{0, 0x4E}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Codes.size());
    for (int code : c.Codes)
      Keys.Type({code});
    // Raised beforehand, as RunCommand would leave it: a yes keeps the flag and a no has to clear
    // it.
    Flags.QuitRequested = true;
    Keys.Tones.clear();
    ConfirmQuit();
    EXPECT_EQ(Flags.QuitRequested, c.Yes);
    EXPECT_EQ(Keys.Tones, TonesOf({Chime}));  // one chime, and only one
    for (int code : c.Codes)
      Keys.Type({code});
    EXPECT_EQ(AskPlayAgain(), c.Yes);
    // Still the one chime of ConfirmQuit, so AskPlayAgain asks in silence.
    EXPECT_EQ(Keys.Tones, TonesOf({Chime}));
  }
}

// The chime of a question sounds once the question is on the screen.
TEST_F(Commands, QuestionsChimeOnceTheQuestionIsShown) {
  std::vector<std::string> shownAtTones;
  Keys.OnTone = [&shownAtTones](MemoryBackend&) { shownAtTones.push_back(CellText(32, 50, 8)); };
  Keys.Type({'y'});
  Flags.QuitRequested = true;
  ConfirmQuit();
  Keys.Type({'y'});
  ConfirmNewGame();
  // Guards the loop below, which would pass on an empty list if no tone had sounded.
  ASSERT_EQ(shownAtTones.size(), 2 * std::size(ChimeHz));  // every tone of both chimes
  for (const std::string& shown : shownAtTones)
    EXPECT_EQ(shown, "Are you sure? (Y/N)");
}

void ExpectQuestionWindow(MemoryBackend&) {
  EXPECT_EQ(CellText(32, 50, 8), "Are you sure? (Y/N)");
  EXPECT_EQ(ReadCellChar(30, 7), 0xC9);
  // Yellow on red, where the play-again window has white on red (0x4F).
  EXPECT_EQ(AttrAt(32, 8), 0x4E);
  EXPECT_EQ(AttrAt(53, 8), 0x07);
}

void ExpectPlayAgainWindow(MemoryBackend&) {
  EXPECT_EQ(CellText(34, 50, 8), "Play again? (Y/N)");
  EXPECT_EQ(ReadCellChar(32, 7), 0xC9);
  EXPECT_EQ(ReadCellChar(29, 7), 0xB3);  // the grid, left of the window
  EXPECT_EQ(AttrAt(34, 8), 0x4F);
}

TEST_F(Commands, QuestionsChimeEvenWithSoundOff) {
  Flags.SoundOn = false;
  Keys.OnKeyWait = ExpectQuestionWindow;
  Keys.Type({'n'});
  Flags.QuitRequested = true;
  ConfirmQuit();
  Keys.Type({'n'});
  Flags.NewGameConfirmed = true;
  ConfirmNewGame();
  EXPECT_FALSE(Flags.NewGameConfirmed);
  EXPECT_EQ(Keys.Tones, TonesOf({Chime, Chime}));
  Keys.OnKeyWait = ExpectPlayAgainWindow;
  Keys.Type({'y'});
  EXPECT_TRUE(AskPlayAgain());
  EXPECT_EQ(Keys.Tones, TonesOf({Chime, Chime}));
}

TEST_F(Commands, NewGameAnsweredNoChangesNothingAndYesDealsAfresh) {
  ToggleSound();  // off, which a new game keeps
  PlaceTile();
  Cursor.CursorCol = 9;
  Cursor.CursorRow = 2;
  Keys.Type({'n'});
  const GameState before = Game;
  const TextScreen screen = Console.Screen;
  RunCommand(0x3F);
  // Compares the whole state byte by byte, so a no may not touch even the deck or the score.
  EXPECT_EQ(0, memcmp(&before, &Game, sizeof Game));
  EXPECT_TRUE(SameScreen(screen));
  Keys.Type({'y'});
  RunCommand('?');
  EXPECT_EQ(Game.Piece, 1);
  EXPECT_EQ(Game.Score, 0);
  EXPECT_EQ(Game.Board[6][4], NoTile);
  EXPECT_FALSE(
      std::equal(std::begin(before.Deck) + 2, std::end(before.Deck), std::begin(Game.Deck) + 2));
  // The cursor stays where the player left it, at (9, 2); a new game deals tiles but does not move
  // it.
  EXPECT_EQ(Cursor.CursorCol, 9);
  EXPECT_EQ(Cursor.CursorRow, 2);
  EXPECT_EQ(CellText(46, 48, 11), "   ");  // where tile 1 stood
  EXPECT_EQ(AttrAt(47, 11), 0x7F);
  EXPECT_EQ(CellText(17, 19, 9), "0  ");
  EXPECT_EQ(CellText(17, 19, 7), "72 ");
  EXPECT_FALSE(Flags.SoundOn);
  // The label names what F2 would do next, so it offers "On" while the sound is off.
  EXPECT_EQ(CellText(8, 19, 14), "F2 Sound On ");
}

}  // namespace
