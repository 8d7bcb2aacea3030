//===- SkeletonVariantTest.cpp - A variant made of one folder, as a plug-in ===//
//
// The skeleton variant is loaded from the build tree like any processor
// plug-in and reached only through its class and "CpuIface": it runs a few
// instructions of its feature set over RAM, reaches its own alternate
// space, and traps on an instruction its feature set lacks.
//
//===----------------------------------------------------------------------===//

#include "vorn/CpuIface.h"
#include "vorn/Interfaces.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Propval.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr uint32_t RamBase = 0x40000000;
constexpr uint32_t RamSize = 0x10000;
constexpr uint32_t TrapTable = RamBase + 0x1000;

// or %g0, 5, %g1; add %g1, 7, %g2; sta %g2, [%g0] 2; lda [%g0] 2, %g3
const std::vector<uint32_t> Program = {0x82102005, 0x84006007, 0xc4a00040,
                                       0xc6800040};
// umac %g1, %g2, %g4: LEON3 and later, not SPARC V8.
constexpr uint32_t Umac = 0x89f04002;

class SkeletonVariantTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    vorn_pluginPathAppend(VORN_MEMORY_PLUGIN_DIR);
    vorn_pluginPathAppend(VORN_SKELETON_PLUGIN_DIR);
    ASSERT_EQ(vorn_loadPlugin("Memory"), 0);
    ASSERT_EQ(vorn_loadPlugin("SkeletonSparc"), 0);
  }

  void SetUp() override {
    Ms = vorn_createObject("MemorySpace", "ms0", nullptr);
    ASSERT_NE(Ms, nullptr);
    vorn_CreateArg ramArgs[] = {
        {"size", vorn_unsignedPropval(voTY_U64, RamSize)}, {nullptr, {}}};
    vorn_Object *ram = vorn_createObject("Ram", "ram0", ramArgs);
    ASSERT_NE(ram, nullptr);
    ASSERT_EQ(vorn_memoryMap(Ms, RamBase, RamSize, ram, 0), 0);
    vorn_CreateArg none[] = {{nullptr, {}}};
    Cpu = vorn_createObject("SkeletonSparc", "cpu0", none);
    ASSERT_NE(Cpu, nullptr);
    ASSERT_EQ(vorn_connect(Cpu, "memAccessL2", Ms, "MemAccessIface"), 0);
    ASSERT_EQ(vorn_connect(Cpu, "memory", Ms, "MemoryIface"), 0);
    ASSERT_EQ(vorn_connect(Cpu, "pdcManager", Ms, "PDCIface"), 0);
    ASSERT_EQ(vorn_connect(Ms, "cpus", Cpu, "CpuIface"), 0);
    vorn_Propval space = {};
    space.Typ = voTY_Obj;
    space.Obj = Ms;
    vorn_setValue(Cpu, "memSpace", space, 0);
    Iface = static_cast<vorn_CpuIface *>(vorn_getInterface(Cpu, "CpuIface", 0));
    ASSERT_NE(Iface, nullptr);
    uint32_t at = RamBase;
    for (uint32_t word : Program) {
      ASSERT_EQ(vorn_memoryWritePhys32(Ms, at, word), 0);
      at += 4;
    }
    ASSERT_EQ(vorn_memoryWritePhys32(Ms, at, Umac), 0);
    // Supervisor with traps enabled, every window valid.
    Iface->setSpr(Cpu, 1, 0x000000A0);
    Iface->setSpr(Cpu, 2, 0);
    Iface->setSpr(Cpu, 3, TrapTable);
    Iface->setPc(Cpu, RamBase);
  }
  void TearDown() override { vorn_objsysClearObjects(); }

  uint64_t gpr(int r) { return Iface->getGpr(Cpu, unsigned(r)); }

  vorn_Object *Ms = nullptr, *Cpu = nullptr;
  vorn_CpuIface *Iface = nullptr;
};

TEST_F(SkeletonVariantTest, RunsItsFeatureSetAndReachesItsOwnSpace) {
  Iface->step(Cpu, Program.size());
  EXPECT_EQ(gpr(1), 5u);
  EXPECT_EQ(gpr(2), 12u);
  EXPECT_EQ(gpr(3), 12u) << "the scratch register of space 0x02";
  EXPECT_EQ(Iface->getPc(Cpu), RamBase + 4 * Program.size());
  EXPECT_EQ(Iface->getSteps(Cpu), int64_t(Program.size()));
}

TEST_F(SkeletonVariantTest, AnInstructionBeyondItsFeatureSetIsIllegal) {
  Iface->step(Cpu, Program.size() + 1);
  EXPECT_EQ(gpr(4), 0u);
  EXPECT_EQ(Iface->getSpr(Cpu, 3), TrapTable | (2u << 4))
      << "tbr with tt 2, illegal_instruction";
  EXPECT_EQ(Iface->getPc(Cpu), TrapTable | (2u << 4));
}

TEST_F(SkeletonVariantTest, ItsAssemblerHasItsFeatureSet) {
  EXPECT_EQ(Iface->assemble(Cpu, "add %g1, 7, %g2"), Program[1]);
  EXPECT_EQ(Iface->assemble(Cpu, "umac %g1, %g2, %g4"), 0u);
}

TEST_F(SkeletonVariantTest, ItsResetHookClearsTheScratchRegisterWhenCold) {
  Iface->step(Cpu, Program.size());
  Iface->reset(Cpu, 1);
  Iface->setSpr(Cpu, 1, 0x000000A0);
  Iface->setPc(Cpu, RamBase + 12);
  Iface->step(Cpu, 1);
  EXPECT_EQ(gpr(3), 12u) << "a warm reset keeps it";
  Iface->reset(Cpu, 0);
  Iface->setSpr(Cpu, 1, 0x000000A0);
  Iface->setPc(Cpu, RamBase + 12);
  Iface->step(Cpu, 1);
  EXPECT_EQ(gpr(3), 0u);
}

} // namespace
