//===- SparcFpopBench.cpp - Nanoseconds per floating-point instruction ----===//
//
// The semantics of FPops and FP loads and stores as the interpreter runs
// them (the EF, register and exception checks and the FSR update around
// the IEEE operation), over a ring of ordinary operands in the registers,
// rounding to nearest, no trap enabled. Compare with SoftFloatBench for the
// cost of the arithmetic alone.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/Semantics/Float.h"
#include "Target/Sparc/Semantics/FloatLoadStore.h"
#include "Target/Sparc/SparcFpu.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>

using vorn::sparc::FormId;

// The memory paths of a plug-in; the benchmark's accesses all hit the ATC.
void cpu_memFetch(cpu_t *, vorn_MemTransaction *) { std::abort(); }
void cpu_memRead(cpu_t *, vorn_MemTransaction *) { std::abort(); }
void cpu_memWrite(cpu_t *, vorn_MemTransaction *) { std::abort(); }
void cpu_memReadWriteProbe(cpu_t *, vorn_MemTransaction *) { std::abort(); }

namespace {

struct Context {
  cpu_t *cpu;
  vorn_ATC *atc;
  void sync() {}
  void reload() {}
  uint32_t pc() const { return 0; }
};

struct Bench {
  Bench() {
    cpu = static_cast<cpu_t *>(std::calloc(1, sizeof(cpu_t)));
    vorn::sparc::buildWindowMap(cpu);
    vorn::sparc::initFpuState(cpu);
    cpu->psr = PsrS | PsrEt | PsrEf;
    vorn::sparc::selectWindow(cpu);
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> magnitude(-30.0, 30.0);
    for (unsigned f = 0; f < 32; f += 2) {
      double d = std::ldexp(1.0 + double(rng() >> 11) * 0x1p-53, int(magnitude(rng)));
      std::memcpy(&cpu->fprs[f], &d, 8);
      std::swap(cpu->fprs[f], cpu->fprs[f + 1]); // high word in the even register
    }
    for (vorn_ATC &set : cpu->atc)
      for (unsigned i = 0; i < AtcEntries; ++i) {
        set.readEntries[i].Tag = set.writeEntries[i].Tag = AtcEmptyTag;
      }
    vorn_ATC &s = cpu->atc[1];
    atcSetPage(s.readEntries[0], 0, page);
    atcSetPage(s.writeEntries[0], 0, page);
  }
  ~Bench() { std::free(cpu); }
  cpu_t *cpu;
  alignas(8) uint32_t page[1024] = {};
};

/// Word i of a ring of 16 operand choices, destination f0/f1.
uint32_t fpopWord(FormId form, unsigned i) {
  unsigned rs1 = (2 * i + 2) & 30, rs2 = (2 * i + 6) & 30;
  return vorn::sparc::instructionForm(form).match | rs1 << 14 | rs2;
}

template <FormId F> void fpop(benchmark::State &state) {
  Bench b;
  Context c{b.cpu, &b.cpu->atc[1]};
  uint32_t words[16];
  for (unsigned i = 0; i < 16; ++i)
    words[i] = fpopWord(F, i);
  unsigned i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vorn::sparc::sem::Sem<F>::run(c, words[i]));
    i = (i + 1) & 15;
  }
  benchmark::DoNotOptimize(b.cpu->fsr);
}

template <FormId F> void memory(benchmark::State &state) {
  Bench b;
  Context c{b.cpu, &b.cpu->atc[1]};
  uint32_t w = vorn::sparc::instructionForm(F).match | 4u << 25 | 0x100;
  for (auto _ : state)
    benchmark::DoNotOptimize(vorn::sparc::sem::Sem<F>::run(c, w));
  benchmark::DoNotOptimize(b.page[0x40]);
}

BENCHMARK_TEMPLATE(fpop, FormId::fmovs);
BENCHMARK_TEMPLATE(fpop, FormId::fadds);
BENCHMARK_TEMPLATE(fpop, FormId::faddd);
BENCHMARK_TEMPLATE(fpop, FormId::fmuld);
BENCHMARK_TEMPLATE(fpop, FormId::fdivd);
BENCHMARK_TEMPLATE(fpop, FormId::fsqrtd);
BENCHMARK_TEMPLATE(fpop, FormId::fcmped);
BENCHMARK_TEMPLATE(fpop, FormId::fdtoi);
BENCHMARK_TEMPLATE(memory, FormId::lddf_ri);
BENCHMARK_TEMPLATE(memory, FormId::stdf_ri);

} // namespace

BENCHMARK_MAIN();
