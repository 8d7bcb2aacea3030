//===- Erc32ComponentTest.cpp - The ERC32 system built by one new command -===//
//
// The real plug-ins are loaded from the build tree. Each case creates the
// component "erc32" and reads back what it built: its members, the memory
// map, the properties it wrote, the connections and the UART delegates.
//
//===----------------------------------------------------------------------===//

#include "../ComponentTestSupport.h"

#include "vorn/Component.h"
#include "vorn/SerialIface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using namespace vorn;
using namespace vorn::componenttest;

namespace {

// Creates the ERC32 component and compares the resulting object tree with the expected chip
// layout. The inherited fixture loads the plug-in before the first test and clears the objects
// around every test; create() then builds the system, and member(), unsignedProp(), memoryMap()
// and target() look its parts up by name. Those lookups depend on a finished component, so the
// tests assert the result of create() before they read anything.
class Erc32ComponentTest : public componenttest::ComponentTest<> {
protected:
  // The second argument is the prefix that member() and memoryMap() put before a local name, so it
  // has to match the default name in create().
  Erc32ComponentTest() : ComponentTest("Erc32Component", "erc32") {}

  // Hides the helper of the same name, which is why the body calls that one fully qualified. A
  // component created under another name is read back with the overloads that take the component's
  // name.
  vorn_Object *create(std::vector<vorn_CreateArg> args = {},
                      const char *name = "erc32") {
    return componenttest::create("erc32-component", name, std::move(args));
  }
};

TEST_F(Erc32ComponentTest, DefaultsBuildTheSystem) {
  auto *comp = reinterpret_cast<vorn_Component *>(create());
  ASSERT_NE(nullptr, comp);
  const char *expected[] = {"cpu", "mec", "mem", "rom", "ram"};
  // The loop below looks up only the expected names, so this count is what catches an additional
  // member.
  ASSERT_EQ(std::size(expected), size_t(comp->Objects.Size));
  for (size_t i = 0; i < std::size(expected); ++i)
    EXPECT_EQ("erc32-" + std::string(expected[i]),
              vorn_nameForObject(vorn_componentGetObject(comp, expected[i])));
  // The processor is the memory controller's time source.
  EXPECT_EQ(reinterpret_cast<void *>(member("cpu")),
            reinterpret_cast<void *>(member("mec")->TimeSource));
  // Order counts in this comparison, and the entries ascend by address. The controller's window
  // ends at 0x01F80000 + 0x80000 = 0x02000000, exactly where RAM begins.
  EXPECT_EQ((std::vector<Mapping>{{0x00000000, 8192, "erc32-rom"},
                                  {0x01F80000, 0x80000, "erc32-mec"},
                                  {0x02000000, 8192, "erc32-ram"}}),
            memoryMap());
  EXPECT_EQ(25000000u, unsignedProp("cpu", "freq"));
  EXPECT_EQ(8192u, unsignedProp("rom", "size"));
  EXPECT_EQ(8192u, unsignedProp("ram", "size"));
  // Nothing was refused on the way.
  EXPECT_EQ("", errors());
}

// Sizes go up to a multiple of 4096: 5000 becomes 8192, 1 becomes 4096, and 0 stays 0. A
// fractional frequency loses its fraction, so 20000000.9 gives 20000000. An unknown key such as
// "other" does not stop the creation.
TEST_F(Erc32ComponentTest, SizesAreRoundedAndTheLastArgumentWins) {
  struct Case {
    std::vector<vorn_CreateArg> Args;
    uint64_t Ram, Rom, Freq;
  } cases[] = {
      {{number("ramsize", 5000), number("romsize", 4096)}, 8192, 4096,
       25000000},
      {{number("ramsize", 4096), number("ramsize", 0x400000),
        real("freq", 14.5e6), number("other", 7)},
       0x400000, 8192, 14500000},
      {{real("freq", 20000000.9), number("romsize", 1)}, 8192, 4096,
       20000000},
      {{number("ramsize", 0)}, 0, 8192, 25000000},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.Ram);
    // Every row creates "erc32" again, and the fixture clears only between tests, so the objects
    // of the previous row have to go first.
    vorn_objsysClearObjects();
    ASSERT_NE(nullptr, create(c.Args));
    EXPECT_EQ(c.Ram, unsignedProp("ram", "size"));
    EXPECT_EQ(c.Rom, unsignedProp("rom", "size"));
    EXPECT_EQ(c.Freq, unsignedProp("cpu", "freq"));
    std::vector<Mapping> map = memoryMap();
    // Two entries are enough, because the row with a ramsize of 0 makes no demand on a RAM
    // mapping.
    ASSERT_GE(map.size(), 2u);
    EXPECT_EQ((Mapping{0, c.Rom, "erc32-rom"}), map[0]);
    if (c.Ram) {
      // RAM has the highest base address of the three, hence the last entry.
      EXPECT_EQ((Mapping{0x02000000, c.Ram, "erc32-ram"}), map.back());
    }
  }
}

