// bench_main.cpp -- the benchmark's entry: runs the measured children and the peer, then reports.
//
// Phases of one full run: pairs of (our frame loop in a child of this binary, SDL's
// testsprite2) one after the other; then start-up runs. Every measured process is started
// the same way (fork + exec) so neither side gets a warmer start.
#include "bench/alloc_count.h"
#include "bench/bench.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int MaxPairs = 50;
constexpr int MaxStartupRuns = 50;
constexpr int SliceCount = 7;
constexpr size_t OutputSize = 1 << 18;
constexpr size_t PathSize = 4096;
constexpr int ChildTimeoutSeconds = 600;
constexpr int PeerTimeoutSeconds = 60;  // its first report comes after 5 s of frames
constexpr int StopGraceSeconds = 10;
constexpr double RatioTarget = 0.6;
constexpr double StartupTargetMs = 150.0;
constexpr double PeakRssTargetMib = 40.0;
constexpr char DefaultPeer[] = "/usr/libexec/installed-tests/SDL2/testsprite2";
constexpr char PeerFpsMarker[] = "frames per second";
const char* const SliceNames[SliceCount] = {"events",     "clear", "rules",  "DrawBoard",
                                            "DrawScores", "flush", "present"};

struct Options {
  bool OursOnly = false;        // be one frame-loop child
  bool StartupOnly = false;     // be one start-up child
  bool GameWithJoypad = false;  // be the game with a virtual joypad (bench/idle.sh)
  int Frames = 2000;
  int Warmup = 100;
  int Pairs = 5;
  int StartupRuns = 7;
  int PeerSprites = 712;
  const char* PeerPath = DefaultPeer;
  const char* PeerBlend = nullptr;  // testsprite2's own default (blend) unless given
  bool NoPeer = false;
  bool PeerPlain = false;    // the peer without the layer's two hints
  bool NoStackWalk = false;  // allocations counted but not traced to a library (for callgrind)
  const char* Root = nullptr;
  const char* ParentClock = "0";  // CLOCK_MONOTONIC ns at the parent's fork, for --startup
};

struct ChildResult {
  bool Exited;   // exited (on its own or after our stop request) rather than killed
  int ExitCode;  // or minus the signal that killed it
  long MaxRssKib;
};

struct OursRun {
  bool Ok;
  double MeanMs, MedianMs, P99Ms, MaxMs;
  double SliceMedianMs[SliceCount];
  unsigned long long Allocs[PhaseCount][SourceCount];
  long VmHwmKib;
  long MaxRssKib;
  int Frames;
};

struct PeerRun {
  bool Ok;
  double Fps;
  long MaxRssKib;
};

Options Settings;
char SelfPath[PathSize];
char Output[OutputSize];
char RendererLine[256] = "?";
char DriverName[64] = "?";
char RendererName[64] = "?";
char PeerRendererName[64] = "?";
int ImagesLoaded = -1;
int RedScore = -1, BlueScore = -1;
int BoardUnchanged = 1;
OursRun Ours[MaxPairs];
PeerRun Peers[MaxPairs];
double StartupMs[MaxStartupRuns];
double StartupBeforeMainMs[MaxStartupRuns];
double StartupPlatformMs[MaxStartupRuns];
double StartupFirstFrameMs[MaxStartupRuns];
int TargetsMet = 0, TargetsMissed = 0;

void Usage() {
  std::fprintf(
      stderr,
      "usage: blastboard_bench [--root DIR] [--frames N] [--warmup N] [--pairs N]\n"
      "                        [--startup-runs N] [--peer PATH | --no-peer] [--peer-sprites N]\n"
      "                        [--peer-blend none|blend|add|mod] [--peer-plain]\n"
      "       blastboard_bench --ours-only [--frames N] [--warmup N] [--no-stack-walk]\n"
      "                                                       (one frame-loop child)\n"
      "       blastboard_bench --startup --t0 NS                        (one start-up child)\n"
      "       blastboard_bench --game-with-joypad       (the game with a virtual joypad attached)\n"
      "Runs from the repository root (or --root) so that media/ loads. SDL_VIDEODRIVER,\n"
      "DISPLAY, SDL_RENDER_DRIVER and SDL_FRAMEBUFFER_ACCELERATION choose the configuration;\n"
      "the peer (testsprite2) gets the same environment, our renderer by name (--renderer), and\n"
      "the two hints the layer sets itself (batching on, framebuffer acceleration off) unless\n"
      "the environment or --peer-plain says otherwise.\n");
}

