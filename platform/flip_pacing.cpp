// flip_pacing.cpp -- the flip pacing decisions: deadline schedule, vsync trial and probe, trust.
#include "platform/flip_pacing.h"

#include <algorithm>

static constexpr int ProbeAfterTrialFlip = 3;  // the probe sleeps after this trial flip's present
static constexpr int FirstTrialGap = 8;        // deadline-paced flips before a trial is run again
static constexpr int LongestTrialGap = 512;    // the gap doubles up to this (about 8 s at 60 Hz)

enum TrialVerdict { TrialVoid, TrialFailed, TrialTrusted };

// Sets the period a flip, fraction of a tick included; the fractions owed start at none.
static void SetPeriod(FlipPacer& Pacer, TickPeriod Period) {
  Pacer.Period = Period.Whole > 0 ? Period.Whole : 1;
  Pacer.PeriodRest = 0;
  Pacer.PeriodDivisor = 1;
  Pacer.Carried = 0;
  if (Period.Whole > 0 && Period.Divisor > 0 && Period.Rest < Period.Divisor) {
    Pacer.PeriodRest = Period.Rest;
    Pacer.PeriodDivisor = Period.Divisor;
  }
}

void StartFlipPacer(FlipPacer& Pacer, TickPeriod Period, bool VsyncRequested) {
  Pacer = FlipPacer{};
  SetPeriod(Pacer, Period);
  Pacer.ProbeAllowed = VsyncRequested;
  Pacer.TrialGap = FirstTrialGap;
  // The trial starts at the first flip: until it ends nothing sleeps, so a real vsync is not
  // fought even once.
  if (VsyncRequested) Pacer.Mode = ProbeVsync;
}

void StartFlipPacer(FlipPacer& Pacer, uint64_t Period, bool VsyncRequested) {
  TickPeriod Whole;
  Whole.Whole = Period;
  StartFlipPacer(Pacer, Whole, VsyncRequested);
}

void ChangeFlipPeriod(FlipPacer& Pacer, TickPeriod Period) {
  FlipPacer Wanted;
  SetPeriod(Wanted, Period);
  if (Wanted.Period == Pacer.Period &&
      Wanted.PeriodRest * Pacer.PeriodDivisor == Pacer.PeriodRest * Wanted.PeriodDivisor)
    return;
  SetPeriod(Pacer, Period);
  if (!Pacer.Anchored) return;  // no flip yet: the first one anchors the schedule anyway
  Pacer.RateChanged = true;
  // A vsync that waits adds its own wait to the hold: half a period keeps the interval within
  // one and a half.
  Pacer.HoldUntil = Pacer.LastPresent + (Pacer.Mode == PaceByDeadline ? Pacer.Period
                                                                        : Pacer.Period / 2);
  // A trial's or a trusted vsync's intervals were measured at the old rate: a new trial starts
  // at the next flip. On deadlines nothing more changes: a trial now would run flips without
  // sleeps.
  if (Pacer.Mode != PaceByDeadline) {
    Pacer.Mode = ProbeVsync;
    Pacer.TrialFlip = 0;
  }
}

uint64_t HoldPresent(FlipPacer& Pacer) {
  const uint64_t Until = Pacer.HoldUntil;
  Pacer.HoldUntil = 0;
  return Until;
}

// The deadline one refresh after Deadline: the fractions of a tick are carried from flip to
// flip, so that 6001 flips at 59.52 Hz end where 6001 refreshes do, not a tick a flip early.
static uint64_t OnePeriodAfter(FlipPacer& Pacer, uint64_t Deadline) {
  Pacer.Carried += Pacer.PeriodRest;
  uint64_t Next = Deadline + Pacer.Period;
  if (Pacer.Carried >= Pacer.PeriodDivisor) {
    Pacer.Carried -= Pacer.PeriodDivisor;
    ++Next;
  }
  return Next;
}

// Starts the deadline schedule again after a present that ended at AfterPresent, so that the
// next present ends a full period after this one: the next frame is expected to cost what the
// last one on schedule did. A frame that alone takes more than a period sleeps not at all.
static uint64_t RestartSchedule(FlipPacer& Pacer, uint64_t AfterPresent) {
  const uint64_t Period = Pacer.Period;
  Pacer.Deadline = AfterPresent + (Pacer.FrameCost < Period ? Period - Pacer.FrameCost : 0);
  return Pacer.Deadline;
}

