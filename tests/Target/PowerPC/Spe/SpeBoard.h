//===- SpeBoard.h - One SPE instruction at a time on the e500v2 -*- C++ -*-===//
//
// The e500 test board with the interrupt vectors at IVPR + 0x100 * n (n
// the IVOR number) and helpers for the full 64-bit registers. Each run
// executes one instruction at 0x1000 with r4 and r5 as sources and r3 as
// the destination.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_TARGET_POWERPC_SPE_SPEBOARD_H
#define VORN_TESTS_TARGET_POWERPC_SPE_SPEBOARD_H

#include "Target/PowerPC/E500/Board.h"

#include <cstdint>
#include <string>

namespace vorn {
namespace e500test {

constexpr uint32_t SpeVectors = 0x00080000;
constexpr uint32_t MsrSpe = 0x02000000;

class SpeBoard : public Board {
protected:
  void SetUp() override {
    Board::SetUp();
    Own->ivpr = SpeVectors;
    for (unsigned i = 0; i < 64; ++i)
      Own->ivor[i] = 0x100 * (i < 16 ? i : i + 16);
    Cpu->msr = MsrSpe;
  }
  static uint32_t vector(unsigned ivor) { return SpeVectors + 0x100 * ivor; }
  /// Executes one instruction at 0x1000: text, or a word given as "0x...".
  /// MSR[SPE] is set again before each (an interrupt clears it).
  void runOne(const std::string &text) {
    if (!KeepMsr)
      Cpu->msr = MsrSpe;
    load(0x1000, {text});
    setPc(0x1000);
    step(1);
  }
  /// Executes one instruction word at 0x1000.
  void runWord(uint32_t word) {
    if (!KeepMsr)
      Cpu->msr = MsrSpe;
    poke(0x1000, word);
    setPc(0x1000);
    step(1);
  }
  /// An opcode-4 word from its base and the three five-bit fields.
  static uint32_t encode(uint32_t base, unsigned d, unsigned a, unsigned b) {
    return base | (d << 21) | (a << 16) | (b << 11);
  }
  void poke64(uint32_t addr, uint64_t v) {
    poke(addr, uint32_t(v >> 32));
    poke(addr + 4, uint32_t(v));
  }
  uint64_t peek64(uint32_t addr) {
    return (uint64_t(peek(addr)) << 32) | peek(addr + 4);
  }
  /// Set by tests that run with an MSR of their own.
  bool KeepMsr = false;
  uint32_t crField(unsigned f) { return (Cpu->cr >> (28 - 4 * f)) & 0xf; }
};

} // namespace e500test
} // namespace vorn

#endif
