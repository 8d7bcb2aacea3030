//===- PPC750InterpBench.cpp - Speed of the 750 interpreter and MMU -------===//
//
// A PowerPC 750 over RAM in the memory plug-in, measured three ways:
//   - MIPS of an integer loop with instruction and data translation on
//     (BATs), its loads and stores hitting the ATC;
//   - MIPS of a floating-point loop (multiply-add, multiply, add, compare)
//     on the soft-float core;
//   - host time of a translation that misses the software TLB and walks the
//     hashed page table (primary group, R bit written back), over 512 pages
//     that keep every TLB set missing.
// Pin it to one core: taskset -c N build/bench/PPC750InterpBench
//
//===----------------------------------------------------------------------===//

#include "MemoryPluginLoader.h"

#include "Target/PowerPC/Assembler/Ppc32Isa.h"
#include "Target/PowerPC/Common/PowerPCClass.h"
#include "Target/PowerPC/Common/Ppc750Cpu.h"
#include "Target/PowerPC/ppc750/ClassicMmu.h"
#include "Target/PowerPC/ppc750/Ppc750.h"

#include "vorn/CpuIface.h"
#include "vorn/Interfaces.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Propval.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t Size = 0x400000;

double seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

vorn_CpuIface &iface() { return vorn::powerpc::cpuIface(); }

struct Machine {
  vorn_Object *Ms, *Ram;
  cpu_t *Cpu;

  Machine() {
    Ms = vorn_createObject("MemorySpace", "ms0", nullptr);
    vorn_CreateArg ram[] = {{"size", vorn_unsignedPropval(voTY_U64, Size)},
                            {nullptr, {}}};
    Ram = vorn_createObject("Ram", "ram0", ram);
    vorn_memoryMap(Ms, 0, Size, Ram, 0);
    vorn_CreateArg none[] = {{nullptr, {}}};
    vorn_Object *o = vorn_createObject("ppc750", "cpu0", none);
    Cpu = vorn::powerpc::ppcCpu(o);
    vorn_connect(o, "memAccessL2", Ms, "MemAccessIface");
    vorn_connect(o, "memory", Ms, "MemoryIface");
    vorn_connect(o, "pdcManager", Ms, "PDCIface");
    vorn_connect(Ms, "cpus", o, "CpuIface");
    vorn_Propval space = {};
    space.Typ = voTY_Obj;
    space.Obj = Ms;
    vorn_setValue(o, "memSpace", space, 0);
    // IBAT0 and DBAT0: 256 MiB at 0, one to one, read-write.
    Ppc750Cpu *own = vorn::powerpc::ppc750Cpu(Cpu);
    own->ibat[0][0] = own->dbat[0][0] = 0x00001FFF;
    own->ibat[0][1] = own->dbat[0][1] = 0x00000002;
  }
  ~Machine() { vorn_objsysClearObjects(); }

  void load(uint32_t addr, const std::vector<std::string> &lines) {
    for (const std::string &l : lines) {
      vorn_memoryWritePhys32(
          Ms, addr,
          vorn::powerpc::ppc32::instructionSet(vorn::powerpc::PPC_750)
              .assemble(l));
      addr += 4;
    }
  }
  int64_t steps() const { return Cpu->Super.Super.Steps; }
};

// The loop of the e500 benchmark: a load, an add, a store, a counter, a
// compare and the branch back.
const std::vector<std::string> IntegerLoop = {
    "addis r3,r0,1", // r3 = 0x10000
    "addi r5,r0,0",
    "lwz r4,0(r3)",  "addi r4,r4,1", "stw r4,0(r3)",
    "addi r5,r5,1",  "cmpi 0,0,r5,0", "bc 4,2,-5",
    "xor r6,r4,r5"};

void integerLoop() {
  Machine m;
  m.load(0x1000, IntegerLoop);
  iface().setPc(m.Cpu, 0x1000);
  m.Cpu->msr = 0x00001030; // ME, IR, DR
  iface().invalidateAtc(m.Cpu, 0, 0, 0);
  iface().step(m.Cpu, 1000);
  const uint64_t n = 200000000;
  int64_t before = m.steps();
  auto t0 = Clock::now();
  vorn_CpuExitReason r = iface().step(m.Cpu, n);
  auto t1 = Clock::now();
  double s = seconds(t0, t1);
  std::printf("integer loop, translation on (lwz, addi, stw, addi, cmpi, bc): "
              "%.0f MIPS (%lld steps in %.3f s, exit %d)\n",
              double(m.steps() - before) / s / 1e6,
              static_cast<long long>(m.steps() - before), s, int(r));
}

