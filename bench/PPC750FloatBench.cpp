//===- PPC750FloatBench.cpp - Speed of the 750's floating point -----------===//
//
// Two figures:
//   - host time of one fused multiply-add of the IEEE layer (binary64, the
//     750's rules, round to nearest) on varied normal operands;
//   - MFLOPS of a dot product on a PowerPC 750 over RAM in the memory
//     plug-in: lfd, lfd, fmadd four times per iteration into two
//     accumulators, with instruction and data translation on (BATs); an
//     fmadd counts two floating-point operations.
// Pin it to one core: taskset -c N build/bench/PPC750FloatBench
//
//===----------------------------------------------------------------------===//

#include "MemoryPluginLoader.h"

#include "Target/PowerPC/Assembler/Ppc32Isa.h"
#include "Target/PowerPC/Common/PowerPCClass.h"
#include "Target/PowerPC/Common/Ppc750Cpu.h"
#include "Target/PowerPC/ppc750/Ppc750.h"

#include "vorn/CpuIface.h"
#include "vorn/Interfaces.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Propval.h"
#include "vorn/Target/SoftFloat.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// RAM size in bytes, 4 MiB. It has to hold the code at 0x1000 and both vectors, the last of which
// ends at 0x21000.
constexpr uint32_t Size = 0x400000;

double seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Copies the bytes rather than converting the value: 1.0 gives 0x3FF0000000000000.
uint64_t bitsOf(double d) {
  uint64_t u;
  std::memcpy(&u, &d, 8);
  return u;
}

// The operands are drawn before the clock starts, so the timed loop holds only the multiply-adds,
// the array reads and the checksum.
void softMulAdd() {
  namespace sf = vorn::softfloat::ppc750;
  // The fixed seed repeats the same operands on each run, so checksums from the same standard
  // library can be compared.
  std::mt19937_64 rng(750);
  std::uniform_real_distribution<double> value(-4.0, 4.0);
  constexpr size_t N = 4096;
  std::vector<uint64_t> a(N), b(N), c(N);
  for (size_t i = 0; i < N; ++i) {
    a[i] = bitsOf(value(rng));
    b[i] = bitsOf(value(rng));
    c[i] = bitsOf(value(rng));
  }
  const int rounds = 5000;
  uint64_t sum = 0;
  sf::sf_ctxt_t s{0, 0};
  auto t0 = Clock::now();
  // Shifting c by the round number pairs the same a and b with another addend in the next round;
  // in round 1, i = 4095 wraps to c[0]. Folding the results into sum, which is printed, keeps the
  // calls from being optimized away.
  for (int r = 0; r < rounds; ++r)
    for (size_t i = 0; i < N; ++i)
      sum ^= sf::f64_mulAdd(&s, a[i], b[i], c[(i + size_t(r)) % N]);
  auto t1 = Clock::now();
  double t = seconds(t0, t1);
  std::printf("soft f64 fused multiply-add: %.1f ns each (%d in %.3f s, "
              "checksum %llx)\n",
              t / (double(rounds) * N) * 1e9, rounds * int(N), t,
              static_cast<unsigned long long>(sum));
}

vorn_CpuIface &iface() { return vorn::powerpc::cpuIface(); }

// x at 0x10000, y at 0x20000, 512 elements each; two accumulators.
const std::vector<std::string> DotProduct = {
    "addis r3,r0,1",      "addis r4,r0,2",      "addi r5,r0,128",
    "mtspr 9,r5",
    "lfd f1,0(r3)",       "lfd f2,0(r4)",       "fmadd f0,f1,f2,f0",
    "lfd f3,8(r3)",       "lfd f4,8(r4)",       "fmadd f5,f3,f4,f5",
    "lfd f1,16(r3)",      "lfd f2,16(r4)",      "fmadd f0,f1,f2,f0",
    "lfd f3,24(r3)",      "lfd f4,24(r4)",      "fmadd f5,f3,f4,f5",
    "addi r3,r3,32",      "addi r4,r4,32",      "bc 16,0,-14",
    "b -19"};
// Four set-up instructions, 128 iterations of 15 (twelve floating-point, two pointer updates, the
// bc), and the closing b: 1925. Change this and FmaddsPerPass together with the listing.
constexpr double InstructionsPerPass = 4 + 128 * 15 + 1;
constexpr double FmaddsPerPass = 512;