bool ParseCount(const char* Text, int Lowest, int Highest, int* Value) {
  char* End = nullptr;
  errno = 0;
  const long Parsed = std::strtol(Text, &End, 10);
  if (errno || End == Text || *End || Parsed < Lowest || Parsed > Highest) return false;
  *Value = int(Parsed);
  return true;
}

bool ParseArguments(int Count, char** Arguments) {
  const struct {
    const char* Name;
    bool* Target;
  } Switches[] = {{"--ours-only", &Settings.OursOnly},
                  {"--startup", &Settings.StartupOnly},
                  {"--game-with-joypad", &Settings.GameWithJoypad},
                  {"--no-peer", &Settings.NoPeer},
                  {"--peer-plain", &Settings.PeerPlain},
                  {"--no-stack-walk", &Settings.NoStackWalk}};
  const struct {
    const char* Name;
    int* Target;
    int Lowest, Highest;
  } Numbers[] = {{"--frames", &Settings.Frames, 1, MaxMeasuredFrames},
                 {"--warmup", &Settings.Warmup, 0, 1000000},
                 {"--pairs", &Settings.Pairs, 1, MaxPairs},
                 {"--startup-runs", &Settings.StartupRuns, 0, MaxStartupRuns},
                 {"--peer-sprites", &Settings.PeerSprites, 1, 100000}};
  const struct {
    const char* Name;
    const char** Target;
  } Texts[] = {{"--peer", &Settings.PeerPath},
               {"--peer-blend", &Settings.PeerBlend},
               {"--root", &Settings.Root},
               {"--t0", &Settings.ParentClock}};

  for (int I = 1; I < Count; ++I) {
    const char* Name = Arguments[I];
    const char* Value = I + 1 < Count ? Arguments[I + 1] : nullptr;
    bool Known = false;
    for (const auto& Flag : Switches)
      if (std::strcmp(Name, Flag.Name) == 0) *Flag.Target = Known = true;
    if (Known) continue;
    for (const auto& Flag : Numbers)
      if (std::strcmp(Name, Flag.Name) == 0) {
        if (!Value || !ParseCount(Value, Flag.Lowest, Flag.Highest, Flag.Target)) return false;
        Known = true;
      }
    for (const auto& Flag : Texts)
      if (std::strcmp(Name, Flag.Name) == 0) {
        if (!Value) return false;
        *Flag.Target = Value;
        Known = true;
      }
    if (!Known) return false;
    ++I;  // the value
  }
  return true;
}

// ---- Children ------------------------------------------------------------------------------

