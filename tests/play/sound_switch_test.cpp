// sound_switch_test.cpp - F2 and its key label
#include "play/sound_switch.h"

#include "app/flags.h"
#include "test_support.h"

namespace {

using SoundSwitch = GameTest;

TEST_F(SoundSwitch, TurnsOffSilentlyAndOnWithAChime) {
  StartPlayScreen();
  ToggleSound();
  EXPECT_FALSE(Flags.SoundOn);
  EXPECT_EQ(CellText(8, 19, 14), "F2 Sound On ");
  EXPECT_TRUE(Keys.Tones.empty());
  ToggleSound();
  EXPECT_TRUE(Flags.SoundOn);
  EXPECT_EQ(CellText(8, 19, 14), "F2 Sound Off");
  EXPECT_EQ(AttrAt(19, 14), 0x3F);
  EXPECT_EQ(Keys.Tones.size(), 17u);
}

}  // namespace
