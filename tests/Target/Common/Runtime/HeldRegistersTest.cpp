//===- HeldRegistersTest.cpp - Hosts for colours beside a reserved one ----===//
//
// A loop that counts its steps in a holdable host register reserves it: no
// colour may take it, and a plan that finds no host without it ends the
// pass with OutOfHosts, which the translator answers by emitting the loop
// again without the reserve. Without one, the same plan fits.
//
//===----------------------------------------------------------------------===//

#include "Target/Common/Runtime/HeldRegisters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

namespace {

using emugen::HeldRegisters;

constexpr unsigned Holdable[] = {3, 8, 9, 10, 11, 12, 13};

uint16_t coloursOf(std::initializer_list<unsigned> colours) {
  uint16_t mask = 0;
  for (unsigned c : colours)
    mask = uint16_t(mask | 1u << c);
  return mask;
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

} // namespace
