//===- ComponentTest.cpp - Components, delegates, the component clock -----===//

#include "../ObjsysTestSupport.h"

#include "vorn/Clock.h"
#include "vorn/Component.h"
#include "vorn/Cpu.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/NewObjectSystem.h"
#include "vorn/Support/OutStream.h"
#include "vorn/Vector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace objsys_test;

namespace {

//===----------------------------------------------------------------------===//
// A fake processor: one cycle per step at 1 GHz, every clock call logged,
// stop reasons handed out from a programmed list.
//===----------------------------------------------------------------------===//

struct FakeCpu {
  // Head must stay the first member. createFakeCpu hands out the address of the object header
  // inside it, and fake() and nameOf() cast that same address back to FakeCpu and to vorn_Object.
  vorn_Cpu Head;
  // Also serves as the time in nanoseconds, since one cycle at 1 GHz lasts one nanosecond.
  uint64_t Cycles;
  uint64_t Steps;
  // Only stored and handed back. The time conversions below keep using 1 GHz whatever is set here.
  double Freq;
  // Stop reasons are used up in order, one per clock call. A fresh processor has NumStops 0 and so
  // answers voCSR_Normal until a test fills in the list.
  int Stops[8];
  int NumStops;
  int NextStop;
};

// One log shared by all fake processors, so it shows how their calls interleave. It outlives a
// test, which is why SetUp empties it.
std::vector<std::string> &clockCalls() {
  static std::vector<std::string> calls;
  return calls;
}

FakeCpu *fake(void *obj) { return static_cast<FakeCpu *>(obj); }

const char *nameOf(void *obj) { return static_cast<vorn_Object *>(obj)->Name; }

// Writes entries such as "soc-cpu0.stepUntil(2500,0)". The tests compare these strings literally,
// so a change of format has to be carried into every expected list.
void logCall(void *obj, const std::string &what) {
  clockCalls().push_back(std::string(nameOf(obj)) + "." + what);
}

// Takes the next programmed reason even when the call moved the processor by nothing. A stop can
// therefore be placed on a call whose limit has already been reached.
vorn_ClockStopReason nextStop(void *obj) {
  FakeCpu *cpu = fake(obj);
  if (cpu->NextStop < cpu->NumStops)
    return static_cast<vorn_ClockStopReason>(cpu->Stops[cpu->NextStop++]);
  return voCSR_Normal;
}

vorn_ClockStopReason fakeStepUntil(void *obj, uint64_t steps, uint64_t limit) {
  logCall(obj, "stepUntil(" + std::to_string(steps) + "," +
                   std::to_string(limit) + ")");
  FakeCpu *cpu = fake(obj);
  // The limit is compared first because limit - Cycles is unsigned and would wrap if the limit lay
  // behind. With Cycles at 2000, 500 steps and a limit of 3000 this gives min(500, 1000) = 500.
  // With a limit of 0 it gives 0.
  uint64_t n = limit > cpu->Cycles ? std::min(steps, limit - cpu->Cycles) : 0;
  cpu->Cycles += n;
  cpu->Steps += n;
  return nextStop(obj);
}

// Goes through fakeStepUntil, so a plain step shows up in the log as stepUntil with the largest
// 64-bit value as its limit.
vorn_ClockStopReason fakeStep(void *obj, uint64_t steps) {
  return fakeStepUntil(obj, steps, UINT64_MAX);
}

// Logs the absolute target before anything moves, so a call to a time already reached is still
// visible in the log.
vorn_ClockStopReason fakeAdvanceToCycles(void *obj, uint64_t target) {
  logCall(obj, "advanceTo(" + std::to_string(target) + ")");
  FakeCpu *cpu = fake(obj);
  // A target at or before the current cycle leaves both counters alone, so time does not run
  // backwards through this call. The stop reason is still taken.
  if (target > cpu->Cycles) {
    // Steps has to be updated before Cycles, because the distance is worked out from the old cycle
    // count.
    cpu->Steps += target - cpu->Cycles;
    cpu->Cycles = target;
  }
  return nextStop(obj);
}

// Turned into an absolute target, so relative and absolute advances share one log format. At cycle
// 500 an advance by 100 is logged as advanceTo(600).
vorn_ClockStopReason fakeAdvanceCycles(void *obj, uint64_t cycles) {
  return fakeAdvanceToCycles(obj, fake(obj)->Cycles + cycles);
}

uint64_t fakeGetSteps(void *obj) { return fake(obj)->Steps; }
uint64_t fakeGetCycles(void *obj) { return fake(obj)->Cycles; }
uint64_t fakeGetNanos(void *obj) { return fake(obj)->Cycles; }
double fakeGetSecs(void *obj) { return double(fake(obj)->Cycles) / 1e9; }
void fakeSetSteps(void *obj, uint64_t v) { fake(obj)->Steps = v; }
void fakeSetCycles(void *obj, uint64_t v) { fake(obj)->Cycles = v; }
void fakeSetNanos(void *obj, uint64_t v) { fake(obj)->Cycles = v; }
// The conversion to an integer cuts off any fraction of a cycle.
void fakeSetSecs(void *obj, double v) { fake(obj)->Cycles = uint64_t(v * 1e9); }
double fakeGetFreq(void *obj) { return fake(obj)->Freq; }
void fakeSetFreq(void *obj, double v) { fake(obj)->Freq = v; }

// The entries are positional and must follow the order of the slots in vorn_ClockIface. The last
// four slots stay null. The address of this table matters too: PropertiesShowTheRecord expects to
// get exactly this pointer back.
vorn_ClockIface FakeClockIface = {
    fakeStep,     fakeStepUntil, fakeAdvanceCycles, fakeAdvanceToCycles,
    fakeGetSteps, fakeGetCycles, fakeGetNanos,      fakeGetSecs,
    fakeSetSteps, fakeSetCycles, fakeSetNanos,      fakeSetSecs,
    fakeGetFreq,  fakeSetFreq,   nullptr,           nullptr,
    nullptr,      nullptr};

// The name argument is not used here. nameOf() reads the name from the object header, so it can be
// called only once the object system has filled that in.
vorn_Object *createFakeCpu(const char *, int32_t, const vorn_CreateArg *) {
  // The zeroed memory gives a processor at cycle 0 with no programmed stops and an empty header.
  // It comes from calloc, so disposeFakeCpu must release it with free.
  FakeCpu *cpu = static_cast<FakeCpu *>(std::calloc(1, sizeof(FakeCpu)));
  cpu->Freq = 1e9;
  return &cpu->Head.Super.Super;
}

void disposeFakeCpu(void *obj) {
  // The name is read out of the object, so it has to be recorded before the memory is released.
  disposedNames().push_back(nameOf(obj));
  std::free(obj);
}

//===----------------------------------------------------------------------===//
// A component class whose create function may build members at once.
//===----------------------------------------------------------------------===//

using Builder = void (*)(vorn_Component *);
// Returned by reference so that a test can assign to it. It holds a plain function pointer, so
// only lambdas without captures fit. Null means that a new component starts without members.
Builder &builder() {
  static Builder b = nullptr;
  return b;
}

// The builder runs inside the create function, so its members already exist when vorn_createObject
// returns. It runs for every TestSoc created while it is set, nested ones included.
vorn_Object *createSoc(const char *name, int32_t, const vorn_CreateArg *) {
  vorn_Component *comp = vorn_componentCreate(name);
  if (comp && builder())
    builder()(comp);
  return &comp->Super;
}

/// Collects the configuration errors and errors logged while it lives.
class ErrorCapture {
public:
  // Registers this object's address as the callback argument, so a capture must stay where it was
  // constructed for as long as it lives.
  ErrorCapture() { vorn_logSetAdvancedFunc(&ErrorCapture::take, this); }
  // Sends logging to stdout instead of restoring an earlier handler. Captures therefore should not
  // be nested: the inner one would end the outer one's collection.
  ~ErrorCapture() { vorn_logSetDefaultFile(stdout); }
  std::vector<std::string> Messages;

private:
  // Static because the log takes a plain function pointer. The collecting object comes back
  // through self.
  static void take(void *self, vorn_Object *, unsigned, vorn_LogLevel level,
                   const char *message) {
    // Lower values are the more serious levels, so this keeps errors and everything graver and
    // drops the rest.
    if (level <= voLL_Error)
      static_cast<ErrorCapture *>(self)->Messages.push_back(message);
  }
};

class ComponentTest : public RegistryTest {
protected:
  // The base fixture goes first, and then the classes that the tests create by name are
  // registered. The log and the builder are function statics, so what an earlier test left in them
  // is cleared here.
  void SetUp() override {
    RegistryTest::SetUp();
    clockCalls().clear();
    builder() = nullptr;
    ASSERT_NE(deviceClass(), nullptr);
    vorn_Class *cpu =
        vorn_registerClass("FakeCpu", createFakeCpu, disposeFakeCpu);
    ASSERT_NE(cpu, nullptr);
    // FakeCpu is marked as a processor class and given a clock interface. Later tests rely on its
    // objects being counted as processors and listed among the component's clocks, while Device
    // objects are not.
    vorn_qualifyAsCpu(cpu);
    vorn_addInterface(cpu, "ClockIface", "ClockIface", &FakeClockIface, 0, "");
    ASSERT_NE(vorn_registerComponent("TestSoc", createSoc, nullptr), nullptr);
  }
  void TearDown() override {
    // Cleared here as well, so that a builder set by one test cannot add members to components
    // made afterwards.
    builder() = nullptr;
    RegistryTest::TearDown();
  }

