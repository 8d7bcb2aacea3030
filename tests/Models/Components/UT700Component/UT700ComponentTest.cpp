//===- UT700ComponentTest.cpp - The UT700 system built by one new command -===//
//
// The real plug-ins are loaded from the build tree. Each case creates the
// component "ut700" and reads back what it built: its members, the memory
// map, the processor's device list, the properties it wrote and the
// delegates through which consoles and CAN buses reach the inside.
//
//===----------------------------------------------------------------------===//

#include "../ComponentTestSupport.h"

#include "vorn/CanIface.h"
#include "vorn/Component.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using namespace vorn;
using namespace vorn::componenttest;

namespace {

// Creates the UT700 component and checks its inside from several sides: members, memory map,
// device and bus lists, and the delegates that lead outward. The inherited fixture loads the
// plug-in and clears the objects, create() builds the system under the name "ut700", and the
// lookups then find each part as "ut700-" plus its local name. The last test goes one step further
// and connects a peer through the component to see where the link ends up.
class UT700ComponentTest : public componenttest::ComponentTest<> {
protected:
  // The name given here is used twice: create() passes it on, and member() prefixes it to local
  // names.
  UT700ComponentTest() : ComponentTest("UT700Component", "ut700") {}

  // Hides the shared helper of the same name, so the call inside must be qualified. The arguments
  // are taken by value and moved on, which lets the tests pass brace lists directly.
  vorn_Object *create(std::vector<vorn_CreateArg> args = {}) {
    return componenttest::create("ut700-component", Name, std::move(args));
  }
};

TEST_F(UT700ComponentTest, MembersInCreationOrder) {
  auto *comp = reinterpret_cast<vorn_Component *>(create());
  ASSERT_NE(nullptr, comp);
  const char *expected[] = {"cpu0",    "ahbstat",  "apbuart",  "irqMp",
                            "gpTimer", "ahbctrl",  "apbctrl0", "apbctrl1",
                            "ftmctrl", "canoc0",   "canoc1",   "mem",
                            "rom",     "ram"};
  // Guards against members beyond the expected ones, which the lookups by name below would not
  // notice.
  ASSERT_EQ(std::size(expected), size_t(comp->Objects.Size));
  for (size_t i = 0; i < std::size(expected); ++i)
    EXPECT_EQ("ut700-" + std::string(expected[i]),
              vorn_nameForObject(vorn_componentGetObject(comp, expected[i])));
  EXPECT_EQ(1, vorn_componentGetNumberOfProcessors(comp));
  EXPECT_EQ(member("cpu0"), vorn_componentGetProcessor(comp, 0));
  // The processor is every other member's time source.
  EXPECT_EQ(reinterpret_cast<void *>(member("cpu0")),
            reinterpret_cast<void *>(member("canoc1")->TimeSource));
}

TEST_F(UT700ComponentTest, DefaultsMapTheChip) {
  ASSERT_NE(nullptr, create());
  // Listed by ascending address, as the comparison is sensitive to order. Small devices have
  // windows of 0x100 bytes that may touch: canoc0 ends at 0xFFF20100, where canoc1 starts.
  std::vector<Mapping> expected = {
      {0x00000000, 0x100000, "ut700-rom"},
      {0x40000000, 0x8000000, "ut700-ram"},
      {0x80000000, 0x100, "ut700-ftmctrl"},
      {0x80000100, 0x100, "ut700-apbuart"},
      {0x80000200, 0x100, "ut700-irqMp"},
      {0x80000300, 0x100, "ut700-gpTimer"},
      {0x80000F00, 0x100, "ut700-ahbstat"},
      {0x800FF000, 0x1000, "ut700-apbctrl0"},
      {0x801FF000, 0x1000, "ut700-apbctrl1"},
      {0xFFF20000, 0x100, "ut700-canoc0"},
      {0xFFF20100, 0x100, "ut700-canoc1"},
      {0xFFFFF000, 0x1000, "ut700-ahbctrl"},
  };
  EXPECT_EQ(expected, memoryMap());
  EXPECT_EQ(50000000u, unsignedProp("cpu0", "freq"));
  EXPECT_EQ(0x100000u, unsignedProp("rom", "size"));
  EXPECT_EQ(0x8000000u, unsignedProp("ram", "size"));
  // The two CAN controllers are of the same kind but need different interrupt numbers, so both are
  // checked.
  EXPECT_EQ(4u, unsignedProp("canoc0", "config.interrupt"));
  EXPECT_EQ(5u, unsignedProp("canoc1", "config.interrupt"));
}

// 5000 rounds up to 8192 and 1 to 4096. The second row gives ramsize twice, and the later 0x200000
// counts; it gives no romsize, so the default of 0x100000 remains. The unknown key "other" does
// not stop the creation.
TEST_F(UT700ComponentTest, SizesAreRoundedAndTheLastArgumentWins) {
  struct Case {
    std::vector<vorn_CreateArg> Args;
    uint64_t Ram, Rom, Freq;
  } cases[] = {
      {{number("ramsize", 5000), number("romsize", 1)}, 8192, 4096, 50000000},
      {{number("ramsize", 4096), number("ramsize", 0x200000),
        number("freq", 25000000), number("other", 7)},
       0x200000, 0x100000, 25000000},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.Ram);
    // The rows reuse the name "ut700", so the previous system has to be cleared before the next is
    // created.
    vorn_objsysClearObjects();
    ASSERT_NE(nullptr, create(c.Args));
    EXPECT_EQ(c.Ram, unsignedProp("ram", "size"));
    EXPECT_EQ(c.Rom, unsignedProp("rom", "size"));
    EXPECT_EQ(c.Freq, unsignedProp("cpu0", "freq"));
    std::vector<Mapping> map = memoryMap();
    ASSERT_GE(map.size(), 2u);
    // ROM at 0 and RAM at 0x40000000 are the two lowest entries, so their indices do not depend on
    // the devices above them.
    EXPECT_EQ((Mapping{0, c.Rom, "ut700-rom"}), map[0]);
    EXPECT_EQ((Mapping{0x40000000, c.Ram, "ut700-ram"}), map[1]);
  }
}

