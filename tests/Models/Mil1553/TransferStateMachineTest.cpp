//===- TransferStateMachineTest.cpp - The 1553 transfer tables ------------===//
//
// The whole table is checked, all ten formats by nine states by three
// message types, against the word sequences of MIL-STD-1553B written out
// below as the transitions that do not fail.
//
//===----------------------------------------------------------------------===//

#include "TransferStateMachine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Used directly as the column index of a table three entries wide, so the three values must stay
// below 3.
constexpr uint32_t C = voMT_Cmd, D = voMT_Data, S = voMT_Stat;

// One transition that does not fail: in state From, message Msg leads to state To.
struct Step {
  uint32_t From;
  uint32_t Msg;
  uint32_t To;
};

struct Format {
  uint32_t Type;
  const char *Name;
  uint32_t Initial;
  std::vector<Step> Steps; // besides "Idle" answering "Idle"
};

// State numbers are the positions in the name list of the StateNames test. Format 2 thus goes from
// Receive Command (1) through Transmit Command (2), Transmit Status (4) and RT Transmit Data To RT
// (7) to Receive Status (3) and Idle (0). Format 1 also lists an entry for state 3, which its own
// sequence 2, 4, 6, 0 does not reach.
const std::vector<Format> &formats() {
  static const std::vector<Format> table = {
      {0, "DataBCtoRT", 1, {{1, C, 5}, {5, D, 3}, {3, S, 0}}},
      {1, "DataRTtoBC", 2, {{2, C, 4}, {4, S, 6}, {6, D, 0}, {3, S, 0}}},
      {2,
       "DataRTtoRT",
       1,
       {{1, C, 2}, {2, C, 4}, {4, S, 7}, {7, D, 3}, {3, S, 0}}},
      {3, "ModeNoData", 2, {{2, C, 4}, {4, S, 0}}},
      {4, "ModeRTtoBC", 2, {{2, C, 4}, {4, S, 6}, {6, D, 0}}},
      {5, "ModeBCtoRT", 1, {{1, C, 5}, {5, D, 3}, {3, S, 0}}},
      {6, "BcastDataBCtoRT", 1, {{1, C, 5}, {5, D, 0}}},
      {7, "BcastDataRTtoRT", 1, {{1, C, 2}, {2, C, 4}, {4, S, 7}, {7, D, 0}}},
      {8, "BcastModeNoData", 2, {{2, C, 0}}},
      {9, "BcastModeBCtoRT", 1, {{1, C, 5}, {5, D, 0}}},
  };
  return table;
}

TEST(TransferStateMachineTest, EveryEntryOfEveryFormat) {
  for (const Format &f : formats()) {
    uint32_t expected[9][3];
    // Everything starts as Error (8), except that the Idle row answers Idle. Format 0 differs: its
    // Idle row answers Error as well.
    for (uint32_t s = 0; s < 9; ++s)
      for (uint32_t m = 0; m < 3; ++m)
        expected[s][m] = (s == 0 && f.Type != 0) ? 0 : 8;
    // The listed steps then overwrite the default, so a transition left out of formats() is
    // expected to fail.
    for (const Step &step : f.Steps)
      expected[step.From][step.Msg] = step.To;
    for (uint32_t s = 0; s < 9; ++s)
      for (uint32_t m = 0; m < 3; ++m) {
        SCOPED_TRACE(std::string(f.Name) + " state " + std::to_string(s) +
                     " message " + std::to_string(m));
        EXPECT_EQ(expected[s][m], uint32_t(vorn_mil1553BusState(f.Type, s, m)));
      }
  }
}

// The first command of a format decides its initial state: 1 waits for a receive command, 2 for a
// transmit command.
TEST(TransferStateMachineTest, InitialStatesAndTypeNames) {
  for (const Format &f : formats()) {
    SCOPED_TRACE(f.Name);
    EXPECT_EQ(f.Initial, uint32_t(vorn_mil1553InitialState(f.Type)));
    EXPECT_STREQ(f.Name, vorn_mil1553TransferTypeName(f.Type));
  }
  EXPECT_STREQ("Unknown", vorn_mil1553TransferTypeName(10));
}

