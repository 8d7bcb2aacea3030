//===- MmuTestSupport.h - A LEON5 over RAM with page tables -----*- C++ -*-===//
//
// The MMU tests run a real LEON5 processor (the variant's own create path,
// alternate spaces and MMU) against a real memory space and RAM from the
// memory plug-in (SparcBoard.h), its accesses going to the space. The page
// tables are built in that RAM; the MMU is programmed through ASI 0x19 as a
// guest would. A small device class that keeps no host page stands in for
// device registers. Each test starts with no objects and collects the log.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_TARGET_SPARC_MMU_MMUTESTSUPPORT_H
#define VORN_TESTS_TARGET_SPARC_MMU_MMUTESTSUPPORT_H

#include "Support/LogRecorder.h"
#include "Target/Sparc/Mmu/SrmmuFormat.h"
#include "Target/Sparc/SparcAsi.h"
#include "Target/Sparc/SparcAtc.h"
#include "Target/Sparc/SparcBoard.h"
#include "Target/Sparc/SparcRegisters.h"

#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Memory/MemorySpace.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Propval.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

namespace vorn {
namespace mmutest {

namespace srmmu = sparc::srmmu;

constexpr uint64_t RamBase = 0x40000000;
constexpr uint64_t RamSize = 0x100000;
constexpr uint64_t DeviceBase = 0x80000000;
constexpr uint64_t ContextTable = RamBase;       ///< 256 contexts
constexpr uint64_t TablesStart = RamBase + 0x400; ///< tables are made here
constexpr uint64_t DataStart = RamBase + 0x10000; ///< data pages

constexpr uint32_t TrapNone = 0;
constexpr uint32_t AsiFlushProbe = 0x18, AsiRegisters = 0x19,
                   AsiBypass = 0x1C;

/// Words that tests store into code: nop, and or %g0, 1, %g1.
constexpr uint32_t Nop = 0x01000000, MovOne = 0x82102001;

inline uint32_t ptd(uint64_t table) { return uint32_t(table >> 4) | 1; }
inline uint32_t pte(uint64_t page, unsigned acc) {
  return uint32_t(page >> 12) << 8 | acc << 2 | 2;
}

/// A device page without host memory: reads answer 0xD0000000 | offset.
struct Device {
  vorn_Object Super;
  int Reads = 0, Writes = 0;
  uint64_t LastWrite = 0;
};

void deviceRead(void *obj, vorn_MemTransaction *mt);
void deviceWrite(void *obj, vorn_MemTransaction *mt);

class MmuTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  /// How the processor is connected; "memAccessL2" alone by default.
  virtual sparcboard::Wiring wiring() const {
    return sparcboard::Wiring::Accesses;
  }

  // --- Physical memory
  uint32_t phys(uint64_t pa) const;
  void setPhys(uint64_t pa, uint32_t value);
  /// A fresh table of \p bytes, aligned to its size.
  uint64_t allocTable(uint64_t bytes);
  /// The address of the table entry for \p va after \p level levels in
  /// context \p ctx, making PTDs and tables down to it.
  uint64_t entryAddress(uint32_t ctx, uint32_t va, int level);
  /// Maps \p va by a PTE at \p level; the entry's address.
  uint64_t map(uint32_t va, uint64_t pa, unsigned acc, int level = 3,
               uint32_t ctx = 0);
  /// The next free data page in RAM.
  uint64_t dataPage();

  // --- The MMU through its alternate spaces
  void writeMmu(uint32_t reg, uint32_t value);
  uint32_t readMmu(uint32_t reg);
  /// Context table at ContextTable, context 0, then \p control.
  void enableMmu(uint32_t control = srmmu::CtrlEnable);

  // --- Accesses in a mode; the trap they took, 0 for none
  void setMode(bool supervisor);
  template <class F> uint32_t trapOf(bool supervisor, F access) {
    setMode(supervisor);
    if (vorn_setjmp(&Cpu->Super.jmpbuf) == 0) {
      access();
      return TrapNone;
    }
    uint32_t tt = (Cpu->tbr >> 4) & 0xff;
    setMode(supervisor);
    return tt;
  }
  uint32_t load(bool supervisor, uint32_t va, uint32_t *value = nullptr);
  uint32_t store(bool supervisor, uint32_t va, uint32_t value);
  uint32_t fetch(bool supervisor, uint32_t va, uint32_t *value = nullptr);

  bool logged(const std::string &text) const;
  int countLogged(const std::string &text) const;

  vorn_MemSpace *Ms = nullptr;
  vorn_Object *Ram = nullptr;
  Device *Dev = nullptr;
  cpu_t *Cpu = nullptr;
  uint64_t NextTable = TablesStart;
  uint64_t NextData = DataStart;
  std::vector<test::Message> Log;
};

} // namespace mmutest
} // namespace vorn

#endif
