//===- SparcMemoryHandlers.cpp - Address-space handlers and memory faces --===//

#include "Target/Sparc/SparcMemoryHandlers.h"

#include "Target/Sparc/SparcAtc.h"
#include "Target/Sparc/SparcLifecycle.h"
#include "Target/Sparc/SparcRegisterAccess.h"
#include "Target/Sparc/SparcTraps.h"
#include "Target/Sparc/SparcVariantContract.h"

#include "vorn/Logging.h"
#include "vorn/Time.h"

#include <cstdio>

namespace vorn {
namespace sparc {

namespace {

// Routes a processor's memory accesses by address space and supplies the fallbacks for accesses
// that have no target. Two tables indexed by ASI hold the read, write and probe functions; ASIs 8
// to 11 lead to shared routines, and the defaults for the rest log the access or answer with no
// page. The shared read and write test the privilege, put the mode into the transaction and
// forward it to the level-1 interface, while the probe goes to the variant's
// cpu_memReadWriteProbe. Further parts report unmapped accesses, pass tool reads and writes to the
// memory object, connect pre-decoded code and translate addresses one to one when there is no MMU.
constexpr uint32_t ModeBits = 0xE0;       // bits 5..7
constexpr uint32_t ProbeKinds = 0x18000;  // bits 15..16
constexpr uint32_t TrapPrivileged = 0x03;

enum class Space { Instruction, Data };

// Compares 4 KiB pages in 32 bits: with pc 0x40001ffc, address 0x40001000 is on the page and
// 0x40002000 is not.
bool onCurrentPage(cpu_t *cpu, uint64_t va) {
  return (uint32_t(va) & ~0xfffu) == (currentPc(cpu) & ~0xfffu);
}

/// Supervisor forms in user mode leave through privileged_instruction.
void requireSupervisor(cpu_t *cpu, bool super) {
  if (super && !(cpu->psr & PsrS))
    raiseTrap(cpu, int(TrapPrivileged));
}

void setMode(vorn_MemTransaction *mt, bool super) {
  // The old mode bits have to go first: transactions are reused, and a supervisor bit from an
  // earlier access would otherwise carry over into a user one.
  mt->Flags = (mt->Flags & ~ModeBits) | (super ? MTSupervisor : 0);
}

/// The level-1 path, or a logged refusal when it is not connected.
const vorn_MemAccessIface *level1(cpu_t *cpu) {
  const vorn_MemAccessIfaceRef &ref = cpu->Super.memAccess;
  if (ref.Obj && ref.Iface)
    return ref.Iface;
  vorn_logError(cpu, "memAccess is not connected");
  return nullptr;
}

const char *spaceName(Space space, bool super) {
  if (space == Space::Instruction)
    return super ? "super instr" : "user instr";
  return super ? "super data" : "user data";
}

void spaceRead(void *obj, vorn_MemTransaction *mt, Space space, bool super) {
  cpu_t *cpu = sparcCpu(obj);
  // Tested before the transaction is changed or forwarded, so a refused access does not reach
  // memory.
  requireSupervisor(cpu, super);
  vorn_logDebugFunc(cpu, "asi handler %s read %d", spaceName(space, super),
                    int(mt->Size));
  setMode(mt, super);
  if (const vorn_MemAccessIface *l1 = level1(cpu))
    if (l1->read)
      l1->read(cpu->Super.memAccess.Obj, mt);
}

/// Empties the page's entries in every set whose fetch part holds it.
void evictExecutedPage(cpu_t *cpu, uint64_t va) {
  uint32_t page = uint32_t(va) & ~0xfffu;
  unsigned slot = atcSlot(page);
  for (unsigned set = 0; set < 2; ++set) {
    vorn_ATC &atc = cpu->atc[set];
    // Different pages can share a slot, so the tag decides; without this test a write could throw
    // out the entries of an unrelated page.
    if (atc.fetchEntries[slot].Tag != page)
      continue;
    atcEmpty(atc.fetchEntries, atc.fetchValid, slot);
    // Read and write entries have tags of their own and may hold another page in the same slot, so
    // each is compared before it is emptied.
    if (atc.readEntries[slot].Tag == page)
      atcEmpty(atc.readEntries, atc.readValid, slot);
    if (atc.writeEntries[slot].Tag == page)
      atcEmpty(atc.writeEntries, atc.writeValid, slot);
    // Set 0 counts as the user set and set 1 as the supervisor set.
    ++(set ? cpu->Super.Stats.AtcSuperPageEvictions
           : cpu->Super.Stats.AtcUserPageEvictions);
  }
}

void spaceWrite(void *obj, vorn_MemTransaction *mt, Space space, bool super) {
  cpu_t *cpu = sparcCpu(obj);
  requireSupervisor(cpu, super);
  vorn_logDebugFunc(cpu, "asi handler %s write %d", spaceName(space, super),
                    int(mt->Size));
  // Has to be set before the write is forwarded, so that the level-1 path sees it. It applies to
  // both spaces, since a data store can hit the running code as well.
  if (onCurrentPage(cpu, mt->Va))
    mt->Flags |= voMT_SelfModifying;
  setMode(mt, super);
  const vorn_MemAccessIface *l1 = level1(cpu);
  if (!l1 || !l1->write)
    return;
  l1->write(cpu->Super.memAccess.Obj, mt);
  // Only a write that came back with a page evicts. A store to the running page is marked
  // self-modifying instead and keeps its entries here.
  if (mt->Page && !(mt->Flags & voMT_SelfModifying))
    evictExecutedPage(cpu, mt->Va);
}

// Unlike a read or write, this does not test PSR.S, so probing a supervisor space from user mode
// raises no privileged_instruction here.
void spaceProbe(void *obj, vorn_MemTransaction *mt, Space space, bool super) {
  cpu_t *cpu = sparcCpu(obj);
  mt->Flags &= ~(ModeBits | voMT_Probe | ProbeKinds);
  mt->Flags |= voMT_Probe | ProbeKinds | (super ? MTSupervisor : 0);
  // Flagged for the instruction space alone, whereas spaceWrite flags either space.
  if (space == Space::Instruction && onCurrentPage(cpu, mt->Va))
    mt->Flags |= voMT_SelfModifying;
  cpu_memReadWriteProbe(cpu, mt);
}

// A path that is not connected or has no probe function gives a null page, the same answer as
// dummyAsiProbeHandler, so callers have one case to test.
void probeThrough(const vorn_MemAccessIfaceRef &ref, vorn_MemTransaction *mt) {
  if (ref.Obj && ref.Iface && ref.Iface->probe)
    ref.Iface->probe(ref.Obj, mt);
  else
    mt->Page = nullptr;
}

} // namespace

// The table's function type has no parameter for space or mode, so each combination gets its own
// three functions; the userData line, for example, defines userDataRead, userDataWrite and
// userDataProbe.
#define VORN_SPACE_HANDLERS(Prefix, Kind, Super)                               \
  void Prefix##Read(void *cpu, vorn_MemTransaction *mt) {                      \
    spaceRead(cpu, mt, Space::Kind, Super);                                    \
  }                                                                            \
  void Prefix##Write(void *cpu, vorn_MemTransaction *mt) {                     \
    spaceWrite(cpu, mt, Space::Kind, Super);                                   \
  }                                                                            \
  void Prefix##Probe(void *cpu, vorn_MemTransaction *mt) {                     \
    spaceProbe(cpu, mt, Space::Kind, Super);                                   \
  }
