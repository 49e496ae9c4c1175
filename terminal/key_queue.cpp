// key_queue.cpp - the order in which decoded keys are handed to the game
#include "terminal/key_queue.h"

#include <algorithm>

#include "screen/backend.h"

bool QueueKey(KeyQueue& queue, const DecodedKey& key) {
  switch (key.What) {
    case DecodedKey::Break:
      QueueBreak(queue);
      return false;
    case DecodedKey::Suspend:
      return true;
    case DecodedKey::Codes:
      break;
  }
  // Appending in order keeps a key of several codes together; a count of 0 queues nothing.
  for (int i = 0; i < key.Count; ++i)
    queue.Codes.push_back(key.Code[i]);
  return false;
}

void QueueBreak(KeyQueue& queue) {
  queue.Codes.push_front(ConsoleBackend::UserBreak);
}

void QueueClick(KeyQueue& queue, int x, int y) {
  queue.Codes.push_back(0);
  queue.Codes.push_back(ConsoleBackend::ClickOn(x, y));
}

void KeepOnlyWaysOut(KeyQueue& queue, bool escTyped) {
  std::deque<int>& codes = queue.Codes;
  // Both searches must come before the clear, which drops the codes they look for. Repeats shrink
  // to one: 65, EndGame, UserBreak, UserBreak becomes UserBreak, EndGame.
  const bool broken =
      std::find(codes.begin(), codes.end(), ConsoleBackend::UserBreak) != codes.end();
  const bool left = std::find(codes.begin(), codes.end(), ConsoleBackend::EndGame) != codes.end();
  codes.clear();
  if (broken) codes.push_back(ConsoleBackend::UserBreak);
  if (left) codes.push_back(ConsoleBackend::EndGame);
  // Where an EndGame was already kept, Esc adds a second.
  if (escTyped) codes.push_back(ConsoleBackend::EndGame);
}

int TakeKey(KeyQueue& queue) {
  // pop_front returns nothing, so the code is copied out first.
  const int key = queue.Codes.front();
  queue.Codes.pop_front();
  return key;
}
