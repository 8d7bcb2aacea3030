//===- Board.h - An e500v2 with RAM for running small programs --*- C++ -*-===//
//
// RAM "ram0" at 0 in the memory space "ms0" from the memory plug-in, and
// the e500v2 "cpu0" wired to every interface of the space, with a TLB1
// entry mapping the first 256 MiB one to one with full supervisor and user
// rights. Programs are assembled by the in-tree assembler; branch
// displacements are in bytes.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_TARGET_POWERPC_E500_BOARD_H
#define VORN_TESTS_TARGET_POWERPC_E500_BOARD_H

#include "Support/MemoryPluginOnce.h"
#include "Target/PowerPC/Assembler/Ppc32Isa.h"
#include "Target/PowerPC/Common/E500Cpu.h"
#include "Target/PowerPC/Common/PowerPCClass.h"
#include "Target/PowerPC/e500/E500.h"
#include "Target/PowerPC/e500/E500Registers.h"

#include "Support/LogRecorder.h"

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
namespace e500test {

constexpr uint32_t RamSize = 0x100000;

using LogLine = test::Message;

class Board : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(test::loadMemoryPluginOnce(VORN_MEMORY_PLUGIN_DIR));
    static vorn_Class *cls = powerpc::e500::registerClass();
    ASSERT_NE(cls, nullptr);
    vorn_logSetAdvancedFunc(test::record, &Log);
    Ms = vorn_createObject("MemorySpace", "ms0", nullptr);
    ASSERT_NE(Ms, nullptr);
    vorn_CreateArg ramArgs[] = {
        {"size", vorn_unsignedPropval(voTY_U64, RamSize)}, {nullptr, {}}};
    vorn_Object *ram = vorn_createObject("Ram", "ram0", ramArgs);
    ASSERT_NE(ram, nullptr);
    ASSERT_EQ(vorn_memoryMap(Ms, 0, RamSize, ram, 0), 0);
    vorn_CreateArg none[] = {{nullptr, {}}};
    vorn_Object *o = vorn_createObject("e500v2", "cpu0", none);
    ASSERT_NE(o, nullptr);
    Cpu = powerpc::ppcCpu(o);
    Own = powerpc::e500Cpu(Cpu);
    ASSERT_EQ(vorn_connect(o, "memAccessL2", Ms, "MemAccessIface"), 0);
    ASSERT_EQ(vorn_connect(o, "memory", Ms, "MemoryIface"), 0);
    ASSERT_EQ(vorn_connect(o, "pdcManager", Ms, "PDCIface"), 0);
    ASSERT_EQ(vorn_connect(Ms, "cpus", o, "CpuIface"), 0);
    vorn_Propval space = {};
    space.Typ = voTY_Obj;
    space.Obj = Ms;
    vorn_setValue(o, "memSpace", space, 0);
    // 256 MiB at 0, valid, protected, all six permissions.
    setTlb1(1, 0xC0000900, 0, 0x3F);
    setPc(0x1000);
  }
  void TearDown() override {
    vorn_objsysClearObjects();
    vorn_logSetAdvancedFunc(nullptr, nullptr);
  }
  int logged(const std::string &text) const {
    return test::countContaining(Log, text);
  }
  vorn_Object *object() { return powerpc::objectOf(Cpu); }
  void setTlb1(unsigned i, uint32_t mas1, uint32_t mas2, uint32_t mas3) {
    Own->mmu.tlb1[i] = {mas1, mas2, mas3, 0};
    iface().invalidateAtc(Cpu, 0, 0, 0);
  }
  static vorn_CpuIface &iface() { return powerpc::cpuIface(); }
  static uint32_t assemble(const std::string &text) {
    return powerpc::ppc32::assemble(text);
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
  /// An object \p name of the device class \p cls, which is registered
  /// with \p create, \p dispose and \p access on first use, with its first
  /// page mapped at \p base.
  vorn_Object *mapDevice(const char *cls, vorn_ObjectCreateFunc create,
                         vorn_ObjectDisposeFunc dispose,
                         vorn_MemAccessIface *access, const char *name,
                         uint32_t base) {
    if (!vorn_classForName(cls)) {
      vorn_Class *c = vorn_registerClass(cls, create, dispose);
      EXPECT_NE(c, nullptr);
      vorn_addInterface(c, "MemAccessIface", "MemAccessIface", access, 0, "");
    }
    vorn_Object *o = vorn_createObject(cls, name, nullptr);
    EXPECT_NE(o, nullptr);
    EXPECT_EQ(vorn_memoryMap(Ms, base, 0x1000, o, 0), 0);
    return o;
  }
  void setPc(uint32_t pc) { iface().setPc(Cpu, pc); }
  uint32_t pc() { return uint32_t(iface().getPc(Cpu)); }
  uint32_t reg(unsigned r) { return Cpu->gpr[r]; }
  /// The 32-bit value, the upper half of the SPE register cleared.
  void setReg(unsigned r, uint32_t v) { set64(r, v); }
  /// The whole 64-bit SPE register.
  void set64(unsigned r, uint64_t v) { powerpc::setFullGpr(Cpu, r, v); }
  uint64_t get64(unsigned r) { return powerpc::fullGpr(Cpu, r); }
  int64_t steps() { return Cpu->Super.Super.Steps; }
  vorn_CpuExitReason step(uint64_t n) { return iface().step(Cpu, n); }

  std::vector<LogLine> Log;
  vorn_Object *Ms = nullptr;
  cpu_t *Cpu = nullptr;
  E500Cpu *Own = nullptr; ///< the same record with the e500's own part
};

} // namespace e500test
} // namespace vorn

#endif