// Runs Path with Argv (in Folder when given, with the name-value pairs of Environment added),
// its standard output (and error, when WithStderr) collected into Output. When StopMarker
// shows up in the output the child is asked to quit with SIGTERM; a child that outlives its
// time is asked too, then killed.
ChildResult RunChild(const char* Path, char* const* Argv, const char* Folder,
                     const char* const* Environment, bool WithStderr, const char* StopMarker,
                     int TimeoutSeconds) {
  ChildResult Result = {false, -1, -1};
  Output[0] = 0;
  int Pipe[2];
  if (pipe2(Pipe, O_CLOEXEC) != 0) return Result;
  std::fflush(stdout);
  std::fflush(stderr);
  const int64_t Started = MonotonicNs();
  const pid_t Child = fork();
  if (Child < 0) {
    close(Pipe[0]);
    close(Pipe[1]);
    return Result;
  }
  if (Child == 0) {
    dup2(Pipe[1], STDOUT_FILENO);
    if (WithStderr) dup2(Pipe[1], STDERR_FILENO);
    if (Folder && chdir(Folder) != 0) _exit(126);
    for (int I = 0; Environment && Environment[I]; I += 2)
      setenv(Environment[I], Environment[I + 1], 1);
    execv(Path, Argv);
    _exit(127);
  }
  close(Pipe[1]);

  size_t Length = 0;
  bool StopSent = false;
  int64_t Deadline = Started + int64_t(TimeoutSeconds) * 1000000000;
  for (;;) {
    const int64_t Now = MonotonicNs();
    if (Now >= Deadline) {
      if (StopSent) break;
      kill(Child, SIGTERM);  // out of time: ask, then kill below
      StopSent = true;
      Deadline = Now + int64_t(StopGraceSeconds) * 1000000000;
      continue;
    }
    pollfd Wait = {Pipe[0], POLLIN, 0};
    const int Ready = poll(&Wait, 1, int((Deadline - Now) / 1000000) + 1);
    if (Ready < 0 && errno != EINTR) break;
    if (Ready <= 0) continue;
    char Chunk[4096];
    const ssize_t Got = read(Pipe[0], Chunk, sizeof Chunk);
    if (Got < 0 && errno == EINTR) continue;
    if (Got <= 0) break;
    const size_t Keep = std::min(size_t(Got), OutputSize - 1 - Length);
    std::memcpy(Output + Length, Chunk, Keep);
    Length += Keep;
    Output[Length] = 0;
    if (!StopSent && StopMarker && std::strstr(Output, StopMarker)) {
      kill(Child, SIGTERM);
      StopSent = true;
      Deadline = MonotonicNs() + int64_t(StopGraceSeconds) * 1000000000;
    }
  }
  close(Pipe[0]);

  int Status = 0;
  rusage Usage = {};
  for (int Tries = 0;; ++Tries) {
    const pid_t Done = wait4(Child, &Status, WNOHANG, &Usage);
    if (Done == Child) break;
    if (Done < 0 && errno != EINTR) return Result;
    if (Tries == StopGraceSeconds * 100)
      kill(Child, SIGKILL);  // a hung SDL program ignores SIGTERM
    usleep(10000);
  }
  Result.MaxRssKib = Usage.ru_maxrss;
  Result.Exited = WIFEXITED(Status);
  Result.ExitCode = Result.Exited ? WEXITSTATUS(Status) : -WTERMSIG(Status);
  return Result;
}

// The rest of the line that starts with Key followed by a space, or null.
const char* ValuesOf(const char* Text, const char* Key) {
  const size_t KeyLength = std::strlen(Key);
  for (const char* Line = Text; Line && *Line;) {
    if (std::strncmp(Line, Key, KeyLength) == 0 && Line[KeyLength] == ' ')
      return Line + KeyLength + 1;
    Line = std::strchr(Line, '\n');
    if (Line) ++Line;
  }
  return nullptr;
}

double NumberOf(const char* Text, const char* Key, double Missing) {
  const char* Values = ValuesOf(Text, Key);
  return Values ? std::strtod(Values, nullptr) : Missing;
}

void CopyWord(const char* From, char* To, size_t Size) {
  size_t Length = 0;
  while (From && From[Length] && From[Length] != ' ' && From[Length] != '\n' && Length + 1 < Size)
    To[Length] = From[Length], ++Length;
  To[Length] = 0;
}

void CopyLine(const char* From, char* To, size_t Size) {
  size_t Length = 0;
  while (From && From[Length] && From[Length] != '\n' && Length + 1 < Size)
    To[Length] = From[Length], ++Length;
  To[Length] = 0;
}

