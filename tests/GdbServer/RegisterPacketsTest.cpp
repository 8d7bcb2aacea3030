//===- RegisterPacketsTest.cpp - g, G, p, P, m, M and X -------------------===//

#include "GdbTestSupport.h"

using namespace vorn;
using vorn::test::Connection;
using vorn::test::FakeCpu;

namespace register_packets_test {
namespace {

struct Fixture : ::testing::Test {
  Connection C;
  // Must stay declared after C, whose server owns the processor; the reference is valid as long as
  // C's server keeps it.
  FakeCpu &Cpu = C.addFake(0);
};

TEST_F(Fixture, ReadAllRegistersInOrder) {
  for (int N = 0; N < 72; ++N)
    Cpu.Regs[N] = 0x100 + N;
  Cpu.Regs[68] = 0x40001234;
  std::string Reply = C.request("g");
  // 72 registers of 4 bytes make 72 * 8 = 576 digits, and register 68 starts at digit 68 * 8 =
  // 544.
  ASSERT_EQ(Reply.size(), 576u);
  EXPECT_EQ(Reply.substr(0, 8), "00000100");
  EXPECT_EQ(Reply.substr(544, 8), "40001234");
  EXPECT_EQ(C.request("gx"), "E00");
}

TEST_F(Fixture, WriteAllRegisters) {
  std::string Block;
  for (int N = 0; N < 72; ++N)
    Block += hexDigits(0xA0000000u + N, 8);
  EXPECT_EQ(C.request("G" + Block), "OK");
  EXPECT_EQ(Cpu.Regs[0], 0xA0000000u);
  EXPECT_EQ(Cpu.Regs[71], 0xA0000000u + 71);
  // A short block writes what it holds and then fails.
  EXPECT_EQ(C.request("G00000001000000020000"), "E00");
  // Registers are written as the block is parsed and are not restored on failure: 0 and 1 get
  // whole values, the four digits left over set register 2 to 0, and register 3 keeps its old
  // value.
  EXPECT_EQ(Cpu.Regs[0], 1u);
  EXPECT_EQ(Cpu.Regs[2], 0u);
  EXPECT_EQ(Cpu.Regs[3], 0xA0000003u);
  EXPECT_EQ(C.request("G0000zz01"), "E00");
}

// Register numbers are hex: 44 is register 68, and 48 is 72, one past the last. The final check
// also shows that "P44" without a value leaves the 0x1000 written before it.
TEST_F(Fixture, OneRegister) {
  Cpu.Regs[68] = 0x1234;
  struct Case {
    std::string Payload, Reply;
  } Cases[] = {
      {"p44", "00001234"}, {"p48", "E00"},     {"pzz", "E00"},
      {"p", "E00"},        {"P44=1000", "OK"}, {"P44", "E00"},
      {"P48=1", "E00"},    {"Pq=1", "E00"},    {"P1=x", "E00"},
  };
  for (const Case &K : Cases) {
    SCOPED_TRACE(K.Payload);
    EXPECT_EQ(C.request(K.Payload), K.Reply);
  }
  EXPECT_EQ(Cpu.Regs[68], 0x1000u);
}

// The order of the cases matters: the refused three-byte write comes before the accepted one, so a
// zero at 0x2002 shows that it stored nothing there, and "zz" comes after it, so 0xaa must
// survive.
TEST_F(Fixture, MemoryHex) {
  Cpu.Memory[0x1000] = 0xde;
  Cpu.Memory[0x1001] = 0xad;
  struct Case {
    std::string Payload, Reply;
  } Cases[] = {
      {"m1000,2", "dead"},       {"m1000,0", ""},        {"m20000,4", "E00"},
      {"m1000", "E00"},          {"m10x0,2", "E00"},     {"m0,100001", "E00"},
      {"M2000,2:aabbcc", "E00"}, {"M2000,2:aabb", "OK"}, {"M2000,1", "E00"},
      {"M2000,1:zz", "E00"},     {"M20000,1:00", "E00"},
  };
  for (const Case &K : Cases) {
    SCOPED_TRACE(K.Payload);
    EXPECT_EQ(C.request(K.Payload), K.Reply);
  }
  EXPECT_EQ(Cpu.Memory[0x2000], 0xaa);
  EXPECT_EQ(Cpu.Memory[0x2001], 0xbb);
  EXPECT_EQ(Cpu.Memory[0x2002], 0x00);
}

TEST_F(Fixture, LargeMemoryReadIsWhole) {
  for (int I = 0; I < 1024; ++I)
    Cpu.Memory[0x3000 + I] = static_cast<uint8_t>(I);
  std::string Reply = C.request("m3000,400");
  ASSERT_EQ(Reply.size(), 2048u);
  EXPECT_EQ(Reply.substr(2 * 255, 4), "ff00");
}

// The length counts bytes after unescaping, so six characters on the wire fill a length of 3.
// Fewer bytes than announced are stored and accepted, as "ab" for 4; more are refused, with
// nothing written.
TEST_F(Fixture, BinaryLoad) {
  struct Case {
    std::string Payload, Reply;
    size_t At;
    std::vector<uint8_t> Expected;
  } Cases[] = {
      {"X100,1:}]", "OK", 0x100, {0x7d}},
      {"X110,3:}\x03}\x04}\x0a", "OK", 0x110, {'#', '$', '*'}},
      {"X120,0:", "OK", 0x120, {0}},
      {"X130,0", "OK", 0x130, {0}},
      {"X140,4:ab", "OK", 0x140, {'a', 'b', 0}},
      {"X150,4:abcdef", "E00", 0x150, {0}},
      {"X160:ab", "E00", 0x160, {0}},
      {"X20000,1:a", "E00", 0, {}},
  };
  for (const Case &K : Cases) {
    SCOPED_TRACE(K.Payload);
    EXPECT_EQ(C.request(K.Payload), K.Reply);
    for (size_t I = 0; I < K.Expected.size(); ++I)
      EXPECT_EQ(Cpu.Memory[K.At + I], K.Expected[I]) << I;
  }
}

// Thread ids start at 1, so Hg2 selects processor 1. Mask 1 admits processor 0 alone, which makes
// it current again.
TEST_F(Fixture, CurrentProcessorFollowsHg) {
  FakeCpu &Second = C.addFake(1);
  Second.Regs[1] = 0x22;
  Cpu.Regs[1] = 0x11;
  EXPECT_EQ(C.request("p1"), "00000011");
  EXPECT_EQ(C.request("Hg2"), "OK");
  EXPECT_EQ(C.request("p1"), "00000022");
  C.Server->setCpuMask(1);
  EXPECT_EQ(C.request("p1"), "00000011");
}

TEST_F(Fixture, WideRegistersAreRefused) {
  Cpu.RegBytes = 8;
  EXPECT_EQ(C.request("g"), "E00");
  EXPECT_EQ(C.request("p1"), "E00");
  EXPECT_EQ(C.request("G00000000"), "E00");
}

} // namespace
} // namespace register_packets_test