// Moves the deadline schedule on by one flip for a present that ended at AfterPresent and
// answers this flip's deadline. The deadline advances from the previous deadline, not from the
// present's end, so slow presents cost nothing on average. A present some periods late (the
// game got no processor for a while on a busy machine) keeps the schedule: the flips after it
// skip their sleeps until they are back on it, and a match keeps its length. One more than a
// period late after a wait on purpose (a pause, a wait for a key), or later than the catch-up
// limit (a stall), restarts the schedule: no burst of flips to catch up, not even one short
// interval.
static uint64_t AdvanceDeadline(FlipPacer& Pacer, uint64_t AfterPresent) {
  if (!Pacer.Anchored) {
    Pacer.Anchored = true;
    Pacer.Deadline = AfterPresent;
    return AfterPresent;
  }
  if (Pacer.RateChanged) {
    // The present was held to a new period after the last: the schedule starts from it.
    Pacer.RateChanged = false;
    Pacer.Waited = false;
    return RestartSchedule(Pacer, AfterPresent);
  }
  const uint64_t Next = OnePeriodAfter(Pacer, Pacer.Deadline);
  const uint64_t Limit = (Pacer.Waited ? 1 : LatePeriodsCaughtUp) * Pacer.Period;
  Pacer.Waited = false;
  if (AfterPresent > Next + Limit) return RestartSchedule(Pacer, AfterPresent);
  // A caller that returned before the planned time leaves no cost to measure.
  Pacer.FrameCost = AfterPresent > Pacer.LastReturn ? AfterPresent - Pacer.LastReturn : 0;
  Pacer.Deadline = Next;
  return Next;
}

// Distance between two tick counts.
static uint64_t Gap(uint64_t A, uint64_t B) {
  return A > B ? A - B : B - A;
}

// True when Interval is within Tolerance of a whole number (at least one) of Pitch.
static bool OnGrid(uint64_t Interval, uint64_t Pitch, uint64_t Tolerance) {
  const uint64_t Refreshes = std::max<uint64_t>(1, (Interval + Pitch / 2) / Pitch);
  return Gap(Interval, Refreshes * Pitch) <= Tolerance;
}

// Judges a finished trial. It ran without sleeps except a quarter period after one present,
// the probe. A present that waits for a real vsync absorbs that delay: every present end stays
// on the refresh grid and the probed interval is a whole number of refreshes like the others.
// Without one, the probed interval grows by the delay. The judgement is on present ends only,
// never on how long a present took: a slow present without vsync looks like a blocking one.
static TrialVerdict JudgeTrial(FlipPacer& Pacer) {
  const uint64_t Period = Pacer.Period;
  const uint64_t Tolerance = Period / 12;
  const uint64_t* Ends = Pacer.TrialEnds;
  const int Probed = ProbeAfterTrialFlip + 1;  // the interval that ends at Ends[Probed]

  constexpr int BaseCount = VsyncTrialFlips - 2;
  uint64_t Base[BaseCount];
  int Count = 0;
  for (int Flip = 1; Flip < VsyncTrialFlips; ++Flip)
    if (Flip != Probed) Base[Count++] = Ends[Flip] - Ends[Flip - 1];
  std::sort(Base, Base + BaseCount);
  const uint64_t Median = Base[BaseCount / 2];
  const uint64_t ProbedInterval = Ends[Probed] - Ends[Probed - 1];

  // Every present came back well within a period: nothing near this refresh rate waited.
  if (Base[BaseCount - 1] < Period * 3 / 4) return TrialFailed;

  // The grid's pitch: the usual interval, or its share when each frame spans several refreshes.
  const uint64_t Refreshes = std::max<uint64_t>(1, (Median + Period / 2) / Period);
  const uint64_t Pitch = Median / Refreshes;
  bool GridHeld = Pitch > 0 && Pitch >= Period / 2 && OnGrid(ProbedInterval, Pitch, Tolerance);
  for (int Index = 0; Index < BaseCount; ++Index)
    GridHeld = GridHeld && OnGrid(Base[Index], Pitch, Tolerance);
  if (GridHeld) {
    // A real vsync much faster than the reported rate would run the game fast: the timer rules.
    if (Pitch < Period - Period / 8) return TrialFailed;
    Pacer.TrustedInterval = Pitch;
    return TrialTrusted;
  }

  // The probe's delay went straight through while the flips around it kept the usual pace.
  const uint64_t Before = Ends[Probed - 1] - Ends[Probed - 2];
  const uint64_t After = Ends[Probed + 1] - Ends[Probed];
  if (Gap(ProbedInterval, Median + Period / 4) <= Tolerance && Gap(Before, Median) <= Tolerance &&
      Gap(After, Median) <= Tolerance)
    return TrialFailed;

  // Something else moved the intervals (a wait for a key, a slow frame): no verdict.
  return TrialVoid;
}