OursRun RunOurs() {
  OursRun Run = {};
  char Frames[16], Warmup[16];
  std::snprintf(Frames, sizeof Frames, "%d", Settings.Frames);
  std::snprintf(Warmup, sizeof Warmup, "%d", Settings.Warmup);
  char* Argv[] = {const_cast<char*>("blastboard_bench"),
                  const_cast<char*>("--ours-only"),
                  const_cast<char*>("--frames"),
                  Frames,
                  const_cast<char*>("--warmup"),
                  Warmup,
                  nullptr};
  const ChildResult Child =
      RunChild(SelfPath, Argv, nullptr, nullptr, false, nullptr, ChildTimeoutSeconds);
  Run.MaxRssKib = Child.MaxRssKib;
  Run.Frames = int(NumberOf(Output, "frames", 0));
  Run.Ok = Child.Exited && Child.ExitCode == 0 && Run.Frames > 0;
  if (!Run.Ok) {
    std::fprintf(stderr,
                 "blastboard_bench: the frame-loop child failed (exit %d); its output:\n%s\n",
                 Child.ExitCode, Output);
    return Run;
  }
  Run.MeanMs = NumberOf(Output, "frame_ns_mean", 0) / 1e6;
  Run.MedianMs = NumberOf(Output, "frame_ns_median", 0) / 1e6;
  Run.P99Ms = NumberOf(Output, "frame_ns_p99", 0) / 1e6;
  Run.MaxMs = NumberOf(Output, "frame_ns_max", 0) / 1e6;
  for (int S = 0; S < SliceCount; ++S) {
    char Key[64];
    std::snprintf(Key, sizeof Key, "slice_ns %s", SliceNames[S]);
    const char* Values = ValuesOf(Output, Key);
    if (Values) {
      char* After = nullptr;
      std::strtod(Values, &After);  // the mean; the median follows
      Run.SliceMedianMs[S] = std::strtod(After, nullptr) / 1e6;
    }
  }
  for (int Phase = PhaseEvents; Phase < PhaseCount; ++Phase) {
    char Key[64];
    std::snprintf(Key, sizeof Key, "allocs %s", PhaseName(Phase));
    const char* Values = ValuesOf(Output, Key);
    char* Cursor = const_cast<char*>(Values);
    for (int Source = 0; Cursor && Source < SourceCount; ++Source)
      Run.Allocs[Phase][Source] = std::strtoull(Cursor, &Cursor, 10);
  }
  Run.VmHwmKib = long(NumberOf(Output, "vmhwm_kib", -1));
  CopyWord(ValuesOf(Output, "video_driver"), DriverName, sizeof DriverName);
  CopyWord(ValuesOf(Output, "renderer"), RendererName, sizeof RendererName);
  CopyLine(ValuesOf(Output, "renderer"), RendererLine, sizeof RendererLine);
  ImagesLoaded = int(NumberOf(Output, "images_loaded", -1));
  const char* Scores = ValuesOf(Output, "scores");
  if (Scores) std::sscanf(Scores, "%d %d", &RedScore, &BlueScore);
  if (NumberOf(Output, "board_unchanged", 0) != 1) BoardUnchanged = 0;
  return Run;
}

// The renderer the peer is told to use: the one our side reported, else the one the
// environment names; null for SDL's own pick.
const char* PeerRenderer() {
  if (std::strcmp(RendererName, "?") != 0 && std::strcmp(RendererName, "none") != 0)
    return RendererName;
  const char* Name = std::getenv("SDL_RENDER_DRIVER");
  return Name && *Name ? Name : nullptr;
}

// The peer's command: testsprite2 in its own folder (it loads icon.bmp from there), told to
// use our renderer, with the two hints the layer sets for its renderer (unless the
// environment sets them) so that both draw the same way: batching on (naming a renderer turns
// it off otherwise) and the software renderer's present without a hidden GL context.
const char* PeerEnvironment[8];
char* PeerArgv[16];
char PeerFolder[PathSize];
char PeerSpritesText[16];

void MakePeerCommand() {
  const char* Hints[][2] = {{"SDL_RENDER_BATCHING", "1"}, {"SDL_FRAMEBUFFER_ACCELERATION", "0"}};
  int Count = 0;
  for (const auto& Hint : Hints) {
    if (std::getenv(Hint[0]) || Settings.PeerPlain) continue;
    PeerEnvironment[Count++] = Hint[0];
    PeerEnvironment[Count++] = Hint[1];
  }
  PeerEnvironment[Count] = nullptr;

  std::snprintf(PeerFolder, sizeof PeerFolder, "%s", Settings.PeerPath);
  char* Slash = std::strrchr(PeerFolder, '/');
  if (Slash)
    *Slash = 0;
  else
    std::snprintf(PeerFolder, sizeof PeerFolder, ".");
  std::snprintf(PeerSpritesText, sizeof PeerSpritesText, "%d", Settings.PeerSprites);
  Count = 0;
  PeerArgv[Count++] = const_cast<char*>("testsprite2");
  PeerArgv[Count++] = const_cast<char*>("--geometry");
  PeerArgv[Count++] = const_cast<char*>("1280x720");
  PeerArgv[Count++] = const_cast<char*>("--info");
  PeerArgv[Count++] = const_cast<char*>("render");
  if (PeerRenderer()) {
    PeerArgv[Count++] = const_cast<char*>("--renderer");
    PeerArgv[Count++] = const_cast<char*>(PeerRenderer());
  }
  if (Settings.PeerBlend) {
    PeerArgv[Count++] = const_cast<char*>("--blend");
    PeerArgv[Count++] = const_cast<char*>(Settings.PeerBlend);
  }
  PeerArgv[Count++] = PeerSpritesText;
  PeerArgv[Count] = nullptr;
}

