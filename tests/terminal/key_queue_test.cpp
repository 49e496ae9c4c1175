// key_queue_test.cpp - the order the game reads decoded keys in: a break
// ahead of everything typed before it, and only the ways out while the
// window is too small
#include "terminal/key_queue.h"

#include <gtest/gtest.h>

#include <vector>

#include "screen/backend.h"

namespace {

using Codes = std::vector<int>;
constexpr int Break = ConsoleBackend::UserBreak, Leave = ConsoleBackend::EndGame;

// Each byte is cast to unsigned char so that one above 0x7F does not turn negative. QueueKey must
// answer false throughout, so a text holding Ctrl-Z fails the calling test.
Codes Typed(const char* text) {
  KeyQueue queue;
  for (const char* c = text; *c != '\0'; ++c)
    EXPECT_FALSE(QueueKey(queue, DecodeCharacter(static_cast<unsigned char>(*c))));
  return Codes(queue.Codes.begin(), queue.Codes.end());
}

// Empties the queue through TakeKey, so a test can go on to fill the same queue again.
Codes Read(KeyQueue& queue) {
  Codes codes;
  while (!queue.Codes.empty())
    codes.push_back(TakeKey(queue));
  return codes;
}

TEST(KeyQueue, ACtrlCGoesAheadOfTheKeysTypedBeforeIt) {
  KeyQueue queue;
  QueueKey(queue, DecodeCharacter('a'));
  QueueKey(queue, DecodeNamedKey("KEY_RIGHT"));
  QueueKey(queue, DecodeCharacter(3));  // Ctrl-C
  QueueKey(queue, DecodeCharacter('b'));
  // The right arrow is two codes, 0 and 0x4D, which stay together; only the break moves, and b,
  // typed after it, stays last.
  EXPECT_EQ(Read(queue), (Codes{Break, 'a', 0, 0x4D, 'b'}));
  // A break signalled rather than typed goes ahead too.
  QueueKey(queue, DecodeCharacter('c'));
  QueueBreak(queue);
  EXPECT_EQ(Read(queue), (Codes{Break, 'c'}));
}

TEST(KeyQueue, CtrlZAsksToSuspendAndQueuesNothing) {
  KeyQueue queue;
  EXPECT_TRUE(QueueKey(queue, DecodeCharacter(26)));
  EXPECT_TRUE(QueueKey(queue, DecodeNamedKey("KEY_SUSPEND")));
  EXPECT_TRUE(queue.Codes.empty());
  EXPECT_EQ(Typed("x\r"), (Codes{'x', 13}));
}

TEST(KeyQueue, AClickIsAnExtendedKeyNamingItsCell) {
  KeyQueue queue;
  QueueClick(queue, 12, 7);
  QueueClick(queue, 81, 7);  // off the screen
  // Column 81 comes out as column 0 with its line kept, so the click is still queued as a pair of
  // codes.
  EXPECT_EQ(Read(queue),
            (Codes{0, ConsoleBackend::ClickOn(12, 7), 0, ConsoleBackend::ClickOn(0, 7)}));
}

TEST(KeyQueue, ASmallWindowKeepsOnlyABreakAndTheWayOut) {
  struct Case {
    const char* What;
    Codes Before;
    bool Esc;
    Codes After;
  };
  const Case cases[] = {
      {"keys are dropped", {'a', 0, 0x4D}, false, {}},
      {"a break is kept", {'a', Break, 'b'}, false, {Break}},
      {"Esc leaves", {'a'}, true, {Leave}},
      {"a break, then the leaving", {Break, 'a'}, true, {Break, Leave}},
      {"a leaving already queued stays", {Leave, 'x'}, false, {Leave}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    KeyQueue queue;
    // The codes are put in directly because QueueKey would move a break to the front, and one row
    // needs it behind a typed key.
    queue.Codes.assign(c.Before.begin(), c.Before.end());
    // With Esc the leaving is added behind a break that was kept.
    KeepOnlyWaysOut(queue, c.Esc);
    EXPECT_EQ(Read(queue), c.After);
  }
}

}  // namespace
