//===- SpwLinkStateMachineTest.cpp - The SpaceWire link-state machine -----===//

#include "vorn/SpwLinkStateMachine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr vorn_SpwLinkState ER = voSLS_ErrorReset, EW = voSLS_ErrorWait,
                            RD = voSLS_Ready, ST = voSLS_Started,
                            CN = voSLS_Connecting, RN = voSLS_Run;

// One end of a link with its settings. The state of the other end is passed to update() on each
// call, so a test decides when one port sees the other move.
struct Port {
  vorn_SpwLinkState State;
  uint8_t AutoStart = 0, LinkStart = 0, Disabled = 0, Connected = 1;
  explicit Port(uint8_t autoStart, uint8_t linkStart)
      : AutoStart(autoStart), LinkStart(linkStart) {
    vorn_spwLsmInit(&State);
  }
  bool update(vorn_SpwLinkState other) {
    return vorn_spwLsmUpdate(&State, AutoStart, LinkStart, Disabled, Connected,
                             other) != 0;
  }
};

// Each row is a single update from a given state. A row names every input, so the order of the
// rows does not matter.
TEST(SpwLinkStateMachineTest, EveryTransition) {
  struct Case {
    vorn_SpwLinkState From;
    uint8_t AutoStart, LinkStart, Disabled, Connected;
    // From Ready, LinkStart alone is enough to reach Started, while AutoStart also needs the other
    // side at Started or beyond. Connecting goes on to Run if the other side is Connecting or Run;
    // otherwise it falls back to Started if the port may still start, or else to Ready.
    vorn_SpwLinkState Other, To;
  } cases[] = {
      {ER, 0, 0, 0, 1, ER, RD}, {ER, 0, 0, 1, 1, ER, ER},
      {ER, 0, 0, 0, 0, RN, ER}, {ER, 0, 0, 0, 2, RN, ER}, // only 1 connects
      {EW, 0, 0, 0, 2, ER, RD}, {EW, 0, 0, 1, 1, ER, EW},
      {EW, 1, 1, 0, 0, RN, EW}, {RD, 0, 1, 0, 0, RN, ER},
      {RD, 0, 1, 1, 1, RN, ER}, {RD, 0, 1, 0, 1, ER, ST},
      {RD, 1, 0, 0, 1, RD, RD}, {RD, 1, 0, 0, 1, ST, ST},
      {RD, 1, 0, 0, 1, CN, ST}, {RD, 1, 0, 0, 1, RN, ST},
      {RD, 0, 0, 0, 1, RN, RD}, {ST, 0, 1, 0, 0, RN, ER},
      {ST, 0, 1, 0, 1, ST, CN}, {ST, 0, 1, 0, 1, RN, CN},
      {ST, 0, 1, 0, 1, RD, ST}, {CN, 0, 1, 1, 1, RN, ER},
      {CN, 0, 0, 0, 1, CN, RN}, {CN, 0, 0, 0, 1, RN, RN},
      {CN, 0, 1, 0, 1, RD, ST}, {CN, 1, 0, 0, 1, ST, ST},
      {CN, 1, 0, 0, 1, RD, RD}, {CN, 0, 0, 0, 1, ST, RD},
      {RN, 0, 0, 0, 0, RN, ER}, {RN, 0, 0, 0, 1, CN, RN},
      {RN, 0, 1, 0, 1, RD, ST}, {RN, 1, 0, 0, 1, RD, RD},
      {RN, 1, 0, 0, 1, ST, ST}, {RN, 0, 0, 0, 1, ER, RD},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(vorn_spwLinkStateToStr(c.From)) + " other " +
                 vorn_spwLinkStateToStr(c.Other) + " auto " +
                 std::to_string(c.AutoStart) + " start " +
                 std::to_string(c.LinkStart) + " disabled " +
                 std::to_string(c.Disabled) + " connected " +
                 std::to_string(c.Connected));
    // The update changes the state in place, so it works on a copy and the row stays as it is.
    vorn_SpwLinkState s = c.From;
    int changed = vorn_spwLsmUpdate(&s, c.AutoStart, c.LinkStart, c.Disabled,
                                    c.Connected, c.Other);
    EXPECT_EQ(c.To, s);
    // The return value must be nonzero exactly when the state has changed.
    EXPECT_EQ(c.To != c.From, changed != 0);
  }
}

TEST(SpwLinkStateMachineTest, TwoStartingPortsReachRunTogether) {
  Port a(0, 1), b(0, 1);
  const vorn_SpwLinkState expected[] = {RD, ST, CN, RN};
  for (vorn_SpwLinkState want : expected) {
    // Both states are read before either port moves, so the two advance in step. Without the
    // copies b would see a state of a that is already one step ahead.
    vorn_SpwLinkState seenByA = b.State, seenByB = a.State;
    EXPECT_TRUE(a.update(seenByA));
    EXPECT_TRUE(b.update(seenByB));
    EXPECT_EQ(want, a.State);
    EXPECT_EQ(want, b.State);
  }
  // Run is stable while the other side is in Run as well, so nothing changes any more.
  EXPECT_FALSE(a.update(b.State));
}

TEST(SpwLinkStateMachineTest, AutoStartWaitsForTheOtherSide) {
  Port port(1, 0);
  port.update(ER);
  // The waiting below only means something from Ready, so the test stops if the first update does
  // not lead there.
  ASSERT_EQ(RD, port.State);
  EXPECT_FALSE(port.update(RD));
  EXPECT_EQ(RD, port.State);
  EXPECT_TRUE(port.update(ST));
  EXPECT_EQ(ST, port.State);
}

TEST(SpwLinkStateMachineTest, DisablingTheLinkResetsOnce) {
  vorn_SpwLinkState s = RN;
  // Disabled outweighs LinkStart and a running peer. The first call moves to ErrorReset and
  // returns 1; the second finds the port there already and returns 0.
  EXPECT_EQ(1, vorn_spwLsmUpdate(&s, 0, 1, 1, 1, RN));
  EXPECT_EQ(ER, s);
  EXPECT_EQ(0, vorn_spwLsmUpdate(&s, 0, 1, 1, 1, RN));
  EXPECT_EQ(ER, s);
}

TEST(SpwLinkStateMachineTest, UnknownStatesStayAndHaveTheUnknownName) {
  // One past Run, which is 5. The update must leave such a value alone, even with inputs that
  // would start a port.
  auto bad = vorn_SpwLinkState(6);
  EXPECT_EQ(0, vorn_spwLsmUpdate(&bad, 1, 1, 0, 1, RN));
  EXPECT_EQ(6, int(bad));
  EXPECT_STREQ("UNKNOWN: Link state should not be set with this value",
               vorn_spwLinkStateToStr(bad));
  // The position in the array is the numeric value of the state.
  const char *names[] = {"ErrorReset(0)", "ErrorWait(1)",  "Ready(2)",
                         "Started(3)",    "Connecting(4)", "Run(5)"};
  for (int i = 0; i < 6; ++i)
    EXPECT_STREQ(names[i], vorn_spwLinkStateToStr(vorn_SpwLinkState(i)));
  // Only the low byte is looked at.
  EXPECT_STREQ("Run(5)", vorn_spwLinkStateToStr(vorn_SpwLinkState(0x105)));
}

} // namespace