void PrintPeerCommand() {
  std::printf("peer: (cd %s &&", PeerFolder);
  for (int I = 0; PeerEnvironment[I]; I += 2)
    std::printf(" %s=%s", PeerEnvironment[I], PeerEnvironment[I + 1]);
  std::printf(" %s", Settings.PeerPath);
  for (int I = 1; PeerArgv[I]; ++I) std::printf(" %s", PeerArgv[I]);
  std::printf("), stopped after its first 5-second report\n");
}

PeerRun RunPeer() {
  PeerRun Run = {};
  const ChildResult Child = RunChild(Settings.PeerPath, PeerArgv, PeerFolder, PeerEnvironment, true,
                                     PeerFpsMarker, PeerTimeoutSeconds);
  Run.MaxRssKib = Child.MaxRssKib;
  const char* Marker = std::strstr(Output, PeerFpsMarker);
  if (Marker) {
    const char* Number = Marker;
    while (Number > Output && Number[-1] == ' ') --Number;
    while (Number > Output && ((Number[-1] >= '0' && Number[-1] <= '9') || Number[-1] == '.'))
      --Number;
    Run.Fps = std::strtod(Number, nullptr);
  }
  // testsprite2 --info render: "Current renderer:" then "  Renderer <name>:".
  const char* Current = std::strstr(Output, "Current renderer:");
  const char* Named = Current ? std::strstr(Current, "Renderer ") : nullptr;
  if (Named) {
    CopyWord(Named + 9, PeerRendererName, sizeof PeerRendererName);
    char* Colon = std::strchr(PeerRendererName, ':');
    if (Colon) *Colon = 0;
  }
  Run.Ok = Run.Fps > 0;
  if (!Run.Ok)
    std::fprintf(stderr,
                 "blastboard_bench: the peer gave no frame rate (exit %d); its output:\n%s\n",
                 Child.ExitCode, Output);
  return Run;
}

bool RunStartupChild(int Index) {
  char Clock[32];
  char* Argv[] = {const_cast<char*>("blastboard_bench"), const_cast<char*>("--startup"),
                  const_cast<char*>("--t0"), Clock, nullptr};
  std::snprintf(Clock, sizeof Clock, "%lld", (long long)MonotonicNs());
  const ChildResult Child =
      RunChild(SelfPath, Argv, nullptr, nullptr, false, nullptr, ChildTimeoutSeconds);
  StartupMs[Index] = NumberOf(Output, "startup_ns", -1) / 1e6;
  StartupBeforeMainMs[Index] = NumberOf(Output, "startup_before_main_ns", -1) / 1e6;
  StartupPlatformMs[Index] = NumberOf(Output, "startup_platform_and_images_ns", -1) / 1e6;
  StartupFirstFrameMs[Index] = NumberOf(Output, "startup_first_frame_ns", -1) / 1e6;
  const bool Ok = Child.Exited && Child.ExitCode == 0 && StartupMs[Index] > 0;
  if (!Ok)
    std::fprintf(stderr, "blastboard_bench: the start-up child failed (exit %d); its output:\n%s\n",
                 Child.ExitCode, Output);
  return Ok;
}

// ---- Report --------------------------------------------------------------------------------

double Median(double* Values, int Count) {
  if (Count <= 0) return 0;
  std::sort(Values, Values + Count);
  return Count % 2 ? Values[Count / 2] : (Values[Count / 2 - 1] + Values[Count / 2]) / 2;
}

