// alloc_count.h -- heap allocations of the whole process, counted per phase of the frame.
#pragma once

#include <cstdint>

// What the frame is doing when an allocation happens; set by the frame loop.
enum AllocPhase : int {
  PhaseOutside = 0,  // start-up, warm-up, shut-down: not counted as frame work
  PhaseEvents,
  PhaseClear,
  PhaseRules,
  PhaseDrawBoard,
  PhaseDrawScores,
  PhaseFlush,  // the renderer runs the queued draws
  PhasePresent,
  PhaseCount
};

// Where an allocation made during a counted phase came from: the innermost frame of the
// call stack that lies in a known library decides.
enum AllocSource : int {
  SourceOther = 0,
  SourceX11,  // libX11, libxcb and the other X client libraries
  SourceGl,   // libGL, Mesa's drivers, LLVM
  SourceCount
};

const char* PhaseName(int Phase);
const char* SourceName(int Source);

void SetAllocPhase(int Phase);

// Records where the X and GL libraries lie in memory (they are loaded by StartPlatform) and
// readies the stack walker; call after StartPlatform, before the counted frames.
void StartAllocSourceTracking();

void ResetAllocCounts();
uint64_t AllocCount(int Phase, int Source);
