// audio.h - square-wave tones on the machine's sound device, where it has one
#pragma once

// Opens the default sound device, loading the sound library at run time;
// false when there is none (no library, no device), and the game stays quiet.
bool OpenAudio();
void CloseAudio();
// The tone the next samples carry, in Hz; 0 is silence.
void SetAudioTone(int hz);
// Plays ms milliseconds of the current tone, returning once they are queued
// and the time has passed.
void PlayAudio(int ms);
