//===- Leon2ComponentTest.cpp - LEON2 systems built by one new command ----===//
//
// The real plug-ins are loaded from the build tree. Each case creates a
// component "leon2" of one of the three classes and reads back what it
// built: its members, the memory map, the properties it wrote, the
// processor's references and the delegates through which consoles reach
// the UARTs.
//
//===----------------------------------------------------------------------===//

#include "../../../Support/EventTestSupport.h"

#include "vorn/Component.h"
#include "vorn/Interfaces.h"
#include "vorn/Memory/MemorySpace.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace vorn;

namespace {

const char *const Classes[] = {"leon2-component", "at697e-component",
                               "at697f-component"};

void setUpOnce(eventtest::LogCapture &log) {
  static bool done = false;
  if (done)
    return;
  done = true;
  vorn_pluginPathAppend(VORN_PLUGIN_DIR);
  ASSERT_EQ(0, vorn_loadPlugin("Leon2Component"));
  EXPECT_EQ(1u, log.count(voLL_Warning, "component support is experimental"));
}

struct Mapping {
  uint64_t Base;
  uint64_t Length;
  std::string Object;
  bool operator==(const Mapping &O) const {
    return Base == O.Base && Length == O.Length && Object == O.Object;
  }
};

std::ostream &operator<<(std::ostream &os, const Mapping &m) {
  return os << std::hex << "{0x" << m.Base << ", 0x" << m.Length << ", "
            << m.Object << "}";
}

class Leon2ComponentTest : public ::testing::Test {
protected:
  void SetUp() override {
    setUpOnce(Log);
    vorn_objsysClearObjects();
    Log.clear();
  }
  void TearDown() override { vorn_objsysClearObjects(); }

  static vorn_Object *create(const char *cls,
                             std::vector<vorn_CreateArg> args = {}) {
    args.push_back({nullptr, {}});
    return vorn_createObject(cls, "leon2", args.data());
  }
  static vorn_CreateArg number(const char *key, uint64_t value) {
    vorn_CreateArg arg{key, {}};
    arg.Val.Typ = voTY_U64;
    arg.Val.u64 = value;
    return arg;
  }
  static vorn_CreateArg real(const char *key, double value) {
    vorn_CreateArg arg{key, {}};
    arg.Val.Typ = voTY_Double;
    arg.Val.d = value;
    return arg;
  }
  static vorn_Object *member(const char *local) {
    return vorn_objectForName(("leon2-" + std::string(local)).c_str());
  }
  static uint64_t unsignedProp(const char *local, const char *prop) {
    return vorn_readValueUnsigned(member(local), prop, 0);
  }
  /// The object a reference property holds, or null.
  static vorn_Object *target(vorn_Object *obj, const char *prop) {
    vorn_Propval pv = vorn_readValue(obj, prop, 0);
    return pv.Typ == voTY_IfaceRef ? pv.IfaceRef.Obj : nullptr;
  }
  static std::vector<Mapping> memoryMap() {
    vorn_Object *mem = member("mem");
    auto *iface = static_cast<const MemMapEntryIface *>(
        vorn_getInterface(mem, "MemMapEntryIface", 0));
    uint32_t count = 0;
    vorn_MemSpaceMapEntry *list = nullptr;
    iface->getMemoryMapEntries(mem, &count, &list);
    std::vector<Mapping> out;
    for (uint32_t i = 0; i < count; ++i)
      out.push_back({list[i].Base, list[i].Length,
                     vorn_nameForObject(list[i].Object)});
    return out;
  }

  eventtest::LogCapture Log;
};

TEST_F(Leon2ComponentTest, EveryClassBuildsTheSameSystem) {
  const std::vector<Mapping> map = {{0x00000000, 0x2000, "leon2-rom"},
                                    {0x40000000, 0x800000, "leon2-ram"},
                                    {0x80000000, 0x2000, "leon2-leon2soc"}};
  const char *members[] = {"cpu", "leon2soc", "mem", "rom", "ram"};
  for (const char *cls : Classes) {
    SCOPED_TRACE(cls);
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
    EXPECT_STREQ("Leon2", member("cpu")->Class->Super.Name);
  }
}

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
    ASSERT_EQ(3u, map.size());
    EXPECT_EQ((Mapping{0, c.Rom, "leon2-rom"}), map[0]);
    EXPECT_EQ((Mapping{0x40000000, c.Ram, "leon2-ram"}), map[1]);
  }
}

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
    std::string inner = name[4] == 'a' ? "UartAIface" : "UartBIface";
    vorn_IfaceRef ref = vorn_getInterfaceRef(comp, name, 0);
    EXPECT_EQ(soc, ref.Obj);
    EXPECT_EQ(vorn_getInterface(soc, inner.c_str(), 0), ref.Iface);
  }
}

} // namespace
