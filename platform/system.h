// system.h -- what every system's folder (linux/, windows/, web/, with desktop/ for the two
// desktops) provides to the shared SDL files, and what those share with each other (and with
// the layer tests and the benchmark); the game never includes it.
#pragma once

#include "platform/refresh_rate.h"

#include <SDL.h>

#include <cstddef>
#include <cstdint>

// ---- sdl_window.cpp: start and end, showing and placing the window --------------------------

extern SDL_Window* PlatformWindow;      // null before StartPlatform and after EndPlatform
extern SDL_Renderer* PlatformRenderer;  // likewise

// Once the window manager has told the frame's size, moves the window so that the frame,
// title bar included, is centred on the first display; until then, and after that one move,
// does nothing. Called on every pass over the events.
void PlaceWindowOnceFramed();

// ---- linux/x11.cpp (Linux), windows/window.cpp (Windows), web/window.cpp: the system's window ---

// First of the start, before the lock and SDL_Init. X11: installs the process's handler of X
// protocol errors for the whole run, which lets every error pass (one line on standard error
// for the first of each kind) instead of ending the process; a lost connection still ends it;
// then prepares SDL's Wayland driver (PrepareWaylandDriver).
// Windows: sends standard error to the console the game was started from (if it has none of its
// own), asks for real pixels on a scaled desktop, and has XInput controllers read through XInput.
void PrepareDisplayConnection();

enum MapResult { MapNotX11, MapShown, MapTimedOut };

// Maps an X11 window and waits, at most LimitMilliseconds, until the server reports it mapped,
// asking the window manager again now and then (one that is still starting may drop the first
// request). MapNotX11 under any other video driver: the caller shows the window through SDL.
MapResult MapX11Window(SDL_Window* Window, int LimitMilliseconds);

// Under X11: reads what the display connection holds into SDL's queue and, when that left the
// queue empty, sleeps until the connection has more to read, SIGTERM or SIGINT comes (SDL makes
// them a quit at its next pass over the events), or Limit ms pass. Linux's Wayland window
// sleeps likewise on its own connection (SleepOnWaylandConnection). False, at once, where the
// window is neither: the caller then waits in SDL_WaitEventTimeout.
bool SleepOnDisplayConnection(int Limit);

// Corrects the focus and minimised state that SDL's events gave, where the system knows better.
// Browser: the page's own focus and visibility (SDL's driver takes its one canvas for focused
// from the start, and a page may well open without the focus). Elsewhere SDL's events are
// right: nothing changes.
void ReadSystemWindowState(bool& Focused, bool& Minimised);

// True where the system shows the game a joypad only once it is used (the browser reveals a pad
// to a page at its first button press, never before the page loads): such pads take the next
// free numbers when they appear. False on the desktop, where the pads present at the start are
// all there are.
bool JoypadsAppearWhenUsed();

// Right after SDL's joystick start. Windows: keeps the XInput library SDL loaded in the process
// until it ends. Wine's XInput polls its pads on a thread of its own, and SDL_Quit's unloading
// of the library could leave that thread running in unmapped code: the game crashed at its
// close (under load, about one close in ten), after it had ended well. Elsewhere nothing.
void HoldJoypadLibrary();

// ---- linux/wayland.cpp, windows/window.cpp, web/window.cpp: a picture of the game's own ------
// Linux's Wayland window gets its picture from the game itself (SDL 2.26's driver would draw it
// through GL); everywhere else, and on Linux under X11, SDL's own renderer and present serve, and
// these answer null or false.

// Where Window is a Wayland one: SDL's software renderer drawing into a picture of the game's
// own, Width x Height, that PresentOwnPicture hands to the compositor. Null elsewhere, and when
// it cannot be made (SDL's error then says why).
SDL_Renderer* MakeOwnPictureRenderer(SDL_Window* Window, int Width, int Height);
void EndOwnPicture();

// Hands the compositor the picture as drawn since the last flip (the renderer's queued draws:
// each frame is drawn whole), 1:1 in the middle of the window's size; the first time, before
// that, declares the window's size fixed. ShowLastOwnPicture hands it the last one again.
// False where the picture is not the game's own: the caller presents through SDL.
bool PresentOwnPicture();
bool ShowLastOwnPicture();

// Where the window is a Wayland one and its connection has failed (the compositor ended): one
// line on standard error and the end of the process with status 1. SDL would only report a quit.
// Nothing elsewhere.
void EndIfDisplayLost();