void Verdict(bool Applies, bool Met, const char* What) {
  if (!Applies) {
    std::printf("    target %s: information only in this configuration\n", What);
    return;
  }
  std::printf("    target %s: %s\n", What, Met ? "MET" : "MISSED");
  (Met ? TargetsMet : TargetsMissed) += 1;
}

void PrintEnvironment() {
  const char* Names[] = {"SDL_VIDEODRIVER", "DISPLAY", "SDL_RENDER_DRIVER",
                         "SDL_FRAMEBUFFER_ACCELERATION", "SDL_RENDER_BATCHING"};
  std::printf("environment:");
  for (const char* Name : Names) {
    const char* Value = std::getenv(Name);
    std::printf(" %s=%s", Name, Value && *Value ? Value : "(unset)");
  }
  std::printf("\n");
}

void ReportFrames(const OursRun* Runs, int Count) {
  double Medians[MaxPairs], P99s[MaxPairs], Maxes[MaxPairs], Slices[SliceCount][MaxPairs];
  int Good = 0;
  for (int I = 0; I < Count; ++I) {
    if (!Runs[I].Ok) continue;
    Medians[Good] = Runs[I].MedianMs;
    P99s[Good] = Runs[I].P99Ms;
    Maxes[Good] = Runs[I].MaxMs;
    for (int S = 0; S < SliceCount; ++S) Slices[S][Good] = Runs[I].SliceMedianMs[S];
    ++Good;
  }
  std::printf(
      "\n[1] Frame work (events, clear, rules, DrawBoard, DrawScores, flush + FlipScreen), %d "
      "frames\n"
      "    after %d warm-up, %d run(s); median over runs:\n",
      Settings.Frames, Settings.Warmup, Good);
  if (Good == 0) return;
  const double Typical = Median(Medians, Good), P99 = Median(P99s, Good), Max = Median(Maxes, Good);
  std::printf("    median %8.3f ms  = %5.1f %% of a 60 Hz period, %5.1f %% of a 144 Hz period\n",
              Typical, Typical / (1000.0 / 60) * 100, Typical / (1000.0 / 144) * 100);
  std::printf("    p99    %8.3f ms  = %5.1f %% of a 60 Hz period, %5.1f %% of a 144 Hz period\n",
              P99, P99 / (1000.0 / 60) * 100, P99 / (1000.0 / 144) * 100);
  std::printf("    max    %8.3f ms\n", Max);
  std::printf("    median per slice:");
  for (int S = 0; S < SliceCount; ++S)
    std::printf(" %s %.3f ms%s", SliceNames[S], Median(Slices[S], Good),
                S + 1 < SliceCount ? "," : "\n");
}

void ReportPeer(int Count, bool SoftwareTargets) {
  std::printf(
      "\n[2] Against the peer: testsprite2, %d sprites of 32 x 32 at 1280 x 720, renderer %s,\n"
      "    alternating ours / peer; per-frame time = mean frame (ours) vs 1000 / its fps over 5 "
      "s:\n",
      Settings.PeerSprites, PeerRendererName);
  std::printf("    pair   ours ms   peer ms  (peer fps)   ours/peer\n");
  double Ratios[MaxPairs];
  int Good = 0;
  for (int I = 0; I < Count; ++I) {
    if (!Ours[I].Ok || !Peers[I].Ok) {
      std::printf("    %4d   (failed)\n", I + 1);
      continue;
    }
    const double PeerMs = 1000.0 / Peers[I].Fps;
    Ratios[Good] = Ours[I].MeanMs / PeerMs;
    std::printf("    %4d   %7.3f   %7.3f  (%8.1f)   %9.3f\n", I + 1, Ours[I].MeanMs, PeerMs,
                Peers[I].Fps, Ratios[Good]);
    ++Good;
  }
  if (Good == 0) return;
  const double Ratio = Median(Ratios, Good);
  std::printf("    median ratio ours/peer: %.3f (ours takes %.0f %% of the peer's frame time)\n",
              Ratio, Ratio * 100);
  if (std::strcmp(PeerRendererName, RendererName) != 0)
    std::printf("    WARNING: the peer ran on renderer %s, ours on %s\n", PeerRendererName,
                RendererName);
  Verdict(SoftwareTargets, Ratio <= RatioTarget, "ratio <= 0.6");
}

