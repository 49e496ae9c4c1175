// sound.cpp - the chime and the buzz
#include "screen/sound.h"

#include "screen/console.h"

namespace {

void PlayChime() {
  for (int16_t k = 1; k <= 8; ++k) {
    StartTone(static_cast<int16_t>(500 + 60 * k));
    Pause(8);
  }
  StopTone();
}

void PlayBuzz() {
  for (int i = 0; i < 20; ++i) {
    StartTone(100);
    Pause(3);
    StopTone();
    Pause(3);
  }
}

}  // namespace

void PlayCue(SoundCue cue) {
  if (cue == Chime) PlayChime();
  if (cue == Buzz) PlayBuzz();
}
