// sound.h - the two tone cues
#pragma once

#include <cstdint>

using SoundCue = int16_t;
constexpr SoundCue Chime = 0;  // rising: a placement, a question, sound back on
constexpr SoundCue Buzz = 1;   // low: a cell where the tile may not go

// Plays the cue and returns once it has ended, the speaker silent. It does
// not look at SoundOn: its callers decide.
void PlayCue(SoundCue cue);