void ReportAllocations(int Count, bool OnX11, bool Applies) {
  unsigned long long Totals[PhaseCount][SourceCount] = {};
  long long Frames = 0;
  for (int I = 0; I < Count; ++I) {
    if (!Ours[I].Ok) continue;
    Frames += Ours[I].Frames;
    for (int Phase = 0; Phase < PhaseCount; ++Phase)
      for (int Source = 0; Source < SourceCount; ++Source)
        Totals[Phase][Source] += Ours[I].Allocs[Phase][Source];
  }
  std::printf(
      "\n[3] Heap allocations per steady-state frame, whole process (%lld measured frames):\n",
      Frames);
  if (Frames == 0) return;
  unsigned long long Stray = 0;
  for (int Phase = PhaseEvents; Phase < PhaseCount; ++Phase) {
    const unsigned long long All =
        Totals[Phase][SourceOther] + Totals[Phase][SourceX11] + Totals[Phase][SourceGl];
    if (Phase != PhasePresent) {
      std::printf("    %-34s %8.2f  (%llu in all", PhaseName(Phase), double(All) / Frames, All);
      if (All) {
        std::printf(":");
        for (int Source = 0; Source < SourceCount; ++Source)
          std::printf(" %llu %s", Totals[Phase][Source], SourceName(Source));
      }
      std::printf(")\n");
      Stray += All;
      continue;
    }
    std::printf("    %-34s %8.2f  (%llu in all)\n", "present (X11 client libraries)",
                double(Totals[Phase][SourceX11]) / Frames, Totals[Phase][SourceX11]);
    std::printf("    %-34s %8.2f  (%llu in all)\n", "present (GL driver)",
                double(Totals[Phase][SourceGl]) / Frames, Totals[Phase][SourceGl]);
    std::printf("    %-34s %8.2f  (%llu in all)\n", "present (anything else)",
                double(Totals[Phase][SourceOther]) / Frames, Totals[Phase][SourceOther]);
    Stray += Totals[Phase][SourceOther] + Totals[Phase][SourceGl];
  }
  const unsigned long long X11 = Totals[PhasePresent][SourceX11];
  if (OnX11)
    Verdict(Applies, Stray == 0, "none outside the X11 client libraries inside the present");
  else
    Verdict(Applies, Stray == 0 && X11 == 0, "0 per frame");
}

void ReportStartup(int Count, bool Applies) {
  std::printf(
      "\n[4] Start-up: fork of the process to its first flipped picture (StartPlatform, "
      "LoadImageSet,\n"
      "    clear, DrawBoard, FlipScreen), %d run(s):\n",
      Count);
  if (Count == 0) return;
  double All[MaxStartupRuns];
  std::copy(StartupMs, StartupMs + Count, All);
  const double Ms = Median(All, Count);
  std::printf("    median %.1f ms (min %.1f, max %.1f)", Ms, All[0], All[Count - 1]);
  std::copy(StartupBeforeMainMs, StartupBeforeMainMs + Count, All);
  std::printf(";  medians of its parts: exec and loading %.1f ms,", Median(All, Count));
  std::copy(StartupPlatformMs, StartupPlatformMs + Count, All);
  std::printf(" StartPlatform + images %.1f ms,", Median(All, Count));
  std::copy(StartupFirstFrameMs, StartupFirstFrameMs + Count, All);
  std::printf(" first frame %.1f ms\n", Median(All, Count));
  Verdict(Applies, Ms <= StartupTargetMs, "<= 150 ms (under Xvfb)");
}

void ReportMemory(int Count, bool SoftwareTargets) {
  long Peak = -1, PeakRusage = -1, PeerPeak = -1;
  for (int I = 0; I < Count; ++I) {
    if (Ours[I].Ok)
      Peak = std::max(Peak, Ours[I].VmHwmKib), PeakRusage = std::max(PeakRusage, Ours[I].MaxRssKib);
    if (Peers[I].Ok) PeerPeak = std::max(PeerPeak, Peers[I].MaxRssKib);
  }
  std::printf(
      "\n[5] Peak resident memory of the frame-loop child: %.1f MiB (VmHWM; getrusage ru_maxrss "
      "%.1f MiB)",
      Peak / 1024.0, PeakRusage / 1024.0);
  if (PeerPeak > 0) std::printf("; the peer: %.1f MiB", PeerPeak / 1024.0);
  std::printf("\n");
  Verdict(SoftwareTargets, Peak > 0 && Peak / 1024.0 <= PeakRssTargetMib,
          "<= 40 MiB with the software renderer");
}

