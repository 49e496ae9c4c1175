// audio_device.h - the sound library's entry points and the open stream,
// as audio.cpp keeps them
#pragma once

#include <cstdint>

// The sound library is found when the game starts, not when it is built, so
// the few entry points and values the game needs are declared here by hand.
using PcmHandle = void*;  // the library's own record of an open stream; never looked into
using ErrorHandler = void (*)(const char* file, int line, const char* function, int err,
                              const char* fmt, ...);
using PcmOpenFn = int (*)(PcmHandle* pcm, const char* name, int stream, int mode);
using PcmSetParamsFn = int (*)(PcmHandle pcm, int format, int access, unsigned channels,
                               unsigned rate, int softResample, unsigned latencyUs);
using PcmWriteiFn = long (*)(PcmHandle pcm, const void* buffer, unsigned long frames);
using PcmRecoverFn = int (*)(PcmHandle pcm, int err, int silent);
using PcmDrainFn = int (*)(PcmHandle pcm);
using PcmCloseFn = int (*)(PcmHandle pcm);
using SetErrorHandlerFn = int (*)(ErrorHandler handler);

constexpr int ChunkFrames = 1024;

struct AudioDevice {
  void* Library;  // stays loaded once found whole, for the next open
  PcmOpenFn PcmOpen;
  PcmSetParamsFn PcmSetParams;
  PcmWriteiFn PcmWritei;
  PcmRecoverFn PcmRecover;
  PcmDrainFn PcmDrain;
  PcmCloseFn PcmClose;
  SetErrorHandlerFn SetErrorHandler;
  PcmHandle Pcm;  // the open playback stream; null while the game is quiet
  int ToneHz;     // 0 is silence
  // Where the wave stands in its period: it runs from 0 to SampleRate, rising
  // by ToneHz a sample, and is high for the first half. Counting in whole
  // numbers keeps every period exact however long the tone runs.
  unsigned Phase;
  int16_t Samples[ChunkFrames];
};
