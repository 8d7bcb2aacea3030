//===- ClassicMmu.cpp - Block and hashed-page-table translation -----------===//

#include "Target/PowerPC/ppc750/ClassicMmu.h"

#include "Target/PowerPC/Common/BookE.h"
#include "Target/PowerPC/Common/MemoryPath.h"
#include "Target/PowerPC/Common/PowerPCClass.h"
#include "Target/PowerPC/ppc750/ClassicInterrupts.h"

#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/MemoryAccess.h"

namespace vorn {
namespace ppc {
namespace mmu {

using powerpc::objectOf;
using powerpc::ppc750Cpu;
using namespace powerpc::ppc750;

namespace {

bool problemState(const cpu_t *cpu) { return cpu->msr & MsrPR; }

/// The fetch path's instruction storage interrupt.
[[noreturn]] void instructionStorage(cpu_t *cpu, bool denied, bool noExec,
                                     bool miss) {
  // The cause must be in SRR1 before the trap entry, which merges bits 0x58000000 of the old SRR1
  // into the new one.
  emu__setSRR1ForInstructionStorage(cpu, denied, noExec, miss);
  genericTrapEntryNow(cpu, VecInstructionStorage);
}

/// The data path's data storage interrupt.
[[noreturn]] void dataStorage(cpu_t *cpu, uint32_t ea, ::Instruction in,
                              bool protection, bool miss, bool store) {
  // DSISR is built first because it tests MSR[DR], which the trap entry clears, and because the
  // entry leaves by longjmp. A store that misses gives 0x42000000.
  setDataStorageDsisr(cpu, in, protection, miss, store);
  setDataStorageDar(cpu, ea);
  genericTrapEntryNow(cpu, VecDataStorage);
}

// Bit 63 lies above the 32-bit page number, so a zeroed TLB entry never matches, not even for page
// number 0.
constexpr uint64_t TlbValid = uint64_t(1) << 63;

} // namespace

void BatParser::parse() {
  if (batKind > 1)
    return;
  const uint32_t(*bats)[2] =
      batKind == 0 ? ppc750Cpu(cpu)->ibat : ppc750Cpu(cpu)->dbat;
  bool user = problemState(cpu);
  // The first pair that matches and is enabled for the privilege level wins; later matches are not
  // looked at. The fields keep their defaults without a hit.
  for (uint32_t n = 0; n < 8; ++n) {
    uint32_t u = bats[n][0], l = bats[n][1];
    // BL widens the block from 128 KB. With BL = 3 the compare mask is 0xFFF80000 and the block
    // 0x80000 bytes, so ea 0x10051234 with a brpn of 0x00200000 becomes 0x00251234.
    uint32_t bl = (u >> 2) & 0x7FF;
    // Address bits 28-31 always, 17-27 where BL is 0.
    uint32_t compare = 0xFFFE0000u & ~(bl << 17);
    if ((ea & compare) != (u & compare))
      continue;
    // Bit 0 of the upper word enables the pair for problem state, bit 1 for supervisor state.
    if (!(user ? (u & 1) : (u & 2)))
      continue;
    batIndex = n;
    BL = bl;
    blockSize = 0x20000u << __builtin_popcount(bl);
    brpn = l & 0xFFFE0000u & ~(bl << 17);
    wimg = (l >> 3) & 0xF;
    pp = l & 3;
    physicalAddress = brpn | (ea & ((bl << 17) | 0x1FFFF));
    hit = true;
    return;
  }
}

PTEParser::PTEParser(cpu_t *c, uint32_t address, PteReg side, ::Instruction in,
                     AccessType kind)
    : cpu(c), ea(address), reg(side), instruction(in), access(kind),
      noTrap(false) {
  parse();
}

// Runs the same search, so a successful table walk still sets the referenced bit and fills the
// TLB; only the interrupts are suppressed.
PTEParser::PTEParser(cpu_t *c, uint32_t address, PteReg side, AccessType kind)
    : cpu(c), ea(address), reg(side), instruction(Instruction_other),
      access(kind), noTrap(true) {
  parse();
}

// With the key clear, every page is readable and only pp 3 refuses writes. With it set, pp 0
// refuses everything, 1 and 3 allow reads, and 2 allows both.
bool PTEParser::allowed(uint32_t p) const {
  return access == Write ? IsWritable(p, key) : IsReadable(p, key);
}

// Returns only under noTrap, so callers must still leave a failed state behind them after this
// call.
void PTEParser::raiseProtectionTrapForPages() {
  if (noTrap)
    return;
  if (reg == Instruction)
    instructionStorage(cpu, true, false, false);
  dataStorage(cpu, ea, instruction, true, false, access == Write);
}

void PTEParser::raiseMiss() {
  if (noTrap)
    return;
  if (reg == Instruction)
    instructionStorage(cpu, false, false, true);
  dataStorage(cpu, ea, instruction, false, true, access == Write);
}

void PTEParser::parse() {
  // For ea 0x3ABCD678 this gives segment 3, page index 0xABCD, api 0x2A (the top six bits of the
  // page index) and offset 0x678.
  srIndex = ea >> 28;
  pageIndex = (ea >> 12) & 0xFFFF;
  api = (ea >> 22) & 0x3F;
  byteOffset = ea & 0xFFF;
  sr = cpu->sr[srIndex];
  if (sr & 0x80000000u) { // direct-store segment
    raiseProtectionTrapForPages();
    return;
  }
  if ((sr & 0x10000000u) && reg == Instruction && !noTrap)
    instructionStorage(cpu, true, true, false);
  // The segment register has one key bit per privilege level. The key must be set before the TLB
  // search, which already checks permissions with it.
  key = problemState(cpu) ? (sr & 0x20000000u) : (sr & 0x40000000u);
  vsid = sr & 0x00FFFFFF;
  sdr1 = ppc750Cpu(cpu)->sdr1;
  searchTLB();
  // A read is finished by a TLB hit. A write goes on to the page table even then, because its
  // changed bit has to be set there.
  if (tlbHit && access == Read)
    return;
  pteIndex = traversePTEsAndGetAddress(true);
  if (pteIndex < 0)
    pteIndex = traversePTEsAndGetAddress(false);
  if (pteIndex < 0) {
    // A write that hit the TLB but finds no table entry keeps the TLB's address and raises no
    // miss.
    if (!tlbHit)
      raiseMiss();
    return;
  }
  ptegHit = true;
  uint32_t a = getPTEAddress() + 4;
  // Sets the referenced bit, and for a write the changed bit 0x80, in the entry's second word.
  // This comes before updateTLB, which reads the word again and so caches the new bits.
  WritePhysicalAddr(a, ReadPhysicalAddr(a, cpu) | 0x100, cpu);
  if (access == Write)
    WritePhysicalAddr(a, ReadPhysicalAddr(a, cpu) | 0x80, cpu);
  updateTLB();
}

void PTEParser::searchTLB() {
  tlbHit = false;
  // The low six bits of the page index choose the set: page index 0xABCD falls in set 13.
  unsigned set = (ea >> 12) & 63;
  uint64_t tag = TlbValid | uint64_t(getVpn());
  for (tlb_entry_t &e : ppc750Cpu(cpu)->tlb[reg][set]) {
    if (e.VPN != tag)
      continue;
    tlbHit = true;
    pp = e.pte_part1 & 3;
    if (allowed(pp)) {
      physicalAddress = (e.pte_part1 & 0xFFFFF000u) | byteOffset;
    } else {
      // Reached past the raise only under noTrap; the cleared flag makes a refused page count as
      // untranslated.
      tlbHit = false;
      raiseProtectionTrapForPages();
    }
    return;
  }
}

bool PTEParser::isPTEHit(uint32_t address, bool primary) {
  // The first word holds the valid bit, 24 bits of vsid, the hash selector 0x40 and the api. The
  // page index bits that are not compared are implied by the group the hash selected.
  uint32_t w0 = ReadPhysicalAddr(address, cpu);
  return (w0 & 0x80000000u) && ((w0 >> 7) & 0xFFFFFF) == vsid &&
         (w0 & 0x3F) == api && bool(w0 & 0x40) == !primary;
}

int PTEParser::traversePTEsAndGetAddress(bool primary) {
  uint32_t hash = primary ? HashFunc_primary(vsid, pageIndex)
                          : HashFunc_secondary(vsid, pageIndex);
  // With vsid 0x123, page index 0xABCD and sdr1 0x00100000 the primary hash is 0xAAEE and the
  // group starts at 0x0010BB80; its entry 2 is at 0x0010BB90.
  uint32_t group = getPTEGAddress(hash, sdr1);
  for (int k = 0; k < 8; ++k) {
    uint32_t entry = group + 8 * uint32_t(k);
    if (!isPTEHit(entry, primary))
      continue;
    uint32_t w1 = ReadPhysicalAddr(entry + 4, cpu);
    pp = w1 & 3;
    if (!allowed(pp)) {
      tlbHit = false;
      raiseProtectionTrapForPages();
      return -1;
    }
    if (!tlbHit)
      physicalAddress = (w1 & 0xFFFFF000u) | byteOffset;
    ptegAddress = group;
    return k;
  }
  return -1;
}

void PTEParser::updateTLB() {
  uint32_t w1 = ReadPhysicalAddr(getPTEAddress() + 4, cpu);
  unsigned set = (ea >> 12) & 63;
  // One bit per set names the way to fill. It flips on a fill and not on a hit, so the two ways
  // are replaced in turn.
  unsigned way = (ppc750Cpu(cpu)->tlb_lru[reg] >> set) & 1;
  tlb_entry_t &e = ppc750Cpu(cpu)->tlb[reg][set][way];
  e.pte_part1 = w1;
  e.VPN = TlbValid | uint64_t(getVpn());
  // The other way is replaced next.
  ppc750Cpu(cpu)->tlb_lru[reg] ^= uint64_t(1) << set;
}

uint32_t ReadPhysicalAddr(uint32_t pa, cpu_t *cpu) {
  uint32_t v = 0;
  if (!cpu->MemAccessL2.Obj ||
      vorn_memoryReadPhys32(cpu->MemAccessL2.Obj, pa, &v) != 0) {
    // The 0 returned here has the valid bit clear, so a table walk over unmapped memory sees no
    // matching entry.
    vorn_logError(objectOf(cpu), "Unable to read physical address 0x%.8x", pa);
    return 0;
  }
  return v;
}

void WritePhysicalAddr(uint32_t pa, uint32_t value, cpu_t *cpu) {
  if (!cpu->MemAccessL2.Obj ||
      vorn_memoryWritePhys32(cpu->MemAccessL2.Obj, pa, value) != 0)
    vorn_logError(objectOf(cpu), "Unable to write to physical address 0x%.8x",
                  pa);
}

uint32_t translateFetch(cpu_t *cpu, uint32_t ea) {
  if (!(cpu->msr & MsrIR))
    return ea;
  BatParser bat(cpu, ea, 0);
  bat.parse();
  // A block hit decides the access alone: if its pp refuses, the interrupt is raised without
  // trying the page table.
  if (bat.hit) {
    if (!BatParser::IsReadable(bat.pp))
      instructionStorage(cpu, true, false, false);
    return bat.physicalAddress;
  }
  PTEParser page(cpu, ea, PTEParser::Instruction, Instruction_other,
                 PTEParser::Read);
  return page.getPhysicalAddress();
}

uint32_t translateData(cpu_t *cpu, uint32_t ea, bool write, ::Instruction in) {
  if (!(cpu->msr & MsrDR))
    return ea;
  BatParser bat(cpu, ea, 1);
  bat.parse();
  if (bat.hit) {
    bool ok = write ? BatParser::isWritable(bat.pp) : BatParser::IsReadable(bat.pp);
    if (!ok)
      dataStorage(cpu, ea, in, true, false, write);
    return bat.physicalAddress;
  }
  PTEParser page(cpu, ea, PTEParser::Data, in,
                 write ? PTEParser::Write : PTEParser::Read);
  return page.getPhysicalAddress();
}

namespace {

// Permissions are checked as for a read, whatever the access will be. Unlike the trapping paths, a
// block with pp 0 is passed over and BatThenPage goes on to the pages. On failure the result is
// left untouched.
int translateSide(cpu_t *cpu, uint32_t ea, bool instruction,
                  CacheSearchType type, uint64_t *result) {
  if (!(cpu->msr & (instruction ? MsrIR : MsrDR))) {
    *result = ea;
    return 0;
  }
  if (type == BatThenPage || type == BatOnly) {
    BatParser bat(cpu, ea, instruction ? 0 : 1);
    bat.parse();
    if (bat.hit && bat.pp != 0) {
      *result = bat.physicalAddress;
      return 0;
    }
  }
  if (type == BatOnly || type == Nothing)
    return 1;
  PTEParser page(cpu, ea,
                 instruction ? PTEParser::Instruction : PTEParser::Data,
                 PTEParser::Read);
  if (!page.isTlbHitSuccessful() && !page.isPtegHitSuccessful())
    return 1;
  *result = page.getPhysicalAddress();
  return 0;
}

} // namespace

int mmu_translateAddress_instruction(void *obj, uint64_t va,
                                     CacheSearchType type, uint64_t *result) {
  return translateSide(powerpc::ppcCpu(obj), uint32_t(va), true, type, result);
}

int mmu_translateAddress_data(void *obj, uint64_t va, CacheSearchType type,
                              uint64_t *result) {
  return translateSide(powerpc::ppcCpu(obj), uint32_t(va), false, type, result);
}

uint64_t translateAddress(void *obj, uint64_t va, uint32_t *flags) {
  uint64_t pa = 0;
  if (!flags)
    return mmu_translateAddress_data(obj, va, BatThenPage, &pa) == 0 ? pa : 0;
  // Bit 0 selects the instruction side and the lowest set bit of 2, 4 and 8 the search: 5 asks for
  // an instruction lookup in the BATs only. On return the word holds 1 for a failed lookup.
  uint32_t w = *flags;
  bool instruction = w & 1;
  CacheSearchType type;
  if (w & 2)
    type = BatThenPage;
  else if (w & 4)
    type = BatOnly;
  else if (w & 8)
    type = PageOnly;
  else if (w == 0)
    type = BatThenPage;
  else {
    *flags = 0;
    return 0;
  }
  int failed = instruction
                   ? mmu_translateAddress_instruction(obj, va, type, &pa)
                   : mmu_translateAddress_data(obj, va, type, &pa);
  *flags = failed ? 1 : 0;
  return failed ? 0 : pa;
}

} // namespace mmu
} // namespace ppc
} // namespace vorn

