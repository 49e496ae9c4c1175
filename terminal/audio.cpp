// audio.cpp - square-wave tones on the default sound device, through a library found at run time
#include "terminal/audio.h"

#include <dlfcn.h>
#include <time.h>

#include <cerrno>
#include <cstdint>

#include "terminal/audio_device.h"
#include "terminal/globals.h"

namespace {

constexpr int StreamPlayback = 0;
constexpr int FormatS16LittleEndian = 2;
constexpr int AccessReadWriteInterleaved = 3;
constexpr int OpenBlocking = 0;

constexpr unsigned SampleRate = 48000;  // every millisecond is a whole number of samples
constexpr unsigned LatencyUs = 40000;   // short enough that a cue sounds with its key
constexpr int16_t Amplitude = 6000;     // under a fifth of full scale: heard, not blaring
constexpr int MaxRecoveries = 4;        // tries in a row that take no sample, before giving up

// The library reports its troubles on standard error, which is the game's
// screen; the game hears of them through the return values instead.
void Quiet(const char*, int, const char*, int, const char*, ...) {}

template <typename Fn>
bool Find(Fn& fn, const char* name) {
  fn = reinterpret_cast<Fn>(::dlsym(Audio.Library, name));
  return fn != nullptr;
}

bool LoadLibrary() {
  if (Audio.Library != nullptr) return true;
  Audio.Library = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (Audio.Library == nullptr) return false;
  const bool whole =
      Find(Audio.PcmOpen, "snd_pcm_open") && Find(Audio.PcmSetParams, "snd_pcm_set_params") &&
      Find(Audio.PcmWritei, "snd_pcm_writei") && Find(Audio.PcmRecover, "snd_pcm_recover") &&
      Find(Audio.PcmDrain, "snd_pcm_drain") && Find(Audio.PcmClose, "snd_pcm_close") &&
      Find(Audio.SetErrorHandler, "snd_lib_error_set_handler");
  if (!whole) {
    ::dlclose(Audio.Library);
    Audio.Library = nullptr;
  }
  return whole;
}

// Gives the stream up without waiting for what it still holds: a device
// that failed may never play it.
void Abandon() {
  Audio.PcmClose(Audio.Pcm);
  Audio.Pcm = nullptr;
}

void FillSamples(int frames) {
  for (int i = 0; i < frames; ++i) {
    if (Audio.ToneHz == 0) {
      Audio.Samples[i] = 0;
      continue;
    }
    Audio.Samples[i] = Audio.Phase < SampleRate / 2 ? Amplitude : -Amplitude;
    Audio.Phase += static_cast<unsigned>(Audio.ToneHz);
    if (Audio.Phase >= SampleRate) Audio.Phase -= SampleRate;
  }
}

// Hands the frames to the device, coming back from underruns and suspends;
// false once the device has failed and been closed.
bool WriteSamples(int frames) {
  int done = 0;
  int recoveries = 0;
  while (done < frames) {
    const long written =
        Audio.PcmWritei(Audio.Pcm, Audio.Samples + done, static_cast<unsigned long>(frames - done));
    if (written > 0) {
      done += static_cast<int>(written);
      recoveries = 0;
      continue;
    }
    if (++recoveries > MaxRecoveries) {
      Abandon();
      return false;
    }
    if (written == 0) continue;
    // The device ran dry between cues, the machine slept, or a signal broke the wait.
    const int err = static_cast<int>(written);
    const bool recoverable = err == -EPIPE || err == -ESTRPIPE || err == -EINTR;
    if (!recoverable || Audio.PcmRecover(Audio.Pcm, err, 1) < 0) {
      Abandon();
      return false;
    }
  }
  return true;
}

void SleepUntil(const struct timespec& deadline) {
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

}  // namespace

bool OpenAudio() {
  if (Audio.Pcm != nullptr) return true;
  if (!LoadLibrary()) return false;
  Audio.SetErrorHandler(Quiet);
  PcmHandle pcm = nullptr;
  if (Audio.PcmOpen(&pcm, "default", StreamPlayback, OpenBlocking) < 0) return false;
  if (Audio.PcmSetParams(pcm, FormatS16LittleEndian, AccessReadWriteInterleaved, 1, SampleRate, 1,
                         LatencyUs) < 0) {
    Audio.PcmClose(pcm);
    return false;
  }
  Audio.Pcm = pcm;
  Audio.Phase = 0;
  return true;
}

void CloseAudio() {
  if (Audio.Pcm == nullptr) return;
  // The stream holds no more than its latency by now, as every pause has
  // already waited out its own time, so the end of the last cue is played.
  Audio.PcmDrain(Audio.Pcm);
  Abandon();
}

void SetAudioTone(int hz) {
  if (hz <= 0) {
    // The next tone starts its wave afresh, as it would from a silent speaker.
    Audio.ToneHz = 0;
    Audio.Phase = 0;
    return;
  }
  // Above half the sample rate a square wave cannot be told from a lower one.
  Audio.ToneHz = hz < static_cast<int>(SampleRate / 2) ? hz : static_cast<int>(SampleRate / 2);
}

void PlayAudio(int ms) {
  if (ms <= 0) return;
  struct timespec deadline;
  ::clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += ms / 1000;
  deadline.tv_nsec += (ms % 1000) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_nsec -= 1000000000L;
    ++deadline.tv_sec;
  }
  int64_t left = static_cast<int64_t>(SampleRate) * ms / 1000;
  while (left > 0 && Audio.Pcm != nullptr) {
    const int frames = left < ChunkFrames ? static_cast<int>(left) : ChunkFrames;
    FillSamples(frames);
    if (!WriteSamples(frames)) break;
    left -= frames;
  }
  // A device with room to spare takes the samples at once, yet the pause
  // must last as long as the game asked, sound or none.
  SleepUntil(deadline);
}
