//===- Board.h - A LEON5 with RAM for running small programs --------------===//
//
// The whole board of SparcBoard.h: RAM from the memory plug-in and a LEON5
// wired to every interface of the memory space. Programs
// are assembled by the in-tree assembler (branch displacements in words).
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_TARGET_SPARC_INTERPRETER_BOARD_H
#define VORN_TESTS_TARGET_SPARC_INTERPRETER_BOARD_H

#include "Support/LogRecorder.h"
#include "Target/Common/CpuOperations.h"
#include "Target/Sparc/SparcBoard.h"
#include "Target/Sparc/SparcRegisterAccess.h"
#include "Target/Sparc/SparcRegisters.h"

#include "vorn/CodePatterns.h"
#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"
#include "vorn/Propval.h"
#include "Target/Sparc/Sparc32Isa.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace interptest {

using sparcboard::RamBase;
constexpr uint32_t RamSize = 0x40000;

using LogLine = test::Message;

class Board : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(sparcboard::prepareOnce(VORN_MEMORY_PLUGIN_DIR));
    vorn_logSetAdvancedFunc(test::record, &Log);
    sparcboard::SparcBoard board;
    ASSERT_NO_FATAL_FAILURE(sparcboard::addMemory(
        board, VORN_MEMORY_PLUGIN_DIR, RamBase, RamSize));
    ASSERT_NO_FATAL_FAILURE(
        sparcboard::addLeon5(board, sparcboard::Wiring::Whole));
    Ms = board.Space;
    Ram = board.Ram;
    Cpu = board.Cpu;
    setPc(RamBase);
  }
  void TearDown() override {
    vorn_objsysClearObjects();
    vorn_logSetAdvancedFunc(nullptr, nullptr);
  }

  int logged(const std::string &text) const {
    return test::countContaining(Log, text);
  }

  vorn_Object *object() { return &Cpu->Super.Super.Super; }
  int64_t steps() { return Cpu->Super.Super.Steps; }

  static uint32_t assemble(const std::string &text) {
    return sparc::sparc32Isa::assemble(text);
  }
  void poke(uint32_t addr, uint32_t word) {
    ASSERT_EQ(vorn_memoryWritePhys32(Ms, addr, word), 0);
  }
  uint32_t peek(uint32_t addr) {
    uint32_t v = 0;
    EXPECT_EQ(vorn_memoryReadPhys32(Ms, addr, &v), 0);
    return v;
  }
  /// Assembles the lines to consecutive words from addr.
  void load(uint32_t addr, const std::vector<std::string> &lines) {
    for (const std::string &line : lines) {
      poke(addr, assemble(line));
      addr += 4;
    }
  }
  void setPc(uint32_t pc) { sparc::setPc(Cpu, pc); }
  void setNPc(uint32_t npc) { sparc::setNPc(Cpu, npc); }
  uint32_t pc() { return sparc::currentPc(Cpu); }
  uint32_t npc() { return sparc::nextPc(Cpu); }
  uint32_t reg(unsigned r) { return __emu_getgpr(Cpu, r); }
  void setReg(unsigned r, uint32_t v) { __emu_setgpr(Cpu, r, v); }
  /// Supervisor, traps on, PIL 0, window 0, trap table at 0x40030000.
  void enableTraps() {
    sparc::setSpr(Cpu, 1, PsrS | PsrEt | PsrEf);
    Cpu->wim = 0;
    Cpu->tbr = RamBase + 0x30000;
  }
  void setIcc(bool n, bool z, bool v, bool c) {
    Cpu->Super.HostFlags = (n ? HostFlagN : 0) | (z ? HostFlagZ : 0) |
                           (v ? HostFlagV : 0) | (c ? HostFlagC : 0);
  }
  vorn_CpuExitReason step(uint64_t n) { return cpu::step(Cpu, n); }
  /// Gives the processor a code pattern of the one instruction \p marked.
  void installPattern(const char *marked, vorn_CodePatternAction action,
                      uint64_t callee = 0, uint32_t param = 0) {
    static vorn_CodePatternEntry word;
    word = {assemble(marked), 0xffffffffu};
    vorn_CodePattern p = {};
    p.Action = action;
    p.Callee = callee;
    p.Parameter = param;
    p.EntryCount = 1;
    p.Entries = &word;
    auto *iface = static_cast<vorn_CodePatternIface *>(
        vorn_getInterface(object(), "CodePatternIface", 0));
    ASSERT_NE(iface, nullptr);
    iface->installPattern(object(), &p);
  }

  std::vector<LogLine> Log;
  vorn_Object *Ms = nullptr, *Ram = nullptr;
  cpu_t *Cpu = nullptr;
};

} // namespace interptest
} // namespace vorn

#endif