TEST_F(UT700ComponentTest, ProcessorDevicesAndBusSlaves) {
  ASSERT_NE(nullptr, create());
  // The order of this list matters and is not that of the memory map: the bus controllers come
  // first.
  std::vector<std::string> devices = {
      "ut700-apbctrl0", "ut700-apbctrl1", "ut700-ahbctrl", "ut700-gpTimer",
      "ut700-irqMp",    "ut700-ahbstat",  "ut700-apbuart"};
  EXPECT_EQ(devices, references(member("cpu0"), "devices"));
  EXPECT_EQ(member("irqMp"), target(member("cpu0"), "irqClient"));
  // The port links the controller back to the processor.
  EXPECT_EQ(member("cpu0"), target(member("irqMp"), "irqCtrl"));
  for (const char *dev : {"gpTimer", "apbuart", "canoc0", "canoc1"})
    EXPECT_EQ(member("irqMp"), target(member(dev), "irqCtrl")) << dev;
  // These two references are expected to stay unconnected, unlike the interrupt links of the four
  // devices above.
  EXPECT_EQ(nullptr, target(member("ahbstat"), "irqCtrl"));
  EXPECT_EQ(nullptr, target(member("ftmctrl"), "memorySpace"));
  EXPECT_EQ(member("mem"), target(member("cpu0"), "memAccessL2"));
  EXPECT_EQ(member("cpu0"), target(member("mem"), "invalidaccess"));
  std::vector<std::string> apb = {"ut700-ftmctrl", "ut700-apbuart",
                                  "ut700-irqMp", "ut700-gpTimer",
                                  "ut700-ahbstat"};
  std::vector<std::string> slaves = references(member("apbctrl0"), "slaves");
  // references() yields "<null>" for an empty slot. Bringing the list to six entries makes the
  // comparison independent of its capacity: five names alone are padded with one "<null>", and a
  // longer list is cut after its sixth slot, which must be empty.
  slaves.resize(apb.size() + 1, "<null>");
  apb.push_back("<null>");
  EXPECT_EQ(apb, slaves);
  std::vector<std::string> ahb = {"ut700-ftmctrl", "ut700-apbctrl0",
                                  "ut700-apbctrl1", "ut700-canoc0",
                                  "ut700-canoc1", "<null>"};
  slaves = references(member("ahbctrl"), "slaves");
  // The expected list already ends in "<null>", so its own size is the length to compare.
  slaves.resize(ahb.size(), "<null>");
  EXPECT_EQ(ahb, slaves);
}

TEST_F(UT700ComponentTest, DelegatesReachTheUartAndTheCanControllers) {
  vorn_Object *comp = create();
  ASSERT_NE(nullptr, comp);
  vorn_IfaceRef uart = vorn_getInterfaceRef(comp, "uart", 0);
  EXPECT_EQ(member("apbuart"), uart.Obj);
  EXPECT_EQ(vorn_getInterface(member("apbuart"), "UartIface", 0), uart.Iface);
  for (const char *name : {"can_0", "can_1"}) {
    vorn_IfaceRef can = vorn_getInterfaceRef(comp, name, 0);
    // The digit in the property name selects the controller, so "can_0" must lead to "canoc0".
    std::string inner = std::string("canoc") + name[4];
    EXPECT_EQ(member(inner.c_str()), can.Obj) << name;
    EXPECT_EQ(vorn_getInterface(member(inner.c_str()), "CanDevIface", 0),
              can.Iface)
        << name;
  }

  // A bus connected to the component property "can_1" is canoc1's bus.
  static vorn_CanBusIface busTable = {};
  // The peer serves only as the far end of a link, so a table without functions is enough for it.
  vorn_Object *bus =
      createPeer("UT700TestBus", "CanBusIface", &busTable, "bus");
  ASSERT_NE(nullptr, bus);
  EXPECT_EQ(0, vorn_connect(comp, "can_1", bus, "CanBusIface"));
  // The link made on the component is stored in canoc1 itself, and the next line shows that the
  // other controller is left without a bus.
  EXPECT_EQ(bus, target(member("canoc1"), "bus"));
  EXPECT_EQ(nullptr, target(member("canoc0"), "bus"));
}

} // namespace
