// sound.cpp - the chime and the buzz
#include "screen/sound.h"

#include "screen/console.h"

namespace {

// The chime's tones follow without a gap, 8 times 8 ms, and each cue blocks in Pause until it
// ends.
void PlayChime() {
  for (const int16_t hz : ChimeHz) {
    StartTone(hz);
    Pause(ChimeToneMs);
  }
  StopTone();
}

void PlayBuzz() {
  // Twenty rounds of 3 ms sound and 3 ms silence last 120 ms.
  for (int16_t i = 0; i < BuzzBursts; ++i) {
    StartTone(BuzzHz);
    Pause(BuzzBurstMs);
    StopTone();
    Pause(BuzzBurstMs);
  }
}

}  // namespace

void PlayCue(SoundCue cue) {
  if (cue == Chime) PlayChime();
  if (cue == Buzz) PlayBuzz();
}
