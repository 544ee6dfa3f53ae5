// frame_driver.h -- runs match frames against the scripted platform and reads its log back.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "match/key_table.h"
#include "match/match_state.h"
#include "platform/fake_platform.h"
#include "platform/platform.h"
#include "view/board_view.h"
#include "view/title_view.h"

// A fresh fake, a fresh match and loaded pictures; the first frame to run is frame 1, as in
// the game, where the prompt's flip comes first.
inline void StartFrameTest() {
  FakeReset();
  ResetMatch();
  LoadImageSet();
  MakeTextColor();
  FlipScreen();
}

// One frame of the rules, then the flip that ends it.
inline void RunRulesFrame() {
  MoveCursors();
  PlaceBombs();
  UpdateBombs();
  FlipScreen();
}

// One frame as the match loop plays it: rules, board, scores, flip.
inline void RunDrawnFrame() {
  MoveCursors();
  PlaceBombs();
  UpdateBombs();
  DrawBoard();
  DrawScores();
  FlipScreen();
}

inline void HoldKeys(std::initializer_list<int> Codes, int From, int To) {
  for (int Code : Codes) FakeHoldKey(Code, From, To);
}

inline void PlaceCursor(int Player, int X, int Y) {
  Match.Players[Player] = PlayerState{X, Y, 0};
}

inline BombSlot PlacedBomb(int X, int Y) {
  return BombSlot{X, Y, 0.0, 1, 0};
}
inline BombSlot LitBomb(int X, int Y, int Fuse) {
  return BombSlot{X, Y, double(Fuse), 1, 1};
}
inline BombSlot FreeSlot(int X, int Y) {
  return BombSlot{X, Y, 0.0, 0, 0};
}

inline bool SameSlot(const BombSlot& A, const BombSlot& B) {
  return A.X == B.X && A.Y == B.Y && A.Fuse == B.Fuse && A.Placed == B.Placed && A.Lit == B.Lit;
}

inline ::testing::AssertionResult SlotIs(const BombSlot& Actual, const BombSlot& Expected) {
  if (SameSlot(Actual, Expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "slot {X " << Actual.X << ", Y " << Actual.Y << ", Fuse " << Actual.Fuse << ", Placed "
         << Actual.Placed << ", Lit " << Actual.Lit << "}, expected {X " << Expected.X << ", Y "
         << Expected.Y << ", Fuse " << Expected.Fuse << ", Placed " << Expected.Placed << ", Lit "
         << Expected.Lit << "}";
}

// The logged calls of one kind made in Frame, in order.
inline std::vector<FakeCall> CallsIn(int Frame, FakeCallKind Kind) {
  std::vector<FakeCall> Calls;
  for (int I = 0; I < FakeLogLength(); ++I)
    if (FakeLogAt(I).Frame == Frame && FakeLogAt(I).Kind == Kind) Calls.push_back(FakeLogAt(I));
  return Calls;
}

// The logged calls of every kind made in Frame, in order.
inline std::vector<FakeCall> AllCallsIn(int Frame) {
  std::vector<FakeCall> Calls;
  for (int I = 0; I < FakeLogLength(); ++I)
    if (FakeLogAt(I).Frame == Frame) Calls.push_back(FakeLogAt(I));
  return Calls;
}

inline int CellPixelX(int X) {
  return 128 + X * 32;
}
inline int CellPixelY(int Y) {
  return 16 + Y * 32;
}

// How many images were drawn at the top-left corner of cell (X, Y) with Image in Frame.
inline int DrawsAt(int Frame, int X, int Y, int Image) {
  int Count = 0;
  for (const FakeCall& Call : CallsIn(Frame, CallDrawImage))
    if (Call.X == CellPixelX(X) && Call.Y == CellPixelY(Y) && Call.Value == Image) ++Count;
  return Count;
}

// The image drawn for cell (X, Y) in the board pass (the first 704 draws) of Frame.
inline int CellImageDrawn(int Frame, int X, int Y) {
  const std::vector<FakeCall> Draws = CallsIn(Frame, CallDrawImage);
  const std::size_t Index = std::size_t(Y) * BoardColumns + X;
  return Index < Draws.size() ? Draws[Index].Value : -100;
}

// The score texts drawn in Frame: player 1's then player 2's.
inline std::vector<std::string> ScoreTextsIn(int Frame) {
  std::vector<std::string> Texts;
  for (const FakeCall& Call : CallsIn(Frame, CallDrawText)) Texts.push_back(Call.Text);
  return Texts;
}
