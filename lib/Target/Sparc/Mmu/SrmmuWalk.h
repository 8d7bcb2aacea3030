//===- SrmmuWalk.h - The reference MMU's table walk -----------------------===//
//
// A walk starts at the context-table entry of the current context (or at a
// given root) and follows PTDs through the three levels of page tables. It
// reads table words straight from the device mapped in the "memAccessL2"
// memory space, past the space's access path: no attribute handlers, no
// locks, no statistics. Its level is the number of PTDs followed; a reserved
// entry, a PTD below level 3 or an unreadable word ends it with the error
// flag set. maxLevel (0 to 3) chooses which entry the caller gets; level
// and entryPa always describe where the walk ended.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_MMU_SRMMUWALK_H
#define VORN_TARGET_SPARC_MMU_SRMMUWALK_H

#include "Target/Sparc/SparcCpu.h"

#include <cstdint>

namespace vorn {
namespace sparc {
namespace srmmu {

/// The entry word where the walk ended; 0 when the context-table word
/// cannot be read. Unreadable words are logged on the memory space.
uint32_t walkTable(cpu_t *cpu, uint32_t va, int maxLevel, uint64_t *entryPa,
                   int *level, int *error);
/// The same walk from the word at physical address \p root.
uint32_t walkTableWithRoot(cpu_t *cpu, uint64_t root, uint32_t va, int maxLevel,
                           uint64_t *entryPa, int *level, int *error);
/// The same walk over host memory: a pointer to the entry word inside the
/// page that backs the table, so that R and M can be set in place; null
/// when the context-table word has no host page. Fails silently.
uint32_t *walkTablePtr(cpu_t *cpu, uint32_t va, int maxLevel,
                       uint64_t *entryPa, int *level, int *error);

/// The physical address of \p va through a PTE found at \p level.
inline uint64_t physAddr(uint64_t pte, uint32_t va, int level) {
  static constexpr uint32_t offsetMask[4] = {0xffffffffu, 0xffffffu, 0x3ffffu,
                                             0xfffu};
  return ((pte >> 8) << 12) | (va & offsetMask[level & 3]);
}

/// The physical address of the current context's context-table entry.
inline uint64_t contextEntryAddress(const cpu_t *cpu, uint32_t context) {
  return (uint64_t(cpu->MMUCtxtPtrReg) << 4) + uint64_t(context) * 4;
}

} // namespace srmmu
} // namespace sparc
} // namespace vorn

#endif
