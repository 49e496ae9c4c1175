// audio_test.cpp - the tones as the sound device receives them
#include "terminal/audio.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int SamplesPerMs = 48;  // the device is opened at 48000 Hz

// Each test gets a sound configuration of its own in a folder of its own,
// whose default device writes what it plays to a file of raw samples.
class AudioOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* before = std::getenv("ALSA_CONFIG_PATH");
    HadConfig = before != nullptr;
    if (HadConfig) ConfigBefore = before;
    void* library = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) GTEST_SKIP() << "no sound library on this machine";
    ::dlclose(library);
    std::string name = (fs::temp_directory_path() / "tessarin-audio-XXXXXX").string();
    ASSERT_NE(::mkdtemp(name.data()), nullptr);
    Folder = name;
  }

  void TearDown() override {
    CloseAudio();
    SetAudioTone(0);
    if (HadConfig) {
      ::setenv("ALSA_CONFIG_PATH", ConfigBefore.c_str(), 1);
    } else {
      ::unsetenv("ALSA_CONFIG_PATH");
    }
    if (!Folder.empty()) fs::remove_all(Folder);
  }

  // Points the sound library at a configuration holding just this text.
  void UseConfig(const std::string& name, const std::string& text) {
    const fs::path path = Folder / name;
    std::ofstream(path) << text;
    ::setenv("ALSA_CONFIG_PATH", path.c_str(), 1);
  }

  // A default device that records to out.raw and plays nowhere.
  void UseRecordingDevice() {
    UseConfig("recording.conf", "pcm.!default { type file; slave { pcm { type null } } file \"" +
                                    (Folder / "out.raw").string() + "\"; format \"raw\" }\n");
  }

  std::vector<int16_t> Recorded() const {
    std::ifstream in(Folder / "out.raw", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(bytes.size() % 2, 0u);
    std::vector<int16_t> samples;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      const auto low = static_cast<uint8_t>(bytes[i]);
      const auto high = static_cast<uint8_t>(bytes[i + 1]);
      samples.push_back(static_cast<int16_t>(low | (high << 8)));
    }
    return samples;
  }

  fs::path Folder;

 private:
  bool HadConfig = false;
  std::string ConfigBefore;
};

// The cues as the game plays them; each answers how long it took.
Clock::duration Chime() {
  const auto start = Clock::now();
  for (int k = 1; k <= 8; ++k) {
    SetAudioTone(500 + 60 * k);
    PlayAudio(8);
  }
  SetAudioTone(0);
  return Clock::now() - start;
}

Clock::duration Buzz() {
  const auto start = Clock::now();
  for (int i = 0; i < 20; ++i) {
    SetAudioTone(100);
    PlayAudio(3);
    SetAudioTone(0);
    PlayAudio(3);
  }
  return Clock::now() - start;
}

// Where the wave changes sign within samples [from, to): each index is the
// first sample of a new half-period.
std::vector<size_t> SignChanges(const std::vector<int16_t>& samples, size_t from, size_t to) {
  std::vector<size_t> changes;
  for (size_t i = from + 1; i < to; ++i) {
    if ((samples[i] < 0) != (samples[i - 1] < 0)) changes.push_back(i);
  }
  return changes;
}

// The frequency of a square wave over whole half-periods only, so the ends
// of the stretch, shared with the tones around it, do not blur the reading.
double MeasuredHz(const std::vector<int16_t>& samples, size_t from, size_t to) {
  const std::vector<size_t> changes = SignChanges(samples, from, to);
  if (changes.size() < 2) return 0;
  const double halfPeriods = static_cast<double>(changes.size() - 1);
  const double span = static_cast<double>(changes.back() - changes.front());
  return SamplesPerMs * 1000.0 * halfPeriods / (2 * span);
}

std::chrono::milliseconds Ms(int ms) {
  return std::chrono::milliseconds(ms);
}

