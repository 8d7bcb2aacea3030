//===- Ppc750Registers.cpp - The 750's registers by number ----------------===//

#include "Target/PowerPC/ppc750/Ppc750Registers.h"

#include "Target/PowerPC/Common/Decrementer.h"
#include "Target/PowerPC/Common/MemoryPath.h"
#include "Target/PowerPC/Common/Registers.h"
#include "Target/PowerPC/Common/VariantHooks.h"
#include "Target/PowerPC/ppc750/ClassicInterrupts.h"
#include "Target/PowerPC/ppc750/RegisterAccessors.h"

#include "vorn/Event.h"

#include <array>
#include <bitset>

namespace vorn {
namespace powerpc {
namespace ppc750 {

namespace {

using Reader = uint32_t (*)(cpu_t *);
using Writer = void (*)(cpu_t *, uint32_t);

struct Spr {
  uint32_t Id;
  Reader Read;
  Writer Write;
};

/// A register reached through its accessors.
#define REG(Name) emu__get_##Name, emu__set_##Name
/// A register whose write changes translation.
#define TRANSLATION(Name)                                                      \
  emu__get_##Name, [](cpu_t *c, uint32_t v) {                                  \
    emu__set_##Name(c, v);                                                     \
    invalidateBothAtcs(c);                                                     \
  }

uint32_t readTbl(cpu_t *c) { return uint32_t(emu__readTimeBase(c)); }
uint32_t readTbu(cpu_t *c) { return uint32_t(emu__readTimeBase(c) >> 32); }
void ignore(cpu_t *, uint32_t) {}

const Spr Table[] = {
    {1, REG(xer)},
    {8, REG(lr)},
    {9, REG(ctr)},
    {18, REG(dsisr)},
    {19, REG(dar)},
    {22, readDecrementer, writeDecrementer},
    {25, TRANSLATION(sdr1)},
    {26, REG(srr0)},
    {27, REG(srr1)},
    {268, readTbl, ignore},
    {269, readTbu, ignore},
    {272, REG(sprg0)},
    {273, REG(sprg1)},
    {274, REG(sprg2)},
    {275, REG(sprg3)},
    {282, REG(ear)},
    {284, readTbl, ignore},
    {285, readTbu, ignore},
    {287, REG(pvr)},
#define BAT_PAIR(Base, Kind, N)                                                \
  {Base, TRANSLATION(Kind##N##u)}, { Base + 1, TRANSLATION(Kind##N##l) }
    BAT_PAIR(528, ibat, 0),
    BAT_PAIR(530, ibat, 1),
    BAT_PAIR(532, ibat, 2),
    BAT_PAIR(534, ibat, 3),
    BAT_PAIR(536, dbat, 0),
    BAT_PAIR(538, dbat, 1),
    BAT_PAIR(540, dbat, 2),
    BAT_PAIR(542, dbat, 3),
    BAT_PAIR(560, ibat, 4),
    BAT_PAIR(562, ibat, 5),
    BAT_PAIR(564, ibat, 6),
    BAT_PAIR(566, ibat, 7),
    BAT_PAIR(568, dbat, 4),
    BAT_PAIR(570, dbat, 5),
    BAT_PAIR(572, dbat, 6),
    BAT_PAIR(574, dbat, 7),
#undef BAT_PAIR
    {912, REG(gqr0)},
    {913, REG(gqr1)},
    {914, REG(gqr2)},
    {915, REG(gqr3)},
    {916, REG(gqr4)},
    {917, REG(gqr5)},
    {918, REG(gqr6)},
    {919, REG(gqr7)},
    {920, REG(hid2)},
    {921, REG(wpar)},
    {922, REG(dmau)},
    {923, REG(dmal)},
    {936, REG(ummcr0)},
    {937, REG(upmc1)},
    {938, REG(upmc2)},
    {939, REG(uisa)},
    {940, REG(ummcr1)},
    {941, REG(upmc3)},
    {942, REG(upmc4)},
    {952, REG(mmcr0)},
    {953, REG(pmc1)},
    {954, REG(pmc2)},
    {955, REG(sia)},
    {956, REG(mmcr1)},
    {957, REG(pmc3)},
    {958, REG(pmc4)},
    {1008, REG(hid0)},
    {1009, REG(hid1)},
    {1010, REG(iabr)},
    {1011, REG(hid4)},
    {1012, REG(tdcl)},
    {1013, REG(dabr)},
    {1017, REG(l2cr)},
    {1018, REG(tdch)},
    {1019, REG(ictc)},
    {1020, REG(thrm1)},
    {1021, REG(thrm2)},
    {1022, REG(thrm3)},
};
#undef REG
#undef TRANSLATION

struct SprClass {
  std::array<const Spr *, 1024> ById{};
  std::bitset<1024> Valid;
  SprClass() {
    for (const Spr &s : Table) {
      ById[s.Id] = &s;
      Valid.set(s.Id);
    }
  }
};

const SprClass &sprClass() {
  static const SprClass c;
  return c;
}

/// A pending decrementer is offered again this often until MSR[EE].
constexpr int64_t PendingRetryCycles = 64;

} // namespace

uint32_t sprGet(cpu_t *cpu, uint32_t id) {
  const Spr *s = id < 1024 ? sprClass().ById[id] : nullptr;
  return s ? s->Read(cpu) : 0;
}

void sprSet(cpu_t *cpu, uint32_t id, uint32_t value) {
  if (const Spr *s = id < 1024 ? sprClass().ById[id] : nullptr)
    s->Write(cpu, value);
}

bool sprIsValid(uint32_t id) { return id < 1024 && sprClass().Valid.test(id); }

uint32_t fpr_get(cpu_t *cpu, uint32_t id) {
  return id < 32 ? uint32_t(ppc750Cpu(cpu)->fpr[id]) : 0;
}
void fpr_set(cpu_t *cpu, uint32_t id, uint32_t value) {
  if (id < 32)
    ppc750Cpu(cpu)->fpr[id] = value;
}
bool fpr_isValidId(uint32_t id) { return id < 32; }

uint32_t readDecrementer(cpu_t *cpu) {
  return cpu->dec - uint32_t(decrementerTicks(cpu));
}

void writeDecrementer(cpu_t *cpu, uint32_t value) {
  ppc750Cpu(cpu)->DecPending = 0;
  // The interrupt comes when DEC passes from 0 to -1.
  startDecrementer(cpu, value, uint64_t(value) + 1);
}

void decrementerEvent(cpu_t *cpu) {
  if (!(cpu->msr & MsrEE) || cpu->Super.PowerState == voPS_Off) {
    ppc750Cpu(cpu)->DecPending = 1;
    vorn_eventPostCycles(&cpu->Super.Super, cpu->DecrementerEventID,
                         PendingRetryCycles, voSE_Cpu);
    return;
  }
  ppc750Cpu(cpu)->DecPending = 0;
  enterInterrupt(cpu, VecDecrementer);
  cpu->i_pc = &cpu->RebindPC;
  if (cpu->Super.State == voCS_Idling)
    cpu->Super.State = voCS_Nominal;
  ++cpu->Super.Stats.InterruptsTaken;
}

} // namespace ppc750
} // namespace powerpc
} // namespace vorn

namespace {

uint32_t sprGetHook(cpu_t *cpu, uint32_t id) {
  return vorn::powerpc::ppc750::sprGet(cpu, id);
}
void sprSetHook(cpu_t *cpu, uint32_t id, uint32_t v) {
  vorn::powerpc::ppc750::sprSet(cpu, id, v);
}
bool sprValidHook(cpu_t *, uint32_t id) {
  return vorn::powerpc::ppc750::sprIsValid(id);
}
// The 750 has no PMRs.
const vorn_PpcSprAccess SprAccess = {sprGetHook, sprSetHook, sprValidHook,
                                     nullptr,    nullptr,    nullptr};

} // namespace

const vorn_PpcSprAccess *cpu_variantSprAccess() { return &SprAccess; }