VORN_SPACE_HANDLERS(userInstruction, Instruction, false)
VORN_SPACE_HANDLERS(superInstruction, Instruction, true)
VORN_SPACE_HANDLERS(userData, Data, false)
VORN_SPACE_HANDLERS(superData, Data, true)
#undef VORN_SPACE_HANDLERS

void dummyAsiHandlerRead(void *obj, vorn_MemTransaction *mt) {
  vorn_logTargetError(obj, "invalid asi read handler: pc = 0x%.8x",
                currentPc(sparcCpu(obj)));
  // No trap is raised here: the handler returns normally, and the access is charged no cycles.
  mt->Cycles = 0;
}

void dummyAsiHandlerWrite(void *obj, vorn_MemTransaction *mt) {
  vorn_logTargetError(obj, "invalid asi write handler: pc = 0x%.8x",
                currentPc(sparcCpu(obj)));
  mt->Cycles = 0;
}

void dummyAsiProbeHandler(void *, vorn_MemTransaction *mt) { mt->Page = nullptr; }

void probeMemory(void *obj, vorn_MemTransaction *mt) {
  probeThrough(sparcCpu(obj)->Super.memAccess, mt);
}

// Goes to the second-level interface directly, leaving out the level-1 path that probeMemory uses.
void bypassProbeMemory(void *obj, vorn_MemTransaction *mt) {
  probeThrough(sparcCpu(obj)->MemAccessL2, mt);
}