// Linux only, called by linux/x11.cpp. PrepareWaylandDriver, from PrepareDisplayConnection: the
// video drivers in the game's order (X11, then Wayland) and the hints SDL's Wayland driver needs.
// SleepOnWaylandConnection: SleepOnDisplayConnection on the Wayland connection, false at once
// where the window is not a Wayland one.
void PrepareWaylandDriver();
bool SleepOnWaylandConnection(int Limit);

// Linux: ReadSystemDisplays where the window is a Wayland one (0 elsewhere): each output's box
// and its current mode's rate in mHz (as a display path's fraction); the window's box is that of
// the display SDL has it on. WaylandDisplaysChanged: an output was added, removed or changed
// since the last call.
int ReadWaylandDisplays(DisplayReport* Displays, int Most, ScreenBox& Window);
bool WaylandDisplaysChanged();

// ---- sdl_events.cpp: events, focus, the close -----------------------------------------------

// True from the window's close (button, window manager, SIGTERM) on.
bool PlatformClosed();

// Forgets the close, focus and minimised state and whether a picture was flipped, and takes the
// focus from the window's flags.
// With a window open, also takes the joypads' updates off SDL's event pump (PumpWindowEvents
// makes them), so that waiting for events never turns into polling.
void ResetWindowState();

// Updates the joypads, then handles every waiting SDL event: tracks focus, minimising and the
// close (which hides the window at once), and shows the last flipped picture again when the
// window was exposed. Does not wait and does not touch the input snapshots.
void PumpWindowEvents();

// While the window is open and inactive or minimised: pumps events and sleeps until the next
// one (at most about ten seconds), until it is active again or closed. Before the first flip it
// returns at once (see NotePictureFlipped).
void WaitWhileInactive();

// Called by FlipScreen once the picture is handed to the window. From the first flip on, an
// inactive or minimised window holds the game with that picture on it; until then nothing does.
void NotePictureFlipped();

// Windows under SDL's dummy and offscreen drivers never gain focus; the layer tests and the
// benchmark call this so that waiting-while-inactive does not hold them. The game never does.
void AssumeWindowActive();

// ---- desktop/frame.cpp (desktop), web/frame.cpp (browser): back buffer, flip, pacing, clear, boxes --

// Makes the two frame textures (the back buffer and the last flipped picture), both black,
// and shows the black one. False (and Why filled) when they cannot be made. The browser makes
// its picture instead, and a software renderer drawing into it takes PlatformRenderer's place.
bool StartFrames(char* Why, std::size_t WhySize);
void EndFrames();

// Shows the last flipped picture again (black before the first flip), without touching the
// back buffer or the pacing. For a window that was exposed.
void ShowLastPicture();

// The benchmark presents as fast as it can: no pacing in FlipScreen while this is off.
void SetFlipPacing(bool On);

// Reads the rate of the display that holds the largest part of the window again and, if it
// changed, paces the flips after the next one at the new rate. Called when the window moved or
// changed display, and when the system tells that a display changed.
void FollowDisplayRate();

// Called when the game sleeps for an event or a while: the next flip starts the pacing schedule
// anew instead of catching up the time slept.
void NoteWaitBeforeNextFlip();

// Draws Source (the same size as Target: no scaling) of an atlas texture at Target on the draw
// target, with the texture's blend mode and colour modulation as they stand. The desktop draws it
// at once; the browser keeps it in the frame's list of draws and, at the flip, draws only what
// changed since the last frame (atlases must not change where a draw has taken from them).
void CopyFromAtlas(SDL_Texture* Texture, const SDL_Rect& Source, const SDL_Rect& Target);

// ---- linux/display_rate.cpp, windows/display_rate.cpp, web/window.cpp: the displays ---------

// Reads the displays the system shows (at most Most): each one's box on the desktop, whether it
// is the primary one, and what the system tells of its refresh rate; and the window's box on
// the same desktop. X11: each active CRTC and its RandR mode. Wayland: each output and its mode
// (linux/wayland.cpp). Windows: each monitor, its display path's target rate and
// EnumDisplaySettings' whole number, and the compositor's period for the primary one (the
// compositor follows the main display). Answers how many were read: 0 where the system tells
// nothing of its own (the browser) or the read failed, and SDL's whole number for the window's
// display stands in.
int ReadSystemDisplays(DisplayReport* Displays, int Most, ScreenBox& Window);

