// bench_child.cpp -- the measured processes: the game's frame over a busy board, start-up, and the
// game with a virtual joypad.
#include "bench/alloc_count.h"
#include "bench/bench.h"

#include "match/key_table.h"
#include "match/match_state.h"
#include "platform/platform.h"
#include "platform/system.h"
#include "shell/shell.h"
#include "view/board_view.h"
#include "view/title_view.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Timed slices of one frame, in the match loop's order.
enum Slice : int {
  SliceEvents,
  SliceClear,
  SliceRules,
  SliceDrawBoard,
  SliceDrawScores,
  SliceFlush,
  SlicePresent,
  SliceCount
};
const char* const SliceNames[SliceCount] = {"events",     "clear", "rules",  "DrawBoard",
                                            "DrawScores", "flush", "present"};

uint32_t SliceNs[MaxMeasuredFrames][SliceCount];
uint64_t FrameNs[MaxMeasuredFrames];
uint64_t SortScratch[MaxMeasuredFrames];
MatchState BoardAtStart;

// Six bombs lying unlit, placed where no cursor stands.
struct BombPlace {
  int Player, X, Y;
};
constexpr BombPlace BusyBombs[] = {{0, 3, 3},  {0, 10, 8},  {0, 20, 12},
                                   {1, 28, 2}, {1, 15, 18}, {1, 5, 20}};

// Diagonal stripes of white, red and blue (about 234 cells of each: three-digit scores), six
// unlit bombs and both cursors inside the board. No key is held, so the rules change nothing.
void MakeBusyBoard() {
  ResetMatch();
  for (int Y = 0; Y < BoardRows; ++Y)
    for (int X = 0; X < BoardColumns; ++X) Match.Cells[Y][X] = CellColor((X + 2 * Y) % 3);
  Match.Players[0] = PlayerState{6, 4, 0};
  Match.Players[1] = PlayerState{25, 17, 0};
  int Slot[PlayerCount] = {0, 0};
  for (const BombPlace& Place : BusyBombs)
    Match.Bombs[Place.Player][Slot[Place.Player]++] = BombSlot{Place.X, Place.Y, 0.0, 1, 0};
}

// What the game's StartUp does, plus the benchmark's two switches.
bool StartLikeTheGame(bool Paced) {
  SetWindowMode(1);
  SetGraphicsMode(ScreenWidth, ScreenHeight, ScreenColorBits, ScreenRefreshRate);
  if (StartPlatform() == -1) return false;
  AssumeWindowActive();
  SetFlipPacing(Paced);
  ResetMatch();
  LoadImageSet();
  SetDrawTargetBackBuffer();
  MakeTextColor();
  return true;
}

int LoadedImageCount() {
  const int Handles[] = {Images.WhiteCellImage, Images.RedCellImage,     Images.BlueCellImage,
                         Images.CursorImage,    Images.Player1BombImage, Images.Player2BombImage};
  int Loaded = 0;
  for (int Handle : Handles) Loaded += Handle >= 0;
  return Loaded;
}

void PrintRendererFacts() {
  const char* Driver = SDL_GetCurrentVideoDriver();
  std::printf("video_driver %s\n", Driver ? Driver : "none");
  SDL_RendererInfo Info;
  if (PlatformRenderer && SDL_GetRendererInfo(PlatformRenderer, &Info) == 0)
    std::printf("renderer %s (%s%s)\n", Info.name,
                (Info.flags & SDL_RENDERER_SOFTWARE) ? "software" : "accelerated",
                (Info.flags & SDL_RENDERER_PRESENTVSYNC) ? ", reports vsync" : "");
  else
    std::printf("renderer none\n");
  std::printf("images_loaded %d\n", LoadedImageCount());
}

// One frame of the match loop (shell.cpp's RunMatch), timed and counted slice by slice. The
// renderer queues the draws; FlipScreen would run them (SDL_RenderFlush) before presenting.
// Flushing here first does the same work and keeps the drawing apart from the present.
void RunFrame(uint32_t* Slices) {
  int64_t Marks[SliceCount + 1];
  Marks[0] = MonotonicNs();
  SetAllocPhase(PhaseEvents);
  IsKeyHeld(KeyEscape);
  Marks[1] = MonotonicNs();
  SetAllocPhase(PhaseClear);
  ClearDrawTarget();
  Marks[2] = MonotonicNs();
  SetAllocPhase(PhaseRules);
  MoveCursors();
  PlaceBombs();
  UpdateBombs();
  Marks[3] = MonotonicNs();
  SetAllocPhase(PhaseDrawBoard);
  DrawBoard();
  Marks[4] = MonotonicNs();
  SetAllocPhase(PhaseDrawScores);
  DrawScores();
  Marks[5] = MonotonicNs();
  SetAllocPhase(PhaseFlush);
  SDL_RenderFlush(PlatformRenderer);
  Marks[6] = MonotonicNs();
  SetAllocPhase(PhasePresent);
  FlipScreen();
  Marks[7] = MonotonicNs();
  SetAllocPhase(PhaseOutside);
  if (Slices)
    for (int I = 0; I < SliceCount; ++I) Slices[I] = uint32_t(Marks[I + 1] - Marks[I]);
}

