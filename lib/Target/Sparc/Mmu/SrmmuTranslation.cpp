//===- SrmmuTranslation.cpp - Translation services of the reference MMU ---===//

#include "Target/Sparc/Mmu/SrmmuTranslation.h"

#include "Target/Sparc/Mmu/SrmmuFormat.h"
#include "Target/Sparc/Mmu/SrmmuWalk.h"
#include "Target/Sparc/SparcCpuIface.h"
#include "Target/Sparc/SparcMemoryHandlers.h"
#include "Target/Sparc/SparcVariantContract.h"

#include "vorn/Interfaces.h"

namespace vorn {
namespace sparc {
namespace srmmu {

namespace {

constexpr uint32_t EntryQuery = 1u << 1;
// Cannot be mistaken for a result of physAddr, which stays below 2^36: a 24-bit page number
// shifted left by 12, plus the offset.
constexpr uint64_t NotTranslated = ~uint64_t(0);

void setStatus(uint32_t *status, uint32_t value) {
  if (status)
    *status = value;
}

/// An entry query: the entry after L levels when it is a PTD or a PTE
/// found at exactly level L.
uint64_t queryEntry(cpu_t *cpu, uint32_t va, uint32_t *status) {
  // A status of 0x32 has the query bit set and asks for level 3. The status is read without a null
  // check, so the caller must pass a non-null pointer.
  int level = int((*status >> 4) & 0xf);
  if (!(*status & EntryQuery) || level >= 4) {
    *status = 1;
    return NotTranslated;
  }
  int reached = 0;
  uint32_t entry = walkTable(cpu, va, level, nullptr, &reached, nullptr);
  // The walk repeats its last entry for the deeper levels, so a PTE found early also comes back
  // for a larger L. Comparing the levels rejects it: a level 3 query on an address mapped by a
  // level 1 PTE has reached == 1 and fails.
  if (entryType(entry) == EtPtd ||
      (entryType(entry) == EtPte && reached == level)) {
    *status = 0;
    return entry;
  }
  *status = 1;
  return NotTranslated;
}

// These wrappers give the processor's memory paths the void pointer signature that the interface
// table needs.
void memFetch(void *cpu, vorn_MemTransaction *mt) {
  cpu_memFetch(sparcCpu(cpu), mt);
}
void memRead(void *cpu, vorn_MemTransaction *mt) {
  cpu_memRead(sparcCpu(cpu), mt);
}
void memWrite(void *cpu, vorn_MemTransaction *mt) {
  cpu_memWrite(sparcCpu(cpu), mt);
}
void memProbe(void *cpu, vorn_MemTransaction *mt) {
  cpu_memProbe(sparcCpu(cpu), mt);
}

} // namespace

uint64_t translateAddress(void *obj, uint64_t va, uint32_t *status) {
  cpu_t *cpu = sparcCpu(obj);
  if (!enabled(cpu)) {
    // Without the MMU there are no entries to report, so an entry query ends with status 1, while
    // a plain translation succeeds with the address unchanged.
    if (status)
      *status = *status ? 1 : 0;
    return va;
  }
  if (status && *status)
    return queryEntry(cpu, uint32_t(va), status);
  int level = 0;
  uint32_t entry = walkTable(cpu, uint32_t(va), 3, nullptr, &level, nullptr);
  // The walk's error flag is not needed: a failed walk leaves 0, a PTD or a reserved entry, and
  // none of these is a PTE.
  if (entryType(entry) != EtPte) {
    setStatus(status, 1);
    return NotTranslated;
  }
  setStatus(status, 0);
  return physAddr(entry, uint32_t(va), level);
}

int translateAddressWithRoot(void *obj, uint64_t va, uint32_t *status,
                             uint64_t root, uint64_t *pa) {
  cpu_t *cpu = sparcCpu(obj);
  if (!enabled(cpu)) {
    if (pa)
      *pa = va;
    if (status && *status)
      *status = 1;
    return 0;
  }
  // Entry queries are not answered for a given root. The nonzero status stays in place and *pa is
  // not written.
  if (status && *status)
    return 1;
  int level = 0;
  uint32_t entry =
      walkTableWithRoot(cpu, root, uint32_t(va), 3, nullptr, &level, nullptr);
  int result = 1;
  if (entryType(entry) == EtPte) {
    if (pa)
      *pa = physAddr(entry, uint32_t(va), level);
    result = 0;
  }
  setStatus(status, uint32_t(result));
  return result;
}

void *translateIRAddress(void *obj, uint64_t va) {
  uint32_t status = 0;
  uint64_t pa = translateAddress(obj, va, &status);
  // The qualified name matters: it picks the function of the enclosing namespace, which is given
  // the physical address, where the plain name would call this one again.
  return status ? nullptr : sparc::translateIRAddress(obj, pa);
}

// The slots are filled by position; the three null ones offer no path.
vorn_MemAccessIface MemAccessIface = {memFetch, memRead,  memWrite, nullptr,
                                      nullptr,  nullptr, memProbe};

void init(vorn_Class *cls) {
  vorn_CpuIface &slots = cpuIface();
  slots.translateAddress = translateAddress;
  slots.translateAddressWithRoot = translateAddressWithRoot;
  slots.translateIRAddress = translateIRAddress;
  vorn_addInterface(cls, "MmuMemAccessIface", "MemAccessIface", &MemAccessIface,
                    0, "");
}

} // namespace srmmu
} // namespace sparc
} // namespace vorn