// A floating-point loop: a multiply-add, a multiply, an add and a
// compare on doubles, with the counter and the branch back.
const std::vector<std::string> FloatLoop = {
    "addi r5,r0,0",
    "fmadd f1,f2,f3,f1", "fmul f4,f1,f3", "fadd f5,f4,f2",
    "fcmpu 1,f5,f2", "addi r5,r5,1", "cmpi 0,0,r5,0", "bc 4,2,-6",
    "xor r6,r4,r5"};

void floatLoop() {
  Machine m;
  m.load(0x1000, FloatLoop);
  vorn::powerpc::ppc750Cpu(m.Cpu)->fpr[1] = 0x3FF0000000000000; // 1.0
  vorn::powerpc::ppc750Cpu(m.Cpu)->fpr[2] = 0x3FB999999999999A; // 0.1
  vorn::powerpc::ppc750Cpu(m.Cpu)->fpr[3] = 0x3FEFFFFFFFFFFFFF; // just below 1
  iface().setPc(m.Cpu, 0x1000);
  m.Cpu->msr = 0x00003030; // FP, ME, IR, DR
  iface().invalidateAtc(m.Cpu, 0, 0, 0);
  iface().step(m.Cpu, 1000);
  const uint64_t n = 100000000;
  int64_t before = m.steps();
  auto t0 = Clock::now();
  vorn_CpuExitReason r = iface().step(m.Cpu, n);
  auto t1 = Clock::now();
  double s = seconds(t0, t1);
  std::printf("floating-point loop (fmadd, fmul, fadd, fcmpu, addi, cmpi, "
              "bc): %.0f MIPS (%lld steps in %.3f s, exit %d, pc %x)\n",
              double(m.steps() - before) / s / 1e6,
              static_cast<long long>(m.steps() - before), s, int(r),
              unsigned(iface().getPc(m.Cpu)));
}

void pageTableWalk() {
  Machine m;
  constexpr uint32_t Htab = 0x00200000, Vsid = 0x123, Pages = 512;
  vorn::powerpc::ppc750Cpu(m.Cpu)->sdr1 = Htab;
  m.Cpu->sr[8] = Vsid;
  using vorn::ppc::mmu::PTEParser;
  for (uint32_t p = 0; p < Pages; ++p) {
    uint32_t group = PTEParser::getPTEGAddress(
        PTEParser::HashFunc_primary(Vsid, p), Htab);
    uint32_t ea = 0x80000000u | (p << 12);
    vorn_memoryWritePhys32(m.Ms, group, 0x80000000u | (Vsid << 7) |
                                            ((ea >> 22) & 0x3F));
    vorn_memoryWritePhys32(m.Ms, group + 4, (0x00300000u + (p << 12)) | 2);
  }
  m.Cpu->msr = 0x00000010; // DR
  const int rounds = 2000;
  uint64_t sum = 0;
  auto t0 = Clock::now();
  for (int r = 0; r < rounds; ++r)
    for (uint32_t p = 0; p < Pages; ++p) {
      uint64_t pa = 0;
      vorn::ppc::mmu::mmu_translateAddress_data(
          m.Cpu, 0x80000000u | (p << 12), vorn::ppc::mmu::PageOnly, &pa);
      sum += pa;
    }
  auto t1 = Clock::now();
  double s = seconds(t0, t1);
  std::printf("page-table walk on a TLB miss: %.0f ns each (%d walks in "
              "%.3f s, checksum %llx)\n",
              s / (double(rounds) * Pages) * 1e9, rounds * int(Pages), s,
              static_cast<unsigned long long>(sum));
}

} // namespace

int main() {
  loadMemoryPlugin();
  vorn::powerpc::ppc750::registerClass();
  integerLoop();
  floatLoop();
  pageTableWalk();
  return 0;
}