uint64_t Percentile(const uint64_t* Values, int Count, double Fraction) {
  std::copy(Values, Values + Count, SortScratch);
  std::sort(SortScratch, SortScratch + Count);
  int Index = int(Fraction * (Count - 1) + 0.5);
  return SortScratch[std::min(std::max(Index, 0), Count - 1)];
}

// VmHWM of /proc/self/status in KiB, -1 when unreadable.
long PeakResidentKib() {
  static char Status[16384];
  const int Fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (Fd < 0) return -1;
  ssize_t Length;
  do Length = read(Fd, Status, sizeof Status - 1);
  while (Length < 0 && errno == EINTR);
  close(Fd);
  if (Length <= 0) return -1;
  Status[Length] = 0;
  const char* Line = std::strstr(Status, "VmHWM:");
  return Line ? std::strtol(Line + 6, nullptr, 10) : -1;
}

void PrintFrameFigures(int Frames) {
  uint64_t Sum = 0;
  for (int I = 0; I < Frames; ++I) {
    uint64_t Total = 0;
    for (int S = 0; S < SliceCount; ++S) Total += SliceNs[I][S];
    FrameNs[I] = Total;
    Sum += Total;
  }
  std::printf("frames %d\n", Frames);
  std::printf("frame_ns_mean %.0f\n", double(Sum) / Frames);
  std::printf("frame_ns_median %llu\n", (unsigned long long)Percentile(FrameNs, Frames, 0.5));
  std::printf("frame_ns_p99 %llu\n", (unsigned long long)Percentile(FrameNs, Frames, 0.99));
  std::printf("frame_ns_max %llu\n", (unsigned long long)Percentile(FrameNs, Frames, 1.0));
  for (int S = 0; S < SliceCount; ++S) {
    uint64_t SliceSum = 0;
    for (int I = 0; I < Frames; ++I) {
      FrameNs[I] = SliceNs[I][S];
      SliceSum += SliceNs[I][S];
    }
    std::printf("slice_ns %s %.0f %llu\n", SliceNames[S], double(SliceSum) / Frames,
                (unsigned long long)Percentile(FrameNs, Frames, 0.5));
  }
}

void PrintAllocationCounts() {
  for (int Phase = PhaseEvents; Phase < PhaseCount; ++Phase)
    std::printf("allocs %s %llu %llu %llu\n", PhaseName(Phase),
                (unsigned long long)AllocCount(Phase, SourceOther),
                (unsigned long long)AllocCount(Phase, SourceX11),
                (unsigned long long)AllocCount(Phase, SourceGl));
}

}  // namespace

int64_t MonotonicNs() {
  timespec Now;
  clock_gettime(CLOCK_MONOTONIC, &Now);
  return int64_t(Now.tv_sec) * 1000000000 + Now.tv_nsec;
}

int RunFrameLoop(int WarmupFrames, int Frames, bool StackWalk) {
  SetAllocPhase(PhaseOutside);
  if (!StartLikeTheGame(false)) return 1;
  MakeBusyBoard();
  BoardAtStart = Match;
  PrintRendererFacts();
  std::printf("scores %d %d\n", CountCells(Red), CountCells(Blue));
  std::fflush(stdout);

  for (int I = 0; I < WarmupFrames; ++I) RunFrame(nullptr);
  if (StackWalk) StartAllocSourceTracking();
  ResetAllocCounts();
  for (int I = 0; I < Frames; ++I) RunFrame(SliceNs[I]);
  const bool Closed = PlatformClosed();

  PrintFrameFigures(Frames);
  PrintAllocationCounts();
  std::printf("board_unchanged %d\n",
              std::memcmp(&BoardAtStart, &Match, sizeof Match) == 0 ? 1 : 0);
  std::printf("vmhwm_kib %ld\n", PeakResidentKib());
  std::fflush(stdout);
  EndPlatform();
  if (Closed) std::fprintf(stderr, "blastboard_bench: the window was closed during the run\n");
  return Closed ? 1 : 0;
}

int RunStartup(int64_t ParentClockNs) {
  const int64_t Entered = MonotonicNs();
  // The game's own pacing stays on: its first flip is timed as the game would see it.
  if (!StartLikeTheGame(true)) return 1;
  const int64_t Loaded = MonotonicNs();
  ClearDrawTarget();
  DrawBoard();
  FlipScreen();
  const int64_t Flipped = MonotonicNs();
  std::printf("startup_ns %lld\n", (long long)(Flipped - ParentClockNs));
  std::printf("startup_before_main_ns %lld\n", (long long)(Entered - ParentClockNs));
  std::printf("startup_platform_and_images_ns %lld\n", (long long)(Loaded - Entered));
  std::printf("startup_first_frame_ns %lld\n", (long long)(Flipped - Loaded));
  std::fflush(stdout);
  EndPlatform();
  return 0;
}

int RunGameWithJoypad() {
  constexpr int PadAxes = 6, PadButtons = 15, PadHats = 1;  // a common game controller's
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0 ||
      SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, PadAxes, PadButtons, PadHats) <
          0) {
    std::fprintf(stderr, "blastboard_bench: no virtual joypad: %s\n", SDL_GetError());
    return 1;
  }
  const int Result = RunGame();
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  return Result;
}