void dotProduct() {
  vorn_Object *ms = vorn_createObject("MemorySpace", "ms0", nullptr);
  vorn_CreateArg ram[] = {{"size", vorn_unsignedPropval(voTY_U64, Size)},
                          {nullptr, {}}};
  vorn_memoryMap(ms, 0, Size, vorn_createObject("Ram", "ram0", ram), 0);
  vorn_CreateArg none[] = {{nullptr, {}}};
  vorn_Object *o = vorn_createObject("ppc750", "cpu0", none);
  cpu_t *cpu = vorn::powerpc::ppcCpu(o);
  vorn_connect(o, "memAccessL2", ms, "MemAccessIface");
  vorn_connect(o, "memory", ms, "MemoryIface");
  vorn_connect(o, "pdcManager", ms, "PDCIface");
  vorn_connect(ms, "cpus", o, "CpuIface");
  vorn_Propval space = {};
  space.Typ = voTY_Obj;
  space.Obj = ms;
  vorn_setValue(o, "memSpace", space, 0);
  Ppc750Cpu *own = vorn::powerpc::ppc750Cpu(cpu);
  // Block 0 maps addresses one to one, so the listing's pointers and the PC equal the physical
  // addresses written below.
  own->ibat[0][0] = own->dbat[0][0] = 0x00001FFF;
  own->ibat[0][1] = own->dbat[0][1] = 0x00000002;
  uint32_t at = 0x1000;
  for (const std::string &l : DotProduct) {
    vorn_memoryWritePhys32(ms, at, vorn::powerpc::ppc32::instructionSet(vorn::powerpc::PPC_750).assemble(l));
    at += 4;
  }
  // Both vectors get the same values, 1.0 up to 1 + 511/1024, all exact in binary64. One pass
  // therefore adds about 810 to f0 + f5.
  for (uint32_t i = 0; i < 512; ++i)
    for (uint32_t base : {0x10000u, 0x20000u}) {
      uint64_t v = bitsOf(1.0 + double(i) / 1024.0);
      // The guest is big-endian: lfd takes the upper half from the lower address. For i = 256
      // (1.25), 0x3FF40000 goes to base + 0x800 and 0 to base + 0x804.
      vorn_memoryWritePhys32(ms, base + 8 * i, uint32_t(v >> 32));
      vorn_memoryWritePhys32(ms, base + 8 * i + 4, uint32_t(v));
    }
  iface().setPc(cpu, 0x1000);
  cpu->msr = 0x00003030; // FP, ME, IR, DR
  // The BATs and msr were set directly in the CPU's fields, so translations cached earlier are
  // dropped before the first step.
  iface().invalidateAtc(cpu, 0, 0, 0);
  // Untimed warm-up of about five passes. It stops inside a pass, and the accumulators are not
  // cleared.
  iface().step(cpu, 10000);
  const uint64_t n = 200000000;
  int64_t before = cpu->Super.Super.Steps;
  auto t0 = Clock::now();
  vorn_CpuExitReason r = iface().step(cpu, n);
  auto t1 = Clock::now();
  double t = seconds(t0, t1);
  // Counts the steps really taken, so the rates still hold if step returns before n.
  double steps = double(cpu->Super.Super.Steps - before);
  // An average share, since the run need not end on a pass boundary: 200,000,000 steps give about
  // 53.2 million fmadds.
  double fmadds = steps * FmaddsPerPass / InstructionsPerPass;
  std::printf("dot product (lfd, lfd, fmadd), translation on: %.0f MFLOPS, "
              "%.0f MIPS (%.0f steps in %.3f s, exit %d, sum %g)\n",
              2 * fmadds / t / 1e6, steps / t / 1e6, steps, t, int(r),
              [&] {
                // The two accumulators, f0 and f5, are kept as bit patterns, hence the copies.
                double a, b;
                std::memcpy(&a, &vorn::powerpc::ppc750Cpu(cpu)->fpr[0], 8);
                std::memcpy(&b, &vorn::powerpc::ppc750Cpu(cpu)->fpr[5], 8);
                return a + b;
              }());
  // Comes last because the report above still reads registers through cpu.
  vorn_objsysClearObjects();
}

} // namespace

int main() {
  softMulAdd();
  // dotProduct needs both the plug-in's memory classes and the ppc750 class registered first;
  // softMulAdd needs neither.
  loadMemoryPlugin();
  vorn::powerpc::ppc750::registerClass();
  dotProduct();
  return 0;
}
