//===- Ppc750Registers.cpp - The 750's registers by number ----------------===//

#include "Target/PowerPC/ppc750/Ppc750Registers.h"

#include "Target/PowerPC/Common/MemoryPath.h"
#include "Target/PowerPC/Common/Registers.h"
#include "Target/PowerPC/Common/VariantHooks.h"
#include "Target/PowerPC/ppc750/ClassicInterrupts.h"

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

#define FIELD(expr)                                                            \
  [](cpu_t *c) -> uint32_t { return c->expr; },                               \
      [](cpu_t *c, uint32_t v) { c->expr = v; }
/// A register whose write changes translation.
#define TRANSLATION(expr)                                                      \
  [](cpu_t *c) -> uint32_t { return c->expr; },                               \
      [](cpu_t *c, uint32_t v) {                                               \
        c->expr = v;                                                           \
        invalidateBothAtcs(c);                                                 \
      }

uint32_t readTbl(cpu_t *c) { return uint32_t(emu__readTimeBase(c)); }
uint32_t readTbu(cpu_t *c) { return uint32_t(emu__readTimeBase(c) >> 32); }
void ignore(cpu_t *, uint32_t) {}

const Spr Table[] = {
    {1, FIELD(xer)},
    {8, FIELD(lr)},
    {9, FIELD(ctr)},
    {18, FIELD(dsisr)},
    {19, FIELD(dar)},
    {22, readDecrementer, writeDecrementer},
    {25, TRANSLATION(sdr1)},
    {26, FIELD(srr[0])},
    {27, FIELD(srr[1])},
    {268, readTbl, ignore},
    {269, readTbu, ignore},
    {272, FIELD(sprg[0])},
    {273, FIELD(sprg[1])},
    {274, FIELD(sprg[2])},
    {275, FIELD(sprg[3])},
    {282, FIELD(ear)},
    {284, readTbl, ignore},
    {285, readTbu, ignore},
    {287, FIELD(pvr)},
#define BAT_PAIR(Base, Kind, N)                                                \
  {Base, TRANSLATION(Kind[N][0])}, { Base + 1, TRANSLATION(Kind[N][1]) }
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
    {912, FIELD(gqr[0])},
    {913, FIELD(gqr[1])},
    {914, FIELD(gqr[2])},
    {915, FIELD(gqr[3])},
    {916, FIELD(gqr[4])},
    {917, FIELD(gqr[5])},
    {918, FIELD(gqr[6])},
    {919, FIELD(gqr[7])},
    {920, FIELD(hid[2])},
    {921, FIELD(wpar)},
    {922, FIELD(dmau)},
    {923, FIELD(dmal)},
    {936, FIELD(ummcr[0])},
    {937, FIELD(upmc[0])},
    {938, FIELD(upmc[1])},
    {939, FIELD(uisa)},
    {940, FIELD(ummcr[1])},
    {941, FIELD(upmc[2])},
    {942, FIELD(upmc[3])},
    {952, FIELD(mmcr[0])},
    {953, FIELD(pmc[0])},
    {954, FIELD(pmc[1])},
    {955, FIELD(sia)},
    {956, FIELD(mmcr[1])},
    {957, FIELD(pmc[2])},
    {958, FIELD(pmc[3])},
    {1008, FIELD(hid[0])},
    {1009, FIELD(hid[1])},
    {1010, FIELD(iabr)},
    {1011, FIELD(hid[3])},
    {1012, FIELD(tdcl)},
    {1013, FIELD(dabr)},
    {1017, FIELD(l2cr)},
    {1018, FIELD(tdch)},
    {1019, FIELD(ictc)},
    {1020, FIELD(thrm[0])},
    {1021, FIELD(thrm[1])},
    {1022, FIELD(thrm[2])},
};
#undef FIELD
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
  return id < 32 ? uint32_t(cpu->fpr[id]) : 0;
}
void fpr_set(cpu_t *cpu, uint32_t id, uint32_t value) {
  if (id < 32)
    cpu->fpr[id] = value;
}
bool fpr_isValidId(uint32_t id) { return id < 32; }

uint32_t readDecrementer(cpu_t *cpu) {
  uint64_t ticks = (cycleCount(cpu) - cpu->DecWrittenAtCycle) /
                   (cpu->ClockDivisor ? cpu->ClockDivisor : 1);
  return cpu->dec - uint32_t(ticks);
}

void writeDecrementer(cpu_t *cpu, uint32_t value) {
  cpu->dec = value;
  cpu->DecWrittenAtCycle = cycleCount(cpu);
  cpu->DecPending = 0;
  if (!cpu->DecrementerEventID)
    return;
  vorn_eventDeschedule(cpu->DecrementerEventID);
  // The interrupt comes when DEC passes from 0 to -1.
  uint64_t ticks = uint64_t(value) + 1;
  vorn_eventPostCycles(&cpu->Super.Super, cpu->DecrementerEventID,
                       int64_t(ticks * (cpu->ClockDivisor ? cpu->ClockDivisor : 1)),
                       voSE_Cpu);
}

void decrementerEvent(cpu_t *cpu) {
  if (!(cpu->msr & MsrEE) || cpu->Super.PowerState == voPS_Off) {
    cpu->DecPending = 1;
    vorn_eventPostCycles(&cpu->Super.Super, cpu->DecrementerEventID,
                         PendingRetryCycles, voSE_Cpu);
    return;
  }
  cpu->DecPending = 0;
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
const vorn_PpcSprAccess SprAccess = {sprGetHook, sprSetHook, sprValidHook};

} // namespace

const vorn_PpcSprAccess *cpu_variantSprAccess() { return &SprAccess; }
