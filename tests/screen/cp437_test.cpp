// cp437_test.cpp - every byte has a glyph, and none is a control character
#include "screen/cp437.h"

#include <set>

#include "test_support.h"

namespace {

// Runs all 256 byte values through the glyph tables, one for Unicode and one for plain terminals.
// The first test also maps glyphs back to bytes, and the helper defines which code points count as
// control characters.
bool IsControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

TEST(Cp437, EveryByteShowsAsAPrintableGlyphOfItsOwn) {
  std::set<char32_t> seen;
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const char32_t glyph = GlyphOf(static_cast<uint8_t>(code));
    EXPECT_FALSE(IsControl(glyph));
    if (code != 0 && code != 0xFF) {  // NUL and 0xFF both show as blanks
      EXPECT_TRUE(seen.insert(glyph).second) << "glyph shared";
      // Bytes below 0x20 have a glyph to show but no way back from it.
      EXPECT_EQ(Cp437Of(glyph), code >= 0x20 ? code : -1);
    }
  }
  EXPECT_EQ(GlyphOf(0x01), U'\u263A');
  EXPECT_EQ(GlyphOf(0x7F), U'\u2302');
  EXPECT_EQ(GlyphOf(0xC9), U'\u2554');
  EXPECT_EQ(GlyphOf(0xFE), U'\u25A0');
  EXPECT_EQ(Cp437Of(U'\u2603'), -1);
}

TEST(Cp437, StandInsArePrintableAsciiAndFramesUseLineDrawing) {
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    bool lineDrawing = false;
    const char c = AsciiStandIn(static_cast<uint8_t>(code), lineDrawing);
    EXPECT_GE(c, 0x20);
    EXPECT_LT(c, 0x7F);
    EXPECT_EQ(lineDrawing, (code >= 0xB0 && code <= 0xDF) || code == 0xFE);
  }
  bool lineDrawing = false;
  // With the flag set, the letter names a shape in the terminal's line-drawing set.
  EXPECT_EQ(AsciiStandIn(0xCD, lineDrawing), 'q');  // ═ as the terminal's ─
  EXPECT_EQ(AsciiStandIn(0xC9, lineDrawing), 'l');  // ╔ as ┌
  // The flag is still true from the call before, so this also checks that a plain character clears
  // it.
  EXPECT_EQ(AsciiStandIn('A', lineDrawing), 'A');
  EXPECT_FALSE(lineDrawing);
}

}  // namespace
