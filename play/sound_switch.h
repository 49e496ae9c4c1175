// sound_switch.h - F2, the switch of the cues of play, and its key label
#pragma once

// Switches the cues of play off or on and relabels the key in the key box:
// off silently, on with the chime before the label changes.
void ToggleSound();