// One flip of a running trial: no sleep, except the probe.
static uint64_t TrialFlip(FlipPacer& Pacer, uint64_t AfterPresent, uint64_t Deadline) {
  Pacer.TrialEnds[Pacer.TrialFlip] = AfterPresent;
  const int Flip = Pacer.TrialFlip++;
  if (Pacer.TrialFlip < VsyncTrialFlips)
    return Flip == ProbeAfterTrialFlip ? AfterPresent + Pacer.Period / 4 : AfterPresent;

  switch (JudgeTrial(Pacer)) {
    case TrialTrusted:
      Pacer.Mode = TrustVsync;
      Pacer.TrustedFlips = 0;
      return AfterPresent;
    case TrialFailed:
      Pacer.ProbeAllowed = false;
      break;
    case TrialVoid:
      Pacer.FlipsToTrial = Pacer.TrialGap;
      Pacer.TrialGap = std::min(Pacer.TrialGap * 2, LongestTrialGap);
      break;
  }
  // The schedule kept advancing through the trial: this sleep pays back its fast flips.
  Pacer.Mode = PaceByDeadline;
  return Deadline;
}

// One flip while the vsync is trusted: no sleep, unless the flips have come clearly faster than
// the trusted refresh over the last window (the driver stopped waiting): then deadline pacing
// again from now, and a new trial later.
static uint64_t TrustedFlip(FlipPacer& Pacer, uint64_t AfterPresent) {
  uint64_t& Slot = Pacer.RecentEnds[Pacer.TrustedFlips % TrustedWindowFlips];
  const bool WindowFull = Pacer.TrustedFlips >= TrustedWindowFlips;
  const uint64_t WindowStart = Slot;
  Slot = AfterPresent;
  if (++Pacer.TrustedFlips >= 2 * TrustedWindowFlips) Pacer.TrustedFlips -= TrustedWindowFlips;
  // A late return followed by one on time shortens a window by less than a refresh: only a
  // whole refresh missing from the window counts.
  if (!WindowFull ||
      AfterPresent - WindowStart >= Pacer.TrustedInterval * (TrustedWindowFlips - 1)) {
    Pacer.Deadline = AfterPresent;  // the schedule follows, should the trust end
    return AfterPresent;
  }
  Pacer.Mode = PaceByDeadline;
  Pacer.FlipsToTrial = Pacer.TrialGap;
  Pacer.TrialGap = std::min(Pacer.TrialGap * 2, LongestTrialGap);
  return RestartSchedule(Pacer, AfterPresent);
}

void NoteWaitBeforeFlip(FlipPacer& Pacer) {
  Pacer.Waited = true;
}

uint64_t PlanFlip(FlipPacer& Pacer, uint64_t AfterPresent) {
  const uint64_t Deadline = AdvanceDeadline(Pacer, AfterPresent);
  uint64_t Until = Deadline;
  switch (Pacer.Mode) {
    case PaceByDeadline:
      if (Pacer.ProbeAllowed && Pacer.FlipsToTrial > 0 && --Pacer.FlipsToTrial == 0) {
        Pacer.Mode = ProbeVsync;
        Pacer.TrialFlip = 0;
      }
      break;
    case ProbeVsync:
      Until = TrialFlip(Pacer, AfterPresent, Deadline);
      break;
    case TrustVsync:
      Until = TrustedFlip(Pacer, AfterPresent);
      break;
  }
  Pacer.LastReturn = std::max(Until, AfterPresent);
  Pacer.LastPresent = AfterPresent;
  return Until;
}
