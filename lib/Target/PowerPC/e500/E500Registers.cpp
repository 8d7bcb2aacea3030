//===- E500Registers.cpp - The e500's spr and pmcr classes ----------------===//
//
// The spr and pmcr classes are tables of (number, name, read, write); the
// validity sets, the dispatch arrays and the name maps are built from them
// once, when the plug-in loads. "sprg3" to "sprg7" come twice (275-279 and
// the user numbers 259-263); the name map keeps the first, 275-279.
//
//===----------------------------------------------------------------------===//

#include "Target/PowerPC/e500/E500Registers.h"

#include "Target/PowerPC/Common/VariantHooks.h"
#include "Target/PowerPC/e500/BookEDecrementer.h"

#include "vorn/Logging.h"

#include <array>
#include <bitset>

namespace {

using Reader = uint32_t (*)(cpu_t *);
using Writer = void (*)(cpu_t *, uint32_t);

// One register: its number, its name and the two functions through which it is reached. Neither
// function pointer may be null, since the accessors call them unchecked.
struct RegisterEntry {
  uint32_t Id;
  const char *Name;
  Reader Read;
  Writer Write;
};

// Expands to two initializers, the Read and the Write of a RegisterEntry, for a register that is
// plain storage. The lambdas capture nothing, which is what lets them convert to function
// pointers.
#define FIELD(expr)                                                            \
  [](cpu_t *c) -> uint32_t { return vorn::powerpc::e500Cpu(c)->expr; },        \
      [](cpu_t *c, uint32_t v) { vorn::powerpc::e500Cpu(c)->expr = v; }

// Stands in for the missing direction of one-way registers: "tbl" and "tbu" read as 0 and are
// written by emu__setTBL and emu__setTBU, while "tbl_u" and "tbu_u" are read only and pair with
// ignoreWrite.
uint32_t readZero(cpu_t *) { return 0; }
void ignoreWrite(cpu_t *, uint32_t) {}

// Numbers must stay below 1024, the size of the class built from this table. Field indexes do not
// always follow the register names: "ivor32" to "ivor35" live in ivor[16] to ivor[19], "mas6" in
// mas[5] and "mas7" in mas[6].
const RegisterEntry SprTable[] = {
    {1, "xer", FIELD(Super.xer)},
    {8, "lr", FIELD(Super.lr)},
    {9, "ctr", FIELD(Super.ctr)},
    {22, "dec", vorn::powerpc::readBookEDecrementer,
     vorn::powerpc::writeBookEDecrementer},
    {26, "srr0", FIELD(Super.srr[0])},
    {27, "srr1", FIELD(Super.srr[1])},
    {48, "pid0", FIELD(pid0)},
    {54, "decar", FIELD(decar)},
    {58, "csrr0", FIELD(csrr[0])},
    {59, "csrr1", FIELD(csrr[1])},
    {61, "dear", FIELD(dear)},
    {62, "esr", FIELD(esr)},
    {63, "ivpr", emu__ppc_getIvpr, emu__set_ivpr},
    {256, "usrpg0", FIELD(usrpg0)},
    {272, "sprg0", FIELD(sprg[0])},
    {273, "sprg1", FIELD(sprg[1])},
    {274, "sprg2", FIELD(sprg[2])},
    {275, "sprg3", FIELD(sprg[3])},
    {276, "sprg4", FIELD(sprg[4])},
    {277, "sprg5", FIELD(sprg[5])},
    {278, "sprg6", FIELD(sprg[6])},
    {279, "sprg7", FIELD(sprg[7])},
    {259, "sprg3", FIELD(sprg[3])},
    {260, "sprg4", FIELD(sprg[4])},
    {261, "sprg5", FIELD(sprg[5])},
    {262, "sprg6", FIELD(sprg[6])},
    {263, "sprg7", FIELD(sprg[7])},
    {268, "tbl_u", emu__readTBL_u, ignoreWrite},
    {269, "tbu_u", emu__readTBU_u, ignoreWrite},
    {284, "tbl", readZero, emu__setTBL},
    {285, "tbu", readZero, emu__setTBU},
    {286, "pir", FIELD(pir)},
    {287, "pvr", FIELD(Super.pvr)},
    {304, "dbsr", FIELD(dbsr)},
    {308, "dbcr0", FIELD(dbcr[0])},
    {309, "dbcr1", FIELD(dbcr[1])},
    {310, "dbcr2", FIELD(dbcr[2])},
    {312, "iac1", FIELD(iac1)},
    {313, "iac2", FIELD(iac2)},
    {316, "dac1", FIELD(dac1)},
    {317, "dac2", FIELD(dac2)},
    {318, "dvc1", FIELD(dvc1)},
    {319, "dvc2", FIELD(dvc2)},
    {336, "tsr", emu__get_tsr, emu__ppc_setTSR},
    {340, "tcr", emu__get_tcr, vorn::powerpc::writeBookETimerControl},
    {400, "ivor0", FIELD(ivor[0])},
    {401, "ivor1", FIELD(ivor[1])},
    {402, "ivor2", FIELD(ivor[2])},
    {403, "ivor3", FIELD(ivor[3])},
    {404, "ivor4", FIELD(ivor[4])},
    {405, "ivor5", FIELD(ivor[5])},
    {406, "ivor6", FIELD(ivor[6])},
    {407, "ivor7", FIELD(ivor[7])},
    {408, "ivor8", FIELD(ivor[8])},
    {409, "ivor9", FIELD(ivor[9])},
    {410, "ivor10", FIELD(ivor[10])},
    {411, "ivor11", FIELD(ivor[11])},
    {412, "ivor12", FIELD(ivor[12])},
    {413, "ivor13", FIELD(ivor[13])},
    {414, "ivor14", FIELD(ivor[14])},
    {415, "ivor15", FIELD(ivor[15])},
    {512, "spefscr", FIELD(spefscr)},
    {513, "bbear", FIELD(bbear)},
    {514, "bbtar", FIELD(bbtar)},
    {515, "l1cfg0", FIELD(l1cfg0)},
    {516, "l1cfg1", FIELD(l1cfg1)},
    {526, "atbl", emu__ppc_getATBL, emu__set_atbl},
    {527, "atbu", emu__ppc_getATBU, emu__set_atbu},
    {528, "ivor32", FIELD(ivor[16])},
    {529, "ivor33", FIELD(ivor[17])},
    {530, "ivor34", FIELD(ivor[18])},
    {531, "ivor35", FIELD(ivor[19])},
    {570, "mcsrr0", FIELD(mcsrr[0])},
    {571, "mcsrr1", FIELD(mcsrr[1])},
    {572, "mcsr", FIELD(mcsr)},
    {573, "mcar", FIELD(mcar)},
    {624, "mas0", FIELD(mas[0])},
    {625, "mas1", FIELD(mas[1])},
    {626, "mas2", FIELD(mas[2])},
    {627, "mas3", FIELD(mas[3])},
    {628, "mas4", FIELD(mas[4])},
    {630, "mas6", FIELD(mas[5])},
    {633, "pid1", FIELD(pid1)},
    {634, "pid2", FIELD(pid2)},
    {688, "tlb0cfg", FIELD(tlb0cfg)},
    {689, "tlb1cfg", FIELD(tlb1cfg)},
    {944, "mas7", FIELD(mas[6])},
    {976, "spr976", FIELD(spr976)},
    {1008, "hid0", emu__get_hid0, emu__ppc_setHID0},
    {1009, "hid1", FIELD(hid1)},
    {1010, "l1csr0", emu__get_l1csr0, emu__ppc_setL1CSR0},
    {1011, "l1csr1", emu__ppc_getL1CSR1, emu__set_l1csr1},
    {1012, "mmucsr0", FIELD(mmucsr0)},
    {1013, "bucsr", FIELD(bucsr)},
    {1015, "mmucfg", FIELD(mmucfg)},
    {1023, "svr", FIELD(svr)},
};

// Numbers must stay below 448 here. The "u" registers have fields of their own, so writing "pmc0"
// does not change what "upmc0" reads.
const RegisterEntry PmcrTable[] = {
    {0, "upmc0", FIELD(upmc0)},       {1, "upmc1", FIELD(upmc1)},
    {2, "upmc2", FIELD(upmc2)},       {3, "upmc3", FIELD(upmc3)},
    {16, "pmc0", FIELD(pmc0)},        {17, "pmc1", FIELD(pmc1)},
    {18, "pmc2", FIELD(pmc2)},        {19, "pmc3", FIELD(pmc3)},
    {128, "upmlca0", FIELD(upmlca0)}, {129, "upmlca1", FIELD(upmlca1)},
    {130, "upmlca2", FIELD(upmlca2)}, {131, "upmlca3", FIELD(upmlca3)},
    {144, "pmlca0", FIELD(pmlca0)},   {145, "pmlca1", FIELD(pmlca1)},
    {146, "pmlca2", FIELD(pmlca2)},   {147, "pmlca3", FIELD(pmlca3)},
    {256, "upmlcb0", FIELD(upmlcb0)}, {257, "upmlcb1", FIELD(upmlcb1)},
    {258, "upmlcb2", FIELD(upmlcb2)}, {259, "upmlcb3", FIELD(upmlcb3)},
    {272, "pmlcb0", FIELD(pmlcb0)},   {273, "pmlcb1", FIELD(pmlcb1)},
    {274, "pmlcb2", FIELD(pmlcb2)},   {275, "pmlcb3", FIELD(pmlcb3)},
    {384, "upmgc0", FIELD(upmgc0)},   {400, "pmgc0", FIELD(pmgc0)},
};

#undef FIELD

/// A class's dispatch by number, with its validity set.
template <unsigned Size> struct RegisterClass {
  // Points into the table passed to the constructor, which therefore has to outlive the object; a
  // null element marks a number without a register.
  std::array<const RegisterEntry *, Size> ById{};
  std::bitset<Size> Valid;
  vorn::powerpc::IdNameMap IdNames;
  vorn::powerpc::NameIdMap NameIds;

  template <unsigned N>
  explicit RegisterClass(const RegisterEntry (&table)[N]) {
    // Table order matters for repeated names. Both 275 and 259 get the name "sprg3" in IdNames,
    // but emplace does not replace an existing key, so NameIds keeps 275. The index into ById is
    // not checked.
    for (const RegisterEntry &e : table) {
      ById[e.Id] = &e;
      Valid.set(e.Id);
      IdNames[e.Id].push_back(e.Name);
      NameIds.emplace(e.Name, e.Id); // the first number of a name stays
    }
  }
  // Returns null both for a number past the end and for a gap inside the range, so callers need
  // just one test.
  const RegisterEntry *find(uint32_t id) const {
    return id < Size ? ById[id] : nullptr;
  }
};

// Built on the first call, so it is ready even if another static initializer asks for it early;
// later calls return the same object.
const RegisterClass<1024> &sprClass() {
  static const RegisterClass<1024> c(SprTable);
  return c;
}
const RegisterClass<448> &pmcrClass() {
  static const RegisterClass<448> c(PmcrTable);
  return c;
}

// An unknown number reads as 0 and a write to it is dropped. Neither reports an error, so a caller
// that must tell the difference has to ask pmcrIsValid.
uint32_t pmcrGet(cpu_t *cpu, uint32_t id) {
  const RegisterEntry *e = pmcrClass().find(id);
  return e ? e->Read(cpu) : 0;
}
void pmcrSet(cpu_t *cpu, uint32_t id, uint32_t v) {
  if (const RegisterEntry *e = pmcrClass().find(id))
    e->Write(cpu, v);
}
bool pmcrIsValid(cpu_t *, uint32_t id) {
  // The range test has to come first, because bitset::test throws for a position past the end.
  return id < 448 && pmcrClass().Valid.test(id);
}

uint32_t sprGet(cpu_t *cpu, uint32_t id) {
  const RegisterEntry *e = sprClass().find(id);
  return e ? e->Read(cpu) : 0;
}
// The write goes through the register's own function, so it may do more than store: number 336
// clears bits in TSR, and 1008 also updates the clock divisor.
void sprSet(cpu_t *cpu, uint32_t id, uint32_t v) {
  if (const RegisterEntry *e = sprClass().find(id))
    e->Write(cpu, v);
}
bool sprIsValid(cpu_t *, uint32_t id) {
  return id < 1024 && sprClass().Valid.test(id);
}

// Initialized by position: get, set and validity for the sprs, then the same three for the pmcrs.
const vorn_PpcSprAccess RegisterAccess = {sprGet,  sprSet,  sprIsValid,
                                          pmcrGet, pmcrSet, pmcrIsValid};

} // namespace

