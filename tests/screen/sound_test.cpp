// sound_test.cpp - the tones of the two cues
#include "screen/sound.h"

#include "test_support.h"

namespace {

using Sound = GameTest;

TEST_F(Sound, ChimeRisesThroughEightTonesWithoutAGap) {
  PlayCue(Chime);
  std::vector<ToneEvent> expected;
  for (int k = 1; k <= 8; ++k) {
    expected.push_back({ToneEvent::Start, 500 + 60 * k});
    expected.push_back({ToneEvent::Pause, 8});
  }
  expected.push_back({ToneEvent::Stop, 0});
  EXPECT_EQ(Keys.Tones, expected);
  EXPECT_EQ(Keys.PausedMs, 64);
}

TEST_F(Sound, BuzzIsTwentyShortLowBursts) {
  PlayCue(Buzz);
  std::vector<ToneEvent> expected;
  for (int i = 0; i < 20; ++i) {
    expected.push_back({ToneEvent::Start, 100});
    expected.push_back({ToneEvent::Pause, 3});
    expected.push_back({ToneEvent::Stop, 0});
    expected.push_back({ToneEvent::Pause, 3});
  }
  EXPECT_EQ(Keys.Tones, expected);
  EXPECT_EQ(Keys.PausedMs, 120);
  Keys.Tones.clear();
  PlayCue(2);
  PlayCue(-1);
  EXPECT_TRUE(Keys.Tones.empty());
}

}  // namespace