// Asks the system to tell the game when displays change, and stops asking. X11: a connection
// of the game's own selects RandR's screen, CRTC and output changes (SDL's connection is not told
// them, see linux/display_rate.cpp). Windows: SDL passes the window's messages on
// (SDL_SYSWMEVENT), for WM_DISPLAYCHANGE, which every top-level window is sent.
void WatchDisplayChanges();
void StopWatchingDisplayChanges();

// True when Message (from an SDL_SYSWMEVENT) tells that a display changed: WM_DISPLAYCHANGE.
bool DisplaysChanged(const SDL_SysWMmsg* Message);

// True when the system told of a display change since the last call (X11: RandR's events on the
// watching connection), without waiting. Never true where the word comes as a message.
bool DisplayChangesTold();

// ---- linux/clock.cpp, windows/clock.cpp, web/clock.cpp: the pacing clock, the sleep ----------

uint64_t PacingClockFrequency();  // ticks a second
uint64_t PacingClockNow();

// Makes (and frees) what the sleep needs: on Windows its waitable timer.
void StartPacingSleep();
void EndPacingSleep();

// Sleeps until PacingClockNow() reaches Target: a timed sleep to shortly before, then a spin
// of at most a quarter of a millisecond.
void SleepUntilTick(uint64_t Target);

// Where the system itself tells each refresh (the browser's animation frames), waits for the
// next one and returns true: the flip then needs no schedule of its own. False at once where it
// does not (the desktop), and the pacer's deadlines hold the flips to the display's rate.
bool WaitForDisplayRefresh();

// ---- sdl_input.cpp: keyboard snapshot and joypads -------------------------------------------

// Registers the joypads present now, numbered by OrderJoypads (joypad_order.h): XInput
// controllers by slot, then the other game controllers, then the other joysticks.
void StartInput();
void EndInput();

// Waits while inactive, then (at most once per millisecond, never after the close) handles
// the waiting events and brings the keyboard and joypad snapshots up to date.
void RefreshInput();

// A joypad SDL has just reported attached (SDL_JOYDEVICEADDED): registered with the next free
// number where JoypadsAppearWhenUsed(), else left alone.
void NoteJoypadAttached(int Device);

// The PC keyboard scan code of an SDL scan code, 0 when the key has none.
int PcScanCodeOf(SDL_Scancode Code);

// Test-only: RefreshInput reads key states from State (NumKeys entries, indexed by SDL scan
// code) instead of SDL's keyboard, which nothing can press under the dummy driver; null goes
// back to SDL's. The game never calls it.
void OverrideKeyboardStateForTests(const Uint8* State, int NumKeys);

// ---- web/files.cpp, desktop/files.cpp, linux/files_beside.cpp (tarball): the game's files ---

// Brings the file Path (relative to the working folder) to where open() reads it. Browser: fetched
// from the web server, relative to the page, into the in-memory file system (a file the server
// does not have is then missing here too). Desktop: the files are there already.
void FetchFile(const char* Path);

// Makes the working folder the one the game's files lie in, before the first is read. Desktop
// and browser: it is already (the Debian package's launcher starts the game in its data folder,
// a Windows double-click in the program's); the Linux tarball: the program's own folder.
void EnterGameFolder();

// ---- sdl_images.cpp: image table and atlas --------------------------------------------------

// Makes the atlas textures; false (and Why filled) when they cannot be made.
bool StartImages(char* Why, std::size_t WhySize);
void EndImages();

// ---- sdl_text.cpp: fixed-pitch face and glyph cache -----------------------------------------

// Finds the face and renders the glyph cache. Never fails the start: without a usable font
// text is simply not drawn.
void StartText();
void EndText();

typedef struct _TTF_Font TTF_Font;

// Opens face FaceIndex of the font file Path (UTF-8) at the text size, emboldened unless the face
// is bold already; null when it does not open or is not fixed-pitch for printable ASCII.
TTF_Font* OpenFixedFace(const char* Path, long FaceIndex, bool FaceIsBold);

// ---- linux/font.cpp, font_beside.cpp (tarball), windows/font.cpp, web/font.cpp: the text face ---

// The first usable face of the system's list, opened by OpenFixedFace; null when none is.
TTF_Font* FindTextFace();

// ---- linux/lock.cpp, windows/lock.cpp, web/lock.cpp: one copy per user (per browser) --------

// Takes the per-user lock; false (and Why filled) when another copy holds it or no safe lock
// can be made.
bool TakeInstanceLock(char* Why, std::size_t WhySize);
void ReleaseInstanceLock();
