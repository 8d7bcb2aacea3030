//===- SrmmuWalk.cpp - The reference MMU's table walk ---------------------===//

#include "Target/Sparc/Mmu/SrmmuWalk.h"

#include "Target/Sparc/Mmu/SrmmuFormat.h"
#include "Target/Sparc/SparcPhysicalAccess.h"

#include "vorn/Logging.h"
#include "vorn/Memory/MemorySpace.h"
#include "vorn/Memory/PageTable.h"

#include <cstring>

namespace vorn {
namespace sparc {
namespace srmmu {

namespace {

/// One table word, read by the mapped device itself. With \p host the word
/// must lie in a host page and *host points at it.
bool readWord(cpu_t *cpu, vorn_MemSpace *ms, uint64_t pa, uint32_t *value,
              uint32_t **host) {
  // Zeroed first, so that Page and Flags hold only what the read below puts there.
  vorn_MemTransaction mt;
  std::memset(&mt, 0, sizeof(mt));
  mt.Va = mt.Pa = pa;
  mt.Size = 2;
  mt.InitiatorType = voIT_Unknown;
  if (ms) {
    const ObjectMap *map = ms->mapFor(pa);
    if (!map || !map->Iface || !map->Iface->read)
      return false;
    // A mapped device gets an offset from the base of its mapping, whereas the fallback below
    // passes the whole physical address.
    mt.Offset = pa - map->Base;
    map->Iface->read(map->Object, &mt);
  } else {
    // Another kind of memory behind memAccessL2: its own read.
    const vorn_MemAccessIfaceRef &l2 = cpu->MemAccessL2;
    if (!l2.Obj || !l2.Iface || !l2.Iface->read)
      return false;
    mt.Offset = pa;
    l2.Iface->read(l2.Obj, &mt);
    if (mt.Flags & voMT_Failed)
      return false;
  }
  if (!host) {
    *value = uint32_t(mt.Value);
    return true;
  }
  // A word without a host page, such as one in a device register, cannot be updated in place, so
  // for a host walk it counts as unreadable.
  if (!mt.Page)
    return false;
  *host = reinterpret_cast<uint32_t *>(static_cast<char *>(mt.Page) +
                                       (pa & 0xffc));
  *value = **host;
  return true;
}

// Result of one walk. Levels past the end repeat the last entry read, and EntryPa is all ones when
// nothing was read.
struct Walk {
  uint32_t Entry[4];  ///< the entry after 0, 1, 2, 3 levels
  uint32_t *Host[4];
  uint64_t EntryPa;
  int Level;
  int Error;
  bool ReadAny;       ///< false when the context-table word was unreadable
};

void walk(cpu_t *cpu, uint64_t root, uint32_t va, bool host, bool log,
          Walk &w) {
  vorn_MemSpace *ms = physical::memorySpace(cpu);
  // Indexed by the level being entered; slot 0 is unused because the root already includes the
  // context. For va 0x12345678 the indexes are 0x12, 0x0d and 0x05, leaving page offset 0x678.
  static constexpr unsigned shift[4] = {0, 24, 18, 12};
  static constexpr uint32_t indexMask[4] = {0, 0xff, 0x3f, 0x3f};
  w = Walk{};
  w.EntryPa = ~uint64_t(0);
  uint64_t a = root;
  uint32_t entry = 0;
  uint32_t *at = nullptr;
  for (int level = 0;; ++level) {
    uint32_t next = 0;
    uint32_t *nextAt = nullptr;
    // On failure Entry, Host and EntryPa still describe the word read before, if there was one.
    if (!readWord(cpu, ms, a, &next, host ? &nextAt : nullptr)) {
      if (log)
        vorn_logTargetError(ms ? static_cast<void *>(&ms->Super) : cpu,
                      "invalid memory load 0x%.8x", unsigned(a));
      w.Error = 1;
      break;
    }
    entry = next;
    at = nextAt;
    w.ReadAny = true;
    w.EntryPa = a;
    w.Level = level;
    // Filling forward lets a caller ask for level 3 and get the last entry wherever the walk
    // ended. With a PTE at level 1, Entry[0] is the context table's PTD and Entry[1] to Entry[3]
    // are that PTE.
    for (int k = level; k < 4; ++k) {
      w.Entry[k] = entry;
      w.Host[k] = at;
    }
    uint32_t et = entryType(entry);
    // Stopping at a PTD on level 3 also bounds the loop to four reads and keeps level + 1 inside
    // the shift and mask tables.
    if (et == EtReserved || (et == EtPtd && level == 3)) {
      w.Error = 1;
      break;
    }
    if (et != EtPtd)
      break;
    // Widening before the shift keeps address bits 35..32. Entry 0x00400101 gives table
    // 0x04001000, and index 0x12 adds 0x48, so the next word is read at 0x04001048.
    a = (uint64_t(entry & ~3u) << 4) +
        ((va >> shift[level + 1]) & indexMask[level + 1]) * 4;
    // A failed read below still counts the PTD just followed.
    w.Level = level + 1;
  }
}

void report(const Walk &w, uint64_t *entryPa, int *level, int *error) {
  if (entryPa)
    *entryPa = w.EntryPa;
  if (level)
    *level = w.Level;
  if (error)
    *error = w.Error;
}

// Clamps the level so that it stays within the four slots of Entry and Host.
int chosen(int maxLevel) { return maxLevel < 0 ? 0 : maxLevel > 3 ? 3 : maxLevel; }

} // namespace

uint32_t walkTable(cpu_t *cpu, uint32_t va, int maxLevel, uint64_t *entryPa,
                   int *level, int *error) {
  return walkTableWithRoot(cpu, contextEntryAddress(cpu, cpu->MMUCtxtReg), va,
                           maxLevel, entryPa, level, error);
}

uint32_t walkTableWithRoot(cpu_t *cpu, uint64_t root, uint32_t va, int maxLevel,
                           uint64_t *entryPa, int *level, int *error) {
  Walk w;
  walk(cpu, root, va, false, true, w);
  report(w, entryPa, level, error);
  // The 0 for an unreadable context-table word has the type EtInvalid, so callers that test the
  // type see no translation.
  return w.ReadAny ? w.Entry[chosen(maxLevel)] : 0;
}

uint32_t *walkTablePtr(cpu_t *cpu, uint32_t va, int maxLevel,
                       uint64_t *entryPa, int *level, int *error) {
  Walk w;
  walk(cpu, contextEntryAddress(cpu, cpu->MMUCtxtReg), va, true, false, w);
  report(w, entryPa, level, error);
  // A non-null pointer does not mean success: after a reserved entry or an unreadable lower table
  // it points at the last word read, so callers must check the error flag and the entry type
  // before using it.
  return w.ReadAny ? w.Host[chosen(maxLevel)] : nullptr;
}

} // namespace srmmu
} // namespace sparc
} // namespace vorn
