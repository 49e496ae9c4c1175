// long_play_test.cpp - many whole games by a restless player, every key checked
#include "kit/bot.h"
#include "test_support.h"

namespace {

using LongPlay = GameTest;

TEST_F(LongPlay, TwoHundredGamesKeepEveryInvariant) {
  WriteStartFiles();
  const BotReport report = PlayRandomGames(Keys, 200, 20261222);
  EXPECT_EQ(report.Broken, "");
  EXPECT_GE(report.Games, 200);
  EXPECT_EQ(ReadFileBytes("tessarin.scr").size(), 5120u);
}

}  // namespace
