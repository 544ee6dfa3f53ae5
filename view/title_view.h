// title_view.h -- the start prompt and the two scores.
#pragma once

#include <cstdint>

// The one colour of every text; made once at start-up.
extern uint32_t TextColor;

void MakeTextColor();

// Draws the grey panel with "Press AnyKey", flips, then waits: 1 when a keyboard key ended
// the wait, 0 when the window was closed during it.
int ShowTitle();

// Counts the red and blue cells and draws both counts beside the board.
void DrawScores();
