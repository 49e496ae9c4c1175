// sound_switch_test.cpp - F2 and its key label
#include "play/sound_switch.h"

#include "common/flags.h"
#include "screen/sound.h"
#include "test_support.h"

namespace {

using SoundSwitch = GameTest;

TEST_F(SoundSwitch, TurnsOffSilentlyAndOnWithAChimeBeforeTheLabel) {
  StartPlayScreen();
  std::vector<std::string> labelsAtTones;
  Keys.OnTone = [&labelsAtTones](MemoryBackend&) { labelsAtTones.push_back(CellText(8, 19, 14)); };
  ToggleSound();
  EXPECT_FALSE(Flags.SoundOn);
  EXPECT_EQ(CellText(8, 19, 14), "F2 Sound On ");
  EXPECT_TRUE(Keys.Tones.empty());
  ToggleSound();
  EXPECT_TRUE(Flags.SoundOn);
  EXPECT_EQ(CellText(8, 19, 14), "F2 Sound Off");
  EXPECT_EQ(AttrAt(19, 14), 0x3F);
  EXPECT_EQ(Keys.Tones, TonesOf({Chime}));
  // The chime sounds while the label still offers to switch sound on.
  EXPECT_EQ(labelsAtTones, std::vector<std::string>(std::size(ChimeHz), "F2 Sound On "));
}

}  // namespace
