//===- Board.h - A 750 with RAM for running small programs -----*- C++ -*-===//
//
// RAM "ram0" at 0 in the memory space "ms0" from the memory plug-in, and
// the ppc750 "cpu0" wired to every interface of the space. Translation is
// off until a test sets MSR[IR]/[DR]; flatBats() maps the first 256 MiB
// one to one for both privilege levels. Programs are assembled by the
// in-tree assembler.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_TARGET_POWERPC_PPC750_BOARD_H
#define VORN_TESTS_TARGET_POWERPC_PPC750_BOARD_H

#include "Support/MemoryPluginOnce.h"
#include "Target/PowerPC/Assembler/Ppc32Isa.h"
#include "Target/PowerPC/Common/PowerPCClass.h"
#include "Target/PowerPC/Common/Ppc750Cpu.h"
#include "Target/PowerPC/ppc750/ClassicInterrupts.h"
#include "Target/PowerPC/ppc750/Ppc750.h"

#include "vorn/CpuIface.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Propval.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace ppc750test {

constexpr uint32_t RamSize = 0x800000;
using powerpc::ppc750::MsrDR;
using powerpc::ppc750::MsrIR;

struct LogLine {
  vorn_LogLevel Level;
  std::string Text;
};

class Board : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(test::loadMemoryPluginOnce(VORN_MEMORY_PLUGIN_DIR));
    static vorn_Class *cls = powerpc::ppc750::registerClass();
    ASSERT_NE(cls, nullptr);
    vorn_logSetAdvancedFunc(collect, &Log);
    Ms = vorn_createObject("MemorySpace", "ms0", nullptr);
    ASSERT_NE(Ms, nullptr);
    vorn_CreateArg ramArgs[] = {
        {"size", vorn_unsignedPropval(voTY_U64, RamSize)}, {nullptr, {}}};
    vorn_Object *ram = vorn_createObject("Ram", "ram0", ramArgs);
    ASSERT_NE(ram, nullptr);
    ASSERT_EQ(vorn_memoryMap(Ms, 0, RamSize, ram, 0), 0);
    vorn_CreateArg none[] = {{nullptr, {}}};
    vorn_Object *o = vorn_createObject("ppc750", "cpu0", none);
    ASSERT_NE(o, nullptr);
    Cpu = powerpc::ppcCpu(o);
    Own = powerpc::ppc750Cpu(Cpu);
    ASSERT_EQ(vorn_connect(o, "memAccessL2", Ms, "MemAccessIface"), 0);
    ASSERT_EQ(vorn_connect(o, "memory", Ms, "MemoryIface"), 0);
    ASSERT_EQ(vorn_connect(o, "pdcManager", Ms, "PDCIface"), 0);
    ASSERT_EQ(vorn_connect(Ms, "cpus", o, "CpuIface"), 0);
    vorn_Propval space = {};
    space.Typ = voTY_Obj;
    space.Obj = Ms;
    vorn_setValue(o, "memSpace", space, 0);
    setPc(0x1000);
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
  /// IBAT0 and DBAT0: 256 MiB at 0, one to one, read-write, both levels.
  void flatBats() {
    Own->ibat[0][0] = Own->dbat[0][0] = 0x00001FFF;
    Own->ibat[0][1] = Own->dbat[0][1] = 0x00000002;
    iface().invalidateAtc(Cpu, 0, 0, 0);
  }
  static vorn_CpuIface &iface() { return powerpc::cpuIface(); }
  static uint32_t assemble(const std::string &text) {
    return powerpc::ppc32::instructionSet(powerpc::PPC_750).assemble(text);
  }
  void poke(uint32_t addr, uint32_t word) {
    ASSERT_EQ(vorn_memoryWritePhys32(Ms, addr, word), 0);
  }
  uint32_t peek(uint32_t addr) {
    uint32_t v = 0;
    EXPECT_EQ(vorn_memoryReadPhys32(Ms, addr, &v), 0);
    return v;
  }
  /// Writes the lines from addr on, a word each: "0x..." as it stands,
  /// anything else assembled.
  void load(uint32_t addr, const std::vector<std::string> &lines) {
    for (const std::string &line : lines) {
      uint32_t w = line.rfind("0x", 0) == 0
                       ? uint32_t(std::stoul(line, nullptr, 16))
                       : assemble(line);
      poke(addr, w);
      addr += 4;
    }
  }
  void setMsr(uint32_t v) {
    Cpu->msr = v;
    iface().invalidateAtc(Cpu, 0, 0, 0);
  }
  void setPc(uint32_t pc) { iface().setPc(Cpu, pc); }
  uint32_t pc() { return uint32_t(iface().getPc(Cpu)); }
  uint32_t reg(unsigned r) { return uint32_t(Cpu->gpr[r]); }
  void setReg(unsigned r, uint32_t v) { Cpu->gpr[r] = v; }
  int64_t steps() { return Cpu->Super.Super.Steps; }
  vorn_CpuExitReason step(uint64_t n) { return iface().step(Cpu, n); }

  std::vector<LogLine> Log;
  vorn_Object *Ms = nullptr;
  cpu_t *Cpu = nullptr;
  Ppc750Cpu *Own = nullptr; ///< the same record with the 750's own part
};

} // namespace ppc750test
} // namespace vorn

#endif
