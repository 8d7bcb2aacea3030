//===- E500Mmu.cpp - TLB0, TLB1, translation and the TLB instructions -----===//
//
// A hit: the page agrees (TLB0: EA bits 12-31 with MAS2; TLB1: under the
// page mask of TSIZE), V is set, TS equals MSR[IS] (fetch) or MSR[DS]
// (data), and TID is 0 or one of PID0-PID2. TSIZE 12-15 entries never hit
// and invalidate as 4 GiB entries.
//
//===----------------------------------------------------------------------===//

#include "Target/PowerPC/e500/E500Mmu.h"

#include "Target/PowerPC/Common/BookE.h"
#include "Target/PowerPC/Common/MemoryPath.h"

#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Properties.h"

#include <cstring>

using vorn::powerpc::e500Cpu;

namespace {

// MAS1 bits as the stored entries hold them: bit 31 marks an entry valid and bit 12 names its
// address space.
constexpr uint32_t MasV = 0x80000000u, MasIprot = 0x40000000u,
                   MasTs = 0x00001000u;
// Both tables below have one element for each size code 0-11, so a code read from an entry must be
// checked against this bound before it is used as an index.
constexpr unsigned SizeCodes = 12;

// Indexed by TSIZE: set bits belong to the page number, clear bits to the offset. Code 1 is 4 KiB,
// code 3 is 64 KiB, and code 11 has an empty mask, so that one page covers the whole 4 GiB space.
const uint32_t PageMask[SizeCodes] = {
    0xFFFFFC00, 0xFFFFF000, 0xFFFFC000, 0xFFFF0000, 0xFFFC0000, 0xFFF00000,
    0xFFC00000, 0xFF000000, 0xFC000000, 0xF0000000, 0xC0000000, 0x00000000};
// The number of 4 KiB pages to drop from the ATCs for each size code. Code 0 (1 KiB) still counts
// as 1, because a 4 KiB page is the smallest unit dropped.
const uint32_t PageCount[SizeCodes] = {1,    1,     4,     16,     64,
                                       256,  1024,  4096,  16384,  65536,
                                       262144, 1048576};

// Yields 0-15, which is wider than the size tables.
unsigned sizeCode(const TLB_Entry &e) { return (e.mas1 >> 8) & 0xf; }
uint32_t tid(const TLB_Entry &e) { return (e.mas1 >> 16) & 0xff; }

// Checks everything but the page number. The masked TS bit is reduced to a bool first, because
// 0x1000 would not compare equal to true.
bool contextMatches(const cpu_t *cpu, const TLB_Entry &e, bool space) {
  if (!(e.mas1 & MasV))
    return false;
  if (bool(e.mas1 & MasTs) != space)
    return false;
  // TID 0 matches under every PID; any other TID has to equal one of the three current PIDs.
  uint32_t t = tid(e);
  return t == 0 || t == e500Cpu(cpu)->pid0 || t == e500Cpu(cpu)->pid1 ||
         t == e500Cpu(cpu)->pid2;
}

bool tlb0PageMatches(const TLB_Entry &e, uint32_t ea) {
  // The XOR leaves only differing bits, so a result below 0x1000 means that bits 12-31 agree; the
  // attribute bits low in MAS2 cannot disturb it. EA 0x12345678 against MAS2 0x12345008 gives
  // 0x670, a match.
  return (ea ^ e.mas2) < 0x1000;
}
bool tlb1PageMatches(const TLB_Entry &e, uint32_t ea) {
  unsigned t = sizeCode(e);
  // The range test must come first, as it keeps codes 12-15 from indexing past PageMask. With code
  // 3, EA 0x10023456 matches MAS2 0x10020000 but not 0x10030000.
  return t < SizeCodes && ((ea ^ e.mas2) & PageMask[t]) == 0;
}

TLB_Entry *lookupTlb0(cpu_t *cpu, uint32_t ea, bool space) {
  // The set comes from the address alone, so only four ways are compared: EA 0x12345678 looks in
  // set 0x45.
  for (TLB_Entry &e : e500Cpu(cpu)->mmu.tlb0[(ea >> 12) & 0xff])
    if (tlb0PageMatches(e, ea) && contextMatches(cpu, e, space))
      return &e;
  return nullptr;
}
// Scans all entries in index order; if several match, the lowest index wins. The result points
// into the live array, so a caller can change the entry through it.
TLB_Entry *lookupTlb1(cpu_t *cpu, uint32_t ea, bool space) {
  for (TLB_Entry &e : e500Cpu(cpu)->mmu.tlb1)
    if (tlb1PageMatches(e, ea) && contextMatches(cpu, e, space))
      return &e;
  return nullptr;
}

// Tells the arrays apart by the entry's address, since an entry does not record which TLB it
// belongs to.
bool isTlb1(const cpu_t *cpu, const TLB_Entry *e) {
  return e >= &e500Cpu(cpu)->mmu.tlb1[0] &&
         e < &e500Cpu(cpu)->mmu.tlb1[Tlb1Entries];
}

// Expects an entry that has just hit. That guarantees a size code below 12 for TLB1, so PageMask
// is indexed here without another check.
uint64_t physicalAddress(const cpu_t *cpu, const TLB_Entry *e, uint32_t ea) {
  uint64_t high = uint64_t(e->mas7) << 32;
  // TLB0 pages are 4 KiB whatever TSIZE the entry carries.
  if (!isTlb1(cpu, e))
    return high | (e->mas3 & 0xfffff000u) | (ea & 0xfff);
  uint32_t mask = PageMask[sizeCode(*e)];
  // The page number comes from MAS3 and the offset from the address. With code 5 (1 MiB), MAS3
  // 0x40000015, MAS7 0 and EA 0xC0012345, the result is 0x40012345; a MAS7 of 1 would add
  // 0x100000000.
  return high | (e->mas3 & mask) | (ea & ~mask);
}

TLB_Entry *lookupInstr(cpu_t *cpu, uint32_t ea) {
  bool is = cpu->msr & MsrIS;
  if (TLB_Entry *e = lookupTlb0(cpu, ea, is))
    return e;
  return lookupTlb1(cpu, ea, is);
}
TLB_Entry *lookupData(cpu_t *cpu, uint32_t ea) {
  bool ds = cpu->msr & MsrDS;
  if (TLB_Entry *e = lookupTlb0(cpu, ea, ds))
    return e;
  return lookupTlb1(cpu, ea, ds);
}

// MAS3 permission bits.
constexpr uint32_t PermUX = 0x20, PermSX = 0x10, PermUW = 0x08, PermSW = 0x04,
                   PermUR = 0x02, PermSR = 0x01;

// MSR[PR] chooses which of the two masks applies; having the other level's bit set in MAS3 does
// not help.
bool permitted(const cpu_t *cpu, const TLB_Entry *e, uint32_t user,
               uint32_t super) {
  return e->mas3 & ((cpu->msr & MsrPR) ? user : super);
}

} // namespace

