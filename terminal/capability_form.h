// capability_form.h - a terminal capability of the plain form the motions
// of most terminals have, expanded without the terminal library
#pragma once

#include <string>
#include <vector>

// A capability made of literal bytes and its parameters in decimal
// (`%p1%d`, `%p2%d`, one `%i` adding one to both from where it stands,
// `%%`): the form of cursor
// addresses and counts on the terminals the game meets. Working one out
// here costs a few dozen instructions, where the terminal library runs
// its whole interpreter; the frames ask for thousands when a window is
// placed.
class CapabilityForm {
 public:
  // Reads `capability`; false when it holds anything else (padding, a
  // delay, arithmetic, conditions, a number as a character or in a width
  // of its own), which is then the terminal library's to expand.
  bool Read(const char* capability);
  // The capability with these parameters, as the library expands it.
  std::string With(int first, int second = 0) const;

 private:
  struct Piece {
    std::string Text;   // written before the number
    int Parameter = 0;  // 1 or 2; 0: the text alone
    int Added = 0;      // 1 after the %i
  };
  std::vector<Piece> Pieces;
};
