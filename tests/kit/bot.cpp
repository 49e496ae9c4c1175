// bot.cpp - the long-play bot: it reads the screen and answers as a player would
#include "kit/bot.h"

#include <random>

#include "app/program.h"
#include "kit/invariants.h"
#include "kit/walk.h"
#include "play/cursor.h"
#include "rules/game_state.h"
#include "rules/placement.h"
#include "screen/drawing.h"

namespace {

// Plays the game from the outside: when the program waits for a key and none is queued, the bot
// compares fixed screen positions with the texts of known boxes and types an answer, or takes a
// turn on the board when no box matches. PlayRandomGames hooks the bot into the backend and
// restarts the program until enough games have ended or an invariant breaks. The bot's choices
// come from one seeded generator, so adding, dropping or reordering a roll changes the games a
// seed plays.
bool Shows(int x, int y, const char* text) {
  for (int i = 0; text[i] != '\0'; ++i) {
    if (ReadCellChar(static_cast<int16_t>(x + i), static_cast<int16_t>(y)) !=
        static_cast<uint8_t>(text[i])) {
      return false;
    }
  }
  return true;
}

class Bot {
 public:
  Bot(MemoryBackend& keys, int games, uint32_t seed) : Keys(keys), GamesWanted(games) {
    Random.seed(seed);
  }

  void Answer() {
    Keys.Tones.clear();  // a long run would otherwise keep every tone it played
    // A walk queues many keys at once. The screen is read again, and the invariants checked, only
    // when they are used up.
    if (Keys.KeysLeft() > 0) return;
    if (Report.Broken.empty()) {
      const std::string broken = BrokenInvariant();
      if (!broken.empty())
        Report.Broken = broken + " (after key " + std::to_string(Report.Keys) + ")";
    }
    if (Shows(35, 9, "Game Over!")) {
      // Counted when the box is seen, so the single key typed next has to close it, or the same
      // game would count twice.
      ++Report.Games;
      return Press('x');
    }
    if (Shows(26, 11, "Enter your name:")) {
      for (int i = Roll(12); i > 0; --i)
        Press(Roll(3) == 0 ? Key::Backspace : 'a' + Roll(26));
      return Press(Roll(2) == 0 ? Key::Enter : Key::Esc);
    }
    if (Shows(31, 6, "TESSARIN High Scores")) return Press('x');
    if (Shows(34, 8, "Play again? (Y/N)")) {
      // The game just finished is already counted, so the last one wanted is answered with n.
      return Press(Report.Games >= GamesWanted ? 'n' : (Roll(4) == 0 ? 'Y' : 'y'));
    }
    if (Shows(32, 8, "Are you sure? (Y/N)")) return Press(Roll(3) == 0 ? 'y' : 'n');
    if (Shows(15, 17, "Use arrow keys")) {
      if (Roll(4) == 0) return Press(Key::Esc);
      return PressExtended(Roll(3) == 0 ? Key::Up : Key::Down);
    }
    PlayATurn();
  }

  MemoryBackend& Keys;
  std::mt19937 Random;
  int GamesWanted;
  BotReport Report;

 private:
  int Roll(int sides) { return static_cast<int>(Random() % static_cast<uint32_t>(sides)); }

  void Press(int code) {
    Keys.Type({code});
    ++Report.Keys;
  }

  void PressExtended(int scan) {
    Keys.TypeExtended(scan);
    ++Report.Keys;
  }

  // Walks the frame to a cell where the tile fits, or to any cell, and asks
  // to place the tile there.
  void PlaceSomewhere(bool mustFit) {
    int16_t column = static_cast<int16_t>(1 + Roll(12)), row = static_cast<int16_t>(1 + Roll(8));
    if (mustFit) {
      // Steps along the row and then to the next, wrapping from 12,8 to 1,1. If none of the 96
      // cells fits, the search ends back on its starting cell and the tile is tried there.
      for (int tries = 0; tries < 96 && !IsLegalPlacement(column, row, Game.Piece); ++tries) {
        column = static_cast<int16_t>(column % 12 + 1);
        if (column == 1) row = static_cast<int16_t>(row % 8 + 1);
      }
    }
    // The walk types straight into the backend, past Press, so its presses are added here.
    Report.Keys += TypeWalkTo(Keys, column, row);
    Press(Roll(2) == 0 ? Key::Enter : Key::Space);
  }

  void PlayATurn() {
    // The limits are cumulative: F4 is pressed for rolls 78 and 79, which is 2 in 100.
    const int roll = Roll(100);
    if (roll < 60) return PlaceSomewhere(true);
    if (roll < 72) return PlaceSomewhere(false);
    if (roll < 78) return PressExtended(Key::F3);
    if (roll < 80) return PressExtended(Key::F4);
    if (roll < 82) return PressExtended(Key::F1);
    if (roll < 84) return PressExtended(Key::F6);
    if (roll < 85) return PressExtended(Key::F5);
    if (roll < 87) return PressExtended(Key::F2);
    if (roll < 88) return Press(Key::Esc);
    static const KeyCode Moves[] = {Key::Home,  Key::Up,  Key::PgUp, Key::Left,
                                    Key::Right, Key::End, Key::Down, Key::PgDn};
    if (roll < 96) return PressExtended(Moves[Roll(8)]);
    Press(Roll(256));  // anything at all, typed
  }
};

}  // namespace

BotReport PlayRandomGames(MemoryBackend& keys, int games, uint32_t seed) {
  Bot bot(keys, games, seed);
  keys.OnKeyWait = [&bot](MemoryBackend&) { bot.Answer(); };
  // A confirmed quit ends the run early; the bot then starts the program
  // again until it has played its games.
  for (uint64_t run = 0; bot.Report.Games < games && bot.Report.Broken.empty(); ++run) {
    ResetProgramState();
    UseBackend(&keys);
    // Each restart gets its own clock value, yet the series repeats with the seed: seed 7 gives 7,
    // 8, 9.
    keys.Clock = seed + run;
    ProgramEntry();
  }
  // The hook refers to the local bot, so it must be gone before this function returns.
  keys.OnKeyWait = nullptr;
  return bot.Report;
}