TLB_Entry *cpu_lookupTLB0Instr(cpu_t *cpu, uint32_t ea) {
  return lookupTlb0(cpu, ea, cpu->msr & MsrIS);
}
TLB_Entry *cpu_lookupTLB1Instr(cpu_t *cpu, uint32_t ea) {
  return lookupTlb1(cpu, ea, cpu->msr & MsrIS);
}
TLB_Entry *cpu_lookupTLB0Data(cpu_t *cpu, uint32_t ea) {
  return lookupTlb0(cpu, ea, cpu->msr & MsrDS);
}
TLB_Entry *cpu_lookupTLB1Data(cpu_t *cpu, uint32_t ea) {
  return lookupTlb1(cpu, ea, cpu->msr & MsrDS);
}

void cpu_memFetch(cpu_t *cpu, vorn_MemTransaction *mt) {
  uint32_t ea = uint32_t(mt->Va);
  TLB_Entry *e = lookupInstr(cpu, ea);
  // The raise must not return: e is null here and is dereferenced just below. The same holds for
  // the misses in cpu_memRead and cpu_memWrite.
  if (!e) {
    vorn_logTrace(vorn::powerpc::objectOf(cpu),
                  "fetch: did not find TLB entry in TLB0 or TLB1 (%.8x), "
                  "raising instruction TLB error",
                  ea);
    emu_raiseInstructionTLBErrorNow(cpu);
  }
  // The address is stored before the permission check, so mt already holds the translation when a
  // storage interrupt is raised.
  mt->Pa = mt->Offset = physicalAddress(cpu, e, ea);
  if (!permitted(cpu, e, PermUX, PermSX))
    emu__raiseInstructionStorageNow(cpu, 0);
  completeFetch(cpu, mt);
}

