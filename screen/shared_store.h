// shared_store.h - where the game's folder is kept in a store that other
// copies of the game read and write at the same time
#pragma once

#include <cstddef>
#include <cstdint>

// The browser edition keeps the game's folder in the browser's storage for
// the page's address, which all its tabs share; each tab works on a copy of
// the folder in its memory. These steps let a save see what the other tabs
// saved and take turns with them. The terminal edition sets none of them:
// its folder is the store, and the file lock alone makes saves take turns.
struct SharedStoreHooks {
  // Before a save reads the score file: waits for this copy's turn (for at
  // most waitMs, then goes on alone, as the file lock does) and brings the
  // score file back as the store holds it now.
  void (*BeginSave)(int waitMs) = nullptr;
  // Once the save has written the file: writes the folder through to the
  // store. Answers 0 when the store holds it, or the errno that stopped it
  // (EACCES where the store keeps nothing at all, ENOSPC when it is full).
  int (*Store)() = nullptr;
  // After the save, written or failed: the turn ends.
  void (*EndSave)() = nullptr;
  // Brings the score file back as the store holds it now, to be shown.
  void (*BringBack)() = nullptr;
  // A table another copy had to leave behind as it ended, with no time to
  // save it into the store: the score file's bytes as that copy saved it
  // (`kept`) and as it was before that save (`base`), each `size` bytes.
  // Answers 0 when no such table is left, 1 when only `kept` is known, 2
  // when both are; each table is answered once.
  int (*TakeKept)(uint8_t* kept, uint8_t* base, size_t size) = nullptr;
};

extern SharedStoreHooks SharedStore;  // set by the browser edition's entry
