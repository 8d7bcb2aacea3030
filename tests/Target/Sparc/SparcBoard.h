//===- SparcBoard.h - A LEON5 and what a test puts around it ----*- C++ -*-===//
//
// The processor tests build their board from these parts: the LEON5 class
// or another processor class linked into the test executable (so that the
// code under test runs), and, where a test wants real memory, a memory
// space "ms0" with RAM "ram0" from the memory plug-in. The parts are added in the order a test needs, so
// that devices it maps itself come before the processor. Each part asserts
// what it makes; callers wrap it in ASSERT_NO_FATAL_FAILURE. A test that
// runs a program writes it into the space, readies the processor to run
// it and asks which trap it took.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_TARGET_SPARC_SPARCBOARD_H
#define VORN_TESTS_TARGET_SPARC_SPARCBOARD_H

#include "Support/MemoryPluginOnce.h"
#include "Target/Sparc/Leon5/Leon5Cpu.h"
#include "Target/Sparc/Sparc32Isa.h"
#include "Target/Sparc/SparcCpu.h"
#include "Target/Sparc/SparcRegisterAccess.h"
#include "Target/Sparc/SparcRegisters.h"

#include "vorn/Interfaces.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Objsys.h"
#include "vorn/Propval.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {
namespace sparcboard {

/// Where the boards put their RAM, as the LEON boards do.
constexpr uint32_t RamBase = 0x40000000;

/// The objects of one board; null where the test added no such part.
struct SparcBoard {
  vorn_Object *Space = nullptr; ///< "ms0"
  vorn_Object *Ram = nullptr;   ///< "ram0"
  cpu_t *Cpu = nullptr;         ///< "cpu0"
};

/// How much of the memory space the processor is connected to.
enum class Wiring {
  None,     ///< the test wires the processor's memory path itself
  Accesses, ///< "memAccessL2" only
  Whole,    ///< also "memory", "pdcManager", "memSpace" and the space's "cpus"
  WholeAndAccesses, ///< also "memAccess"
};

/// Adds "ms0" with a RAM "ram0" of \p size bytes mapped at \p base, loading
/// the memory plug-in from \p pluginDir the first time.
inline void addMemory(SparcBoard &board, const char *pluginDir, uint64_t base,
                      uint64_t size) {
  ASSERT_NO_FATAL_FAILURE(test::loadMemoryPluginOnce(pluginDir));
  board.Space = vorn_createObject("MemorySpace", "ms0", nullptr);
  ASSERT_NE(board.Space, nullptr);
  vorn_CreateArg ramArgs[] = {{"size", vorn_unsignedPropval(voTY_U64, size)},
                              {nullptr, {}}};
  board.Ram = vorn_createObject("Ram", "ram0", ramArgs);
  ASSERT_NE(board.Ram, nullptr);
  ASSERT_EQ(vorn_memoryMap(board.Space, base, size, board.Ram, 0), 0);
}

/// Registers the LEON5 class linked into the test, the first time only.
inline void registerLeon5Once() {
  static vorn_Class *cls = sparc::leon5::registerClass();
  ASSERT_NE(cls, nullptr);
}

/// Loads what a board with memory from \p pluginDir needs, the first time
/// only; a test calls it before it starts to collect the log, so that the
/// loading stays out of what it collects.
inline void prepareOnce(const char *pluginDir) {
  ASSERT_NO_FATAL_FAILURE(test::loadMemoryPluginOnce(pluginDir));
  ASSERT_NO_FATAL_FAILURE(registerLeon5Once());
}

/// Adds "cpu0" of the registered processor class \p className, made with
/// the create arguments \p args (ended by a null key), connected to the
/// board's memory space as \p wiring says.
inline void addProcessor(SparcBoard &board, const char *className,
                         const vorn_CreateArg *args, Wiring wiring) {
  vorn_Object *o = vorn_createObject(className, "cpu0", args);
  ASSERT_NE(o, nullptr);
  board.Cpu = sparc::sparcCpu(o);
  if (wiring == Wiring::None)
    return;
  vorn_Object *ms = board.Space;
  ASSERT_NE(ms, nullptr);
  ASSERT_EQ(vorn_connect(o, "memAccessL2", ms, "MemAccessIface"), 0);
  if (wiring == Wiring::Accesses)
    return;
  ASSERT_EQ(vorn_connect(o, "memory", ms, "MemoryIface"), 0);
  ASSERT_EQ(vorn_connect(o, "pdcManager", ms, "PDCIface"), 0);
  ASSERT_EQ(vorn_connect(ms, "cpus", o, "CpuIface"), 0);
  vorn_Propval space = {};
  space.Typ = voTY_Obj;
  space.Obj = ms;
  vorn_setValue(o, "memSpace", space, 0);
  if (wiring == Wiring::WholeAndAccesses) {
    ASSERT_EQ(vorn_connect(o, "memAccess", ms, "MemAccessIface"), 0);
  }
}

/// Writes \p lines into \p space from \p addr on, a word each: "0x..." as
/// it stands, anything else as the assembler reads it (it must know it).
inline void writeProgram(vorn_Object *space, uint32_t addr,
                         const std::vector<std::string> &lines) {
  for (const std::string &line : lines) {
    uint32_t word = line.rfind("0x", 0) == 0
                        ? uint32_t(std::stoul(line, nullptr, 16))
                        : sparc::sparc32Isa::assemble(line);
    ASSERT_NE(word, 0u) << line;
    ASSERT_EQ(vorn_memoryWritePhys32(space, addr, word), 0) << line;
    addr += 4;
  }
}

/// Readies \p cpu to run from \p pc: supervisor, traps and the FPU on,
/// every window valid, the trap table at \p trapTable.
inline void readyToRun(cpu_t *cpu, uint32_t pc, uint32_t trapTable) {
  sparc::setSpr(cpu, 1, PsrS | PsrEt | PsrEf);
  cpu->wim = 0;
  cpu->tbr = trapTable;
  sparc::setPc(cpu, pc);
}

/// The type of the trap taken, or -1 while pc is outside the trap table at
/// \p trapTable.
inline int trapTaken(const cpu_t *cpu, uint32_t trapTable) {
  uint32_t pc = sparc::currentPc(cpu);
  if (pc < trapTable || pc >= trapTable + 0x1000)
    return -1;
  return int((cpu->tbr >> 4) & 0xff);
}

/// Adds the LEON5 "cpu0" (registering its class the first time), connected
/// to the board's memory space as \p wiring says.
inline void addLeon5(SparcBoard &board, Wiring wiring) {
  ASSERT_NO_FATAL_FAILURE(registerLeon5Once());
  vorn_CreateArg none[] = {{nullptr, {}}};
  ASSERT_NO_FATAL_FAILURE(addProcessor(board, "Leon5", none, wiring));
}

/// Registers, once per process, the class ClassName whose objects are a
/// Device (a record starting with its vorn_Object Super) serving Iface.
template <typename Device>
void registerDeviceOnce(const char *ClassName, vorn_MemAccessIface *Iface) {
  static bool done = false;
  if (done)
    return;
  done = true;
  vorn_Class *cls = vorn_registerClass(
      ClassName,
      [](const char *, int32_t, const vorn_CreateArg *) -> vorn_Object * {
        return &(new Device())->Super;
      },
      [](void *obj) { delete static_cast<Device *>(obj); });
  ASSERT_NE(cls, nullptr);
  vorn_addInterface(cls, "MemAccessIface", "MemAccessIface", Iface, 0, "");
}

} // namespace sparcboard
} // namespace vorn

#endif