void cpu_memRead(cpu_t *cpu, vorn_MemTransaction *mt) {
  uint32_t ea = uint32_t(mt->Va);
  TLB_Entry *e = lookupData(cpu, ea);
  if (!e)
    emu__raiseDataTLBErrorNow(cpu, ea, 0);
  mt->Pa = mt->Offset = physicalAddress(cpu, e, ea);
  if (!permitted(cpu, e, PermUR, PermSR))
    emu__raiseDataStorageNow(cpu, ea, 0);
  completeRead(cpu, mt);
}

void cpu_memWrite(cpu_t *cpu, vorn_MemTransaction *mt) {
  uint32_t ea = uint32_t(mt->Va);
  TLB_Entry *e = lookupData(cpu, ea);
  // Stores pass EsrST with both interrupts, where reads pass 0, so that the handler can tell a
  // store from a load.
  if (!e)
    emu__raiseDataTLBErrorNow(cpu, ea, EsrST);
  mt->Pa = mt->Offset = physicalAddress(cpu, e, ea);
  if (!permitted(cpu, e, PermUW, PermSW))
    emu__raiseDataStorageNow(cpu, ea, EsrST);
  completeWrite(cpu, mt);
}

// Translates like a read and checks read permission, but reports a miss or a refusal through
// voMT_Failed instead of raising an interrupt, so the guest's state is not disturbed.
void cpu_memProbe(cpu_t *cpu, vorn_MemTransaction *mt) {
  uint32_t ea = uint32_t(mt->Va);
  TLB_Entry *e = lookupData(cpu, ea);
  if (!e) {
    mt->Flags |= voMT_Failed;
    return;
  }
  mt->Pa = mt->Offset = physicalAddress(cpu, e, ea);
  if (!permitted(cpu, e, PermUR, PermSR)) {
    mt->Flags |= voMT_Failed;
    return;
  }
  // A transaction that arrives already marked as failed gets its address filled in but is not
  // passed on.
  if (!(mt->Flags & voMT_Failed))
    physicalAccess(cpu, mt, &vorn_MemAccessIface::probe);
}

// Clears V and removes the translations that the ATCs may still hold for the page. The other
// fields stay, as MAS1 and MAS2 are needed below to find the range.
void cpu_invalidateTLBEntry(cpu_t *cpu, TLB_Entry *e) {
  e->mas1 &= ~MasV;
  unsigned t = sizeCode(*e);
  // From code 6 (4 MiB, 1024 pages) on, dropping everything replaces the page loop. This branch
  // also takes codes 12-15, which keeps PageCount within its bounds.
  if (t >= 6) {
    invalidateBothAtcs(cpu);
    return;
  }
  uint32_t p = e->mas2 & 0xfffff000u;
  for (uint32_t n = 0; n < PageCount[t]; ++n, p += 0x1000)
    for (vorn_ATC &atc : cpu->atc)
      atc_invalidatePage(&atc, p);
}

