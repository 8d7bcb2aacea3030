//===- Board.h - A LEON5 with RAM for running small programs --------------===//
//
// The memory plug-in is loaded from the build tree; the LEON5 class is the
// one linked into the test, so the interpreter under test runs. Programs
// are assembled by the in-tree assembler (branch displacements in words).
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_TARGET_SPARC_INTERPRETER_BOARD_H
#define VORN_TESTS_TARGET_SPARC_INTERPRETER_BOARD_H

#include "Target/Common/CpuOperations.h"
#include "Target/Sparc/Leon5/Leon5Cpu.h"
#include "Target/Sparc/SparcRegisterAccess.h"
#include "Target/Sparc/SparcRegisters.h"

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

constexpr uint32_t RamBase = 0x40000000;
constexpr uint32_t RamSize = 0x40000;

struct LogLine {
  vorn_LogLevel Level;
  std::string Text;
};

class Board : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    static bool done = false;
    if (done)
      return;
    done = true;
    vorn_pluginPathAppend(VORN_MEMORY_PLUGIN_DIR);
    ASSERT_EQ(vorn_loadPlugin("Memory"), 0);
    ASSERT_NE(sparc::leon5::registerClass(), nullptr);
  }

  void SetUp() override {
    vorn_logSetAdvancedFunc(collect, &Log);
    Ms = vorn_createObject("MemorySpace", "ms0", nullptr);
    ASSERT_NE(Ms, nullptr);
    vorn_CreateArg ramArgs[] = {{"size", vorn_unsignedPropval(voTY_U64, RamSize)},
                                {nullptr, {}}};
    Ram = vorn_createObject("Ram", "ram0", ramArgs);
    ASSERT_NE(Ram, nullptr);
    ASSERT_EQ(vorn_memoryMap(Ms, RamBase, RamSize, Ram, 0), 0);
    vorn_CreateArg none[] = {{nullptr, {}}};
    vorn_Object *o = vorn_createObject("Leon5", "cpu0", none);
    ASSERT_NE(o, nullptr);
    Cpu = sparc::sparcCpu(o);
    ASSERT_EQ(vorn_connect(o, "memAccessL2", Ms, "MemAccessIface"), 0);
    ASSERT_EQ(vorn_connect(o, "memory", Ms, "MemoryIface"), 0);
    ASSERT_EQ(vorn_connect(o, "pdcManager", Ms, "PDCIface"), 0);
    ASSERT_EQ(vorn_connect(Ms, "cpus", o, "CpuIface"), 0);
    vorn_Propval space = {};
    space.Typ = voTY_Obj;
    space.Obj = Ms;
    vorn_setValue(o, "memSpace", space, 0);
    setPc(RamBase);
  }
  void TearDown() override {
    vorn_objsysClearObjects();
    vorn_logSetAdvancedFunc(nullptr, nullptr);
  }

  static void collect(void *data, vorn_Object *, unsigned, vorn_LogLevel level,
                      const char *message) {
    static_cast<std::vector<LogLine> *>(data)->push_back(
        {level, message ? message : ""});
  }
  int logged(const std::string &text) const {
    int n = 0;
    for (const LogLine &l : Log)
      n += l.Text.find(text) != std::string::npos;
    return n;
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

  std::vector<LogLine> Log;
  vorn_Object *Ms = nullptr, *Ram = nullptr;
  cpu_t *Cpu = nullptr;
};

} // namespace interptest
} // namespace vorn

#endif
