// frame_writer.h - the bytes that bring a terminal from the screen it shows
// to the console's new image: only the cells that changed, the pen changed
// only where it must, the cursor moved the shortest way
//
// The contract: the bytes of a frame, sent to a terminal that shows the
// previous image, leave it showing the new one, cell for cell as a player
// sees it, whatever motion, erase or line-drawing glyph the writer chose
// for the fewest bytes; and they leave the terminal in its own characters.
// Every shortcut must come to the same as writing each changed cell in turn
// after an absolute move. The random frames of the tests hold the writer to
// it on a model of the terminal.
#pragma once

#include <cstdint>
#include <string>

#include "screen/console.h"
#include "terminal/frame_terminal.h"
#include "terminal/motion.h"
#include "terminal/pen.h"

// The hardware cursor of the image being drawn.
struct FrameCursor {
  int16_t X, Y;  // 1-based
  bool Shaped;   // the cursor's shape shows at all
};

// One terminal's frames: its description, which they only read, and what
// the terminal holds now. The bytes gather in Out until the caller sends
// them.
struct FrameWriter {
  const FrameTerminal* Terminal = nullptr;
  Pen Drawing;
  CursorAt At;           // the terminal's cursor
  int CursorShown = -1;  // 1 shown, 0 hidden, -1 not yet sent
  bool NoticeShown = false;
  std::string Out;
};

// Clears the terminal and forgets what it showed: the next frame draws all.
void WriteClear(FrameWriter& writer);

// The bytes that turn `previous` (null: a cleared terminal, every cell
// drawn) into `image`, and the cursor shown or hidden and moved to its cell.
void WriteFrame(FrameWriter& writer, const TextScreen* previous, const TextScreen& image,
                const FrameCursor& cursor);

// The notice a window too small for the screen shows instead, once.
void WriteTooSmallNotice(FrameWriter& writer);

// Plain text, the shell's colours and a visible cursor, for leaving the game.
void WriteLeave(FrameWriter& writer);
