// sound.cpp - the chime, the buzz and the sound switch
#include "screen/sound.h"

#include "app/flags.h"
#include "play/layout.h"
#include "screen/console.h"
#include "screen/drawing.h"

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

void ToggleSound() {
  const int16_t x = Layout.KeysX + 1;
  const int16_t y = Layout.KeysY + 2;
  if (Flags.SoundOn) {
    Flags.SoundOn = false;
    WriteText(x, y, Layout.KeysAttr, "F2 Sound On ");
  } else {
    Flags.SoundOn = true;
    PlayCue(Chime);
    WriteText(x, y, Layout.KeysAttr, "F2 Sound Off");
  }
}
