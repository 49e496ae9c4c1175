// high_scores.h - entering a new high score and showing the table
#pragma once

// At the end of a game: enters Score if it beats an entry, asks for the
// player's name and shows the table.
void RecordHighScore();

// Shows the table until a key is pressed (F6, and after a new entry).
void ShowHighScores();
