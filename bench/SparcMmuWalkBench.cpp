//===- SparcMmuWalkBench.cpp - Cost of an ATC miss with the reference MMU -===//
//
// A LEON5 (linked as in its plug-in) over 16 MiB of RAM with the MMU on:
// 4096 pages mapped through a three-level table. "Walk" is the table walk
// alone; "LoadMiss" a load whose ATC slot holds another page, so that it
// walks, checks the rights, sets R, reads through the memory space and
// fills the entry; "LoadHit" the inline hit path for comparison. The
// target for a miss is under 200 ns.
//
// The memory plug-in is loaded at run time from the lib directory beside
// the benchmark's own directory.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/Leon5/Leon5Cpu.h"
#include "Target/Sparc/Mmu/SrmmuWalk.h"
#include "Target/Sparc/SparcAsi.h"
#include "Target/Sparc/SparcAtc.h"

#include "vorn/Interfaces.h"
#include "vorn/Memory/MemorySpace.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Objsys.h"

#include <benchmark/benchmark.h>

#include "MemoryPluginLoader.h"

namespace {

constexpr uint64_t RamBase = 0x40000000;
constexpr uint64_t RamSize = 16 << 20;
constexpr uint64_t ContextTable = RamBase;
constexpr uint64_t Level1 = RamBase + 0x400;
constexpr uint64_t Level2 = RamBase + 0x800;
constexpr uint64_t Level3 = RamBase + 0x1000; ///< 64 tables of 256 bytes
constexpr uint64_t Data = RamBase + 0x100000;
constexpr uint32_t VirtualBase = 0x10000000;
constexpr unsigned Pages = 4096;

void write(vorn_MemSpace *ms, uint64_t pa, uint32_t v) {
  vorn_memoryWritePhys32(ms, pa, v);
}

/// The processor, with its tables built and the MMU enabled, made once.
cpu_t *machine() {
  static cpu_t *cpu = nullptr;
  if (cpu)
    return cpu;
  loadMemoryPlugin();
  vorn::sparc::leon5::registerClass();
  auto *ms = reinterpret_cast<vorn_MemSpace *>(
      vorn_createObject("MemorySpace", "ms0", nullptr));
  vorn_CreateArg args[2] = {};
  args[0].Key = "size";
  args[0].Val = vorn_unsignedPropval(voTY_U64, RamSize);
  vorn_Object *ram = vorn_createObject("Ram", "ram0", args);
  vorn_memoryMap(ms, RamBase, RamSize, ram, 0);
  cpu = vorn::sparc::sparcCpu(vorn_createObject("Leon5", "cpu0", nullptr));
  vorn_connect(&cpu->Super.Super.Super, "memAccessL2", &ms->Super,
               "MemAccessIface");
  write(ms, ContextTable, uint32_t(Level1 >> 4) | 1);
  write(ms, Level1 + (VirtualBase >> 24) * 4, uint32_t(Level2 >> 4) | 1);
  for (unsigned page = 0; page < Pages; ++page) {
    unsigned segment = page / 64, index = page % 64;
    uint64_t table = Level3 + segment * 256;
    if (index == 0)
      write(ms, Level2 + segment * 4, uint32_t(table >> 4) | 1);
    uint64_t pa = Data + uint64_t(page) * 4096;
    write(ms, table + index * 4, uint32_t(pa >> 12) << 8 | 1u << 2 | 2);
  }
  kvorn__sparcAsiWrite(cpu, 0x100, uint32_t(ContextTable >> 4), 2, 0x19);
  kvorn__sparcAsiWrite(cpu, 0x000, 1, 2, 0x19);
  return cpu;
}

void Walk(benchmark::State &state) {
  cpu_t *cpu = machine();
  uint32_t page = 0;
  int level = 0, error = 0;
  for (auto _ : state) {
    uint32_t *pte = vorn::sparc::srmmu::walkTablePtr(
        cpu, VirtualBase + page * 4096, 3, nullptr, &level, &error);
    benchmark::DoNotOptimize(pte);
    page = (page + 1) % Pages;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Walk);

void LoadMiss(benchmark::State &state) {
  cpu_t *cpu = machine();
  vorn_ATC *atc = emu__currentAtc(cpu);
  // Pages 512 apart share a slot: each load finds another page there.
  uint32_t page = 0;
  for (auto _ : state) {
    uint32_t v = emu__memoryRead32(cpu, atc, VirtualBase + page * 4096);
    benchmark::DoNotOptimize(v);
    page = (page + 512) % Pages;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(LoadMiss);

void LoadHit(benchmark::State &state) {
  cpu_t *cpu = machine();
  vorn_ATC *atc = emu__currentAtc(cpu);
  uint32_t offset = 0;
  for (auto _ : state) {
    uint32_t v = emu__memoryRead32(cpu, atc, VirtualBase + offset);
    benchmark::DoNotOptimize(v);
    offset = (offset + 4) & 0xffc;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(LoadHit);

} // namespace

BENCHMARK_MAIN();