// --- The memory operations behind the ATC.

namespace {

::Instruction kindOf(cpu_t *cpu, vorn_MemTransaction *mt) {
  // Only the processor's own transaction carries the instruction kind. For others a fault's DSISR
  // lacks the bits that depend on it, such as the one for lwarx.
  return mt == &cpu->MT.Super ? cpu->MT.instruction : Instruction_other;
}

} // namespace

void cpu_memFetch(cpu_t *cpu, vorn_MemTransaction *mt) {
  // A fault does not return from the translation, so neither the transaction's addresses nor the
  // access itself are touched.
  mt->Pa = mt->Offset = vorn::ppc::mmu::translateFetch(cpu, uint32_t(mt->Va));
  completeFetch(cpu, mt);
}

void cpu_memRead(cpu_t *cpu, vorn_MemTransaction *mt) {
  mt->Pa = mt->Offset = vorn::ppc::mmu::translateData(cpu, uint32_t(mt->Va),
                                                      false, kindOf(cpu, mt));
  completeRead(cpu, mt);
}

void cpu_memWrite(cpu_t *cpu, vorn_MemTransaction *mt) {
  mt->Pa = mt->Offset = vorn::ppc::mmu::translateData(cpu, uint32_t(mt->Va),
                                                      true, kindOf(cpu, mt));
  completeWrite(cpu, mt);
}

