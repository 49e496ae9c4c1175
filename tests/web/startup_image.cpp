// startup_image.cpp - writes the screen the game shows when it first waits
// for a key, played on the memory backend, for the browser tests to hold
// the page's screen against.
//
//   tessarin_startup_image OUT
//
// OUT gets the 4000-byte image, then four bytes: the piece slot's column and
// line, whose three cells hold the dealt tile and so differ from run to run,
// and the column and line of the board grid's top-left corner.
// Run it in a scratch folder: the game writes its score file there.
#include <cstdio>

#include "app/program.h"
#include "kit/memory_backend.h"
#include "play/layout.h"
#include "screen/console.h"

namespace {

const char* OutPath = nullptr;
bool Written = false;

void WriteImage(MemoryBackend& keys) {
  if (Written) return;
  Written = true;
  std::FILE* out = std::fopen(OutPath, "wb");
  if (out == nullptr) return;
  const unsigned char places[4] = {
      static_cast<unsigned char>(PieceSlotX()), static_cast<unsigned char>(PieceSlotY()),
      static_cast<unsigned char>(Layout.BoardX), static_cast<unsigned char>(Layout.BoardY)};
  std::fwrite(keys.Shown.Bytes, 1, sizeof keys.Shown.Bytes, out);
  std::fwrite(places, 1, sizeof places, out);
  if (std::fclose(out) != 0) Written = false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT\n", argv[0]);
    return 2;
  }
  OutPath = argv[1];
  MemoryBackend keys;
  keys.OnKeyWait = WriteImage;
  UseBackend(&keys);
  ResetProgramState();
  try {
    ProgramEntry();
  } catch (const KeyScriptEnded&) {
    // The game waits for its first key: the image is written.
  }
  return Written ? 0 : 1;
}
