// kept_entries.h - a run's new entries that the busy shared table could not
// take, kept in the player's own state folder for their next game's save
#pragma once

#include "files/score_file.h"

// The entries are kept in tessarin/kept-scores below $XDG_STATE_HOME (an
// absolute path), else below ~/.local/state, with those already kept there:
// the best ten of them all. Answers 0, or the errno that stopped it.
int KeepEntriesAside(const HighScoreEntry* entries, int count);
// The entries kept there (none when the file is missing or not the game's
// own), the best first; answers how many.
int EntriesKeptAside(HighScoreEntry (&entries)[TableSize]);
// Once a save has put them in the shared table, they go.
void ForgetEntriesKeptAside();