void installDefaultAsiHandlers(cpu_t *cpu) {
  // Fills all 256 entries first, so none is null and the four real spaces can then overwrite
  // theirs. The first index of asi_handler is 0 for reads and 1 for writes.
  for (unsigned asi = 0; asi < 256; ++asi) {
    cpu->asi_handler[0][asi] = dummyAsiHandlerRead;
    cpu->asi_handler[1][asi] = dummyAsiHandlerWrite;
    cpu->asi_probe_handler[asi] = dummyAsiProbeHandler;
  }
  const struct {
    unsigned Asi;
    vorn_SparcAsiHandler Read, Write, Probe;
  } spaces[] = {
      {8, userInstructionRead, userInstructionWrite, userInstructionProbe},
      {9, superInstructionRead, superInstructionWrite, superInstructionProbe},
      {10, userDataRead, userDataWrite, userDataProbe},
      {11, superDataRead, superDataWrite, superDataProbe},
  };
  for (const auto &s : spaces) {
    cpu->asi_handler[0][s.Asi] = s.Read;
    cpu->asi_handler[1][s.Asi] = s.Write;
    cpu->asi_probe_handler[s.Asi] = s.Probe;
  }
}

// --- Accesses that find nothing mapped
//
// The interpreter keeps pc in locals and stores only the slot positions
// before it calls out, so the messages name the pc those positions give.

void invalidFetch(void *obj, vorn_MemTransaction *mt) {
  cpu_t *cpu = sparcCpu(obj);
  vorn_logTargetError(cpu, "invalid fetch for virtual 0x%.8x, physical 0x%.8x",
                uint32_t(mt->Va), uint32_t(mt->Pa));
  // Called after the message is written, so the log is complete before any trap can change the
  // position.
  emu__invalidFetch(cpu);
}

// The step counts lead the lines as stamps: a guest polling an unmapped
// register makes the same fault over and over, and the log counts its
// repeats instead of writing each.
void invalidRead(void *obj, vorn_MemTransaction *mt) {
  cpu_t *cpu = sparcCpu(obj);
  char stamp[32];
  // A 64-bit count has at most 20 digits, so with the space and the terminator 22 of the 32 bytes
  // are used.
  std::snprintf(stamp, sizeof stamp, "%lu ",
                static_cast<unsigned long>(cpu->Super.Super.Steps));
  vorn_logStamped(cpu, 2, voLL_Error, stamp,
                  "invalid read @ 0x%.8x for virtual 0x%.8lx, "
                  "physical 0x%.8lx",
                  currentPc(cpu), static_cast<unsigned long>(mt->Va),
                  static_cast<unsigned long>(mt->Pa));
  emu__invalidData(cpu);
}

