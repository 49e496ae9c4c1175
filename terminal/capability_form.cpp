// capability_form.cpp - plain capabilities expanded without the terminal library
#include "terminal/capability_form.h"

#include <cctype>
#include <charconv>

bool CapabilityForm::Read(const char* capability) {
  Pieces.clear();
  // A leading number or "$<...>" is a delay, which only the library pads.
  if (capability == nullptr || std::isdigit(static_cast<unsigned char>(capability[0])) != 0) {
    return false;
  }
  Piece piece;
  int added = 0;
  for (const char* c = capability; *c != '\0'; ++c) {
    if (*c == '$') return false;
    if (*c != '%') {
      piece.Text.push_back(*c);
      continue;
    }
    ++c;
    if (*c == '%') {
      piece.Text.push_back('%');
    } else if (*c == 'i' && added == 0) {
      added = 1;  // a second one, which the library reads its own way, is its to expand
    } else if (*c == 'p' && (c[1] == '1' || c[1] == '2') && c[2] == '%' && c[3] == 'd') {
      piece.Parameter = c[1] - '0';
      piece.Added = added;
      Pieces.push_back(piece);
      piece = Piece{};
      c += 3;
    } else {
      return false;
    }
  }
  Pieces.push_back(piece);
  return true;
}

std::string CapabilityForm::With(int first, int second) const {
  std::string out;
  for (const Piece& piece : Pieces) {
    out += piece.Text;
    if (piece.Parameter == 0) continue;
    char digits[12];
    const int value = (piece.Parameter == 1 ? first : second) + piece.Added;
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
  }
  return out;
}
