// cp437.cpp - the code page 437 glyph chart and its ASCII stand-ins
#include "screen/cp437.h"

#include <array>

namespace {

// clang-format off
// Laid out as a code chart, one row of sixteen for each high digit: row 0
// holds codes 00 to 0F, row F codes F0 to FF. NUL shows as a blank, and FF,
// the no-break space, is written as its escape.
constexpr char16_t Glyphs[16][17] = {
  u" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼",  // 00
  u"►◄↕‼¶§▬↨↑↓→←∟↔▲▼",  // 10
  u" !\"#$%&'()*+,-./",  // 20
  u"0123456789:;<=>?",  // 30
  u"@ABCDEFGHIJKLMNO",  // 40
  u"PQRSTUVWXYZ[\\]^_",  // 50
  u"`abcdefghijklmno",  // 60
  u"pqrstuvwxyz{|}~⌂",  // 70
  u"ÇüéâäàåçêëèïîìÄÅ",  // 80
  u"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",  // 90
  u"áíóúñÑªº¿⌐¬½¼¡«»",  // A0
  u"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",  // B0
  u"└┴┬├─┼╞╟╚╔╩╦╠═╬╧",  // C0
  u"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",  // D0
  u"αßΓπΣσµτΦΘΩδ∞φε∩",  // E0
  u"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0",  // F0
};

// The stand-ins, charted the same way. In the rows B0 to DF the letters
// name the terminal's line-drawing characters instead.
constexpr const char* StandIns[16] = {
  " ooHDCSooooMFnnO",  // 00
  "><|!PS_|^v><L-^v",  // 10
  " !\"#$%&'()*+,-./",  // 20
  "0123456789:;<=>?",  // 30
  "@ABCDEFGHIJKLMNO",  // 40
  "PQRSTUVWXYZ[\\]^_",  // 50
  "`abcdefghijklmno",  // 60
  "pqrstuvwxyz{|}~^",  // 70
  "CueaaaaceeeiiiAA",  // 80
  "EaAooouuyOUcLYPf",  // 90
  "aiounNao?--24!<>",  // A0
  "aaaxuuukkuxkjjjk",  // B0
  "mvwtqnttmlvwtqnv",  // C0
  "vwwmmllnnjl00000",  // D0
  "aBGpSsutPTOd8pen",  // E0
  "=+><()/~o..Vn2~ ",  // F0
};
// clang-format on

bool IsLineDrawing(uint8_t code) {
  return (code >= 0xB0 && code <= 0xDF) || code == 0xFE;
}

// The glyphs of the VT100 line-drawing chart that code page 437 has too.
struct ChartGlyph {
  char Letter;
  char32_t Glyph;
};
constexpr ChartGlyph LineDrawingChart[] = {
    {'a', U'▒'}, {'j', U'┘'}, {'k', U'┐'}, {'l', U'┌'}, {'m', U'└'}, {'n', U'┼'},
    {'q', U'─'}, {'t', U'├'}, {'u', U'┤'}, {'v', U'┴'}, {'w', U'┬'}, {'x', U'│'},
};

// For each code, the chart's letter with its very glyph, or 0; worked out
// once, as every frame asks it of every frame line it draws.
constexpr std::array<char, 256> ExactLetters = [] {
  std::array<char, 256> letters{};
  for (int code = 0; code < 256; ++code) {
    for (const ChartGlyph& chart : LineDrawingChart) {
      if (chart.Glyph == Glyphs[code >> 4][code & 0x0F]) letters[code] = chart.Letter;
    }
  }
  return letters;
}();

}  // namespace

char32_t GlyphOf(uint8_t code) {
  return Glyphs[code >> 4][code & 0x0F];
}

char AsciiStandIn(uint8_t code, bool& lineDrawing) {
  lineDrawing = IsLineDrawing(code);
  return StandIns[code >> 4][code & 0x0F];
}

char PlainLineDrawing(char letter) {
  switch (letter) {
    case 'q':
      return '-';
    case 'x':
      return '|';
    case 'a':
    case '0':
      return '#';
    case '~':
      return 'o';
    default:
      return '+';
  }
}

char ExactLineDrawingLetter(uint8_t code) {
  return ExactLetters[code];
}

int Utf8Of(char32_t glyph, char (&bytes)[4]) {
  if (glyph < 0x80) {
    bytes[0] = static_cast<char>(glyph);
    return 1;
  }
  if (glyph < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | (glyph >> 6));
    bytes[1] = static_cast<char>(0x80 | (glyph & 0x3F));
    return 2;
  }
  bytes[0] = static_cast<char>(0xE0 | (glyph >> 12));
  bytes[1] = static_cast<char>(0x80 | ((glyph >> 6) & 0x3F));
  bytes[2] = static_cast<char>(0x80 | (glyph & 0x3F));
  return 3;
}

int Cp437Of(char32_t glyph) {
  if (glyph >= 0x20 && glyph < 0x7F) return static_cast<int>(glyph);
  for (int code = 0x7F; code < 256; ++code) {
    if (GlyphOf(static_cast<uint8_t>(code)) == glyph) return code;
  }
  return -1;
}
