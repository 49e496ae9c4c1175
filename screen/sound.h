// sound.h - the two tone cues
#pragma once

#include <cstdint>

using SoundCue = int16_t;
constexpr SoundCue Chime = 0;  // rising: a placement, a question, sound back on
constexpr SoundCue Buzz = 1;   // low: a cell where the tile may not go

// What the cues are made of, the one home of these numbers.
constexpr int16_t ChimeHz[8] = {560, 620, 680, 740, 800, 860, 920, 980};  // one tone each, rising
constexpr int16_t ChimeToneMs = 8;  // each tone of the chime, the next starting at once
constexpr int16_t BuzzHz = 100;
constexpr int16_t BuzzBursts = 20;
constexpr int16_t BuzzBurstMs = 3;  // each burst, and the silence after it

// Plays the cue and returns once it has ended, the speaker silent. It does
// not look at SoundOn: its callers decide.
void PlayCue(SoundCue cue);
