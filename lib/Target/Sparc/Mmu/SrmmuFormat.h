//===- SrmmuFormat.h - Fields of the reference MMU's registers and tables -===//
//
// The SPARC V8 reference MMU: a context table indexed by the context
// register, three levels of page tables below it, entries whose low two
// bits say what they are (invalid, PTD, PTE, reserved). A PTD holds the next
// table's physical address bits 35..6 in bits 31..2; a PTE holds the
// physical page number in bits 31..8, then C, M, R and ACC. The fault
// status register keeps the level, access type and fault type of the last
// recorded fault.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_MMU_SRMMUFORMAT_H
#define VORN_TARGET_SPARC_MMU_SRMMUFORMAT_H

#include "Target/Sparc/SparcCpu.h"

#include <cstdint>

namespace vorn {
namespace sparc {
namespace srmmu {

// Control register.
constexpr uint32_t CtrlEnable = MmuCtrlEnable;
constexpr uint32_t CtrlNoFault = 1u << 1;

inline bool enabled(const cpu_t *cpu) { return mmuEnabled(cpu); }

// Table entries.
enum EntryType : uint32_t {
  EtInvalid = 0,
  EtPtd = 1,
  EtPte = 2,
  EtReserved = 3
};
inline uint32_t entryType(uint32_t entry) { return entry & 3; }
inline unsigned pteAcc(uint32_t pte) { return (pte >> 2) & 7; }
constexpr uint32_t PteReferenced = 1u << 5;
constexpr uint32_t PteModified = 1u << 6;

// Fault status register.
enum FaultType : uint32_t {
  FtNone = 0,
  FtInvalidAddress = 1,
  FtProtection = 2,
  FtPrivilege = 3,
  FtTranslation = 4
};
constexpr uint32_t FsrOverwrite = 1u << 0;
constexpr uint32_t FsrAddressValid = 1u << 1;
inline uint32_t fsrFaultType(uint32_t fsr) { return (fsr >> 2) & 7; }
inline uint32_t fsrAccessType(uint32_t fsr) { return (fsr >> 5) & 7; }
inline uint32_t fsrValue(unsigned level, unsigned at, unsigned ft, bool ow) {
  return (level << 8) | (at << 5) | (ft << 2) | FsrAddressValid |
         (ow ? FsrOverwrite : 0);
}
/// Access types 2, 3, 6 and 7 are instruction accesses.
inline bool instructionClass(unsigned at) { return at & 2; }

} // namespace srmmu
} // namespace sparc
} // namespace vorn

#endif
