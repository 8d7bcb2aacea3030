//===- ClassicMmu.h - Block and hashed-page-table translation -------------===//
//
// An effective address is translated, while MSR[IR] (fetches) or MSR[DR]
// (data) is set, by the first of the eight BAT pairs of its kind in force
// for the privilege level, else through its segment register and the
// hashed page table at SDR1, with the processor's two-way software TLB in
// front. Page-table words are read and written on physical memory; the
// group index is masked by HTABMASK, so a table walk never leaves the
// table however SDR1 is set. Failures raise the instruction or data
// storage interrupt unless the caller asks for no trap.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_POWERPC_PPC750_CLASSICMMU_H
#define VORN_TARGET_POWERPC_PPC750_CLASSICMMU_H

#include "Target/PowerPC/Common/Ppc750Cpu.h"

#include "vorn/Object.h"

#include <cstdint>

namespace vorn {
namespace ppc {
namespace mmu {

/// One block-translation lookup; kind 0 searches ibat, 1 dbat.
struct BatParser {
  cpu_t *cpu;
  uint32_t ea;
  uint32_t batKind;
  uint32_t physicalAddress = 0;
  bool hit = false;
  uint32_t batIndex = ~0u;
  uint32_t brpn = 0, wimg = 0, pp = ~0u, blockSize = 0, BL = 0;

  BatParser(cpu_t *c, uint32_t address, uint32_t kind)
      : cpu(c), ea(address), batKind(kind) {}
  void parse();
  static bool IsReadable(uint32_t pp) { return pp != 0; }
  static bool isWritable(uint32_t pp) { return pp == 2; }
};

/// One page translation through the segment registers and the table.
class PTEParser {
public:
  enum PteReg { Instruction = 0, Data = 1 };
  enum AccessType { Read = 0, Write = 1 };

  /// An access: failures raise their interrupt and do not return.
  PTEParser(cpu_t *cpu, uint32_t ea, PteReg reg, ::Instruction in,
            AccessType access);
  /// A debugger's translation: failures leave both results false.
  PTEParser(cpu_t *cpu, uint32_t ea, PteReg reg, AccessType access);

  static uint32_t HashFunc_primary(uint32_t vsid, uint32_t pageIndex) {
    return (vsid & 0x7FFFF) ^ pageIndex;
  }
  static uint32_t HashFunc_secondary(uint32_t vsid, uint32_t pageIndex) {
    return ~HashFunc_primary(vsid, pageIndex);
  }
  static uint32_t getPTEGAddress(uint32_t hash, uint32_t sdr1) {
    return (sdr1 & 0xFFFF0000u) | (((hash >> 10) & sdr1 & 0x1FF) << 16) |
           ((hash & 0x3FF) << 6);
  }
  static bool IsWritable(uint32_t pp, bool key) {
    return key ? pp == 2 : pp != 3;
  }
  static bool IsReadable(uint32_t pp, bool key) { return !(key && pp == 0); }

  bool isTlbHitSuccessful() const { return tlbHit; }
  bool isPtegHitSuccessful() const { return ptegHit; }
  uint32_t getPhysicalAddress() const { return physicalAddress; }
  uint32_t getVsid() const { return vsid; }
  uint32_t getPageIndex() const { return pageIndex; }
  uint32_t getPageIndex_api() const { return api; }
  uint32_t getSr() const { return sr; }
  uint32_t getByteOffset() const { return byteOffset; }
  uint32_t getVpn() const { return vsid << 16 | pageIndex; }
  uint32_t getPTEAddress() const { return ptegAddress + 8 * uint32_t(pteIndex); }

private:
  void parse();
  void searchTLB();
  int traversePTEsAndGetAddress(bool primary);
  bool isPTEHit(uint32_t address, bool primary);
  bool allowed(uint32_t pp) const;
  void updateTLB();
  void raiseProtectionTrapForPages();
  void raiseMiss();

  cpu_t *cpu;
  uint32_t ea;
  PteReg reg;
  ::Instruction instruction;
  AccessType access;
  uint32_t srIndex = 0, vsid = 0, sr = 0, sdr1 = 0, pageIndex = 0, api = 0,
           byteOffset = 0, physicalAddress = 0, ptegAddress = 0, pp = ~0u;
  bool key = false, ptegHit = false, tlbHit = false;
  int pteIndex = -1;
  bool noTrap;
};

/// One 32-bit word of physical memory; 0, with the error logged, where
/// nothing is mapped.
uint32_t ReadPhysicalAddr(uint32_t pa, cpu_t *cpu);
void WritePhysicalAddr(uint32_t pa, uint32_t value, cpu_t *cpu);

/// The translation of an access of the kind: the physical address, or an
/// interrupt that does not return.
uint32_t translateFetch(cpu_t *cpu, uint32_t ea);
uint32_t translateData(cpu_t *cpu, uint32_t ea, bool write, ::Instruction in);

enum CacheSearchType { BatThenPage = 0, BatOnly = 1, PageOnly = 2, Nothing = 3 };
/// The translation of a debugger: 0 translated into \p result, 1 failed.
int mmu_translateAddress_instruction(void *obj, uint64_t va,
                                     CacheSearchType type, uint64_t *result);
int mmu_translateAddress_data(void *obj, uint64_t va, CacheSearchType type,
                              uint64_t *result);
/// The processor interface's translateAddress.
uint64_t translateAddress(void *obj, uint64_t va, uint32_t *flags);

/// Installs translateAddress and adds "MmuMemAccessIface".
void init(vorn_Class *cls);

} // namespace mmu
} // namespace ppc
} // namespace vorn

#endif
