// key_table.h -- every key and joypad direction the game reads, by PC keyboard scan code.
#pragma once

constexpr int KeyEscape = 0x01;

// Player 1 steers with the arrows, player 2 with W, A, S, D.
constexpr int KeyRight = 0xCD;
constexpr int KeyLeft = 0xCB;
constexpr int KeyUp = 0xC8;
constexpr int KeyDown = 0xD0;
constexpr int KeyD = 0x20;
constexpr int KeyA = 0x1E;
constexpr int KeyW = 0x11;
constexpr int KeyS = 0x1F;

// Drop and light keys: K and L for player 1, Z and X for player 2.
constexpr int KeyK = 0x25;
constexpr int KeyL = 0x26;
constexpr int KeyZ = 0x2C;
constexpr int KeyX = 0x2D;

// Bits of the joypad query.
constexpr int PadDown = 1;
constexpr int PadLeft = 2;
constexpr int PadRight = 4;
constexpr int PadUp = 8;
