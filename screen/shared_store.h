// shared_store.h - where the game's folder is kept in a store that other
// copies of the game read and write at the same time
#pragma once

#include <cstddef>
#include <cstdint>

// The browser edition keeps the game's folder in the browser's storage for
// the page's address, which all its tabs share; each tab works on a copy of
// the folder in its memory. These steps let a save see what the other tabs
// saved and take turns with them, and keep a table that is not saved yet
// where the tab's end cannot lose it. The terminal edition sets none of
// them: its folder is the store, and the file lock alone makes saves take
// turns.
struct SharedStoreHooks {
  // Waits up to waitMs for this copy's turn at the store; true once it has
  // it. Until then the copy keeps its place among those waiting, and the
  // save asks again; no save writes without the turn.
  bool (*TakeTurn)(int waitMs) = nullptr;
  // After the save, written, failed or given up: the turn ends, or the
  // place among those waiting for it is given up.
  void (*EndTurn)() = nullptr;
  // Brings the score file back into the folder as the store holds it now,
  // and notes which table that was.
  void (*BringBack)() = nullptr;
  // Once the save has written the file: stores it, unless the store holds
  // another table now than the one brought back last, which another copy
  // saved since. Answers 0 when the store holds the file, StoreMoved when
  // it holds a newer table, or the errno that stopped it (EACCES where the
  // store keeps nothing at all, ENOSPC when it is full).
  int (*Store)() = nullptr;
  // Keeps the table this copy holds (`kept`) with its entries not yet
  // saved, and the table they were made on (`base`), each `size` bytes,
  // where the copy's end cannot lose them, until a save stores them; a
  // later copy takes them as a table left behind should this one end
  // first. Null tables: this copy has nothing unsaved to keep.
  void (*Keep)(const uint8_t* kept, const uint8_t* base, size_t size) = nullptr;
  // A table another copy left behind as it ended, unsaved: the score file's
  // bytes as that copy held it (`kept`) and the table it was made on
  // (`base`), each `size` bytes. Answers 0 when no such table is left, 1
  // when only `kept` is known, 2 when both are; each table is answered
  // once, and this copy answers for it from then on (its Keep covers it).
  int (*TakeKept)(uint8_t* kept, uint8_t* base, size_t size) = nullptr;
};

// Store's answer when another copy has saved since the table was brought
// back: the save brings it back again and ranks its entries into it.
constexpr int StoreMoved = -1;

extern SharedStoreHooks SharedStore;  // set by the browser edition's entry
