// audio.cpp - sound device stand-in until a device is wired in
#include "screen/audio.h"

bool OpenAudio() {
  return false;
}
void CloseAudio() {}
void SetAudioTone(int) {}
void PlayAudio(int) {}
