// bot.cpp - the long-play bot: it reads the screen and answers as a player would
#include "kit/bot.h"

#include <random>

#include "app/program.h"
#include "kit/invariants.h"
#include "play/cursor.h"
#include "rules/game_state.h"
#include "rules/placement.h"
#include "screen/drawing.h"

namespace {

struct BotState {
  std::mt19937 Random;
  int GamesWanted = 0;
  BotReport Report;
} Bot;

bool Shows(int x, int y, const char* text) {
  for (int i = 0; text[i] != '\0'; ++i) {
    if (ReadCellChar(static_cast<int16_t>(x + i), static_cast<int16_t>(y)) !=
        static_cast<uint8_t>(text[i])) {
      return false;
    }
  }
  return true;
}

int Roll(int sides) {
  return static_cast<int>(Bot.Random() % static_cast<uint32_t>(sides));
}

void Press(MemoryBackend& keys, int code) {
  keys.Type({code});
  ++Bot.Report.Keys;
}

void PressExtended(MemoryBackend& keys, int scan) {
  keys.TypeExtended(scan);
  ++Bot.Report.Keys;
}

// Walks the frame to a cell where the tile fits, or to any cell, and asks
// to place the tile there.
void PlaceSomewhere(MemoryBackend& keys, bool mustFit) {
  int16_t column = static_cast<int16_t>(1 + Roll(12)), row = static_cast<int16_t>(1 + Roll(8));
  if (mustFit) {
    for (int tries = 0; tries < 96 && !IsLegalPlacement(column, row, Game.Piece); ++tries) {
      column = static_cast<int16_t>(column % 12 + 1);
      if (column == 1) row = static_cast<int16_t>(row % 8 + 1);
    }
  }
  for (int i = 0; i < (column - Cursor.CursorCol + 12) % 12; ++i)
    PressExtended(keys, Key::Right);
  for (int i = 0; i < (row - Cursor.CursorRow + 8) % 8; ++i)
    PressExtended(keys, Key::Down);
  Press(keys, Roll(2) == 0 ? Key::Enter : Key::Space);
}

void PlayATurn(MemoryBackend& keys) {
  const int roll = Roll(100);
  if (roll < 60) return PlaceSomewhere(keys, true);
  if (roll < 72) return PlaceSomewhere(keys, false);
  if (roll < 78) return PressExtended(keys, Key::F3);
  if (roll < 80) return PressExtended(keys, Key::F4);
  if (roll < 82) return PressExtended(keys, Key::F1);
  if (roll < 84) return PressExtended(keys, Key::F6);
  if (roll < 85) return PressExtended(keys, Key::F5);
  if (roll < 87) return PressExtended(keys, Key::F2);
  if (roll < 88) return Press(keys, Key::Esc);
  static const KeyCode Moves[] = {Key::Home,  Key::Up,  Key::PgUp, Key::Left,
                                  Key::Right, Key::End, Key::Down, Key::PgDn};
  if (roll < 96) return PressExtended(keys, Moves[Roll(8)]);
  Press(keys, Roll(256));  // anything at all, typed
}

void Answer(MemoryBackend& keys) {
  keys.Tones.clear();  // a long run would otherwise keep every tone it played
  if (keys.KeysLeft() > 0) return;
  if (Bot.Report.Broken.empty()) {
    const std::string broken = BrokenInvariant();
    if (!broken.empty())
      Bot.Report.Broken = broken + " (after key " + std::to_string(Bot.Report.Keys) + ")";
  }
  if (Shows(35, 9, "Game Over!")) {
    ++Bot.Report.Games;
    return Press(keys, 'x');
  }
  if (Shows(26, 11, "Enter your name:")) {
    for (int i = Roll(12); i > 0; --i)
      Press(keys, Roll(3) == 0 ? Key::Backspace : 'a' + Roll(26));
    return Press(keys, Roll(2) == 0 ? Key::Enter : Key::Esc);
  }
  if (Shows(31, 6, "TESSARIN High Scores")) return Press(keys, 'x');
  if (Shows(34, 8, "Play again? (Y/N)")) {
    return Press(keys, Bot.Report.Games >= Bot.GamesWanted ? 'n' : (Roll(4) == 0 ? 'Y' : 'y'));
  }
  if (Shows(32, 8, "Are you sure? (Y/N)")) return Press(keys, Roll(3) == 0 ? 'y' : 'n');
  if (Shows(15, 17, "Use arrow keys")) {
    if (Roll(4) == 0) return Press(keys, Key::Esc);
    return PressExtended(keys, Roll(3) == 0 ? Key::Up : Key::Down);
  }
  PlayATurn(keys);
}

}  // namespace

BotReport PlayRandomGames(MemoryBackend& keys, int games, uint32_t seed) {
  Bot = BotState{};
  Bot.Random.seed(seed);
  Bot.GamesWanted = games;
  keys.OnKeyWait = Answer;
  // A confirmed quit ends the run early; the bot then starts the program
  // again until it has played its games.
  for (uint64_t run = 0; Bot.Report.Games < games && Bot.Report.Broken.empty(); ++run) {
    ResetProgramState();
    UseBackend(&keys);
    keys.Clock = seed + run;
    ProgramEntry();
  }
  keys.OnKeyWait = nullptr;
  return Bot.Report;
}
