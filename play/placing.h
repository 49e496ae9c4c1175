// placing.h - placing a tile and taking it back, with their drawing and cues
#pragma once

// Places tile Piece on the cursor cell when the rule allows, with its chime;
// else refuses with a buzz. The steps show in a fixed order: the score
// first, then the tile, the chime, and last the count of tiles left.
void PlaceTile();

// Undoes the latest placement of the game: the tile back in the piece slot,
// its board cell blank, the count of tiles left and the score as they were.
// Does nothing on an empty board.
void TakeBack();
