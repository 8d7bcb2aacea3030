//===- HeldRegistersTest.cpp - The table and the hosts of colours ---------===//
//
// The table says which guest registers each host holds, in either half of
// the guest registers, and forgets a host's alone. A colour takes its own
// host when nothing live or dirty is there, else the lowest such host, else
// one whose dirty value is read no more, else the one read farthest on.
// A loop that counts its steps in a holdable host register reserves it: no
// colour may take it, and a plan that finds no host without it ends the
// pass with OutOfHosts, which the translator answers by emitting the loop
// again without the reserve. Without one, the same plan fits. A value
// that may stay unused takes the reserve, and ends the pass only if code
// claims it.
//
//===----------------------------------------------------------------------===//

#include "Target/Common/Runtime/HeldRegisters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace {

using emugen::HeldRegisters;

constexpr unsigned Holdable[] = {3, 8, 9, 10, 11, 12, 13};

uint16_t coloursOf(std::initializer_list<unsigned> colours) {
  uint16_t mask = 0;
  for (unsigned c : colours)
    mask = uint16_t(mask | 1u << c);
  return mask;
}

TEST(HeldRegistersTable, SaysWhichGuestsEachHostHoldsAndForgetsOneHost) {
  HeldRegisters held;
  held.active = true;
  held.hold(1, 3);
  held.hold(15, 8);
  held.hold(16, 8);
  held.hold(20, 13);
  held.hold(31, 13);
  // %g0 and a host outside the holdable set are never held.
  held.hold(0, 3);
  held.hold(2, 4);
  EXPECT_EQ(held.guestsIn(3), 1u << 1);
  EXPECT_EQ(held.guestsIn(8), 1u << 15 | 1u << 16);
  EXPECT_EQ(held.guestsIn(13), 1u << 20 | 1u << 31);
  EXPECT_EQ(held.guestsIn(9), 0u);
  EXPECT_EQ(held.guestsIn(4), 0u);
  EXPECT_EQ(held.heldGuests(),
            1u << 1 | 1u << 15 | 1u << 16 | 1u << 20 | 1u << 31);

  held.forgetHost(8);
  EXPECT_EQ(held.guestsIn(8), 0u);
  EXPECT_EQ(held.holder(15), HeldRegisters::None);
  EXPECT_EQ(held.holder(16), HeldRegisters::None);
  EXPECT_EQ(held.holder(1), 3);
  EXPECT_EQ(held.holder(31), 13);
  EXPECT_EQ(held.heldGuests(), 1u << 1 | 1u << 20 | 1u << 31);
}

TEST(HeldRegistersTable, AColourTakesTheHostThatCostsLeast) {
  // A guest register in a host: whether its value is dirty and how far on
  // it is read next (Far: read no more).
  struct Entry {
    unsigned guest, host;
    bool dirty;
    uint8_t nextRead;
  };
  constexpr uint8_t Far = HeldRegisters::Far;
  struct Case {
    const char *name;
    std::vector<Entry> table;
    unsigned colour, expected;
  };
  const Case cases[] = {
      {"its own host, all free", {}, 9, 9},
      {"its own host before a lower free one", {}, 12, 12},
      {"the lowest free host when its own holds a live value",
       {{5, 9, false, 2}},
       9,
       3},
      {"a host whose value is read no more counts as free",
       {{5, 9, false, 2}, {6, 3, false, Far}},
       9,
       3},
      {"the only host without a live or dirty value",
       {{1, 3, false, 1},
        {2, 8, false, 2},
        {3, 9, false, 3},
        {4, 10, false, 4},
        {5, 12, false, 5},
        {6, 13, false, 6}},
       9,
       11},
      {"a dirty value read no more, a store, before a live one",
       {{1, 3, false, 1},
        {2, 8, false, 2},
        {3, 9, false, 3},
        {4, 10, true, Far},
        {5, 11, false, 4},
        {6, 12, false, 5},
        {7, 13, false, 6}},
       9,
       10},
      {"else the lowest host of those read farthest on",
       {{1, 3, false, 1},
        {2, 8, false, 2},
        {3, 9, false, 5},
        {4, 10, false, 7},
        {5, 11, true, 7},
        {6, 12, false, 3},
        {7, 13, false, 4}},
       9,
       10},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    HeldRegisters held;
    held.active = true;
    held.deferring = true;
    for (const Entry &e : c.table) {
      if (e.dirty)
        held.holdDirty(e.guest, e.host);
      else
        held.hold(e.guest, e.host);
      held.nextRead[e.guest] = e.nextRead;
    }
    held.allowed = true;
    held.chooseHosts(coloursOf({c.colour}), 0, 0);
    EXPECT_EQ(held.hostFor(c.colour), c.expected);
    held.dropAll();
  }
}

