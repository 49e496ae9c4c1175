// console_test.cpp - the console's key services
#include "screen/console.h"

#include "test_support.h"

namespace {

using ConsoleKeys = GameTest;

// Checks that ReadKeyAsOne gathers whatever one key press put in the queue into a single result. A
// case queues its press through the backend, and the result is compared by code, extended flag and
// click position. Of two characters typed ahead it is the second that comes back.
TEST_F(ConsoleKeys, OneKeyIsACodeAndTheOneWaitingAfterIt) {
  struct Case {
    const char* What;
    std::function<void(MemoryBackend&)> Press;
    KeyCode Code;
    bool Extended;
    bool Click;
  };
  const Case cases[] = {
      {"a typed character", [](MemoryBackend& k) { k.TypeText("x"); }, 'x', false, false},
      {"an extended key", [](MemoryBackend& k) { k.TypeExtended(Key::F3); }, Key::F3, true, false},
      {"a lone 0", [](MemoryBackend& k) { k.Type({0}); }, 0, false, false},
      {"a click", [](MemoryBackend& k) { k.Click(30, 7); }, Key::Click, true, true},
      {"two characters typed ahead",
       [](MemoryBackend& k) {
         k.TypeAhead({'a', 'b'});
       },
       'b', false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    c.Press(Keys);
    Keys.TypeText("z");  // the next key, which stays unread
    const OneKey key = ReadKeyAsOne();
    EXPECT_EQ(key.Code, c.Code);
    EXPECT_EQ(key.Extended, c.Extended);
    EXPECT_EQ(key.Click.Valid, c.Click);
    if (c.Click) {
      EXPECT_EQ(key.Click.X, 30);
      EXPECT_EQ(key.Click.Y, 7);
    }
    // For the lone 0 this shows that the z behind it is not taken as the second half of an
    // extended key.
    EXPECT_EQ(Keys.KeysLeft(), 1u);
    EXPECT_EQ(ReadKeyCode(), 'z');
  }
}

}  // namespace
