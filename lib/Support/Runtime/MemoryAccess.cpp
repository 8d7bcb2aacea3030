//===- MemoryAccess.cpp - Plain functions to reach simulated memory -------===//
//
// Each function finds one interface of the object it is given and calls one
// slot of it. Memory objects are reached through their class's MemVTable
// record (two loads, no name lookup), everything else by interface name, so
// that loaders also work on any device that offers byte access.
//
//===----------------------------------------------------------------------===//

#include "vorn/MemoryAccess.h"

#include "vorn/AssemblerIface.h"
#include "vorn/Assert.h"
#include "vorn/CpuIface.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Memory/MemorySpace.h"
#include "vorn/Memory/PDCIface.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"

#include <cstring>
#include <string>

namespace {

// The vorn_isMemory test has to come before the cast: only for a memory object is the class record
// read as a MemVTable. A null or other object gives null, which callers take as a cue to fail or
// to look the interface up by name.
const MemVTable *memVTable(void *obj) {
  auto *o = static_cast<vorn_Object *>(obj);
  if (!o || !vorn_isMemory(o))
    return nullptr;
  return static_cast<const MemVTable *>(vorn_getVTable(o));
}

// There is no fallback to a lookup by name here, so transactions on an object that is not memory
// fail in the callers, while byteAccess still finds a device by its interface.
vorn_MemAccessIface *fastAccess(void *obj) {
  const MemVTable *vt = memVTable(obj);
  return vt ? vt->MemAccess : nullptr;
}

vorn_MemoryIface *byteAccess(void *obj) {
  if (!obj)
    return nullptr;
  // A memory object whose record has no Memory entry falls through to the lookup by name instead
  // of failing.
  if (const MemVTable *vt = memVTable(obj))
    if (vt->Memory)
      return vt->Memory;
  return static_cast<vorn_MemoryIface *>(
      vorn_getInterface(static_cast<vorn_Object *>(obj), "MemoryIface", 0));
}

const vorn::MemorySpaceIface *spaceIface(void *ms) {
  return static_cast<const vorn::MemorySpaceIface *>(
      vorn_getInterface(static_cast<vorn_Object *>(ms), "MemorySpaceIface",
                        0));
}

// Clearing the whole structure matters because callers test voMT_Failed after the slot has run; a
// leftover bit would read as a failed access. All three address fields start out equal, and
// physAccess clears Va again where needed.
vorn_MemTransaction blankTransaction(uint64_t addr) {
  vorn_MemTransaction mt;
  std::memset(&mt, 0, sizeof(mt));
  mt.Va = mt.Pa = mt.Offset = addr;
  mt.InitiatorType = voIT_Unknown;
  return mt;
}

using AccessSlot = void (*)(void *, vorn_MemTransaction *);

// The result is 1 both when the slot is missing and when the access failed, so a caller cannot
// tell the two apart from it. The slot works on the caller's own transaction; with no slot, that
// transaction is left untouched.
int runTransaction(void *ms, vorn_MemTransaction *mt,
                   AccessSlot vorn_MemAccessIface::*slot) {
  vorn_MemAccessIface *iface = fastAccess(ms);
  if (!iface || !(iface->*slot))
    return 1;
  (iface->*slot)(ms, mt);
  return (mt->Flags & voMT_Failed) ? 1 : 0;
}

// Serves reads and writes alike, which is why buf is const here although a read fills it. Success
// returns the number of units, not bytes; a missing slot and a failed access both give -1.
int blockData(void *ms, uint64_t addr, const void *buf, unsigned unitSize,
              uint32_t count, unsigned flags,
              AccessSlot vorn_MemAccessIface::*slot) {
  VORN_ASSERT(unitSize <= 3, "unitSize <= 3");
  vorn_MemAccessIface *iface = fastAccess(ms);
  if (!iface || !(iface->*slot))
    return -1;
  vorn_MemTransaction mt = blankTransaction(addr);
  mt.Value = uint64_t(reinterpret_cast<uintptr_t>(buf));
  // The unit size takes the low two bits and the count the bits above: unitSize 2 with count 16
  // gives 2 | 64 = 66. A unitSize above 3 would spill into the count, hence the assert.
  mt.Size = uint64_t(unitSize) | (uint64_t(count) << 2);
  mt.Flags = flags;
  (iface->*slot)(ms, &mt);
  return (mt.Flags & voMT_Failed) ? -1 : int(count);
}

// The size is a code, 1 for 16 bits and 2 for 32 bits, and leaves the count bits of Size zero. The
// result has three values: 0 for success, 1 for an access the slot marked failed, and -1 when
// there is no slot to call.
int physAccess(void *ms, uint64_t addr, unsigned size, uint32_t flags,
               bool write, uint64_t value, uint64_t *out) {
  vorn_MemAccessIface *iface = fastAccess(ms);
  AccessSlot fn = iface ? (write ? iface->write : iface->read) : nullptr;
  if (!fn)
    return -1;
  vorn_MemTransaction mt = blankTransaction(addr);
  // The single physical forms carry no virtual address except 32-bit
  // writes, which processors may look at when they snoop.
  if (!(write && size == 2))
    mt.Va = 0;
  mt.Size = size;
  mt.Flags = flags;
  mt.Value = value;
  fn(ms, &mt);
  // The value is copied out even when the access failed. Reads start with Value 0, so a slot that
  // fails without setting it yields 0.
  if (out)
    *out = mt.Value;
  return (mt.Flags & voMT_Failed) ? 1 : 0;
}

// Big-endian sub-word tables, indexed by [size][offset].
constexpr uint32_t Read32Mask[3][4] = {
    {0xff000000u, 0x00ff0000u, 0x0000ff00u, 0x000000ffu},
    {0xffff0000u, 0, 0x0000ffffu, 0},
    {0xffffffffu, 0, 0, 0}};
// Moves the selected field down to bit 0. Entries whose mask is zero also have shift 0, so
// unaligned combinations such as size 1 at offset 1 come out as 0.
constexpr unsigned Read32Shift[3][4] = {
    {24, 16, 8, 0}, {16, 0, 0, 0}, {0, 0, 0, 0}};
// The columns for offsets 2 and 3 and the whole row for size 2 are zero, so those combinations
// pass the range check yet select nothing.
constexpr uint16_t Read16Mask[3][4] = {
    {0xff00, 0x00ff, 0, 0}, {0xffff, 0, 0, 0}, {0, 0, 0, 0}};
constexpr unsigned Read16Shift[3][4] = {{8, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
// Smaller than the read tables: the bounds given to inTable must stay 2 by 2 for these two, not 3
// by 4.
constexpr uint16_t Write16Mask[2][2] = {{0xff00, 0x00ff}, {0xffff, 0}};
constexpr unsigned Write16Shift[2][2] = {{8, 0}, {0, 0}};

// An index outside the tables selects no bits rather than reading past them.
bool inTable(int size, int offset, int sizes, int offsets) {
  return size >= 0 && size < sizes && offset >= 0 && offset < offsets;
}

const vorn_AssemblerIface *assemblerOf(void *cpu) {
  return static_cast<const vorn_AssemblerIface *>(
      vorn_getInterface(static_cast<vorn_Object *>(cpu), "AssemblerIface", 0));
}

const vorn_CpuIface *cpuIfaceOf(void *cpu) {
  return static_cast<const vorn_CpuIface *>(
      vorn_getInterface(static_cast<vorn_Object *>(cpu), "CpuIface", 0));
}

// A property of any other type leaves both pointers null, which is the state the two asserts test
// for. Callers use Iface without a further null check.
vorn_IfaceRef memAccessL2(void *cpu) {
  vorn_Propval v =
      vorn_readProp(static_cast<vorn_Object *>(cpu), "memAccessL2", 0);
  vorn_IfaceRef iref = {};
  if (v.Typ == voTY_IfaceRef)
    iref = v.IfaceRef;
  VORN_ASSERT(iref.Iface, "iref.Iface");
  VORN_ASSERT(iref.Obj, "iref.Obj");
  return iref;
}

// Size 2 is the same 32-bit code that physAccess uses. A write passes the word in value; a read
// passes 0 and finds its result in Value.
vorn_MemTransaction assemblerTransaction(uint64_t addr, uint64_t value) {
  vorn_MemTransaction mt = blankTransaction(addr);
  mt.InitiatorType = vorn_InitiatorType(0);
  mt.Size = 2;
  mt.Value = value;
  mt.Flags = 0x4002;
  return mt;
}

// The copy ties the text's lifetime to store, so the returned pointer holds until store is next
// assigned. A null text returns null and leaves store as it was.
const char *keepText(std::string &store, const char *text) {
  if (!text)
    return nullptr;
  store = text;
  return store.c_str();
}

const char *disassembleBytes(void *cpu, const vorn_AssemblerIface *as,
                             const uint8_t *bytes, std::string &store) {
  if (!as || !as->disassembleInstruction)
    return nullptr;
  return keepText(store, as->disassembleInstruction(cpu, 0, 4, bytes));
}

} // namespace

extern "C" {

// Returns whatever readBytes returns, or -1 after logging when the object offers no such slot. The
// swap argument is handed on; no bytes are reordered here.
int vorn_memoryRead(void *obj, void *dst, uint64_t addr, uint32_t size,
                    int swap) {
  vorn_MemoryIface *mem = byteAccess(obj);
  if (!mem || !mem->readBytes) {
    vorn_logError(obj, "could not find interface memif\n");
    return -1;
  }
  return mem->readBytes(obj, dst, addr, size, swap);
}

int vorn_memoryWrite(void *obj, uint64_t addr, const void *src, uint32_t size,
                     int swap) {
  vorn_MemoryIface *mem = byteAccess(obj);
  if (!mem || !mem->writeBytes) {
    vorn_logError(obj, "could not find interface memif\n");
    return -1;
  }
  // The slot takes size before src, the reverse of this function's own parameters.
  return mem->writeBytes(obj, addr, size, src, swap);
}

int vorn_memoryReadData(void *ms, uint64_t addr, void *buf, unsigned unitSize,
                        uint32_t count, unsigned flags) {
  return blockData(ms, addr, buf, unitSize, count, flags,
                   &vorn_MemAccessIface::read);
}

int vorn_memoryWriteData(void *ms, uint64_t addr, const void *buf,
                         unsigned unitSize, uint32_t count, unsigned flags) {
  return blockData(ms, addr, buf, unitSize, count, flags,
                   &vorn_MemAccessIface::write);
}

int vorn_memoryFetchTransaction(void *ms, vorn_MemTransaction *mt) {
  return runTransaction(ms, mt, &vorn_MemAccessIface::fetch);
}
int vorn_memoryReadTransaction(void *ms, vorn_MemTransaction *mt) {
  return runTransaction(ms, mt, &vorn_MemAccessIface::read);
}
int vorn_memoryWriteTransaction(void *ms, vorn_MemTransaction *mt) {
  return runTransaction(ms, mt, &vorn_MemAccessIface::write);
}
int vorn_memoryExchangeTransaction(void *ms, vorn_MemTransaction *mt) {
  return runTransaction(ms, mt, &vorn_MemAccessIface::exchange);
}

int vorn_memoryReadPhys16(void *ms, uint64_t addr, uint16_t *out) {
  uint64_t v = 0;
  int rc = physAccess(ms, addr, 1, 0, false, 0, &v);
  // Only -1 leaves *out untouched; a failed access returns 1 and still stores the value. A null
  // out is accepted when just the result code matters.
  if (rc >= 0 && out)
    *out = uint16_t(v);
  return rc;
}
// Byte order is requested through the flag alone, so the slot has to honour it; the value is not
// swapped on return.
int vorn_memoryReadPhys16Little(void *ms, uint64_t addr, uint16_t *out) {
  uint64_t v = 0;
  int rc = physAccess(ms, addr, 1, voMT_LittleEndian, false, 0, &v);
  if (rc >= 0 && out)
    *out = uint16_t(v);
  return rc;
}
int vorn_memoryReadPhys32(void *ms, uint64_t addr, uint32_t *out) {
  uint64_t v = 0;
  int rc = physAccess(ms, addr, 2, 0, false, 0, &v);
  if (rc >= 0 && out)
    *out = uint32_t(v);
  return rc;
}
int vorn_memoryReadPhys32Little(void *ms, uint64_t addr, uint32_t *out) {
  uint64_t v = 0;
  int rc = physAccess(ms, addr, 2, voMT_LittleEndian, false, 0, &v);
  if (rc >= 0 && out)
    *out = uint32_t(v);
  return rc;
}
int vorn_memoryWritePhys16(void *ms, uint64_t addr, uint16_t value) {
  return physAccess(ms, addr, 1, 0, true, value, nullptr);
}
int vorn_memoryWritePhys32(void *ms, uint64_t addr, uint32_t value) {
  return physAccess(ms, addr, 2, 0, true, value, nullptr);
}
int vorn_memoryWritePhys32Little(void *ms, uint64_t addr, uint32_t value) {
  return physAccess(ms, addr, 2, voMT_LittleEndian, true, value, nullptr);
}

// Hands the object to the space without choosing an interface for it, whereas mapNamed looks one
// up and passes it along. Errors are logged against the space once it is known to be non-null.
int vorn_memoryMap(void *ms, uint64_t addr, uint64_t len, vorn_Object *obj,
                   uint32_t flags) {
  if (!ms) {
    vorn_logConfigError(nullptr,
                        "invalid memory space object passed to vorn_memoryMap()");
    return -1;
  }
  if (!obj) {
    vorn_logConfigError(ms, "invalid object passed to vorn_memoryMap()");
    return -1;
  }
  const vorn::MemorySpaceIface *space = spaceIface(ms);
  if (!space || !space->mapMemorySpaceFlags) {
    vorn_logConfigError(ms, "does not implement MemorySpaceIface");
    return -1;
  }
  return space->mapMemorySpaceFlags(ms, addr, len, obj, flags);
}

// The indexed argument only chooses the form of the error message; idx takes part in the lookup
// either way, and the unindexed entry point passes 0.
static int mapNamed(void *ms, uint64_t addr, uint64_t len, vorn_Object *obj,
                    const char *ifaceName, unsigned idx, bool indexed,
                    uint32_t flags) {
  if (!ms) {
    vorn_logConfigError(nullptr,
                        "invalid memory space object passed to vorn_memoryMap()");
    return -1;
  }
  if (!obj) {
    vorn_logConfigError(ms, "invalid object passed to vorn_memoryMap()");
    return -1;
  }
  const vorn::MemorySpaceIface *space = spaceIface(ms);
  if (!space || !space->mapExplicitMemoryIface) {
    vorn_logConfigError(ms, "does not implement MemorySpaceIface");
    return -1;
  }
  if (ms == obj) {
    vorn_logConfigError(ms, "memory space may not recursively map itself");
    return -1;
  }
  // A null name skips the lookup and ends in the same error as an interface the object lacks.
  auto *iface = static_cast<vorn_MemAccessIface *>(
      ifaceName ? vorn_getInterface(obj, ifaceName, int(idx)) : nullptr);
  if (!iface) {
    if (indexed)
      vorn_logConfigError(obj, "does not implement '%s[%u]'",
                          ifaceName ? ifaceName : "", idx);
    else
      vorn_logConfigError(obj, "does not implement '%s'",
                          ifaceName ? ifaceName : "");
    return -1;
  }
  return space->mapExplicitMemoryIface(ms, addr, len, obj, iface, flags);
}

int vorn_memoryMapNamedIface(void *ms, uint64_t addr, uint64_t len,
                             vorn_Object *obj, const char *ifaceName,
                             uint32_t flags) {
  return mapNamed(ms, addr, len, obj, ifaceName, 0, false, flags);
}

int vorn_memoryMapNamedIface2(void *ms, uint64_t addr, uint64_t len,
                              vorn_Object *obj, const char *ifaceName,
                              unsigned idx, uint32_t flags) {
  return mapNamed(ms, addr, len, obj, ifaceName, idx, true, flags);
}

void vorn_memorySetAttr(void *ms, uint64_t addr, uint64_t len,
                        vorn_MemoryAttr attr) {
  spaceIface(ms)->setMemAttr(ms, addr, len, attr);
}
void vorn_memoryClearAttr(void *ms, uint64_t addr, uint64_t len,
                          vorn_MemoryAttr attr) {
  spaceIface(ms)->clearMemAttr(ms, addr, len, attr);
}
uint8_t vorn_memoryGetAttrs(void *ms, uint64_t addr) {
  return spaceIface(ms)->getMemAttrs(ms, addr);
}

// All ones means that no translation is available, which keeps address 0 usable as a real result.
// The record is the only route here, so an object that is not memory gives all ones too.
uint64_t vorn_irToPhysForCpu(void *ms, unsigned cpu, uintptr_t ir) {
  VORN_ASSERT(ms != nullptr, "obj != nullptr");
  const MemVTable *vt = memVTable(ms);
  if (!vt || !vt->PDC)
    return ~uint64_t(0);
  auto fn = vt->PDC->irToPAForCpu;
  return fn ? fn(ms, int(cpu), uint64_t(ir)) : ~uint64_t(0);
}

// Logs an error on each call, then answers for CPU 0.
uint64_t vorn_irToPhys(void *ms, uintptr_t ir) {
  vorn_logError(ms, "Called vorn_irToPhys which is deprecated. Please use "
                    "vorn_irToPhysForCpu instead.");
  return vorn_irToPhysForCpu(ms, 0, ir);
}

// Finds the interface by name rather than through the class record, so the object need not be
// memory. The trampoline goes to CPU 0, and 0 means only that the slot was called.
int vorn_memoryInstallTrampoline(void *ms, uint64_t addr, void (*fn)(void *)) {
  vorn_logError(ms, "Called vorn_memoryInstallTrampoline which is deprecated.");
  auto *pdc = ms ? static_cast<const vorn_PDCIface *>(vorn_getInterface(
                       static_cast<vorn_Object *>(ms), "PDCIface", 0))
                 : nullptr;
  if (!pdc || !pdc->installTrampolineForCpu)
    return -1;
  pdc->installTrampolineForCpu(ms, 0, addr, fn);
  return 0;
}

// With word 0x11223344, size 0 at offset 1 gives 0x22 and size 1 at offset 2 gives 0x3344. Offsets
// count from the most significant byte.
uint32_t vorn_normaliseRead32(uint32_t word, int size, int offset) {
  if (!inTable(size, offset, 3, 4))
    return 0;
  return (word & Read32Mask[size][offset]) >> Read32Shift[size][offset];
}

// Merges value into old: 0x11223344 with value 0xAB, size 0 and offset 1 becomes 0x11AB3344. Where
// the mask is zero or the index is outside the table, old comes back unchanged.
uint32_t vorn_normaliseWrite32(uint32_t old, uint32_t value, int size,
                               int offset) {
  if (!inTable(size, offset, 3, 4))
    return old;
  uint32_t mask = Read32Mask[size][offset];
  return (old & ~mask) | ((value << Read32Shift[size][offset]) & mask);
}

uint16_t vorn_normaliseRead16(uint16_t half, int size, int offset) {
  if (!inTable(size, offset, 3, 4))
    return 0;
  return uint16_t((half & Read16Mask[size][offset]) >>
                  Read16Shift[size][offset]);
}

uint16_t vorn_normaliseWrite16(uint16_t old, uint16_t value, int size,
                               int offset) {
  if (!inTable(size, offset, 2, 2))
    return old;
  uint16_t mask = Write16Mask[size][offset];
  // The mask is applied after the shift, so excess bits of value cannot reach neighbouring bytes:
  // 0x1AB shifted by 8 is 0x1AB00, of which 0xAB00 is kept.
  return uint16_t((old & ~mask) |
                  ((uint32_t(value) << Write16Shift[size][offset]) & mask));
}

// A result of 0 stands for a missing interface or text that did not assemble, as well as for a
// word that really is zero.
uint32_t vorn_assemble(void *cpu, const char *text) {
  const vorn_AssemblerIface *as = assemblerOf(cpu);
  if (!as || !as->assembleInstruction) {
    vorn_logError(cpu, "object lacks AssemblerIface");
    return 0;
  }
  uint8_t buf[4] = {};
  if (as->assembleInstruction(cpu, 0, text, 4, buf) < 1)
    return 0;
  // The first byte becomes the most significant: bytes 12 34 56 78 give 0x12345678 on any host.
  // Bytes the assembler did not fill stay zero.
  return uint32_t(buf[0]) << 24 | uint32_t(buf[1]) << 16 |
         uint32_t(buf[2]) << 8 | uint32_t(buf[3]);
}

// Goes through CpuIface and returns the slot's pointer as it is, while the Auto form uses
// AssemblerIface and keeps its own copy of the text.
char *vorn_disassemble(void *cpu, uint32_t instr) {
  const vorn_CpuIface *ci = cpuIfaceOf(cpu);
  if (!ci || !ci->disassemble) {
    vorn_logError(cpu, "object lacks CpuIface");
    return nullptr;
  }
  return ci->disassemble(cpu, instr);
}

// The text lives in a buffer of the calling thread and is overwritten by that thread's next
// successful call, so copy it to keep it. Do not free it.
const char *vorn_disassembleAuto(void *cpu, uint32_t instr) {
  thread_local std::string text;
  // High byte first, matching the order in which vorn_assemble builds its word.
  const uint8_t bytes[4] = {uint8_t(instr >> 24), uint8_t(instr >> 16),
                            uint8_t(instr >> 8), uint8_t(instr)};
  return disassembleBytes(cpu, assemblerOf(cpu), bytes, text);
}

void vorn_assembleToMemory(void *cpu, const char *text, uint64_t addr) {
  uint32_t word = vorn_assemble(cpu, text);
  vorn_IfaceRef iref = memAccessL2(cpu);
  auto *iface = static_cast<vorn_MemAccessIface *>(iref.Iface);
  vorn_MemTransaction mt = assemblerTransaction(addr, word);
  if (iface->write)
    iface->write(iref.Obj, &mt);
}

char *vorn_disassembleMemory(void *cpu, uint64_t addr) {
  vorn_IfaceRef iref = memAccessL2(cpu);
  auto *iface = static_cast<vorn_MemAccessIface *>(iref.Iface);
  vorn_MemTransaction mt = assemblerTransaction(addr, 0);
  if (iface->read)
    iface->read(iref.Obj, &mt);
  return vorn_disassemble(cpu, uint32_t(mt.Value));
}

// Reads through the assembler interface rather than memAccessL2. Its text buffer is separate from
// that of vorn_disassembleAuto, so a call to one does not overwrite the other's result.
const char *vorn_disassembleMemoryAuto(void *cpu, uint64_t addr) {
  thread_local std::string text;
  const vorn_AssemblerIface *as = assemblerOf(cpu);
  if (!as || !as->getMaxInstructionSize || !as->readInstruction)
    return nullptr;
  uint64_t maxInstrSize = as->getMaxInstructionSize(cpu, 0);
  // The buffer below holds four bytes, so a longer maximum would let readInstruction write past
  // it.
  VORN_ASSERT(maxInstrSize == 4, "maxInstrSize == 4");
  uint8_t buf[4] = {};
  uint64_t length = 0;
  // First address after the 4 KiB page that holds addr: 0x1234 gives 0x2000, and 0x2000 gives
  // 0x3000.
  uint64_t pageEnd = (addr | 0xfff) + 1;
  if (as->readInstruction(cpu, 0, 0, addr, pageEnd, &length, buf) != 0)
    return nullptr;
  VORN_ASSERT(length == 4, "length == 4");
  return disassembleBytes(cpu, as, buf, text);
}

} // extern "C"
