// name_field.h - a one-line text entry field, typed at the hardware cursor
#pragma once

#include <cstdint>

#include "files/short_text.h"

// Blanks maxLength cells from (x, y) in OutputAttr with the given
// foreground, shows the default text and lets the player type up to
// maxLength characters (codes 32 to 122), erasing with Backspace. Enter or
// Esc ends the entry and returns the text; the cursor then rests at (1, 1).
ShortText EditField(int16_t x, int16_t y, int16_t maxLength, int16_t colour,
                    const ShortText& defaultText);