const vorn_PpcSprAccess *cpu_variantSprAccess() { return &RegisterAccess; }

namespace vorn {
namespace powerpc {

// These references bind to maps inside the function-local statics. Initializing them makes the
// calls that build both classes at load time.
const IdNameMap &pmcr_idNameMap = pmcrClass().IdNames;
const NameIdMap &pmcr_nameIdMap = pmcrClass().NameIds;
const IdNameMap &spr_idNameMap = sprClass().IdNames;
const NameIdMap &spr_nameIdMap = sprClass().NameIds;

} // namespace powerpc
} // namespace vorn

using vorn::powerpc::cycleCount;

// The low half of the 64-bit cycle count; emu__ppc_getATBU gives the high half. A count of
// 0x1FFFFFFFF reads as 0xFFFFFFFF here and 1 there. Each call samples the count anew, so a carry
// can fall between the two reads.
uint32_t emu__ppc_getATBL(cpu_t *cpu) { return uint32_t(cycleCount(cpu)); }
uint32_t emu__ppc_getATBU(cpu_t *cpu) {
  return uint32_t(cycleCount(cpu) >> 32);
}

// The new value is stored before updateClockDivisor runs, so the update finds it in place.
void emu__ppc_setHID0(cpu_t *cpu, uint32_t v) {
  vorn::powerpc::e500Cpu(cpu)->hid0 = v;
  vorn::powerpc::updateClockDivisor(cpu);
}

