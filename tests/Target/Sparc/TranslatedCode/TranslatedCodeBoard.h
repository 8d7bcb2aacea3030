//===- TranslatedCodeBoard.h - A LEON5 over RAM and a locking device ------===//
//
// RAM at 0x40000000 and, at 0x80000000, a device page without host memory
// whose registers are 32-bit cells and which notes, at each access, who held
// the memory space's device lock. The processor runs in supervisor mode with
// traps enabled and executes (as far as its pc says) in a page of its own.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_TARGET_SPARC_TRANSLATEDCODE_TRANSLATEDCODEBOARD_H
#define VORN_TESTS_TARGET_SPARC_TRANSLATEDCODE_TRANSLATEDCODEBOARD_H

#include "Support/LogRecorder.h"
#include "Target/Sparc/SparcAtc.h"
#include "Target/Sparc/SparcBoard.h"
#include "Target/Sparc/SparcRegisterAccess.h"
#include "Target/Sparc/SparcRegisters.h"

#include "vorn/Memory/MemorySpace.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <functional>
#include <string>
#include <vector>

namespace vorn {
namespace translatedtest {

constexpr uint32_t RamBase = 0x40000000;
constexpr uint32_t RamSize = 0x10000;
constexpr uint32_t DeviceBase = 0x80000000;
constexpr uint32_t Unmapped = 0x90000000;
constexpr uint32_t CodePage = RamBase + 0x8000; ///< where pc is
constexpr uint32_t NoTrap = 0;

struct DeviceAccess {
  bool Write;
  uint32_t Offset;
  unsigned Size;
  uint64_t Value;
  uint32_t Flags;
  vorn_Object *LockOwner; ///< the device lock's holder during the access
};

/// Registers answer what was last written at their offset (0 at first).
struct LockingDevice {
  vorn_Object Super;
  vorn_MemSpace *Space = nullptr;
  uint64_t Cells[1024] = {};
  std::vector<DeviceAccess> Seen;
  /// Run at every read and every write, as by a device that changes the
  /// processor or posts an event.
  std::function<void()> OnRead, OnWrite;
};

class TranslatedCodeBoard : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  /// Another LEON5 on the same memory space.
  cpu_t *addProcessor(const char *name);
  vorn_ATC *atc(cpu_t *cpu = nullptr) {
    return emu__currentAtc(cpu ? cpu : Cpu);
  }
  uint32_t phys(uint64_t pa) const;
  void setPhys(uint64_t pa, uint32_t value);
  /// Caches the RAM page of \p va in the read and write parts.
  void cacheBothWays(uint32_t va);
  /// The trap \p body took (its tt), or NoTrap.
  template <class Body> uint32_t trapOf(Body body) {
    if (vorn_setjmp(&Cpu->Super.jmpbuf) == 0) {
      body();
      return NoTrap;
    }
    uint32_t tt = (Cpu->tbr >> 4) & 0xff;
    emu__sparcSetPsr(Cpu, PsrS | PsrEt);
    return tt;
  }
  /// Marks MT so that a test sees whether a transaction was made.
  void markTransaction() { Cpu->MT.Va = 0xDEAD; }
  bool madeTransaction() const { return Cpu->MT.Va != 0xDEAD; }
  vorn_Object *cpuObject(cpu_t *cpu = nullptr) {
    return &(cpu ? cpu : Cpu)->Super.Super.Super;
  }
  bool logged(const std::string &text) const;

  vorn_MemSpace *Ms = nullptr;
  LockingDevice *Dev = nullptr;
  cpu_t *Cpu = nullptr;
  std::vector<test::Message> Log;
};

} // namespace translatedtest
} // namespace vorn

#endif
