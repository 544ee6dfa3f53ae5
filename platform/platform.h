// platform.h -- our game library: window, frame flip, drawing, images, text, keyboard, joypads.
//
// Plain free functions, no SDL type. The game links one implementation: the SDL one
// (platform/sdl_*.cpp) or the scripted test double (platform/fake_platform.cpp).
// Everything is called from the one thread that started the platform.
#pragma once

#include <cstdint>

// ---- Settings, made before StartPlatform ---------------------------------------------------

// Records whether the game wants a window (1) or the whole screen (0). Only windowed play is
// supported; 0 is recorded and ignored.
void SetWindowMode(int Windowed);

// Records the drawing surface size, colour depth and refresh rate. The surface (and the
// window's client area) takes Width x Height; the window draws in the desktop's own 32-bit
// format whatever ColorBits says, and RefreshRate is for full-screen use only. Returns 0.
int SetGraphicsMode(int Width, int Height, int ColorBits, int RefreshRate);

// ---- Life of the platform ------------------------------------------------------------------

// Takes the one-copy-per-user lock, opens the window (fixed size, titled "DxLib", black),
// makes keyboard, joypads, images and text ready, and then shows the window (centred with its
// frame once the window manager tells the frame's size). A window manager that does not show
// the window within 8 s (asked again meanwhile) fails the start.
// 0 when ready; -1 when anything fails (no display, another copy running, no renderer...),
// after one line on standard error saying why. Drawing goes to the visible screen until
// SetDrawTargetBackBuffer.
int StartPlatform();

// Closes the window, restores the screen saver, frees every resource and the lock.
void EndPlatform();

// Handles the window's waiting messages and brings the input snapshots up to date.
// While the window is inactive or minimised it waits until it is active again or closed,
// asleep until the window's next message (the focus, a restore, an exposure, the close) and
// handling each as it comes; not before the first FlipScreen, though: the game's first picture
// comes whether or not the window has the focus yet. 0 while the window is open; -1 from the
// close on, every call.
int ProcessMessages();

// Sleeps until the window's next message arrives (a key, the focus, an exposure, the close...),
// at most about ten seconds, and handles nothing: the next ProcessMessages or key query finds it
// waiting. It returns in a later millisecond than it was called in, so the next key query takes
// a fresh snapshot. For loops that wait on the keyboard; after the close it returns at once.
void WaitForMessages();

// Sleeps about Milliseconds and handles nothing.
void SleepMilliseconds(int Milliseconds);

// ---- Frame ---------------------------------------------------------------------------------

// Makes the back buffer the target of every later draw.
void SetDrawTargetBackBuffer();

// Clears the draw target to black.
void ClearDrawTarget();

// Shows the back buffer and holds the caller to one flip per display refresh: by a deadline
// timer at the display's rate (60 Hz when it reports none), or, where the renderer was asked
// for vsync and a probe shows the present really waits for the refresh, by that wait alone.
// Never faster than one flip per refresh on average; no burst of flips after a stall. The
// picture stays the window's until the next flip, shown again whenever the window is exposed.
// Once the window has been closed it returns at once and shows nothing.
void FlipScreen();

// ---- Images --------------------------------------------------------------------------------

// Loads a PNG file; '\\' in Path separates folders like '/'. A relative path is taken from
// the working directory. Returns a handle of 0 or more, valid until EndPlatform, or -1 when
// the file is missing, empty, truncated, not a PNG, a folder, or the image table is full.
int LoadImage(const char* Path);

// Draws the whole image unscaled with its top-left corner at (X, Y), clipped to the target.
// An image with an alpha channel is blended by it; in one without alpha, pure black (0,0,0)
// pixels are left out. Handle -1 (or any handle not given out) draws nothing.
void DrawImage(int X, int Y, int Handle);

// ---- Colours, boxes, text ------------------------------------------------------------------

// An opaque colour value of the screen's format: red in bits 23..16, green 15..8, blue 7..0,
// bits 31..24 zero.
uint32_t MakeColor(int Red, int Green, int Blue);

// Fills every pixel with Left <= x < Right and Top <= y < Bottom with Color, opaquely,
// clipped to the draw target.
void FillBox(int Left, int Top, int Right, int Bottom, uint32_t Color);

// Draws Text in the fixed-pitch text face (characters 16 px on the em, bold, no
// antialiasing) with the top-left corner of its line at (X, Y), in Color. Only the glyphs'
// own pixels are drawn. Without a usable font it draws nothing.
void DrawText(int X, int Y, const char* Text, uint32_t Color);

// Formats like printf into a fixed 2048-byte buffer (a longer result is cut, never
// overflowed), then draws it like DrawText.
void DrawFormattedText(int X, int Y, uint32_t Color, const char* Format, ...)
    __attribute__((format(printf, 4, 5)));

// ---- Input ---------------------------------------------------------------------------------

// 1 while the key with this PC keyboard scan code (0..255) is held, else 0, as of the
// keyboard snapshot. The snapshot is brought up to date at most once per millisecond, after
// the window's waiting messages are handled; after a close it stays frozen. Waits like
// ProcessMessages while the window is inactive. Codes outside 0..255 answer 0.
int IsKeyHeld(int ScanCode);

// The lowest scan code held, never counting Caps Lock (0x3A), Kana (0x70) and Kanji (0x94);
// 0 when none. Updates and waits like IsKeyHeld.
int HeldKeyCode();

// Main-stick directions of joypad PadNumber (1 = first): bit 1 down, 2 left, 4 right, 8 up,
// each axis centred within 35 % of its travel. 0 for a number with no joypad registered at
// start, or one that was unplugged. Updates and waits like IsKeyHeld.
int JoypadDirections(int PadNumber);
