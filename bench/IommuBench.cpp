//===- IommuBench.cpp - Cost of an upstream read through GRPCI2 and GRIOMMU ===//
//
// A placeholder PCI function reads through the bridge's upstream window 0,
// whose PCI2AHB register sends it to the IOMMU's master 0 and on to a flat
// RAM. In vector mode every read also reads the group's protection vector
// word; in IOMMU mode it reads the page table entry and translates. The
// figure is one read, as the device issues it.
//
//===----------------------------------------------------------------------===//

#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/MemAccess.h"
#include "vorn/MemTransaction.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr uint64_t RamBase = 0x40000000;
constexpr uint64_t RamWords = 2 << 20; // 8 MiB

/// A flat RAM of 32-bit words at RamBase.
struct FlatRam {
  vorn_Object Super;
  std::vector<uint32_t> Words = std::vector<uint32_t>(RamWords);
};

void ramRead(void *Obj, vorn_MemTransaction *Mt) {
  uint64_t i = (Mt->Pa - RamBase) / 4;
  if (Mt->Pa < RamBase || i >= RamWords) {
    Mt->Flags |= voMT_Failed;
    return;
  }
  Mt->Value = static_cast<FlatRam *>(Obj)->Words[i];
}

vorn_MemAccessIface RamTable = {nullptr, ramRead, nullptr, nullptr,
                                nullptr, nullptr, nullptr};

struct Setup {
  vorn_Object *Bridge = nullptr, *Iommu = nullptr, *Dev = nullptr;
  FlatRam *Ram = nullptr;
  vorn_MemAccessIface *Window = nullptr;

  Setup() {
    vorn_logSetLevel(0);
    vorn_pluginPathAppend(VORN_GRLIB_PLUGIN_DIR);
    for (const char *name : {"GRPCI2", "GRIOMMU", "BusModels"})
      if (vorn_loadPlugin(name) != 0)
        std::abort();
    vorn_Class *ram = vorn_registerClass(
        "IommuBenchRam",
        [](const char *, int32_t, const vorn_CreateArg *) {
          return &(new FlatRam())->Super;
        },
        [](void *Obj) { delete static_cast<FlatRam *>(Obj); });
    vorn_addInterface(ram, "MemAccessIface", "MemAccessIface", &RamTable, 0,
                      "");
    vorn_Object *ramObj = vorn_createObject("IommuBenchRam", "ram", nullptr);
    Ram = reinterpret_cast<FlatRam *>(ramObj);
    Bridge = vorn_createObject("GRPCI2", "grpci2", nullptr);
    Iommu = vorn_createObject("GRIOMMU", "iommu", nullptr);
    Dev = vorn_createObject("PlaceholderPCIDevice", "pci0", nullptr);
    if (vorn_connect(Bridge, "pciDevices", Dev, "PCIDevIface") ||
        vorn_connect(Bridge, "processorMem", Iommu, "IOMMUAccessIface[0]") ||
        vorn_connect(Iommu, "mem", ramObj, "MemAccessIface"))
      std::abort();
    Window = static_cast<vorn_MemAccessIface *>(
        vorn_getInterface(Bridge, "PCIMemAccessIface", 0));
    Ram->Words[(0x405FC000 - RamBase) / 4] = 0x04000002; // IO page 0xFF000
  }
  void vectorMode() {
    vorn_writeValueUnsigned(Bridge, "PCI2AHB", 0x40000000, 0);
    vorn_writeValueUnsigned(Iommu, "groupConfig", 0x40100001, 0);
    vorn_writeValueUnsigned(Iommu, "control", 1, 0);
  }
  void iommuMode() {
    vorn_writeValueUnsigned(Bridge, "PCI2AHB", 0xFF000000, 0);
    vorn_writeValueUnsigned(Iommu, "groupConfig", 0x40200001, 0);
    vorn_writeValueUnsigned(Iommu, "control", 3, 0);
  }
  bool read(uint64_t Address) {
    vorn_MemTransaction mt = {};
    mt.Va = mt.Pa = mt.Offset = Address;
    mt.Size = 2;
    mt.InitiatorType = voIT_Device;
    mt.Initiator = Dev;
    Window->read(Bridge, &mt);
    return !(mt.Flags & voMT_Failed);
  }
};

Setup &setup() {
  static Setup s;
  return s;
}

void run(benchmark::State &State) {
  Setup &s = setup();
  if (!s.read(0x10))
    State.SkipWithError("the read was refused");
  uint64_t offset = 0;
  for (auto _ : State) {
    benchmark::DoNotOptimize(s.read(offset));
    offset = (offset + 4) & 0xFFC;
  }
}

void BM_UpstreamReadVectorMode(benchmark::State &State) {
  setup().vectorMode();
  run(State);
}
BENCHMARK(BM_UpstreamReadVectorMode);

void BM_UpstreamReadIommuMode(benchmark::State &State) {
  setup().iommuMode();
  run(State);
}
BENCHMARK(BM_UpstreamReadIommuMode);

} // namespace

BENCHMARK_MAIN();