  // The cast back is valid because createSoc returns the address of the component's Super, which
  // has to be its first member.
  static vorn_Component *makeComponent(const char *name) {
    return reinterpret_cast<vorn_Component *>(
        vorn_createObject("TestSoc", name, nullptr));
  }
  static vorn_Object *member(vorn_Component *comp, const char *cls,
                             const char *local) {
    // The local name travels as an argument to "%s", so a percent sign in it is not taken for a
    // format directive. An empty string gives an empty local name, which the naming test uses.
    return vorn_createComponentObject(comp, cls, nullptr, "%s", local);
  }
  // Fetches the component's own clock. The functions in the table take the object as their first
  // argument, so callers pass the component again with each call.
  static const vorn_ClockIface *clockOf(vorn_Component *comp) {
    return static_cast<const vorn_ClockIface *>(
        vorn_getInterface(&comp->Super, "ClockIface", 0));
  }
  // Returns what the command printed. The helper returns a value, so it cannot use the ASSERT
  // macros. It records the failure and returns an empty string when no such command exists.
  static std::string runCommand(const char *name) {
    vorn::cl::Command *cmd = vorn::cl::Command::findCommand(name);
    EXPECT_NE(cmd, nullptr);
    if (!cmd)
      return "";
    // Output buffered earlier has to leave before the capture starts, or it would be counted as
    // the command's own.
    vorn::outs().flush();
    testing::internal::CaptureStdout();
    EXPECT_EQ(cmd->invoke(nullptr, {}, {}), 0);
    // The command's output may still sit in the buffer of outs(). Without this flush the captured
    // text could be incomplete.
    vorn::outs().flush();
    return testing::internal::GetCapturedStdout();
  }
};

//===----------------------------------------------------------------------===//
// Building and naming
//===----------------------------------------------------------------------===//

TEST_F(ComponentTest, MembersAreNamedAfterTheComponentAndFoundByLocalName) {
  // Runs during makeComponent below. The formats expand to "cpu0" and "uart1", and the component's
  // name and a hyphen are put in front, which gives "soc-cpu0" and "soc-uart1".
  builder() = [](vorn_Component *comp) {
    vorn_createComponentObject(comp, "FakeCpu", nullptr, "cpu%d", 0);
    vorn_createComponentObject(comp, "Device", nullptr, "uart%u", 1u);
  };
  vorn_Component *soc = makeComponent("soc");
  ASSERT_NE(soc, nullptr);
  EXPECT_TRUE(vorn_isComponent(&soc->Super));

  vorn_Object *cpu = vorn_objectForName("soc-cpu0");
  vorn_Object *uart = vorn_objectForName("soc-uart1");
  ASSERT_NE(cpu, nullptr);
  ASSERT_NE(uart, nullptr);
  EXPECT_EQ(cpu->Component, soc);
  EXPECT_EQ(uart->Component, soc);

  EXPECT_EQ(vorn_componentGetObject(soc, "cpu0"), cpu);
  EXPECT_EQ(vorn_componentGetObject(soc, "uart1"), uart);
  // Only the part after the last hyphen counts.
  EXPECT_EQ(vorn_componentGetObject(soc, "soc-cpu0"), nullptr);
  // The local name has to match as a whole; a prefix of "cpu0" is not enough.
  EXPECT_EQ(vorn_componentGetObject(soc, "cpu"), nullptr);

  // Only the FakeCpu counts, although the component has two members. Index 1 is then past the end
  // and yields null.
  EXPECT_EQ(vorn_componentGetNumberOfProcessors(soc), 1);
  EXPECT_EQ(vorn_componentGetProcessor(soc, 0), cpu);
  EXPECT_EQ(vorn_componentGetProcessor(soc, 1), nullptr);
}

TEST_F(ComponentTest, NamingFailuresAreConfigurationErrors) {
  vorn_Component *soc = makeComponent("soc");
  ASSERT_NE(soc, nullptr);
  ASSERT_NE(member(soc, "Device", "dev0"), nullptr);

  // Each row breaks the creation at another point: an empty name, a name already in use, and a
  // class that is not registered. Only the first is expected to log an error.
  struct Case {
    const char *Local;
    const char *Class;
    const char *Error; ///< null: fails without a message of its own
  } cases[] = {
      {"", "Device", "Component creation could not create object name"},
      {"dev0", "Device", nullptr}, // the full name is taken
      {"dev1", "NoSuchClass", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Local);
    // A fresh capture for each row keeps the messages of one case out of the next.
    ErrorCapture log;
    EXPECT_EQ(member(soc, c.Class, c.Local), nullptr);
    std::vector<std::string> expected;
    if (c.Error)
      expected.push_back(c.Error);
    EXPECT_EQ(log.Messages, expected);
  }
  // Nothing failed was recorded as a member.
  EXPECT_EQ(vorn_vecGetSize(&soc->Objects), 1u);
  EXPECT_EQ(vorn_objectForName("soc-dev1"), nullptr);
}

// The time source is settled when a member is created and comes from the first processor present
// then. The order of the five creations below is therefore what is being tested.
TEST_F(ComponentTest, OnlyMembersCreatedAfterAProcessorGetItsTime) {
  vorn_Component *soc = makeComponent("soc");
  vorn_Object *early = member(soc, "Device", "early");
  vorn_Object *cpu0 = member(soc, "FakeCpu", "cpu0");
  vorn_Object *cpu1 = member(soc, "FakeCpu", "cpu1");
  vorn_Object *late = member(soc, "Device", "late");
  vorn_Component *sub =
      reinterpret_cast<vorn_Component *>(member(soc, "TestSoc", "sub"));
  ASSERT_TRUE(early && cpu0 && cpu1 && late && sub);

  EXPECT_EQ(early->TimeSource, nullptr);
  // Both processors exist by now, and the first one, cpu0, is chosen. The cast relies on a
  // processor object starting with its vorn_TimeSource.
  EXPECT_EQ(late->TimeSource, reinterpret_cast<vorn_TimeSource *>(cpu0));
  EXPECT_EQ(sub->Super.TimeSource, reinterpret_cast<vorn_TimeSource *>(cpu0));
  // A processor keeps its own time.
  EXPECT_EQ(cpu1->TimeSource, nullptr);

  EXPECT_EQ(vorn_componentGetNumberOfProcessors(soc), 2);
  // A member that is itself a component is recorded in the Components list too.
  ASSERT_EQ(vorn_vecGetSize(&soc->Components), 1u);
  EXPECT_EQ(static_cast<vorn_Object **>(vorn_vecGetData(&soc->Components))[0],
            &sub->Super);
  // The sub-component is named after its parent, its members after it.
  EXPECT_STREQ(sub->Super.Name, "soc-sub");
  ASSERT_NE(member(sub, "Device", "dev0"), nullptr);
  EXPECT_NE(vorn_objectForName("soc-sub-dev0"), nullptr);
}

TEST_F(ComponentTest, PropertiesShowTheRecord) {
  vorn_Component *soc = makeComponent("soc");
  vorn_Object *cpu = member(soc, "FakeCpu", "cpu0");
  member(soc, "Device", "dev0");
  // Each field gets a different value, so a property bound to the wrong field shows up. Quanta is
  // left alone and must show its default of 1000.
  soc->CurrentClock = 3;
  soc->StepClock = 4;
  soc->QuantaStart = 5;
  soc->QuantaEnd = 6;
  vorn_Object *obj = &soc->Super;

  struct Case {
    const char *Name;
    vorn_Type Typ;
    int64_t Value;
  } numbers[] = {
      {"quanta", voTY_I32, 1000}, {"currentClock", voTY_I32, 3},
      {"stepClock", voTY_I32, 4}, {"quantaStart", voTY_I64, 5},
      {"quantaEnd", voTY_I64, 6},
  };
  for (const Case &c : numbers) {
    SCOPED_TRACE(c.Name);
    vorn_Propval pv = vorn_getValue(obj, c.Name, 0);
    // The type is asserted first, since reading the number makes sense only once the value holds
    // the expected kind of integer.
    ASSERT_EQ(pv.Typ, c.Typ);
    EXPECT_EQ(vorn_asInteger(pv), c.Value);
  }

  vorn_Propval objects = vorn_getValue(obj, "objects", 0);
  ASSERT_EQ(objects.Typ, voTY_Vector);
  EXPECT_EQ(objects.Vector.Size, 2u);
  // Unlike "objects", this vector holds pairs of object and interface table. Only cpu0 has an
  // entry, so dev0 adds to the object count of 2 but not to this one.
  vorn_Propval clocks = vorn_getValue(obj, "clocks", 0);
  ASSERT_EQ(clocks.Typ, voTY_Vector);
  ASSERT_EQ(clocks.Vector.Size, 1u);
  const vorn_IfaceRef *ref =
      static_cast<const vorn_IfaceRef *>(clocks.Vector.VecData);
  EXPECT_EQ(ref->Obj, cpu);
  EXPECT_EQ(ref->Iface, &FakeClockIface);
  EXPECT_EQ(vorn_getValue(obj, "components", 0).Vector.Size, 0u);

  for (const char *dict :
       {"delegateInterfaces", "delegatePropObjs", "delegatePropNames"}) {
    SCOPED_TRACE(dict);
    EXPECT_EQ(vorn_getValue(obj, dict, 0).Typ, voTY_Dict);
  }
  // Pointers are compared: the property must hand out the component's own dictionary and not a
  // copy.
  EXPECT_EQ(vorn_getValue(obj, "delegateInterfaces", 0).Dict,
            soc->DelegateInterfaces);
  EXPECT_EQ(vorn_getValue(obj, "delegatePropNames", 0).Dict,
            soc->DelegatePropNames);
}

//===----------------------------------------------------------------------===//
// Delegates
//===----------------------------------------------------------------------===//

TEST_F(ComponentTest, DelegatedInterfacesAreFoundOnTheComponent) {
  vorn_Component *soc = makeComponent("soc");
  vorn_Object *uart0 = member(soc, "Device", "uart0");
  vorn_Object *uart1 = member(soc, "Device", "uart1");
  // Only the addresses of these two variables matter. They stand for interface tables and nothing
  // is called through them.
  static int table0, table1;

  EXPECT_EQ(vorn_componentAddDelegateIface(soc, "uart0", uart0, &table0), 0);
  // The name is already taken, so the second call returns -1 and the first delegate stays in
  // place, as the lookup below confirms.
  EXPECT_EQ(vorn_componentAddDelegateIface(soc, "uart0", uart1, &table1), -1);

  vorn_IfaceRef got = vorn_componentGetDelegateIface(soc, "uart0");
  EXPECT_EQ(got.Obj, uart0);
  EXPECT_EQ(got.Iface, &table0);
  // "uart1" is the local name of a member but was not registered as a delegate, so both halves of
  // the result are null.
  vorn_IfaceRef none = vorn_componentGetDelegateIface(soc, "uart1");
  EXPECT_EQ(none.Obj, nullptr);
  EXPECT_EQ(none.Iface, nullptr);

  // The object system asks the component first.
  vorn_IfaceRef ref = vorn_getInterfaceRef(&soc->Super, "uart0", 0);
  EXPECT_EQ(ref.Obj, uart0);
  EXPECT_EQ(ref.Iface, &table0);
  // The component's own interfaces are still there.
  EXPECT_EQ(vorn_getInterfaceRef(&soc->Super, "ClockIface", 0).Obj,
            &soc->Super);
}

TEST_F(ComponentTest, DelegatedPropertiesNameTheInnerObject) {
  vorn_Component *soc = makeComponent("soc");
  vorn_Object *uart0 = member(soc, "Device", "uart0");
  vorn_Object *uart1 = member(soc, "Device", "uart1");
  // An array and not a literal, so that the text can be overwritten after the call.
  char propName[] = "U8";
  vorn_componentAddDelegateProp(soc, "tx", uart0, propName);
  // A second delegate under the same name does not replace the first; "tx" must still lead to
  // uart0 and "U8".
  vorn_componentAddDelegateProp(soc, "tx", uart1, "U16");
  std::strcpy(propName, "XX"); // the component keeps its own copy

  vorn_PropName got = vorn_componentGetDelegateProp(soc, "tx");
  EXPECT_EQ(got.Obj, uart0);
  EXPECT_STREQ(got.Name, "U8");
  vorn_PropName absent = vorn_componentGetDelegateProp(soc, "rx");
  EXPECT_EQ(absent.Obj, nullptr);
  EXPECT_EQ(absent.Name, nullptr);

  // The general lookup on the component goes on to the inner object and its property name. A name
  // without a delegate, such as "quanta", stays with the component itself.
  vorn_PropName resolved = vorn_getPropName(&soc->Super, "tx");
  EXPECT_EQ(resolved.Obj, uart0);
  EXPECT_STREQ(resolved.Name, "U8");
  vorn_PropName own = vorn_getPropName(&soc->Super, "quanta");
  EXPECT_EQ(own.Obj, &soc->Super);
}

//===----------------------------------------------------------------------===//
// Disposal
//===----------------------------------------------------------------------===//

TEST_F(ComponentTest, DisposingTheComponentDisposesItsMembersOnly) {
  // The tree holds a nested component between two plain members, so the expected list shows that
  // its contents go at its place in the creation order.
  vorn_Component *soc = makeComponent("soc");
  member(soc, "FakeCpu", "cpu0");
  vorn_Component *sub =
      reinterpret_cast<vorn_Component *>(member(soc, "TestSoc", "sub"));
  member(sub, "Device", "dev0");
  member(soc, "Device", "uart0");
  vorn_componentAddDelegateProp(soc, "tx", vorn_objectForName("soc-uart0"),
                                "U8");
  vorn_Object *outsider = vorn_createObject("Device", "outsider", nullptr);
  ASSERT_NE(outsider, nullptr);

  vorn_disposeObject(&soc->Super);

  // dev0 comes before uart0 because soc-sub is taken down when its turn comes. The two components
  // leave no entry here, so their removal is checked by name below.
  EXPECT_EQ(disposedNames(), (std::vector<std::string>{
                                 "soc-cpu0", "soc-sub-dev0", "soc-uart0"}));
  for (const char *name :
       {"soc", "soc-cpu0", "soc-sub", "soc-sub-dev0", "soc-uart0"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(vorn_objectForName(name), nullptr);
  }
  EXPECT_EQ(vorn_objectForName("outsider"), outsider);
  // The outsider survives but is no component, so the count must drop to zero.
  EXPECT_EQ(vorn_getComponentCount(), 0u);
}

TEST_F(ComponentTest, AMemberCannotBeDisposedOnItsOwn) {
  vorn_Component *soc = makeComponent("soc");
  vorn_Object *cpu = member(soc, "FakeCpu", "cpu0");
  {
    ErrorCapture log;
    // Refused with an error naming the object and its owner. The object stays registered and its
    // dispose function does not run.
    vorn_disposeObject(cpu);
    EXPECT_EQ(log.Messages,
              std::vector<std::string>{
                  "cannot dispose object 'soc-cpu0', it is owned by "
                  "component 'soc'"});
  }
  EXPECT_EQ(vorn_objectForName("soc-cpu0"), cpu);
  EXPECT_TRUE(disposedNames().empty());
  // Clearing the registry takes members with their component.
  vorn_objsysClearObjects();
  EXPECT_EQ(disposedNames(), std::vector<std::string>{"soc-cpu0"});
}

/// A member whose dispose function takes a sibling with it.
vorn_Object *TakenAlong = nullptr;
void disposeTakingSibling(void *obj) {
  // Recorded before the sibling goes, which puts "soc-a" ahead of "soc-b" in the expected list.
  disposedNames().push_back(nameOf(obj));
  // The global is copied and cleared before the nested call, so a further run of this function
  // finds null and does not dispose the same sibling again.
  vorn_Object *sibling = TakenAlong;
  TakenAlong = nullptr;
  if (sibling)
    vorn_disposeObject(sibling);
  std::free(obj);
}

TEST_F(ComponentTest, AMemberTakenAlongBySiblingIsNotDisposedTwice) {
  ASSERT_NE(vorn_registerClass("Greedy", createDevice, disposeTakingSibling),
            nullptr);
  vorn_Component *soc = makeComponent("soc");
  member(soc, "Greedy", "a");
  // Set only after both members exist. Member a comes first, so its dispose function reaches b
  // before the component gets to b itself.
  TakenAlong = member(soc, "Device", "b");
  vorn_disposeObject(&soc->Super);
  EXPECT_EQ(disposedNames(), (std::vector<std::string>{"soc-a", "soc-b"}));
}

//===----------------------------------------------------------------------===//
// The component clock
//===----------------------------------------------------------------------===//

TEST_F(ComponentTest, StepRunsTheProcessorsRoundRobinByQuantum) {
  // StepClock is 0, so cpu0 is stepped while cpu1 is only advanced to the end of each quantum.
  vorn_Component *soc = makeComponent("soc");
  vorn_Object *cpu0 = member(soc, "FakeCpu", "cpu0");
  vorn_Object *cpu1 = member(soc, "FakeCpu", "cpu1");
  const vorn_ClockIface *clock = clockOf(soc);
  ASSERT_NE(clock, nullptr);
  EXPECT_EQ(clock->synchronizingStep, nullptr);

  EXPECT_EQ(clock->step(soc, 2500), voCSR_Normal);
  // The first round has its end at 0 and moves nothing. Then cpu0 runs 1000 steps up to 1000,
  // another 1000 of the remaining 1500 up to 2000, and the last 500 inside the quantum that ends
  // at 3000.
  EXPECT_EQ(clockCalls(), (std::vector<std::string>{
                              "soc-cpu0.stepUntil(2500,0)",
                              "soc-cpu1.advanceTo(0)",
                              "soc-cpu0.stepUntil(2500,1000)",
                              "soc-cpu1.advanceTo(1000)",
                              "soc-cpu0.stepUntil(1500,2000)",
                              "soc-cpu1.advanceTo(2000)",
                              "soc-cpu0.stepUntil(500,3000)",
                              "soc-cpu1.advanceTo(3000)",
                          }));
  EXPECT_EQ(fake(cpu0)->Steps, 2500u);
  // cpu1 is still taken to the end of the last quantum, so it stands at 3000 while cpu0 stopped at
  // 2500. The window has already moved on to 3000..4000.
  EXPECT_EQ(fake(cpu1)->Cycles, 3000u);
  EXPECT_EQ(soc->CurrentClock, 0);
  EXPECT_EQ(soc->QuantaStart, 3000);
  EXPECT_EQ(soc->QuantaEnd, 4000);
  // The component's own steps are always 0.
  EXPECT_EQ(clock->getSteps(soc), 0u);
  // Nothing to do for no steps.
  clockCalls().clear();
  EXPECT_EQ(clock->step(soc, 0), voCSR_Normal);
  EXPECT_TRUE(clockCalls().empty());
}

TEST_F(ComponentTest, AStopReasonEndsTheCallAndTheNextResumesThere) {
  vorn_Component *soc = makeComponent("soc");
  member(soc, "FakeCpu", "cpu0");
  vorn_Object *cpu1 = member(soc, "FakeCpu", "cpu1");
  // Makes cpu1 the stepped processor, so cpu0 is the one that gets advanced.
  soc->StepClock = 1;
  // The stop is placed on cpu1's very first call, whose limit is 0. The stop thus arrives before a
  // single step has run.
  fake(cpu1)->Stops[0] = voCSR_BreakWatch;
  fake(cpu1)->NumStops = 1;
  const vorn_ClockIface *clock = clockOf(soc);

  EXPECT_EQ(clock->step(soc, 100), voCSR_BreakWatch);
  // The index stays on the processor that stopped, so that the next call can begin there.
  EXPECT_EQ(soc->CurrentClock, 1);
  EXPECT_EQ(clockCalls(), (std::vector<std::string>{
                              "soc-cpu0.advanceTo(0)",
                              "soc-cpu1.stepUntil(100,0)",
                          }));

  clockCalls().clear();
  EXPECT_EQ(clock->step(soc, 100), voCSR_Normal);
  // The interrupted round goes on with cpu1, and cpu0 is not advanced to 0 again. The next quantum
  // then ends at 1000, where cpu1 does its 100 steps.
  EXPECT_EQ(clockCalls(), (std::vector<std::string>{
                              "soc-cpu1.stepUntil(100,0)",
                              "soc-cpu0.advanceTo(1000)",
                              "soc-cpu1.stepUntil(100,1000)",
                          }));
  EXPECT_EQ(fake(cpu1)->Steps, 100u);
}

TEST_F(ComponentTest, StepUntilCapsEveryQuantumEndAndStopsAtTheLimit) {
  vorn_Component *soc = makeComponent("soc");
  vorn_Object *cpu0 = member(soc, "FakeCpu", "cpu0");
  member(soc, "FakeCpu", "cpu1");
  const vorn_ClockIface *clock = clockOf(soc);

  // Fewer cycles than steps: the call must end once the limit is reached.
  EXPECT_EQ(clock->stepUntil(soc, 5000, 1500), voCSR_Normal);
  // The quantum ends are 0, 1000 and then min(2000, 1500) = 1500. cpu0 has done 1500 of its 5000
  // steps by then, and the call still returns voCSR_Normal.
  EXPECT_EQ(clockCalls(), (std::vector<std::string>{
                              "soc-cpu0.stepUntil(5000,0)",
                              "soc-cpu1.advanceTo(0)",
                              "soc-cpu0.stepUntil(5000,1000)",
                              "soc-cpu1.advanceTo(1000)",
                              "soc-cpu0.stepUntil(4000,1500)",
                              "soc-cpu1.advanceTo(1500)",
                          }));
  EXPECT_EQ(fake(cpu0)->Cycles, 1500u);
}

TEST_F(ComponentTest, AdvanceToCyclesResumesAtTheStoppedProcessor) {
  vorn_Component *soc = makeComponent("soc");
  vorn_Object *cpu0 = member(soc, "FakeCpu", "cpu0");
  vorn_Object *cpu1 = member(soc, "FakeCpu", "cpu1");
  member(soc, "FakeCpu", "cpu2");
  // Only cpu1's first answer is a halt. When asked again it answers voCSR_Normal.
  fake(cpu1)->Stops[0] = voCSR_Halt;
  fake(cpu1)->NumStops = 1;
  const vorn_ClockIface *clock = clockOf(soc);

  EXPECT_EQ(clock->advanceToCycles(soc, 500), voCSR_Halt);
  EXPECT_EQ(soc->CurrentClock, 1);
  // The same target again: cpu0 is already there and is skipped, and cpu1 and cpu2 follow. After
  // the last processor the index returns to 0.
  EXPECT_EQ(clock->advanceToCycles(soc, 500), voCSR_Normal);
  EXPECT_EQ(soc->CurrentClock, 0);
  // The relative advance becomes the absolute target 500 + 100 = 600, given to all three
  // processors.
  EXPECT_EQ(clock->advanceCycles(soc, 100), voCSR_Normal);
  EXPECT_EQ(clockCalls(), (std::vector<std::string>{
                              "soc-cpu0.advanceTo(500)",
                              "soc-cpu1.advanceTo(500)",
                              "soc-cpu1.advanceTo(500)",
                              "soc-cpu2.advanceTo(500)",
                              "soc-cpu0.advanceTo(600)",
                              "soc-cpu1.advanceTo(600)",
                              "soc-cpu2.advanceTo(600)",
                          }));
  EXPECT_EQ(fake(cpu0)->Cycles, 600u);
}

TEST_F(ComponentTest, TimeIsReadFromTheFirstProcessorAndSetOnAll) {
  vorn_Component *soc = makeComponent("soc");
  vorn_Object *cpu0 = member(soc, "FakeCpu", "cpu0");
  vorn_Object *cpu1 = member(soc, "FakeCpu", "cpu1");
  // Two different frequencies, so the result shows which processor was read.
  fake(cpu0)->Freq = 2e9;
  fake(cpu1)->Freq = 5e8;
  const vorn_ClockIface *clock = clockOf(soc);

  clock->setCycles(soc, 42);
  EXPECT_EQ(fake(cpu0)->Cycles, 42u);
  EXPECT_EQ(fake(cpu1)->Cycles, 42u);
  // Moves cpu1 away from cpu0, so that a getter reading the wrong processor would return 99.
  fake(cpu1)->Cycles = 99;
  EXPECT_EQ(clock->getCycles(soc), 42u);
  EXPECT_EQ(clock->getNanos(soc), 42u);
  EXPECT_DOUBLE_EQ(clock->getFreq(soc), 2e9);
  // Setting the frequency through the component leaves that of cpu0 as it was.
  clock->setFreq(soc, 7.0);
  EXPECT_DOUBLE_EQ(fake(cpu0)->Freq, 2e9);
  clock->setSteps(soc, 7);
  EXPECT_EQ(fake(cpu0)->Steps, 7u);
  EXPECT_EQ(fake(cpu1)->Steps, 7u);
}

TEST_F(ComponentTest, AClockThatCannotRunSaysSoInsteadOfLooping) {
  // Without processors there is nothing to step or advance. Each of the two calls must return
  // voCSR_Panic and log one error, while reading the time just gives 0.
  vorn_Component *empty = makeComponent("empty");
  const vorn_ClockIface *clock = clockOf(empty);
  {
    ErrorCapture log;
    EXPECT_EQ(clock->step(empty, 10), voCSR_Panic);
    EXPECT_EQ(clock->advanceCycles(empty, 10), voCSR_Panic);
    EXPECT_EQ(log.Messages.size(), 2u);
  }
  EXPECT_EQ(clock->getCycles(empty), 0u);

  vorn_Component *soc = makeComponent("soc");
  member(soc, "FakeCpu", "cpu0");
  // An index of 1 with a single processor points past the end, so there is no clock that could
  // count the steps.
  soc->StepClock = 1;
  {
    ErrorCapture log;
    EXPECT_EQ(clockOf(soc)->step(soc, 10), voCSR_Panic);
    EXPECT_EQ(log.Messages.size(), 1u);
  }
  // The step clock is made valid again first, so that the zero quantum is the only reason left for
  // the panic. With a quantum of 0 the end of the round would not move forward.
  soc->StepClock = 0;
  soc->Quanta = 0;
  {
    ErrorCapture log;
    EXPECT_EQ(clockOf(soc)->step(soc, 10), voCSR_Panic);
    EXPECT_EQ(log.Messages.size(), 1u);
  }
}

//===----------------------------------------------------------------------===//
// Printing and iteration
//===----------------------------------------------------------------------===//

TEST_F(ComponentTest, PrintObjectListsTheNonEmptySections) {
  vorn_Component *soc = makeComponent("soc");
  member(soc, "FakeCpu", "cpu0");
  member(soc, "Device", "dev0");
  const vorn_ObjectIface *iface = static_cast<const vorn_ObjectIface *>(
      vorn_getInterface(&soc->Super, "ObjectIface", 0));
  ASSERT_NE(iface, nullptr);
  ASSERT_NE(iface->printObject, nullptr);
  EXPECT_EQ(iface->timeSourceSet, nullptr);

  vorn::outs().flush();
  testing::internal::CaptureStdout();
  iface->printObject(soc);
  vorn::outs().flush();
  // cpu0 stands in both sections because it is a member and also has a clock. The component has no
  // sub-components and no delegates, and no heading is printed for those.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Owned-Objects:\n"
                                                    "\tsoc-cpu0 : FakeCpu\n"
                                                    "\tsoc-dev0 : Device\n"
                                                    "Clocks:\n"
                                                    "\tsoc-cpu0 : FakeCpu\n");
}

TEST_F(ComponentTest, ForeachVisitsAllOrOnlyRootComponents) {
  vorn_Component *a = makeComponent("a");
  // A component inside another one: it must appear in the full walk but not among the roots.
  member(a, "TestSoc", "inner");
  makeComponent("b");
  // The callback is a plain function pointer, so the lambda captures nothing and gets its vector
  // through the void argument.
  auto collect = [](vorn_Component *comp, void *arg) {
    static_cast<std::vector<std::string> *>(arg)->push_back(comp->Super.Name);
  };
  std::vector<std::string> all, roots;
  vorn_foreachComponent(collect, &all);
  vorn_foreachRootComponent(collect, &roots);
  EXPECT_EQ(all, (std::vector<std::string>{"a", "a-inner", "b"}));
  EXPECT_EQ(roots, (std::vector<std::string>{"a", "b"}));
}

TEST_F(ComponentTest, ComponentForestPrintsEachRootAsAnIndentedTree) {
  vorn::cl::Command *cmd = vorn::cl::Command::findCommand("component-forest");
  ASSERT_NE(cmd, nullptr);
  EXPECT_EQ(cmd->getDescription(), "Print component forrest");
  EXPECT_TRUE(cmd->getOptions().empty());
  EXPECT_TRUE(cmd->getAliases().empty());

  // With no components the command succeeds and prints nothing at all.
  EXPECT_EQ(runCommand("component-forest"), "");

  vorn_Component *soc = makeComponent("soc");
  member(soc, "FakeCpu", "cpu0");
  vorn_Component *sub =
      reinterpret_cast<vorn_Component *>(member(soc, "TestSoc", "sub"));
  member(sub, "Device", "dev0");
  member(soc, "Device", "uart0");
  makeComponent("board");
  // The whole text is compared. "soc-sub" stands in it twice at the same depth, followed by its
  // member two spaces further in. The second root starts again at the left margin.
  EXPECT_EQ(runCommand("component-forest"), "soc\n"
                                            "  soc-cpu0\n"
                                            "  soc-sub\n"
                                            "  soc-sub\n"
                                            "    soc-sub-dev0\n"
                                            "  soc-uart0\n"
                                            "board\n");
}

} // namespace
