// memory_backend.cpp - the scripted console of the tests
#include "kit/memory_backend.h"

void MemoryBackend::Close() {
  ++Closes;
}

void MemoryBackend::Show() {
  ++Shows;
  Shown = Console.Screen;
}

// The hook runs before anything is looked at, so keys it types or a break it injects can answer
// this very read. A script that would otherwise run dry can thus be fed from the hook without the
// throw below.
int MemoryBackend::ReadKey() {
  ++KeyReads;
  if (OnKeyWait) OnKeyWait(*this);
  // A noted break overtakes the codes still waiting. They stay queued, so a break between the 0
  // and the scan code of an extended key leaves the scan code for the next read.
  if (BreakPending) {
    BreakPending = false;
    return UserBreak;
  }
  if (Current.empty()) {
    if (Presses.empty()) throw KeyScriptEnded{};
    Current = Presses.front();
    Presses.pop_front();
  }
  const int key = Current.front();
  Current.pop_front();
  return key == Break ? UserBreak : key;
}

bool MemoryBackend::KeyWaiting() {
  return BreakPending || !Current.empty();
}

// Counts codes, not presses: an extended key not yet read counts 2, and 1 once its 0 is taken.
size_t MemoryBackend::KeysLeft() const {
  size_t left = Current.size();
  for (const auto& press : Presses)
    left += press.size();
  return left;
}

void MemoryBackend::StartTone(int hz) {
  if (OnTone) OnTone(*this);
  Tones.push_back({ToneEvent::Start, hz});
}

void MemoryBackend::StopTone() {
  Tones.push_back({ToneEvent::Stop, 0});
}

void MemoryBackend::Pause(int ms) {
  Tones.push_back({ToneEvent::Pause, ms});
  PausedMs += ms;
}

void MemoryBackend::Type(std::initializer_list<int> codes) {
  for (int code : codes)
    Presses.push_back({code});
}

void MemoryBackend::TypeText(const std::string& text) {
  for (unsigned char c : text)
    Presses.push_back({c});
}

void MemoryBackend::TypeExtended(int scanCode) {
  Presses.push_back({0, scanCode});
}

void MemoryBackend::Click(int x, int y) {
  Presses.push_back({0, ClickOn(x, y)});
}

void MemoryBackend::TypeAhead(std::initializer_list<int> codes) {
  Presses.emplace_back(codes);
}
