// flip_pacing.h -- when a flip may return: one flip per display refresh, by a deadline timer or by
// a vsync that a probe has shown to be real. Pure decisions on tick counts: no clock, no sleep.
//
// Times are unsigned 64-bit ticks of any one clock (the SDL side passes performance-counter
// values). The caller presents, reads the clock, asks PlanFlip, and sleeps until the answer.
#pragma once

#include "platform/refresh_rate.h"

#include <cstdint>

enum FlipPacingMode : uint8_t {
  PaceByDeadline,  // sleep to a deadline that advances one period per flip
  ProbeVsync,      // a short trial without sleeps: does the present wait for a real vsync?
  TrustVsync,      // the present waits for the vertical refresh: never sleep on top of it
};

constexpr int VsyncTrialFlips = 7;       // flips in one vsync trial
constexpr int TrustedWindowFlips = 16;   // flips over which a trusted vsync is checked
// A flip at most this many periods late keeps the schedule (about a second at 60 Hz): the lost
// time is made up by flips without sleeps, which the players see as a short fast-forward, so
// anything longer is taken as a stall and dropped instead.
constexpr int LatePeriodsCaughtUp = 60;

struct FlipPacer {
  uint64_t Period = 1;      // whole ticks per display refresh, as the display reports it
  uint64_t PeriodRest = 0;  // and the fraction of a tick beyond them: PeriodRest / PeriodDivisor
  uint64_t PeriodDivisor = 1;
  uint64_t Carried = 0;     // fractions of a tick the deadlines owe, in 1 / PeriodDivisor
  bool Waited = false;      // the caller waited for an event since the latest flip
  FlipPacingMode Mode = PaceByDeadline;
  bool Anchored = false;      // false until the first flip: no deadline yet
  uint64_t Deadline = 0;      // the latest flip's deadline: the next one is a period later
  uint64_t LastReturn = 0;    // when the latest flip returned, as planned
  uint64_t LastPresent = 0;   // when the latest flip's present ended
  uint64_t HoldUntil = 0;     // after a rate change: the next present waits until then
  bool RateChanged = false;   // the next flip starts the schedule anew at the new period
  uint64_t FrameCost = 0;     // work and present of the latest frame that kept its schedule
  bool ProbeAllowed = false;  // vsync requested and no trial has definitely failed
  int FlipsToTrial = 0;       // deadline-paced flips left before the next trial starts
  int TrialGap = 0;           // deadline-paced flips between a void trial and the next
  int TrialFlip = 0;          // flips done in the running trial
  uint64_t TrialEnds[VsyncTrialFlips] = {};      // present ends of the running trial
  uint64_t TrustedInterval = 0;                  // refresh period that the trial measured
  int TrustedFlips = 0;                          // flips since the vsync became trusted
  uint64_t RecentEnds[TrustedWindowFlips] = {};  // present ends while trusted, a ring
};

// Starts pacing at Period ticks a flip, fraction of a tick included: the deadlines keep the
// exact rate over any number of flips (a whole Period of 0 is taken as 1). VsyncRequested: the
// renderer was asked to wait for the vertical refresh; it may or may not really do so, and only a
// trial of a few flips decides. Without it the pacer sleeps to deadlines for good. Call it again
// whenever the period or the vsync request changes.
void StartFlipPacer(FlipPacer& Pacer, TickPeriod Period, bool VsyncRequested);

// The same for a period of whole ticks.
void StartFlipPacer(FlipPacer& Pacer, uint64_t Period, bool VsyncRequested);

// The display's rate changed while the flips run (the window moved to another display, or the
// display took another mode), told between two flips: the flips take the new Period at once,
// with no burst of flips to catch up and no stall. The next present waits (HoldPresent) until a
// new period after the latest one on deadlines, half of one where a vsync may wait too, and the
// schedule starts again from it. A trusted or probed vsync is tried again at the new rate (a
// vsync that really waits follows the display; one trusted at the old rate is not yet known
// to). The same period again changes nothing.
void ChangeFlipPeriod(FlipPacer& Pacer, TickPeriod Period);

// Called right before each present: the time until which the caller sleeps before presenting;
// an answer not after the present's own time means no sleep. Only after ChangeFlipPeriod is it
// ever later: a change to a longer period would otherwise let the frame already under way come
// at the old, shorter interval.
uint64_t HoldPresent(FlipPacer& Pacer);

// Called right after each present with the time it returned (AfterPresent). Answers the time
// until which the caller sleeps before the flip returns; an answer <= AfterPresent means no
// sleep. The pacer assumes the caller does sleep until the answer. On the deadline schedule a
// slow present costs nothing in average rate. A flip that ends behind its deadline because the
// game got no processor for a while (a busy machine) is caught up by the next flips, which do
// not sleep, up to LatePeriodsCaughtUp periods; one that ends more than a period behind after
// the caller waited on purpose (NoteWaitBeforeFlip: a pause, a key wait), or further behind than
// that limit, starts the schedule again, without a burst of catch-up flips.
uint64_t PlanFlip(FlipPacer& Pacer, uint64_t AfterPresent);

// Tells the pacer that the caller has waited for an event (a key, the focus) since the latest
// flip: time spent so is not to be caught up.
void NoteWaitBeforeFlip(FlipPacer& Pacer);
