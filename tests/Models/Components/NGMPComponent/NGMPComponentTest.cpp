//===- NGMPComponentTest.cpp - The quad-LEON4 systems built by one command ===//
//
// The real plug-ins are loaded from the build tree. Each case creates an
// "ngmp-component" or a "gr740-component" and reads back what it built:
// the memory map, the processors' arguments and time-source parent, the
// machine's and the interrupt controller's processor lists, the timers'
// interrupts and the delegates; sizes the memories cannot take are refused.
//
//===----------------------------------------------------------------------===//

#include "../ComponentTestSupport.h"

#include "vorn/Component.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

using namespace vorn;
using namespace vorn::componenttest;

namespace {

// Runs every test against two quad-processor systems, with what differs between them kept in one
// record per system. The fixture passes the record's class to create(), and the tests take the
// expected frequency, time-source parent and optional mapping from the same record. Apart from the
// timer test, which compares the class name, they need no knowledge of which system they are
// looking at. Members are read back by name, so a component must have been created first.
struct System {
  const char *Class;
  uint64_t Freq;
  // If set, the member "machine" is the expected parent time source of each processor; otherwise
  // the parent must be null.
  bool MachineParent;
  // If set, the memory map ends with an additional entry for "ahbctrl".
  bool AhbCtrlMapped;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// System. Without it a failure would show the parameter as raw bytes.
void PrintTo(const System &S, std::ostream *Os) { *Os << S.Class; }

const System Systems[] = {{"ngmp-component", 50000000, true, false},
                          {"gr740-component", 250000000, false, true}};

// TestWithParam goes in as the base of the shared fixture, which gives the tests GetParam() along
// with the plug-in loading and the lookups.
class NGMPComponentTest
    : public componenttest::ComponentTest<::testing::TestWithParam<System>> {
protected:
  NGMPComponentTest() : ComponentTest("NGMPComponent", "sys") {}

  vorn_Object *create(std::vector<vorn_CreateArg> args = {}) {
    return componenttest::create(GetParam().Class, Name, std::move(args));
  }
};

TEST_P(NGMPComponentTest, DefaultsMapTheChip) {
  ASSERT_NE(nullptr, create());
  std::vector<Mapping> expected = {
      {0x00000000, 0x8000000, name("ram")},
      {0xC0000000, 0x8000000, name("rom")},
      {0xFF900000, 0x1000, name("apbuart0")},
      {0xFF901000, 0x1000, name("apbuart1")},
      {0xFF903000, 0x1000, name("ftmctrl")},
      {0xFF904000, 0x1000, name("irqMp0")},
      {0xFF908000, 0x1000, name("gpTimer0")},
      {0xFF909000, 0x1000, name("gpTimer1")},
      {0xFF90A000, 0x1000, name("gpTimer2")},
      {0xFF90B000, 0x1000, name("gpTimer3")},
      {0xFF90C000, 0x1000, name("gpTimer4")},
      {0xFF9FF000, 0x1000, name("apbctrl")},
      {0xFFA06000, 0x1000, name("ahbstat0")},
      {0xFFA07000, 0x1000, name("ahbstat1")}};
  // Its base 0xFFFFF000 is the highest in the map, so appending it keeps the expected list in
  // address order.
  if (GetParam().AhbCtrlMapped)
    expected.push_back({0xFFFFF000, 0x1000, name("ahbctrl")});
  EXPECT_EQ(expected, memoryMap());
  EXPECT_EQ(0x8000000u, unsignedProp("ram", "size"));
  EXPECT_EQ(0x8000000u, unsignedProp("rom", "size"));
}

TEST_P(NGMPComponentTest, FourProcessorsInOrder) {
  ASSERT_NE(nullptr, create());
  std::vector<std::string> cpus;
  for (int n = 0; n < 4; ++n) {
    std::string cpu = "cpu" + std::to_string(n);
    cpus.push_back(name(cpu));
    EXPECT_EQ(GetParam().Freq, unsignedProp(cpu, "freq")) << cpu;
    // %asr17 carries the index in bits 31:28.
    EXPECT_EQ(uint64_t(n), unsignedProp(cpu, "asr", 17) >> 28) << cpu;
    // This property holds a plain object and is read through Obj. target() would not do, as it
    // returns null for anything but an interface reference.
    vorn_Propval parent = vorn_readValue(member(cpu), "parentTimeSource", 0);
    EXPECT_EQ(GetParam().MachineParent ? member("machine") : nullptr,
              parent.Obj)
        << cpu;
    EXPECT_EQ(member("irqMp0"), target(member(cpu), "irqClient")) << cpu;
    // The controller's slot number must equal the processor's index, so that slot 2 leads back to
    // cpu2.
    EXPECT_EQ(member(cpu), target(member("irqMp0"), "irqCtrl", n)) << cpu;
    EXPECT_EQ(member("mem"), target(member(cpu), "memory")) << cpu;
  }
  // Comparing whole lists checks their order and length too; the controller's "cpu" slots below
  // are read one by one for the four indices.
  EXPECT_EQ(cpus, references(member("machine"), "cpus"));
  std::vector<std::string> irqCpus;
  for (int n = 0; n < 4; ++n) {
    vorn_Object *cpu = target(member("irqMp0"), "cpu", n);
    irqCpus.push_back(cpu ? vorn_nameForObject(cpu) : "<null>");
  }
  EXPECT_EQ(cpus, irqCpus);
  EXPECT_EQ(4u, unsignedProp("irqMp0", "config.nCpu"));
  EXPECT_EQ(member("cpu0"), target(member("mem"), "invalidaccess"));
  // Only cpu0 resets the devices.
  EXPECT_EQ(12u, references(member("cpu0"), "devices").size());
  EXPECT_TRUE(references(member("cpu1"), "devices").empty());
}

TEST_P(NGMPComponentTest, TimerInterrupts) {
  ASSERT_NE(nullptr, create());
  bool set = std::string(GetParam().Class) == "gr740-component";
  // A timer created outside the component supplies the class defaults. For the system that leaves
  // its timers unset, the expected values come from it and need not be repeated here. The name has
  // no "sys-" prefix, so it cannot collide with a member.
  vorn_Object *fresh = vorn_createObject("GpTimer", "fresh", nullptr);
  ASSERT_NE(nullptr, fresh);
  uint64_t line = vorn_readValueUnsigned(fresh, "config.irqNumber", 0);
  uint64_t separate =
      vorn_readValueUnsigned(fresh, "config.separateInterrupts", 0);
  const uint64_t lines[] = {1, 6, 7, 8, 9};
  for (int t = 0; t < 5; ++t) {
    std::string timer = "gpTimer" + std::to_string(t);
    EXPECT_EQ(set ? lines[t] : line, unsignedProp(timer, "config.irqNumber"))
        << timer;
    EXPECT_EQ(member("irqMp0"), target(member(timer), "irqCtrl")) << timer;
  }
  EXPECT_EQ(set ? 1u : separate,
            unsignedProp("gpTimer0", "config.separateInterrupts"));
}

// Sizes go up to a multiple of 4096, so 0x1001 becomes 0x2000 and 1 becomes 0x1000. 0xFFFFF000 is
// the largest size that is accepted, and it is already a multiple.
TEST_P(NGMPComponentTest, SizesAreRoundedAndTheLastArgumentWins) {
  struct Case {
    std::vector<vorn_CreateArg> Args;
    uint64_t Ram, Rom, Freq;
  };
  const uint64_t f = GetParam().Freq;
  const Case cases[] = {
      {{number("ramsize", 0x300000)}, 0x300000, 0x8000000, f},
      {{number("ramsize", 0x1001), number("romsize", 1)}, 0x2000, 0x1000, f},
      {{number("freq", 1000), number("freq", 2000000)}, 0x8000000, 0x8000000,
       2000000},
      {{number("ramsize", 0xFFFFF000)}, 0xFFFFF000, 0x8000000, f},
  };
  for (const Case &c : cases) {
    vorn_objsysClearObjects();
    ASSERT_NE(nullptr, create(c.Args));
    EXPECT_EQ(c.Ram, unsignedProp("ram", "size"));
    EXPECT_EQ(c.Rom, unsignedProp("rom", "size"));
    // Reading the last processor shows that the frequency reaches beyond cpu0.
    EXPECT_EQ(c.Freq, unsignedProp("cpu3", "freq"));
    std::vector<Mapping> map = memoryMap();
    ASSERT_GE(map.size(), 2u);
    EXPECT_EQ((Mapping{0, c.Ram, name("ram")}), map[0]);
    EXPECT_EQ((Mapping{0xC0000000, c.Rom, name("rom")}), map[1]);
  }
}

// The limit applies to the rounded size: 0xFFFFF001 is below 4 GiB but rounds up to 0x100000000
// and is refused.
TEST_P(NGMPComponentTest, MemoriesOf4GiBOrMoreAreRefused) {
  const char *const keys[] = {"ramsize", "romsize"};
  const uint64_t sizes[] = {0xFFFFF001, 0x100000000, ~uint64_t(0)};
  for (const char *key : keys)
    for (uint64_t size : sizes) {
      vorn_objsysClearObjects();
      // The log is emptied for each attempt, so the count of one below belongs to this size alone.
      Log.clear();
      EXPECT_EQ(nullptr, create({number(key, size)})) << key << size;
      char message[160];
      // The message quotes the rounded size. Within 4095 of the 64-bit maximum the sum would wrap,
      // and ~0 would round to 0, so all ones are expected there instead.
      std::snprintf(message, sizeof message,
                    "%s sys: %s 0x%llx is too large: the memory takes at "
                    "most 0xfffff000 bytes",
                    GetParam().Class, key,
                    (unsigned long long)(size > ~uint64_t(0) - 4095
                                             ? ~uint64_t(0)
                                             : (size + 4095) & ~uint64_t(4095)));
      EXPECT_EQ(1u, Log.count(voLL_Error, message)) << message;
      // A refused component leaves no members behind; one processor and one memory stand for the
      // rest.
      EXPECT_EQ(nullptr, member("cpu0"));
      EXPECT_EQ(nullptr, member("ram"));
    }
}

TEST_P(NGMPComponentTest, DelegatesReachTheUarts) {
  vorn_Object *comp = create();
  ASSERT_NE(nullptr, comp);
  for (const char *uart : {"uart0", "uart1"}) {
    // The digit carries over, so "uart1" must lead to the member "apbuart1".
    std::string inner = std::string("apbuart") + uart[4];
    vorn_IfaceRef ref = vorn_getInterfaceRef(comp, uart, 0);
    EXPECT_EQ(member(inner), ref.Obj) << uart;
    EXPECT_EQ(vorn_getInterface(member(inner), "UartIface", 0), ref.Iface)
        << uart;
  }
}

INSTANTIATE_TEST_SUITE_P(Systems, NGMPComponentTest,
                         ::testing::ValuesIn(Systems),
                         [](const ::testing::TestParamInfo<System> &info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so the part from the hyphen on is cut: "gr740-component"
                           // becomes "gr740".
                           return std::string(info.param.Class).substr(
                               0, std::string(info.param.Class).find('-'));
                         });

} // namespace
