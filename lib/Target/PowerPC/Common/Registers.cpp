//===- Registers.cpp - Register classes, name tables and the time base ----===//

#include "Target/PowerPC/Common/Registers.h"

#include "Target/PowerPC/Common/VariantHooks.h"

#include "vorn/Logging.h"
#include "vorn/Time.h"

namespace {

// Gives access to the registers by class and number, and keeps the time base. The gpr functions
// work on cpu_t directly, while the pmcr and spr functions pass through the table returned by
// cpu_variantSprAccess. The time base is not counted step by step: it is computed on demand from
// tbu, tbl and the cycle stamp, and those three must change together.
struct GprNames {
  vorn::powerpc::IdNameMap IdNames;
  vorn::powerpc::NameIdMap NameIds;
  GprNames() {
    for (uint32_t i = 0; i < 32; ++i) {
      std::string n = "r" + std::to_string(i);
      IdNames[i].push_back(n);
      NameIds.emplace(n, i);
    }
  }
};
// A function-local static, so the tables are complete before the references gpr_idNameMap and
// gpr_nameIdMap are bound to them.
const GprNames &gprNames() {
  static const GprNames g;
  return g;
}

} // namespace

uint32_t gpr_get(cpu_t *cpu, uint32_t id) {
  return id < 32 ? emu__get_gpr(cpu, id) : 0;
}
void gpr_set(cpu_t *cpu, uint32_t id, uint32_t v) {
  if (id >= 32)
    return;
  // Writes the low word for both variants. The upper half lives in the e500's own part of the
  // record, so the variant is checked before that part is touched.
  emu__set_gpr(cpu, id, v);
  // The class write clears the upper half of an SPE register.
  if (cpu_variantForms() == vorn::powerpc::PPC_E500)
    vorn::powerpc::e500Cpu(cpu)->gprHigh[id] = 0;
}
bool gpr_isValidId(cpu_t *, uint32_t id) { return id < 32; }

// A variant may leave the pmcr hooks null: reads then give 0, writes do nothing and no number is
// valid. The spr hooks below are called unchecked, so each variant must supply them.
uint32_t pmcr_get(cpu_t *cpu, uint32_t id) {
  const vorn_PpcSprAccess *a = cpu_variantSprAccess();
  return a->pmcrGet ? a->pmcrGet(cpu, id) : 0;
}
void pmcr_set(cpu_t *cpu, uint32_t id, uint32_t v) {
  const vorn_PpcSprAccess *a = cpu_variantSprAccess();
  if (a->pmcrSet)
    a->pmcrSet(cpu, id, v);
}
bool pmcr_isValidId(cpu_t *cpu, uint32_t id) {
  const vorn_PpcSprAccess *a = cpu_variantSprAccess();
  return a->pmcrIsValid && a->pmcrIsValid(cpu, id);
}

uint32_t spr_get(cpu_t *cpu, uint32_t id) {
  return cpu_variantSprAccess()->get(cpu, id);
}
void spr_set(cpu_t *cpu, uint32_t id, uint32_t v) {
  cpu_variantSprAccess()->set(cpu, id, v);
}
bool spr_isValidId(cpu_t *cpu, uint32_t id) {
  return cpu_variantSprAccess()->isValid(cpu, id);
}

// --- Time base

namespace vorn {
namespace powerpc {

uint64_t cycleCount(cpu_t *cpu) {
  const vorn_TimeSource *ts = &cpu->Super.Super;
  return vorn_stepsToCycles(ts, uint64_t(ts->Steps));
}

const IdNameMap &gpr_idNameMap = gprNames().IdNames;
const NameIdMap &gpr_nameIdMap = gprNames().NameIds;

const std::map<uint32_t, std::string> &Traps = [] () -> const std::map<uint32_t, std::string> & {
  static const std::map<uint32_t, std::string> none;
  return none;
}();

} // namespace powerpc
} // namespace vorn

using vorn::powerpc::cycleCount;

uint64_t emu__readTimeBase(cpu_t *cpu) {
  uint64_t base = (uint64_t(cpu->tbu) << 32) | cpu->tbl;
  // Whole ticks since the last write are added to the 64-bit base, so a carry reaches the upper
  // half. With tbu 1, tbl 0xfffffff0, a divisor of 8 and 256 cycles elapsed, 32 ticks give
  // 0x200000010. ClockDivisor must not be 0.
  return base + (cycleCount(cpu) - cpu->tbWrittenAtCycle) / cpu->ClockDivisor;
}

void emu__updateTimeBase(cpu_t *cpu) {
  // The value has to be read before the stamp moves, or the elapsed ticks would be lost.
  uint64_t now = emu__readTimeBase(cpu);
  cpu->tbWrittenAtCycle = cycleCount(cpu);
  cpu->tbl = uint32_t(now);
  cpu->tbu = uint32_t(now >> 32);
}

void emu__setTBL(cpu_t *cpu, uint32_t v) {
  // Brings both halves up to date first. Otherwise the ticks elapsed before this write would later
  // be added to the new value, and a carry already due in the other half would be missed.
  emu__updateTimeBase(cpu);
  cpu->tbl = v;
}
void emu__setTBU(cpu_t *cpu, uint32_t v) {
  emu__updateTimeBase(cpu);
  cpu->tbu = v;
}

uint32_t emu__readTBL_u(cpu_t *cpu) { return uint32_t(emu__readTimeBase(cpu)); }
uint32_t emu__readTBU_u(cpu_t *cpu) {
  uint32_t v = uint32_t(emu__readTimeBase(cpu) >> 32);
  vorn_logInfo(vorn::powerpc::objectOf(cpu), "reading tbu %.8x, %u", v, v);
  return v;
}