TEST(HeldRegistersReserve, NoColourTakesTheReservedHost) {
  for (int reserved : {12, 13}) {
    SCOPED_TRACE(reserved);
    HeldRegisters held;
    held.allowed = true;
    held.reserved = reserved;
    // Six colours, the reserved one's own among them, with all holdable
    // hosts free.
    held.chooseHosts(coloursOf({3, 8, 9, 10, 12, 13}), 0, 0);
    uint16_t hosts = 0;
    for (unsigned c : {3u, 8u, 9u, 10u, 12u, 13u}) {
      unsigned h = held.hostFor(c);
      EXPECT_NE(int(h), reserved) << "colour " << c;
      EXPECT_FALSE(hosts >> h & 1) << "two colours in host " << h;
      hosts = uint16_t(hosts | 1u << h);
    }
    EXPECT_EQ(hosts & ~held.touched, 0) << "a host given and not noted";
    EXPECT_FALSE(held.touched >> reserved & 1);
  }
}

TEST(HeldRegistersReserve, APlanOfEveryHoldableColourEndsThePassOnlyWithAReserve) {
  uint16_t all = 0;
  for (unsigned c : Holdable)
    all = uint16_t(all | 1u << c);
  HeldRegisters held;
  held.allowed = true;
  held.chooseHosts(all, 0, 0);
  for (unsigned c : Holdable)
    held.hostFor(c);
  EXPECT_EQ(held.touched & all, all);

  HeldRegisters reserving;
  reserving.allowed = true;
  reserving.reserved = 13;
  reserving.chooseHosts(all, 0, 0);
  for (unsigned c : {3u, 8u, 9u, 10u, 11u, 12u})
    EXPECT_NE(reserving.hostFor(c), 13u);
  EXPECT_THROW(reserving.hostFor(13), HeldRegisters::OutOfHosts);
}

// A value that code may never use (an alias, a compare's difference) is
// given a host that counts as touched only when code claims it; with a
// reserve it is the reserved host, whose claim ends the pass.
TEST(HeldRegistersReserve, AnUnusedValueTakesNoHostUntilClaimed) {
  HeldRegisters held;
  held.allowed = true;
  held.chooseHosts(coloursOf({3, 13}), 0, 0);
  unsigned h = held.hostForUnused(13);
  EXPECT_TRUE(held.planned(h));
  EXPECT_EQ(held.touched, 0) << "an unused value's host counts as touched";
  EXPECT_NE(held.hostFor(3), h) << "two colours in host " << h;
  held.claimHost(h);
  EXPECT_TRUE(held.touched >> h & 1);

  HeldRegisters reserving;
  reserving.allowed = true;
  reserving.reserved = 13;
  reserving.chooseHosts(coloursOf({3, 12}), 0, 0);
  EXPECT_EQ(reserving.hostForUnused(12), 13u);
  EXPECT_NE(reserving.hostFor(3), 13u);
  reserving.claimHost(3);
  EXPECT_THROW(reserving.claimHost(13), HeldRegisters::OutOfHosts);
  EXPECT_THROW(reserving.hostFor(12), HeldRegisters::OutOfHosts)
      << "a later use of the colour would write the reserve";
  EXPECT_FALSE(reserving.touched >> 13 & 1);
}

} // namespace
