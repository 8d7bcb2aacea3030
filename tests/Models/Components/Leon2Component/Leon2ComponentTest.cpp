//===- Leon2ComponentTest.cpp - LEON2 systems built by one new command ----===//
//
// The real plug-ins are loaded from the build tree. Each case creates a
// component "leon2" of one of the three classes and reads back what it
// built: its members, the memory map, the properties it wrote, the
// processor's references and the delegates through which consoles reach
// the UARTs.
//
//===----------------------------------------------------------------------===//

#include "../ComponentTestSupport.h"

#include "vorn/Component.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using namespace vorn;
using namespace vorn::componenttest;

namespace {

// Creates the component "leon2" from three classes and holds them all to one set of expectations.
// The first test walks this list and rebuilds the system for each class; the others pick a single
// class, since they look at argument handling, references and delegates. Everything is read back
// by name through the inherited fixture, which also loads the plug-in and clears the objects
// around each test.
const char *const Classes[] = {"leon2-component", "at697e-component",
                               "at697f-component"};

class Leon2ComponentTest : public componenttest::ComponentTest<> {
protected:
  Leon2ComponentTest() : ComponentTest("Leon2Component", "leon2") {}

  // The class has no default because it varies between tests, while the name is always the one
  // that member() uses as its prefix.
  vorn_Object *create(const char *cls, std::vector<vorn_CreateArg> args = {}) {
    return componenttest::create(cls, Name, std::move(args));
  }
};

TEST_F(Leon2ComponentTest, EveryClassBuildsTheSameSystem) {
  // One table serves all three classes: 8 KiB of ROM at 0, 8 MiB of RAM at 0x40000000 and the
  // device block at 0x80000000, in ascending order.
  const std::vector<Mapping> map = {{0x00000000, 0x2000, "leon2-rom"},
                                    {0x40000000, 0x800000, "leon2-ram"},
                                    {0x80000000, 0x2000, "leon2-leon2soc"}};
  const char *members[] = {"cpu", "leon2soc", "mem", "rom", "ram"};
  for (const char *cls : Classes) {
    SCOPED_TRACE(cls);
    // The classes share one component name, so the system of the previous class must be gone
    // before the next is created.
    vorn_objsysClearObjects();
    auto *comp = reinterpret_cast<vorn_Component *>(create(cls));
    ASSERT_NE(nullptr, comp);
    ASSERT_EQ(std::size(members), size_t(comp->Objects.Size));
    for (const char *local : members)
      EXPECT_EQ("leon2-" + std::string(local),
                vorn_nameForObject(vorn_componentGetObject(comp, local)));
    EXPECT_EQ(1, vorn_componentGetNumberOfProcessors(comp));
    EXPECT_EQ(member("cpu"), vorn_componentGetProcessor(comp, 0));
    EXPECT_EQ(reinterpret_cast<void *>(member("cpu")),
              reinterpret_cast<void *>(member("leon2soc")->TimeSource));
    EXPECT_EQ(map, memoryMap());
    EXPECT_EQ(50000000u, unsignedProp("cpu", "freq"));
    EXPECT_EQ(0x2000u, unsignedProp("rom", "size"));
    EXPECT_EQ(0x800000u, unsignedProp("ram", "size"));
    // The AT697 classes have no processor class of their own here; each component contains a
    // "Leon2".
    EXPECT_STREQ("Leon2", member("cpu")->Class->Super.Name);
  }
}

// One byte beyond 8 MiB costs a whole 4 KiB step: 0x800001 becomes 0x801000. Of the two ramsize
// values in the second row the later one, 0x200000, holds, and the frequency 25000000.75 is cut to
// 25000000.
TEST_F(Leon2ComponentTest, SizesAreRoundedAndTheLastArgumentWins) {
  struct Case {
    std::vector<vorn_CreateArg> Args;
    uint64_t Ram, Rom, Freq;
  } cases[] = {
      {{number("ramsize", 0x800001)}, 0x801000, 0x2000, 50000000},
      {{number("romsize", 1), number("ramsize", 4096),
        number("ramsize", 0x200000), real("freq", 25000000.75),
        number("other", 7)},
       0x200000, 0x1000, 25000000},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.Ram);
    vorn_objsysClearObjects();
    ASSERT_NE(nullptr, create("at697f-component", c.Args));
    EXPECT_EQ(c.Ram, unsignedProp("ram", "size"));
    EXPECT_EQ(c.Rom, unsignedProp("rom", "size"));
    EXPECT_EQ(c.Freq, unsignedProp("cpu", "freq"));
    std::vector<Mapping> map = memoryMap();
    // No row asks for an empty memory, so the map has exactly three entries and RAM can be read at
    // index 1.
    ASSERT_EQ(3u, map.size());
    EXPECT_EQ((Mapping{0, c.Rom, "leon2-rom"}), map[0]);
    EXPECT_EQ((Mapping{0x40000000, c.Ram, "leon2-ram"}), map[1]);
  }
}

// All three memory references of the processor lead to the same memory space. target() reads slot
// 0 unless told otherwise, so for the lists "devices" and "cpus" the first entry is what is
// compared.
TEST_F(Leon2ComponentTest, ProcessorReachesTheMemorySpaceAndTheBlock) {
  ASSERT_NE(nullptr, create("leon2-component"));
  vorn_Object *cpu = member("cpu");
  EXPECT_EQ(member("mem"), target(cpu, "memAccess"));
  // Page probes and a cold reset's drop of pre-decoded code go here.
  EXPECT_EQ(member("mem"), target(cpu, "memAccessL2"));
  EXPECT_EQ(member("mem"), target(cpu, "memory"));
  EXPECT_EQ(member("leon2soc"), target(cpu, "devices"));
  EXPECT_EQ(cpu, target(member("mem"), "invalidaccess"));
  EXPECT_EQ(cpu, target(member("mem"), "cpus"));
  EXPECT_EQ(member("leon2soc"), target(cpu, "irqClient"));
  // The port links the block's interrupt output back to the processor.
  EXPECT_EQ(cpu, target(member("leon2soc"), "irqControl"));
}

TEST_F(Leon2ComponentTest, DelegatesReachBothUarts) {
  vorn_Object *comp = create("leon2-component");
  ASSERT_NE(nullptr, comp);
  vorn_Object *soc = member("leon2soc");
  for (const char *name : {"uarta", "uartb"}) {
    SCOPED_TRACE(name);
    // The last letter of the component's property selects the interface of the block, so "uartb"
    // must lead to UartBIface.
    std::string inner = name[4] == 'a' ? "UartAIface" : "UartBIface";
    vorn_IfaceRef ref = vorn_getInterfaceRef(comp, name, 0);
    EXPECT_EQ(soc, ref.Obj);
    // Comparing the table pointer as well as the object is what tells the two UARTs apart, since
    // both belong to the same object.
    EXPECT_EQ(vorn_getInterface(soc, inner.c_str(), 0), ref.Iface);
  }
}

} // namespace