int RunFull() {
  if (readlink("/proc/self/exe", SelfPath, sizeof SelfPath - 1) <= 0) {
    std::fprintf(stderr, "blastboard_bench: cannot find its own executable\n");
    return 1;
  }
  bool HavePeer = !Settings.NoPeer;
  if (HavePeer && access(Settings.PeerPath, X_OK) != 0) {
    std::printf("peer: %s not found (Debian package libsdl2-tests); running without it\n",
                Settings.PeerPath);
    HavePeer = false;
  }
  std::printf(
      "blastboard benchmark: the match frame over a busy board (704 cells in three colours, six "
      "unlit\n"
      "bombs, both cursors, two three-digit scores) on the SDL layer, pacing off\n");
  PrintEnvironment();

  bool AllRan = true;
  for (int I = 0; I < Settings.Pairs; ++I) {
    Ours[I] = RunOurs();
    AllRan &= Ours[I].Ok;
    if (HavePeer) {
      if (I == 0) {
        MakePeerCommand();
        PrintPeerCommand();
      }
      Peers[I] = RunPeer();
      AllRan &= Peers[I].Ok;
    }
    std::printf("  pair %d: ours %.3f ms mean", I + 1, Ours[I].MeanMs);
    if (HavePeer) std::printf(", peer %.3f ms", Peers[I].Fps > 0 ? 1000.0 / Peers[I].Fps : 0.0);
    std::printf("\n");
    std::fflush(stdout);
  }
  int StartupCount = 0;
  for (int I = 0; I < Settings.StartupRuns; ++I) {
    if (!RunStartupChild(StartupCount)) {
      AllRan = false;
      continue;
    }
    ++StartupCount;
  }

  if (ImagesLoaded != 6) {
    std::printf(
        "\nFAILED: %d of the 6 images loaded: the frame is not the game's (is media/ here?)\n",
        ImagesLoaded);
    AllRan = false;
  }
  const bool Software = std::strcmp(RendererName, "software") == 0;
  const bool OnX11 = std::strcmp(DriverName, "x11") == 0;
  std::printf(
      "\nours: video driver %s, renderer %s; images loaded %d of 6; scores %d red, %d blue; board "
      "%s\n",
      DriverName, RendererLine, ImagesLoaded, RedScore, BlueScore,
      BoardUnchanged ? "unchanged by the frames" : "CHANGED by the frames");
  ReportFrames(Ours, Settings.Pairs);
  if (HavePeer) ReportPeer(Settings.Pairs, Software);
  ReportAllocations(Settings.Pairs, OnX11, Software);
  ReportStartup(StartupCount, OnX11 && Software);
  ReportMemory(Settings.Pairs, Software);
  std::printf("\ntargets: %d met, %d missed%s\n", TargetsMet, TargetsMissed,
              AllRan ? "" : "; SOME RUNS FAILED");
  return AllRan ? 0 : 1;
}

}  // namespace

int main(int Count, char** Arguments) {
  if (!ParseArguments(Count, Arguments)) {
    Usage();
    return 2;
  }
  if (Settings.Root && chdir(Settings.Root) != 0) {
    std::fprintf(stderr, "blastboard_bench: cannot enter %s: %s\n", Settings.Root,
                 std::strerror(errno));
    return 2;
  }
  struct stat Info;
  if (stat("media/siro.png", &Info) != 0)
    std::fprintf(
        stderr,
        "blastboard_bench: no media/ here: run it from the repository root or give --root\n");
  if (Settings.OursOnly)
    return RunFrameLoop(Settings.Warmup, Settings.Frames, !Settings.NoStackWalk);
  if (Settings.StartupOnly) return RunStartup(std::atoll(Settings.ParentClock));
  if (Settings.GameWithJoypad) return RunGameWithJoypad();
  return RunFull();
}