void cpu_memProbe(cpu_t *cpu, vorn_MemTransaction *mt) {
  uint64_t pa = 0;
  // A probe raises no interrupt; an address that does not translate is reported through the
  // transaction's flags.
  if (vorn::ppc::mmu::mmu_translateAddress_data(
          cpu, mt->Va, vorn::ppc::mmu::BatThenPage, &pa) != 0) {
    mt->Flags |= voMT_Failed;
    return;
  }
  mt->Pa = mt->Offset = pa;
  physicalAccess(cpu, mt, &vorn_MemAccessIface::probe);
}

namespace vorn {
namespace ppc {
namespace mmu {

namespace {

void fetchOp(void *obj, vorn_MemTransaction *mt) {
  cpu_memFetch(powerpc::ppcCpu(obj), mt);
}
void readOp(void *obj, vorn_MemTransaction *mt) {
  cpu_memRead(powerpc::ppcCpu(obj), mt);
}
void writeOp(void *obj, vorn_MemTransaction *mt) {
  cpu_memWrite(powerpc::ppcCpu(obj), mt);
}
/// An exchange through the MMU makes no access.
void exchangeOp(void *, vorn_MemTransaction *) {}

vorn_MemAccessIface MemAccessIface = {fetchOp, readOp,  writeOp, exchangeOp,
                                      nullptr, nullptr, nullptr};

} // namespace

void init(vorn_Class *cls) {
  // The translation hook goes into the table cpuIface() returns; only the memory operations are
  // attached to the class.
  powerpc::cpuIface().translateAddress = translateAddress;
  vorn_addInterface(cls, "MmuMemAccessIface", "MemAccessIface", &MemAccessIface,
                    0, "");
}

} // namespace mmu
} // namespace ppc
} // namespace vorn
