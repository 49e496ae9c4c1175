// sound_test.cpp - the tones of the two cues
#include "screen/sound.h"

#include "test_support.h"

namespace {

using Sound = GameTest;

// PlayCue runs against the fixture's memory backend, whose record of starts, pauses and stops is
// compared event by event, so order counts as much as pitch. Each test gets a fresh record from
// the fixture.
TEST_F(Sound, ChimeRisesThroughEightTonesWithoutAGap) {
  PlayCue(Chime);
  const std::vector<ToneEvent> expected = {
      {ToneEvent::Start, 560}, {ToneEvent::Pause, 8},   {ToneEvent::Start, 620},
      {ToneEvent::Pause, 8},   {ToneEvent::Start, 680}, {ToneEvent::Pause, 8},
      {ToneEvent::Start, 740}, {ToneEvent::Pause, 8},   {ToneEvent::Start, 800},
      {ToneEvent::Pause, 8},   {ToneEvent::Start, 860}, {ToneEvent::Pause, 8},
      {ToneEvent::Start, 920}, {ToneEvent::Pause, 8},   {ToneEvent::Start, 980},
      {ToneEvent::Pause, 8},   {ToneEvent::Stop, 0},
  };
  EXPECT_EQ(Keys.Tones, expected);
  // Eight pauses of 8 ms.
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
  // Twenty bursts, each with 3 ms of tone and 3 ms of silence.
  EXPECT_EQ(Keys.PausedMs, 120);
  // The record keeps growing, so it is emptied before checking that cue numbers 2 and -1 add
  // nothing.
  Keys.Tones.clear();
  PlayCue(2);
  PlayCue(-1);
  EXPECT_TRUE(Keys.Tones.empty());
}

}  // namespace