void invalidWrite(void *obj, vorn_MemTransaction *mt) {
  cpu_t *cpu = sparcCpu(obj);
  int64_t steps = cpu->Super.Super.Steps;
  uint64_t cycles = vorn_stepsToCycles(&cpu->Super.Super, uint64_t(steps));
  char stamp[64];
  // Two 64-bit values of up to 20 characters, 18 characters of text and the terminator make 59
  // bytes, within the 64.
  std::snprintf(stamp, sizeof stamp, "%ld steps, (%ld cycles) ", long(steps),
                long(cycles));
  vorn_logStamped(cpu, 2, voLL_Error, stamp,
                  "pc = 0x%.8x, 0x%.8x => invalid write for va = 0x%.8lx, "
                  "pa = 0x%.8lx",
                  currentPc(cpu), nextPc(cpu),
                  static_cast<unsigned long>(mt->Va),
                  static_cast<unsigned long>(mt->Pa));
  emu__invalidData(cpu);
}

const vorn_MemAccessIface &invalidMemAccessIface() {
  // Only fetch, read and write are provided. Code that uses another slot has to test it for null,
  // as probeThrough does for the probe.
  static const vorn_MemAccessIface iface = {invalidFetch, invalidRead,
                                            invalidWrite, nullptr,
                                            nullptr,      nullptr,
                                            nullptr};
  return iface;
}

// --- Tool access

int readBytes(void *obj, void *dst, uint64_t addr, uint32_t size, int swap) {
  // The address is forwarded without translation, so the caller has to pass one the memory object
  // understands. A result of -1 is given when no memory or no read function is connected;
  // otherwise the result is the memory's own.
  const vorn_MemoryIfaceRef &m = sparcCpu(obj)->memory;
  if (!m.Obj || !m.Iface || !m.Iface->readBytes)
    return -1;
  return m.Iface->readBytes(m.Obj, dst, addr, size, swap);
}

int writeBytes(void *obj, uint64_t addr, uint32_t size, const void *src,
               int swap) {
  const vorn_MemoryIfaceRef &m = sparcCpu(obj)->memory;
  if (!m.Obj || !m.Iface || !m.Iface->writeBytes)
    return -1;
  return m.Iface->writeBytes(m.Obj, addr, size, src, swap);
}

const vorn_MemoryIface &memoryIface() {
  static const vorn_MemoryIface iface = {readBytes, writeBytes};
  return iface;
}

// --- Pre-decoded code

void *translateIRAddress(void *obj, uint64_t addr) {
  cpu_t *cpu = sparcCpu(obj);
  const vorn_PDCIfaceRef &pdc = cpu->PDCManager;
  // Null tells the caller that there is no source of pre-decoded code, so it must be tested before
  // use.
  if (!pdc.Obj || !pdc.Iface || !pdc.Iface->getPDCForCpu)
    return nullptr;
  return pdc.Iface->getPDCForCpu(pdc.Obj, int(cpu->Super.CPUId), addr);
}

void connectPDCManager(cpu_t *cpu, vorn_Object *manager, vorn_PDCIface *iface) {
  // A null manager is accepted: the handlers are then not installed, but the rebind values below
  // are still set.
  cpu->PDCManager = {manager, iface};
  if (manager && iface && iface->setPseudoOpHandlerForCpu)
    for (int kind = 0; kind <= 11; ++kind)
      if (kind != 7)
        iface->setPseudoOpHandlerForCpu(manager, int(cpu->Super.CPUId),
                                        uint32_t(kind),
                                        uintptr_t(emu__getPseudoOp(kind)));
  cpu->RebindPC = {{uint32_t(emu__getPseudoOp(3)), 0}, 0};
  cpu->RebindNPC = {{uint32_t(emu__getPseudoOp(4)), 0}, 0};
  // Comes last, after RebindPC and RebindNPC hold their new values.
  enterRebindState(cpu);
}

// --- No MMU

uint64_t translateAddress(void *, uint64_t va, uint32_t *status) {
  // Each address counts as mapped to itself: 0x40000000 returns 0x40000000 with status 0. The
  // status pointer may be null.
  if (status)
    *status = 0;
  return va;
}

// The root is ignored and the return value is always 0; either output pointer may be null.
int translateAddressWithRoot(void *, uint64_t va, uint32_t *status, uint64_t,
                             uint64_t *pa) {
  if (status)
    *status = 0;
  if (pa)
    *pa = va;
  return 0;
}

} // namespace sparc
} // namespace vorn