// A controller walks each format's normal sequence from its initial state
// and ends in "Idle" exactly after the last word group.
TEST(TransferStateMachineTest, NormalSequencesEndIdle) {
  struct Case {
    uint32_t Type;
    std::vector<uint32_t> Msgs;
  };
  // Written out separately from formats(), so the two descriptions check each other. Format 4, for
  // example, goes from 2 by C to 4, by S to 6 and by D to 0.
  const std::vector<Case> cases = {
      {0, {C, D, S}},       {1, {C, S, D}}, {2, {C, C, S, D, S}},
      {3, {C, S}},          {4, {C, S, D}}, {5, {C, D, S}},
      {6, {C, D}},          {7, {C, C, S, D}}, {8, {C}},
      {9, {C, D}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(vorn_mil1553TransferTypeName(c.Type));
    uint32_t state = vorn_mil1553InitialState(c.Type);
    for (size_t i = 0; i < c.Msgs.size(); ++i) {
      // Idle answers Idle in every format but 0, so a sequence that ended too early would still
      // finish at 0. This check catches it.
      EXPECT_NE(0u, state) << "idle before message " << i;
      state = vorn_mil1553BusState(c.Type, state, c.Msgs[i]);
      EXPECT_NE(8u, state) << "error at message " << i;
    }
    EXPECT_EQ(0u, state);
  }
}

// Formats 6 and 9 differ in name only: both take a command from 1 to 5 and data from 5 to 0.
TEST(TransferStateMachineTest, BroadcastFormatsWithControllerDataAgree) {
  for (uint32_t s = 0; s < 9; ++s)
    for (uint32_t m = 0; m < 3; ++m)
      EXPECT_EQ(vorn_mil1553BusState(6, s, m), vorn_mil1553BusState(9, s, m))
          << s << " " << m;
}

TEST(TransferStateMachineTest, StateNames) {
  const char *names[] = {"Idle",
                         "Receive Command",
                         "Transmit Command",
                         "Receive Status",
                         "Transmit Status",
                         "BC Transmit Data",
                         "RT Transmit Data To BC",
                         "RT Transmit Data To RT",
                         "Error"};
  for (uint32_t s = 0; s < 9; ++s)
    EXPECT_STREQ(names[s], vorn_mil1553BusStateName(s));
}

// Values outside the enumerations answer "Error" or "Unknown" instead of
// reading past the tables.
TEST(TransferStateMachineTest, OutOfRangeArguments) {
  struct Case {
    uint32_t Type, State, Msg;
  };
  // Each row puts one argument out of range and keeps the others valid. In {1, 0, 3} the state is
  // Idle, which answers 0 to valid messages, so the message has to be checked before that answer
  // is given.
  const Case cases[] = {{10, 0, 0},         {10, 1, 0},  {11, 2, 0},
                        {0xFFFFFFFFu, 0, 0}, {1, 9, 0},   {1, 0xFFFFFFFFu, 0},
                        {1, 0, 3},          {1, 2, 0xFFFFFFFFu}};
  for (const Case &c : cases)
    EXPECT_EQ(8u, uint32_t(vorn_mil1553BusState(c.Type, c.State, c.Msg)))
        << c.Type << " " << c.State << " " << c.Msg;
  EXPECT_EQ(8u, uint32_t(vorn_mil1553InitialState(10)));
  // As a signed number this value is negative, so a signed comparison against the upper bound
  // alone would let it through.
  EXPECT_EQ(8u, uint32_t(vorn_mil1553InitialState(0x80000000u)));
  EXPECT_STREQ("Unknown", vorn_mil1553TransferTypeName(11));
  EXPECT_STREQ("Unknown", vorn_mil1553TransferTypeName(0xFFFFFFFFu));
  EXPECT_STREQ("Unknown", vorn_mil1553BusStateName(9));
}

} // namespace