TEST_F(AudioOutput, ChimeAndBuzzReachTheDeviceAsTheyAreMeant) {
  UseRecordingDevice();
  ASSERT_TRUE(OpenAudio());
  EXPECT_GE(Chime(), Ms(64));
  EXPECT_GE(Buzz(), Ms(120));
  CloseAudio();

  const std::vector<int16_t> samples = Recorded();
  constexpr size_t ChimeLength = 64 * SamplesPerMs;
  constexpr size_t BuzzLength = 120 * SamplesPerMs;
  ASSERT_EQ(samples.size(), ChimeLength + BuzzLength);

  // The chime is one steady level either side of silence, well short of full scale.
  const int16_t level = samples[0] < 0 ? -samples[0] : samples[0];
  EXPECT_GT(level, 0);
  EXPECT_LE(level, 16384);
  for (size_t i = 0; i < ChimeLength; ++i) {
    ASSERT_TRUE(samples[i] == level || samples[i] == -level) << "sample " << i;
  }

  // Eight tones of 8 ms, rising; a reading can be off by a fraction of a
  // sample at each end, far less than the 60 Hz between two tones.
  const int expectedHz[8] = {560, 620, 680, 740, 800, 860, 920, 980};
  for (size_t k = 0; k < 8; ++k) {
    const size_t from = k * 8 * SamplesPerMs;
    EXPECT_NEAR(MeasuredHz(samples, from, from + 8 * SamplesPerMs), expectedHz[k], 12)
        << "tone " << k + 1;
  }

  // Twenty bursts of 3 ms, each followed by 3 ms of true silence.
  constexpr size_t Burst = 3 * SamplesPerMs;
  for (size_t b = 0; b < 20; ++b) {
    const size_t from = ChimeLength + b * 2 * Burst;
    for (size_t i = from; i < from + Burst; ++i) {
      ASSERT_TRUE(samples[i] == level || samples[i] == -level) << "burst " << b << " sample " << i;
    }
    for (size_t i = from + Burst; i < from + 2 * Burst; ++i) {
      ASSERT_EQ(samples[i], 0) << "after burst " << b << " sample " << i;
    }
  }
}

TEST_F(AudioOutput, ToneHeldAcrossPausesIsOneUnbrokenWave) {
  UseRecordingDevice();
  ASSERT_TRUE(OpenAudio());
  // 750 Hz is 32 samples high, 32 low, and a millisecond is a half-period and
  // a half, so most of these pauses end in the middle of one.
  constexpr size_t Half = 32;
  SetAudioTone(750);
  const int pauses[] = {3, 1, 0, 5, 7, 3};
  int total = 0;
  for (int ms : pauses) {
    PlayAudio(ms);
    SetAudioTone(750);  // the same tone again goes on where it was
    total += ms;
  }
  CloseAudio();

  const std::vector<int16_t> samples = Recorded();
  ASSERT_EQ(samples.size(), static_cast<size_t>(total * SamplesPerMs));
  EXPECT_GT(samples[0], 0);
  const std::vector<size_t> changes = SignChanges(samples, 0, samples.size());
  ASSERT_EQ(changes.size(), (samples.size() - 1) / Half);
  for (size_t i = 0; i < changes.size(); ++i) {
    EXPECT_EQ(changes[i], Half * (i + 1)) << "half-period " << i + 1;
  }
}

TEST_F(AudioOutput, WithoutADeviceTheGameStaysQuietAndKeepsTime) {
  // The library's complaints would land on the game's screen.
  const fs::path errors = Folder / "stderr.txt";
  const int errorsFd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(errorsFd, 0);
  std::fflush(stderr);
  const int savedStderr = ::dup(2);
  ASSERT_GE(savedStderr, 0);
  ::dup2(errorsFd, 2);
  ::close(errorsFd);
  UseConfig("broken.conf", "pcm.!default { type no_such_device }\n");
  const bool opened = OpenAudio();
  SetAudioTone(700);
  const auto start = Clock::now();
  PlayAudio(20);
  const auto took = Clock::now() - start;
  CloseAudio();
  CloseAudio();
  std::fflush(stderr);
  ::dup2(savedStderr, 2);
  ::close(savedStderr);

  EXPECT_FALSE(opened);
  EXPECT_GE(took, Ms(20));
  std::ifstream in(errors);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "");

  // A device that turns up later is opened as if nothing had gone before.
  UseRecordingDevice();
  ASSERT_TRUE(OpenAudio());
  PlayAudio(2);
  CloseAudio();
  CloseAudio();
  const std::vector<int16_t> samples = Recorded();
  ASSERT_EQ(samples.size(), static_cast<size_t>(2 * SamplesPerMs));
  EXPECT_EQ(SignChanges(samples, 0, samples.size()).size(), 2u);  // 700 Hz over 2 ms
}

}  // namespace
