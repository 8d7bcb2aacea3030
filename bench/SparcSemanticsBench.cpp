//===- SparcSemanticsBench.cpp - Cost of one instruction's semantics ------===//
//
// Each benchmark runs one form's semantics on a bare record, the way a
// handler of the interpreter calls them, without the dispatch around them.
// Memory forms hit a RAM page held in both ATC parts, so they show the
// inline hit path; the atomics on that page are single host atomics, CASA
// finds its page through the alternate-space probe.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/Semantics/AllForms.h"
#include "Target/Sparc/SparcLifecycle.h"
#include "Target/Sparc/SparcMemoryHandlers.h"
#include "Target/Sparc/SparcRegisterAccess.h"
#include "Target/Sparc/SparcVariantContract.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

using vorn::sparc::FormId;

namespace {

alignas(4096) uint32_t Page[1024];

struct Context {
  cpu_t *cpu;
  vorn_ATC *atc;
  void sync() {}
  void reload() { atc = emu__currentAtc(cpu); }
  uint32_t pc() const { return 0x2000; }
};

struct BenchCpu {
  cpu_t *Cpu = static_cast<cpu_t *>(std::calloc(1, sizeof(cpu_t)));
  Context Ctx{Cpu, nullptr};
  BenchCpu() {
    vorn::sparc::buildWindowMap(Cpu);
    vorn::sparc::enterRebindState(Cpu);
    vorn::sparc::installDefaultAsiHandlers(Cpu);
    for (vorn_ATC &set : Cpu->atc)
      for (unsigned i = 0; i < AtcEntries; ++i)
        set.fetchEntries[i].Tag = set.readEntries[i].Tag =
            set.writeEntries[i].Tag = AtcEmptyTag;
    emu__sparcSetPsr(Cpu, PsrS | PsrEt);
    Ctx.atc = emu__currentAtc(Cpu);
    vorn_MemTransaction mt{};
    mt.Pa = 0x40000000;
    mt.Page = Page;
    atcFill(Ctx.atc->readEntries, Ctx.atc->readValid, 0x40000000, &mt, false);
    atcFill(Ctx.atc->writeEntries, Ctx.atc->writeValid, 0x40000000, &mt, false);
    __emu_setgpr(Cpu, 8, 0x40000000); // %o0: the page
    __emu_setgpr(Cpu, 9, 0x00000100); // %o1
    __emu_setgpr(Cpu, 10, 0x12345678);
    __emu_setgpr(Cpu, 11, 7);
  }
  ~BenchCpu() { std::free(Cpu); }
};

/// rd %o2, rs1 %o0, rs2 %o1 or simm13 0x10 (with asi 0x0b).
uint32_t wordOf(FormId id) {
  const vorn::sparc::InstructionForm &f = vorn::sparc::instructionForm(id);
  uint32_t w = f.match | 10u << 25 | 8u << 14;
  return (f.match & 0x2000) ? w | 0x10 : w | 0x0b << 5 | 9;
}

template <FormId F> void BM_Form(benchmark::State &state) {
  BenchCpu b;
  uint32_t w = wordOf(F);
  if (F == FormId::sdiv_rr || F == FormId::udivcc_rr)
    w = (w & ~31u) | 11; // divide by %o3
  for (auto _ : state) {
    benchmark::DoNotOptimize(vorn::sparc::sem::Sem<F>::run(b.Ctx, w));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK_TEMPLATE(BM_Form, FormId::add_rr);
BENCHMARK_TEMPLATE(BM_Form, FormId::addcc_rr);
BENCHMARK_TEMPLATE(BM_Form, FormId::subcc_ri_g0);
BENCHMARK_TEMPLATE(BM_Form, FormId::smul_rr);
BENCHMARK_TEMPLATE(BM_Form, FormId::sdiv_rr);
BENCHMARK_TEMPLATE(BM_Form, FormId::udivcc_rr);
BENCHMARK_TEMPLATE(BM_Form, FormId::umac_rr);
BENCHMARK_TEMPLATE(BM_Form, FormId::taddcc_rr);
BENCHMARK_TEMPLATE(BM_Form, FormId::rdy);
BENCHMARK_TEMPLATE(BM_Form, FormId::ld_ri);
BENCHMARK_TEMPLATE(BM_Form, FormId::ldub_rr);
BENCHMARK_TEMPLATE(BM_Form, FormId::ldsh_ri);
BENCHMARK_TEMPLATE(BM_Form, FormId::ldd_ri);
BENCHMARK_TEMPLATE(BM_Form, FormId::st_ri);
BENCHMARK_TEMPLATE(BM_Form, FormId::stb_rr);
BENCHMARK_TEMPLATE(BM_Form, FormId::std_ri);
BENCHMARK_TEMPLATE(BM_Form, FormId::ldstub_ri);
BENCHMARK_TEMPLATE(BM_Form, FormId::swap_rr);
BENCHMARK_TEMPLATE(BM_Form, FormId::casa);

/// SAVE and RESTORE in turn, WIM clear.
void BM_SaveRestore(benchmark::State &state) {
  BenchCpu b;
  uint32_t save = wordOf(FormId::save_ri), restore = wordOf(FormId::restore_ri);
  for (auto _ : state) {
    benchmark::DoNotOptimize(vorn::sparc::sem::Sem<FormId::save_ri>::run(b.Ctx, save));
    benchmark::DoNotOptimize(
        vorn::sparc::sem::Sem<FormId::restore_ri>::run(b.Ctx, restore));
  }
  state.SetItemsProcessed(2 * state.iterations());
}
BENCHMARK(BM_SaveRestore);

} // namespace

// The memory path of a processor without translation: only the probe is
// reached, and it finds the page.
void cpu_memFetch(cpu_t *, vorn_MemTransaction *) { std::abort(); }
void cpu_memRead(cpu_t *, vorn_MemTransaction *) { std::abort(); }
void cpu_memWrite(cpu_t *, vorn_MemTransaction *) { std::abort(); }
void cpu_memReadWriteProbe(cpu_t *, vorn_MemTransaction *mt) { mt->Page = Page; }
uint64_t emu__getPseudoOp(int kind) { return uint64_t(kind); }
BENCHMARK_MAIN();