// Goes on after a match, so duplicate entries for one address are all invalidated. An id of 0
// accepts every TID; otherwise the TID must be equal, and an entry with TID 0 is then left alone.
void cpu_invalidateTLB1(cpu_t *cpu, uint32_t ea, uint32_t id) {
  for (TLB_Entry &e : e500Cpu(cpu)->mmu.tlb1)
    if ((e.mas1 & MasV) && tlb1PageMatches(e, ea) && (id == 0 || tid(e) == id))
      cpu_invalidateTLBEntry(cpu, &e);
}

void cpu_invalidateTLB0(cpu_t *cpu, uint32_t ea, uint32_t id) {
  for (TLB_Entry &e : e500Cpu(cpu)->mmu.tlb0[(ea >> 12) & 0xff])
    if ((e.mas1 & MasV) && tlb0PageMatches(e, ea) && (id == 0 || tid(e) == id))
      cpu_invalidateTLBEntry(cpu, &e);
}

namespace vorn {
namespace powerpc {
namespace e500 {

namespace {

// The entry that MAS0 names, used by both tlbwe and tlbre. MAS0 0x10050000 selects TLB1[5]; MAS0
// 0x00020000 with MAS2 0x00345000 selects way 2 of TLB0 set 0x45.
TLB_Entry &selected(cpu_t *cpu) {
  uint32_t mas0 = e500Cpu(cpu)->mas[0];
  if (mas0 & 0x10000000u)
    return e500Cpu(cpu)->mmu.tlb1[(mas0 >> 16) & 0xf];
  return e500Cpu(cpu)
      ->mmu.tlb0[(e500Cpu(cpu)->mas[2] >> 12) & 0xff][(mas0 >> 16) & 3];
}

// The mas array is not indexed by register number throughout: mas[5] is MAS6 and mas[6] is MAS7.
void loadMas(cpu_t *cpu, const TLB_Entry &e) {
  e500Cpu(cpu)->mas[1] = e.mas1;
  e500Cpu(cpu)->mas[2] = e.mas2;
  e500Cpu(cpu)->mas[3] = e.mas3;
  e500Cpu(cpu)->mas[6] = e.mas7;
}

} // namespace

void resetMmu(cpu_t *cpu) {
  std::memset(&e500Cpu(cpu)->mmu, 0, sizeof(e500Cpu(cpu)->mmu));
  // The e500v2's MMU as its configuration registers describe it. TLB0:
  // 4-way, 512 entries, 4 KiB pages. TLB1: fully associative, 16 entries
  // with IPROT, pages of 4 KiB to 4 GiB. MMUCFG: 36-bit real addresses,
  // three 8-bit PIDs, two TLBs.
  e500Cpu(cpu)->tlb0cfg = 0x04110200u;
  e500Cpu(cpu)->tlb1cfg = 0x101CC010u;
  e500Cpu(cpu)->mmucfg = 0x004819C4u;
  // Valid, TS 0, TID 0 and 4 KiB: maps 0xFFFFF000 onto itself with supervisor execute, read and
  // write (0x15).
  e500Cpu(cpu)->mmu.tlb1[0] = {0xC0000100u, 0xFFFFF008u, 0xFFFFF015u, 0};
}

void tlbwe(cpu_t *cpu) {
  if (!(e500Cpu(cpu)->mas[0] & 0x10000000u))
    e500Cpu(cpu)->mmu.tlb0_nv = e500Cpu(cpu)->mas[0] & 3;
  TLB_Entry &e = selected(cpu);
  // The old entry has to be invalidated before it is overwritten, because its MAS2 and size tell
  // which ATC pages to drop.
  if (e.mas1 & MasV)
    cpu_invalidateTLBEntry(cpu, &e);
  e = {e500Cpu(cpu)->mas[1], e500Cpu(cpu)->mas[2], e500Cpu(cpu)->mas[3],
       e500Cpu(cpu)->mas[6]};
}

void tlbre(cpu_t *cpu) { loadMas(cpu, selected(cpu)); }

// Tries the instruction space in both TLBs before the data space. When MSR[IS] and MSR[DS] are
// equal, the second pair of lookups merely repeats the first.
void tlbsx(cpu_t *cpu, uint32_t ea) {
  bool is = cpu->msr & MsrIS, ds = cpu->msr & MsrDS;
  TLB_Entry *e = lookupTlb0(cpu, ea, is);
  if (!e)
    e = lookupTlb1(cpu, ea, is);
  if (!e)
    e = lookupTlb0(cpu, ea, ds);
  if (!e)
    e = lookupTlb1(cpu, ea, ds);
  if (e)
    loadMas(cpu, *e);
  else
    e500Cpu(cpu)->mas[1] = 0;
}

void tlbivax(cpu_t *cpu, uint32_t ea) {
  uint32_t id = (e500Cpu(cpu)->mas[5] >> 16) & 0xff;
  cpu_invalidateTLB1(cpu, ea, id);
  cpu_invalidateTLB0(cpu, ea, id);
}

// Packs an entry into the interface's record. The boot entry (0xC0000100, 0xFFFFF008, 0xFFFFF015)
// becomes VirtualPage 0xFFFFF1, PhysicalPage 0x071FFFFF and Attributes 0x0808.
vorn_E500TLBEntry toRecord(const TLB_Entry &e) {
  auto bit = [](uint32_t w, unsigned b) { return (w >> b) & 1u; };
  vorn_E500TLBEntry r;
  r.VirtualPage = bit(e.mas1, 31) | bit(e.mas1, 12) << 1 |
                  ((e.mas1 >> 16) & 3) << 2 | (e.mas2 >> 12) << 4;
  r.PhysicalPage = (e.mas3 >> 12) | ((e.mas1 >> 8) & 0xf) << 20 |
                   bit(e.mas3, 4) << 24 | bit(e.mas3, 0) << 25 |
                   bit(e.mas3, 2) << 26 | bit(e.mas3, 5) << 27 |
                   bit(e.mas3, 1) << 28 | bit(e.mas3, 3) << 29;
  r.Attributes = uint16_t((e.mas2 & 0x1f) | bit(e.mas2, 6) << 5 |
                          bit(e.mas2, 5) << 6 | bit(e.mas3, 9) << 7 |
                          bit(e.mas3, 8) << 8 | bit(e.mas3, 7) << 9 |
                          bit(e.mas3, 6) << 10 | bit(e.mas1, 30) << 11);
  return r;
}

// Must mirror the bit positions of toRecord; a change to one needs the same change in the other.
TLB_Entry fromRecord(const vorn_E500TLBEntry &r) {
  auto bit = [](uint32_t w, unsigned b) { return (w >> b) & 1u; };
  uint32_t vp = r.VirtualPage, pp = r.PhysicalPage, at = r.Attributes;
  TLB_Entry e;
  e.mas1 = bit(vp, 0) << 31 | bit(at, 11) << 30 | ((vp >> 2) & 3) << 16 |
           bit(vp, 1) << 12 | ((pp >> 20) & 0xf) << 8;
  e.mas2 = ((vp >> 4) & 0xfffff) << 12 | bit(at, 5) << 6 | bit(at, 6) << 5 |
           (at & 0x1f);
  e.mas3 = (pp & 0xfffff) << 12 | bit(at, 7) << 9 | bit(at, 8) << 8 |
           bit(at, 9) << 7 | bit(at, 10) << 6 | bit(pp, 27) << 5 |
           bit(pp, 24) << 4 | bit(pp, 29) << 3 | bit(pp, 26) << 2 |
           bit(pp, 28) << 1 | bit(pp, 25);
  e.mas7 = 0;
  return e;
}

namespace {

// Gives the word order of an entry in the properties. Only the low two bits of w count, so callers
// can pass the whole property index.
uint32_t &tlbWord(TLB_Entry &e, unsigned w) {
  switch (w & 3) {
  case 0:
    return e.mas1;
  case 1:
    return e.mas2;
  case 2:
    return e.mas3;
  default:
    return e.mas7;
  }
}

void writeTlb0Nv(void *obj, vorn_Propval v, int) {
  e500Cpu(obj)->mmu.tlb0_nv = v.u32;
}
vorn_Propval readTlb0Nv(void *obj, int) {
  return vorn_unsignedPropval(voTY_U32, e500Cpu(obj)->mmu.tlb0_nv);
}

constexpr int Tlb0Words = 8192, Tlb1Words = 64;

void writeTlb0(void *obj, vorn_Propval v, int k) {
  cpu_t *cpu = ppcCpu(obj);
  if (k < 0 || k >= Tlb0Words)
    return;
  // An index splits into set, way and word: k = 27 is set 1, way 2, word 3 (MAS7).
  tlbWord(e500Cpu(cpu)->mmu.tlb0[k >> 4][(k >> 2) & 3], unsigned(k)) = v.u32;
  // A raw write can change or remove a translation already cached, and the old page is not tracked
  // here, so both ATCs are emptied after each word.
  invalidateBothAtcs(cpu);
}
vorn_Propval readTlb0(void *obj, int k) {
  cpu_t *cpu = ppcCpu(obj);
  uint32_t w =
      k >= 0 && k < Tlb0Words
          ? tlbWord(e500Cpu(cpu)->mmu.tlb0[k >> 4][(k >> 2) & 3], unsigned(k))
          : 0;
  return vorn_unsignedPropval(voTY_U32, w);
}
void writeTlb1(void *obj, vorn_Propval v, int k) {
  cpu_t *cpu = ppcCpu(obj);
  if (k < 0 || k >= Tlb1Words)
    return;
  // Four words to an entry: k = 22 is word 2 (MAS3) of entry 5.
  tlbWord(e500Cpu(cpu)->mmu.tlb1[k >> 2], unsigned(k)) = v.u32;
  invalidateBothAtcs(cpu);
}
vorn_Propval readTlb1(void *obj, int k) {
  cpu_t *cpu = ppcCpu(obj);
  uint32_t w = k >= 0 && k < Tlb1Words
                   ? tlbWord(e500Cpu(cpu)->mmu.tlb1[k >> 2], unsigned(k))
                   : 0;
  return vorn_unsignedPropval(voTY_U32, w);
}

void fetchOp(void *obj, vorn_MemTransaction *mt) { cpu_memFetch(ppcCpu(obj), mt); }
void readOp(void *obj, vorn_MemTransaction *mt) { cpu_memRead(ppcCpu(obj), mt); }
void writeOp(void *obj, vorn_MemTransaction *mt) { cpu_memWrite(ppcCpu(obj), mt); }

vorn_MemAccessIface MmuMemAccessTable = {fetchOp, readOp, writeOp, nullptr,
                                         nullptr, nullptr, nullptr};

} // namespace

// The sizes given for the two entry arrays count 32-bit words, not entries: 64 for TLB1 is 16
// entries of four words.
void initE500v2MMU(vorn_Class *cls) {
  vorn_addInterface(cls, "MmuMemAccessIface", "MemAccessIface",
                    &MmuMemAccessTable, 0, "MMU access interface");
  vorn_addPseudoProperty(cls, "tlb0Nv", voTY_U32, 1, writeTlb0Nv, readTlb0Nv,
                         writeTlb0Nv, readTlb0Nv, "TLB0 NV");
  vorn_addPseudoProperty(cls, "tlb0Entries", voTY_U32, Tlb0Words, writeTlb0,
                         readTlb0, writeTlb0, readTlb0, "TLB0 Entries");
  vorn_addPseudoProperty(cls, "tlb1Entries", voTY_U32, Tlb1Words, writeTlb1,
                         readTlb1, writeTlb1, readTlb1, "TLB1 Entries");
}

} // namespace e500
} // namespace powerpc
} // namespace vorn