// Writing a 1 clears that bit and writing a 0 leaves it alone, so this path cannot set a status
// bit. With TSR 0x0C000000, writing 0x08000000 leaves 0x04000000.
void emu__ppc_setTSR(cpu_t *cpu, uint32_t v) {
  vorn::powerpc::e500Cpu(cpu)->tsr &= ~v;
}
// Only the high 16 bits are visible, whatever the field holds: 0x12345678 reads as 0x12340000.
uint32_t emu__ppc_getIvpr(cpu_t *cpu) {
  return vorn::powerpc::e500Cpu(cpu)->ivpr & 0xffff0000u;
}

/// Bits 1-8 of L1CSR0 and L1CSR1 always read as 0 through their numbers.
constexpr uint32_t L1CsrHidden = 0x000001feu;
// Here the hidden bits are removed on the way in, so the field itself does not keep them: writing
// 0x103 stores 0x001.
void emu__ppc_setL1CSR0(cpu_t *cpu, uint32_t v) {
  vorn::powerpc::e500Cpu(cpu)->l1csr0 = v & ~L1CsrHidden;
}
// Here the mask is applied on the way out instead, so code that uses the l1csr1 field directly can
// see bits that this read hides.
uint32_t emu__ppc_getL1CSR1(cpu_t *cpu) {
  return vorn::powerpc::e500Cpu(cpu)->l1csr1 & ~L1CsrHidden;
}