TEST_F(Erc32ComponentTest, ConnectionsWireProcessorMemoryAndController) {
  ASSERT_NE(nullptr, create());
  vorn_Object *cpu = member("cpu"), *mec = member("mec"), *mem = member("mem");
  EXPECT_EQ(cpu, target(mem, "invalidaccess"));
  EXPECT_EQ(cpu, target(mem, "cpus"));
  EXPECT_EQ(mem, target(cpu, "memAccess"));
  EXPECT_EQ(mem, target(cpu, "memory"));
  EXPECT_EQ(mec, target(cpu, "devices"));
  EXPECT_EQ(mec, target(cpu, "irqClient"));
  EXPECT_EQ(cpu, target(mec, "irqControl"));
  EXPECT_EQ(cpu, target(mec, "cpu"));
  // The second-level path is left to the board script.
  EXPECT_EQ(nullptr, target(cpu, "memAccessL2"));
}

TEST_F(Erc32ComponentTest, DelegatesReachTheUarts) {
  vorn_Object *comp = create();
  ASSERT_NE(nullptr, comp);
  for (const char *name : {"uarta", "uartb"}) {
    SCOPED_TRACE(name);
    // The fifth character tells the two names apart: "uarta" stands for UartAIface of the
    // controller.
    std::string inner = name[4] == 'a' ? "UartAIface" : "UartBIface";
    vorn_IfaceRef uart = vorn_getInterfaceRef(comp, name, 0);
    EXPECT_EQ(member("mec"), uart.Obj);
    // Equal pointers mean that the delegate hands out the controller's own interface table and not
    // a forwarding one.
    EXPECT_EQ(vorn_getInterface(member("mec"), inner.c_str(), 0), uart.Iface);
  }

  // A console connected to the component property "uartb" is the
  // controller's UART B peer; UART A stays unconnected.
  static vorn_SerialIface serialTable = {[](void *, uint8_t) {},
                                         [](void *) {}};
  vorn_Object *con =
      createPeer("Erc32TestSerial", "SerialIface", &serialTable, "con");
  ASSERT_NE(nullptr, con);
  // The connection is made on the component, but the reference is stored in the controller, where
  // the next line reads it.
  EXPECT_EQ(0, vorn_connect(comp, "uartb", con, "SerialIface"));
  EXPECT_EQ(con, target(member("mec"), "uartb"));
  EXPECT_EQ(nullptr, target(member("mec"), "uarta"));
}

TEST_F(Erc32ComponentTest, TwoComponentsShareThePlugins) {
  ASSERT_NE(nullptr, create({}, "a"));
  ASSERT_NE(nullptr, create({number("ramsize", 0x10000)}, "b"));
  EXPECT_EQ(0x10000u, vorn_readValueUnsigned(member("ram", "b"), "size", 0));
  EXPECT_EQ(3u, memoryMap("a").size());
  EXPECT_EQ(3u, memoryMap("b").size());
  // Members with the same local name are separate objects in the two components.
  EXPECT_NE(member("mec", "a"), member("mec", "b"));
  EXPECT_EQ("", errors());
}

} // namespace
