// key_queue.h - the codes the terminal's keys came to, waiting to be read
#pragma once

#include <deque>

#include "screen/key_decoder.h"

// KeyCodes, click codes, UserBreak and EndGame in the order ReadKey hands
// them out.
struct KeyQueue {
  std::deque<int> Codes;
};

// Queues what one key comes to. A break goes to the front: it acts at the
// next key read, ahead of keys typed before it. True when the key asks for
// the game to be suspended, which queues nothing.
bool QueueKey(KeyQueue& queue, const DecodedKey& key);

// A break from a signal rather than a typed Ctrl-C, to the front as well.
void QueueBreak(KeyQueue& queue);

// A click on screen cell (x, y), 1-based: an extended key, 0 then ClickOn.
void QueueClick(KeyQueue& queue, int x, int y);

// While the window is too small the player cannot see what a key would do:
// every key is dropped but a break and the player's leaving, in that order.
// Esc (`escTyped`) is the one way out for a player who cannot make the
// window larger, and queues EndGame.
void KeepOnlyWaysOut(KeyQueue& queue, bool escTyped);

// The first code; the queue must not be empty.
int TakeKey(KeyQueue& queue);
