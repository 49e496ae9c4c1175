// sound_switch.cpp - F2, the switch of the cues of play, and its key label
#include "play/sound_switch.h"

#include <cstdint>

#include "common/flags.h"
#include "play/layout.h"
#include "screen/drawing.h"
#include "screen/sound.h"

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
