//===- CpuAccessTest.cpp - Tests of the processor access functions --------===//
//
// A fake processor records every operation it is called through (slot name
// and arguments) and answers with a value of its own, so each forwarder is
// checked to reach its slot with its arguments and to pass the answer back.
// The fixture registers the processor class with a CpuIface virtual table
// and the "SparcIface", "PowerPCIface" and "ArmIface" interfaces, a machine
// class with a "quantaStart" property, and classes that lack the tables.
//
//===----------------------------------------------------------------------===//

#include "vorn/CpuAccess.h"

#include "../FakeCpu.h"

#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace cpu_access_test {
namespace {

using Call = vorn::test::CpuCall;

/// The shared recording processor with a run budget and floating-point
/// registers that keep what is written.
struct FakeCpu : vorn::test::RecordingCpu {
  /// How much of a run or step request actually runs.
  uint64_t Budget = UINT64_MAX;
  // Moved only by the run and step slots below. The getters return them without recording a call.
  int64_t Cycles = 0, Steps = 0;
  // Four registers of each width, and the slots do not check the index, so tests must stay within
  // 0 to 3. The address of Fpr64 also serves as the machine pointer.
  uint32_t Fpr32[4] = {};
  uint64_t Fpr64[4] = {};
};

FakeCpu *fake(void *obj) { return static_cast<FakeCpu *>(obj); }

// Logs the slot name with its arguments and returns what the recorder answers, which runCases sets
// to a known value beforehand.
uint64_t rec(void *obj, const char *slot, std::vector<uint64_t> args = {}) {
  return fake(obj)->record(slot, std::move(args));
}

// Widens signed values with their sign, so -1 becomes the 64-bit value of all ones. Using it for
// recorded and for expected arguments makes negative numbers compare equal.
uint64_t u(int64_t v) { return static_cast<uint64_t>(v); }

// Starts from the shared table, in which calls are only recorded, and replaces the slots that need
// state or results of their own.
vorn_CpuIface makeCpuIface() {
  vorn_CpuIface i = vorn::test::recordingCpuIface();
  i.run = [](void *o, uint64_t c) {
    rec(o, "run", {c});
    // The full request is logged, but only the budgeted part runs. With a budget of 300, a request
    // for 1000 cycles moves the counter by 300.
    fake(o)->Cycles += static_cast<int64_t>(std::min(c, fake(o)->Budget));
    // The exit reason is normal even when the budget cut the run short. The forwarder can learn
    // what did not run only from the change in the counter.
    return voCER_Normal;
  };
  i.step = [](void *o, uint64_t s) {
    rec(o, "step", {s});
    fake(o)->Steps += static_cast<int64_t>(std::min(s, fake(o)->Budget));
    return voCER_Normal;
  };
  i.getCycles = [](void *o) { return fake(o)->Cycles; };
  i.getSteps = [](void *o) { return fake(o)->Steps; };
  // The floating-point slots store raw bits and do not record their calls, so the tests look at
  // the arrays themselves.
  i.setFpr32 = [](void *o, unsigned r, uint32_t b) { fake(o)->Fpr32[r] = b; };
  i.getFpr32 = [](void *o, unsigned r) { return fake(o)->Fpr32[r]; };
  i.setFpr64 = [](void *o, unsigned r, uint64_t b) { fake(o)->Fpr64[r] = b; };
  i.getFpr64 = [](void *o, unsigned r) { return fake(o)->Fpr64[r]; };
  i.translateAddress = [](void *o, uint64_t va, uint32_t *flags) {
    // The incoming flags are logged before the extra bit is set. A call with flags 3 is recorded
    // with 3 and leaves 0x103 behind.
    rec(o, "translateAddress", {va, *flags});
    *flags |= 0x100;
    return va + 0x1000;
  };
  i.translateAddressWithRoot = [](void *o, uint64_t va, uint32_t *flags,
                                  uint64_t root, uint64_t *pa) {
    rec(o, "translateAddressWithRoot", {va, *flags, root});
    *pa = root + va;
    // A fixed code unlike the flags, so the caller can tell whether the slot's return value or the
    // flags came back.
    return 7;
  };
  return i;
}

vorn_SparcIface makeSparc() {
  // The braces set all slots to null, so a forwarder that reached for a slot not filled in below
  // would call through null instead of a random address.
  vorn_SparcIface i{};
  i.getWindowCount = [](void *o) { return static_cast<int>(rec(o, "win")); };
  i.getWindowedReg = [](void *o, int w, unsigned r) {
    return static_cast<uint32_t>(rec(o, "getWindowedReg", {u(w), r}));
  };
  i.setWindowedReg = [](void *o, int w, unsigned r, uint32_t v) {
    rec(o, "setWindowedReg", {u(w), r, v});
  };
  i.getAsr = [](void *o, unsigned a) {
    return static_cast<uint32_t>(rec(o, "getAsr", {a}));
  };
  i.setAsr = [](void *o, unsigned a, uint32_t v) { rec(o, "setAsr", {a, v}); };
  i.setAsrReadHandler = [](void *o, unsigned a, vorn_SparcAsrHandler h) {
    // Records only whether a handler was given, as 1 or 0, because its address cannot be written
    // into an expected list.
    rec(o, "setAsrReadHandler", {a, h ? 1u : 0u});
  };
  i.setAsrWriteHandler = [](void *o, unsigned a, vorn_SparcAsrHandler h) {
    rec(o, "setAsrWriteHandler", {a, h ? 1u : 0u});
  };
// Fills a 32-bit getter and setter and uses the slot names themselves as log labels, so label and
// slot cannot drift apart. It expects the table to be a local called i. It serves all three
// architecture tables and is undefined in makeArm.
#define VORN_FAKE_PAIR(Get, Set)                                               \
  i.Get = [](void *o) { return static_cast<uint32_t>(rec(o, #Get)); };         \
  i.Set = [](void *o, uint32_t v) { rec(o, #Set, {v}); };
  VORN_FAKE_PAIR(getPsr, setPsr)
  VORN_FAKE_PAIR(getTbr, setTbr)
  VORN_FAKE_PAIR(getWim, setWim)
  VORN_FAKE_PAIR(getNPc, setNPc)
  return i;
}

vorn_PowerPCIface makePpc() {
  vorn_PowerPCIface i{};
  VORN_FAKE_PAIR(getXER, setXER)
  VORN_FAKE_PAIR(getCR, setCR)
  VORN_FAKE_PAIR(getCTR, setCTR)
  VORN_FAKE_PAIR(getFPSCR, setFPSCR)
  i.getMSR = [](void *o) { return rec(o, "getMSR"); };
  // MSR, the reserve address and LR are written out by hand because they are 64 bits wide. The
  // macro would cut them down to 32.
  i.setMSR = [](void *o, uint64_t v) { rec(o, "setMSR", {v}); };
  i.getReserveAddress = [](void *o) { return rec(o, "getReserveAddress"); };
  i.setReserveAddress = [](void *o, uint64_t v) {
    rec(o, "setReserveAddress", {v});
  };
  i.isReservationBitSet = [](void *o) {
    return static_cast<int>(rec(o, "isReservationBitSet"));
  };
  i.clearAddressReservation = [](void *o) { rec(o, "clearAddressReservation"); };
  i.getLR = [](void *o) { return rec(o, "getLR"); };
  i.setLR = [](void *o, uint64_t v) { rec(o, "setLR", {v}); };
  return i;
}

vorn_ArmIface makeArm() {
  vorn_ArmIface i{};
  VORN_FAKE_PAIR(getExecMode, setExecMode)
  VORN_FAKE_PAIR(getAPSR, setAPSR)
  VORN_FAKE_PAIR(getFPSCR, setFPSCR)
  VORN_FAKE_PAIR(getFPEXC, setFPEXC)
#undef VORN_FAKE_PAIR
  i.getFPINST = [](void *o, uint32_t x) {
    return static_cast<uint32_t>(rec(o, "getFPINST", {x}));
  };
  // Takes a register index as well as the value, so it does not fit the macro's pair of functions
  // either.
  i.setFPINST = [](void *o, uint32_t x, uint32_t v) {
    rec(o, "setFPINST", {x, v});
  };
  return i;
}

struct FakeMachine {
  // Has to come first: the object system gets the address of TS.Super, and the callbacks cast that
  // address back to FakeMachine.
  vorn_TimeSource TS;
  // Published as the "quantaStart" property through its offset, which is how the run forwarder can
  // see it change.
  uint64_t QuantaStart;
  std::vector<Call> Calls;
};

vorn_MachineIface makeMachine() {
  vorn_MachineIface i{};
  i.reset = [](void *o, int k) {
    static_cast<FakeMachine *>(o)->Calls.push_back({"reset", {u(k)}});
  };
  i.run = [](void *o, uint64_t s) {
    auto *m = static_cast<FakeMachine *>(o);
    m->Calls.push_back({"run", {s}});
    // Advances by three times the request, so that the progress differs from the argument. A
    // request of 10 moves it by 30.
    m->QuantaStart += 3 * s;
    return voCER_Normal;
  };
  return i;
}

vorn_Object *createCpu(const char *, int32_t, const vorn_CreateArg *) {
  auto *cpu = new FakeCpu();
  // Any address unique to this processor will do as its machine. Nothing is called through it, and
  // the getMachine check only compares the pointer.
  cpu->Machine = cpu->Fpr64;
  vorn_initTimeSource(cpu->ts(), 1000000, voSE_Cpu);
  return cpu->obj();
}

void disposeCpu(void *obj) {
  // The time source lives inside the processor, so it must be shut down before the memory goes.
  vorn_deinitTimeSource(fake(obj)->ts());
  delete fake(obj);
}

vorn_Object *createMachine(const char *, int32_t, const vorn_CreateArg *) {
  // Created with new, because the vector of calls needs its constructor. For the same reason the
  // memset below covers the time source only and not the whole struct.
  auto *m = new FakeMachine();
  std::memset(&m->TS, 0, sizeof(m->TS));
  vorn_initTimeSource(&m->TS, 1000000, voSE_Machine);
  // Starts above zero, so that returning the absolute value (130) instead of the advance (30)
  // would be noticed.
  m->QuantaStart = 100;
  return &m->TS.Super;
}

void disposeMachine(void *obj) {
  auto *m = static_cast<FakeMachine *>(obj);
  vorn_deinitTimeSource(&m->TS);
  delete m;
}

class CpuAccessTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Empties the registry first, so that the class names below are free again for each test.
    vorn_objsysClear();
    vorn_Class *cls = vorn_registerClass("AccCpu", createCpu, disposeCpu);
    ASSERT_NE(nullptr, cls);
    vorn_qualifyAsCpu(cls);
    vorn_publishTimeSource(cls);
    // The class is given the address of the fixture's own table. A test can therefore change a
    // slot after registration, and the tables have to outlive the registered classes.
    vorn_setVTable(cls, &VTable);
    vorn_addInterface(cls, "SparcIface", "SparcIface", &Sparc, 0, "");
    vorn_addInterface(cls, "PowerPCIface", "vorn::PowerPCIface", &Ppc, 0, "");
    vorn_addInterface(cls, "ArmIface", "ArmIface", &Arm, 0, "");

    // Counts as a processor but has neither a virtual table nor any interface.
    vorn_Class *bare = vorn_registerClass("AccBareCpu", createCpu, disposeCpu);
    ASSERT_NE(nullptr, bare);
    vorn_qualifyAsCpu(bare);

    // Uses the same create function but is not marked as a processor at all, so the forwarders
    // must refuse its objects.
    vorn_Class *plain = vorn_registerClass("AccPlain", createCpu, disposeCpu);
    ASSERT_NE(nullptr, plain);

    vorn_Class *mach =
        vorn_registerClass("AccMachine", createMachine, disposeMachine);
    ASSERT_NE(nullptr, mach);
    vorn_qualifyAsMachine(mach);
    // The run forwarder takes its result from this property, so the name, the offset and the
    // 64-bit type must all fit the field.
    vorn_addProperty(mach, "quantaStart",
                     static_cast<int>(offsetof(FakeMachine, QuantaStart)),
                     voTY_U64, 1, nullptr, nullptr, "");
    vorn_setVTable(mach, &MachineVT);
    // A machine without a virtual table, used to see that the forwarder aborts.
    vorn_Class *bareMach =
        vorn_registerClass("AccBareMachine", createMachine, disposeMachine);
    ASSERT_NE(nullptr, bareMach);
    vorn_qualifyAsMachine(bareMach);

    Cpu = fake(vorn_createObject("AccCpu", "cpu0", nullptr));
    ASSERT_NE(nullptr, Cpu);
  }
  // Disposes the objects and drops the classes while the tables they point to, which are fixture
  // members, still exist.
  void TearDown() override { vorn_objsysClear(); }

  /// The only call made since the last look, cleared.
  Call lastCall() {
    // This check does not end the function when it fails, hence the separate test for an empty
    // list in the next line.
    EXPECT_EQ(1u, Cpu->Calls.size());
    Call c = Cpu->Calls.empty() ? Call{} : Cpu->Calls.back();
    Cpu->Calls.clear();
    return c;
  }

  vorn_CpuIface Iface = makeCpuIface();
  // Points at Iface above, so a slot set to null there takes effect for processors that already
  // exist.
  vorn_CpuVTable VTable{&Iface, nullptr, nullptr, nullptr, nullptr};
  vorn_SparcIface Sparc = makeSparc();
  vorn_PowerPCIface Ppc = makePpc();
  vorn_ArmIface Arm = makeArm();
  vorn_MachineIface Machine = makeMachine();
  vorn_MachineVTable MachineVT{&Machine};
  FakeCpu *Cpu = nullptr;
};

struct Case {
  const char *Name;
  // Setters return nothing, so their lambdas return 0ull to give all rows the same signature.
  std::function<uint64_t(void *)> Invoke; ///< result, 0 for none
  const char *Slot;
  std::vector<uint64_t> Args;
  bool Returns; ///< the slot's answer comes back
};

// Runs each row against one processor. The old calls are dropped first, so the log must then hold
// exactly the one call made by this row.
void runCases(FakeCpu *cpu, const std::vector<Case> &cases) {
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    cpu->Calls.clear();
    // Small enough to pass unchanged through 32-bit results, so one answer serves slots of either
    // width.
    cpu->Answer = 0x1234;
    uint64_t result = c.Invoke(cpu);
    // Must be an ASSERT, since the following lines read the first entry. On failure it leaves this
    // function and skips the remaining rows.
    ASSERT_EQ(1u, cpu->Calls.size());
    EXPECT_EQ(c.Slot, cpu->Calls[0].Slot);
    EXPECT_EQ(c.Args, cpu->Calls[0].Args);
    if (c.Returns) {
      EXPECT_EQ(0x1234u, result);
    }
  }
}

TEST_F(CpuAccessTest, GenericFunctionsReachTheirSlots) {
  void *m = Cpu->Fpr64;
  // The last two rows differ in the third argument of vorn_cpuRaiseTrap: 1 leads to raiseTrap and
  // 2 to raiseTrapNoJmp. Only the trap number is passed on to the slot.
  std::vector<Case> cases = {
      {"GetFreq", [](void *c) { return vorn_cpuGetFreq(c); }, "getFreq", {},
       true},
      {"GetReg", [](void *c) { return vorn_cpuGetReg(c, 5); }, "getGpr", {5},
       true},
      {"SetReg", [](void *c) { vorn_cpuSetReg(c, 6, 77); return 0ull; },
       "setGpr", {6, 77}, false},
      {"Reset", [](void *c) { vorn_cpuReset(c, 1); return 0ull; }, "reset",
       {1}, false},
      {"SetPc", [](void *c) { vorn_cpuSetPc(c, 0x40000000); return 0ull; },
       "setPc", {0x40000000}, false},
      {"GetPc", [](void *c) { return vorn_cpuGetPc(c); }, "getPc", {}, true},
      {"GetSpr", [](void *c) { return vorn_cpuGetSpr(c, 3); }, "getSpr", {3},
       true},
      {"SetSpr", [](void *c) { vorn_cpuSetSpr(c, 2, 9); return 0ull; },
       "setSpr", {2, 9}, false},
      {"EnableTraps", [](void *c) { vorn_cpuEnableTraps(c); return 0ull; },
       "enableTraps", {}, false},
      {"DisableTraps", [](void *c) { vorn_cpuDisableTraps(c); return 0ull; },
       "disableTraps", {}, false},
      {"RaiseTrapLeaving",
       [](void *c) { vorn_cpuRaiseTrap(c, 0x11, 1); return 0ull; },
       "raiseTrap", {0x11}, false},
      {"RaiseTrapPending",
       [](void *c) { vorn_cpuRaiseTrap(c, 0x12, 2); return 0ull; },
       "raiseTrapNoJmp", {0x12}, false},
  };
  runCases(Cpu, cases);

  Cpu->Calls.clear();
  // Kept out of the table because the result is a pointer and not the programmed number.
  EXPECT_EQ(m, vorn_cpuGetMachine(Cpu));
  EXPECT_EQ("getMachine", lastCall().Slot);
}

TEST_F(CpuAccessTest, FloatingPointRegistersKeepTheirBits) {
  // The IEEE 754 single-precision pattern of 1.0. Writing bits and reading a float back shows that
  // the forwarder reinterprets the bits instead of converting the number.
  const uint32_t one32 = 0x3f800000u;
  vorn_cpuSetFpr32Bits(Cpu, 1, one32);
  EXPECT_EQ(1.0f, vorn_cpuGetFpr32(Cpu, 1));
  EXPECT_EQ(one32, vorn_cpuGetFpr32Bits(Cpu, 1));
  vorn_cpuSetFpr32(Cpu, 2, -2.5f);
  // -2.5 is -1.25 times 2, so the sign bit is set, the stored exponent is 127 + 1 = 128 and the
  // fraction is 0.25, which makes 0xc0200000.
  EXPECT_EQ(0xc0200000u, Cpu->Fpr32[2]);

  const uint64_t one64 = 0x3ff0000000000000ull;
  vorn_cpuSetFpr64Bits(Cpu, 1, one64);
  EXPECT_EQ(1.0, vorn_cpuGetFpr64(Cpu, 1));
  EXPECT_EQ(one64, vorn_cpuGetFpr64Bits(Cpu, 1));
  vorn_cpuSetFpr64(Cpu, 3, -2.5);
  // The same number in double precision: the sign bit, the exponent 1023 + 1 = 1024 and the
  // fraction 0.25 give 0xc004 followed by zeros.
  EXPECT_EQ(0xc004000000000000ull, Cpu->Fpr64[3]);
}

TEST_F(CpuAccessTest, RunAndStepReturnWhatDidNotRun) {
  // Both counters start above zero, so the result has to come from their change and not from their
  // final value.
  Cpu->Cycles = 50;
  Cpu->Steps = 20;
  EXPECT_EQ(0u, vorn_cpuRun(Cpu, 1000));
  EXPECT_EQ(0u, vorn_cpuStep(Cpu, 10));
  Cpu->Budget = 300;
  // 300 of the 1000 cycles run, which leaves 700. The 10 steps that follow fit into the budget,
  // and of 500 steps 200 are left.
  EXPECT_EQ(700u, vorn_cpuRun(Cpu, 1000));
  EXPECT_EQ(0u, vorn_cpuStep(Cpu, 10));
  EXPECT_EQ(200u, vorn_cpuStep(Cpu, 500));
  // 50 at the start plus 1000 plus 300 cycles.
  EXPECT_EQ(1350, Cpu->Cycles);
  // 20 at the start plus 10, 10 and 300 steps.
  EXPECT_EQ(340, Cpu->Steps);
}

TEST_F(CpuAccessTest, TranslationReturnsTheFlagsTheProcessorLeft) {
  uint64_t pa = 0;
  // Here the result is the flag word after the call: 3 with 0x100 added by the fake. The address
  // goes out through the pointer as 0x2000 + 0x1000.
  EXPECT_EQ(0x103, vorn_cpuTranslateAddress(Cpu, 0x2000, 3, &pa));
  EXPECT_EQ(0x3000u, pa);
  Call c = lastCall();
  EXPECT_EQ("translateAddress", c.Slot);
  EXPECT_EQ((std::vector<uint64_t>{0x2000, 3}), c.Args);

  // With a root pointer the slot's own return value, 7, is passed back instead of the flags. The
  // address is 0x9000 + 0x20.
  EXPECT_EQ(7, vorn_cpuTranslateAddressWithRootPointer(Cpu, 0x20, 4, &pa,
                                                       0x9000));
  EXPECT_EQ(0x9020u, pa);
  c = lastCall();
  EXPECT_EQ("translateAddressWithRoot", c.Slot);
  EXPECT_EQ((std::vector<uint64_t>{0x20, 4, 0x9000}), c.Args);
}

TEST_F(CpuAccessTest, RootedTranslationWithoutTheSlotIsRefused) {
  Iface.translateAddressWithRoot = nullptr;
  // A marker value: the refused call must return 1 and leave the caller's variable untouched.
  uint64_t pa = 0xdead;
  EXPECT_EQ(1, vorn_cpuTranslateAddressWithRootPointer(Cpu, 0x20, 0, &pa, 1));
  EXPECT_EQ(0xdeadu, pa);
}

TEST_F(CpuAccessTest, SparcFunctionsReachTheirSlots) {
  // Does nothing when called. It only has to be non-null, which the fake records as 1.
  vorn_SparcAsrHandler h = [](void *, uint32_t) {};
  // The Y register has no slot of its own and is reached as ASR 0, so its two rows expect getAsr
  // and setAsr with index 0. The window number -1 must arrive with its sign, which u(-1) compares
  // in 64 bits.
  std::vector<Case> cases = {
      {"WindowCount",
       [](void *c) { return u(vorn_sparcGetWindowCount(c)); }, "win", {},
       true},
      {"GetWindowed",
       [](void *c) { return u(vorn_sparcGetWindowedReg(c, -1, 9)); },
       "getWindowedReg", {u(-1), 9}, true},
      {"SetWindowed",
       [](void *c) { vorn_sparcSetWindowedReg(c, 3, 17, 5); return 0ull; },
       "setWindowedReg", {3, 17, 5}, false},
      {"GetAsr", [](void *c) { return u(vorn_sparcGetAsr(c, 17)); }, "getAsr",
       {17}, true},
      {"SetAsr", [](void *c) { vorn_sparcSetAsr(c, 19, 8); return 0ull; },
       "setAsr", {19, 8}, false},
      {"GetY", [](void *c) { return u(vorn_sparcGetY(c)); }, "getAsr", {0},
       true},
      {"SetY", [](void *c) { vorn_sparcSetY(c, 42); return 0ull; }, "setAsr",
       {0, 42}, false},
      {"AsrReader",
       [h](void *c) { vorn_sparcSetAsrReader(c, 22, h); return 0ull; },
       "setAsrReadHandler", {22, 1}, false},
      {"AsrWriter",
       [h](void *c) { vorn_sparcSetAsrWriter(c, 19, h); return 0ull; },
       "setAsrWriteHandler", {19, 1}, false},
      {"GetPsr", [](void *c) { return u(vorn_sparcGetPsr(c)); }, "getPsr", {},
       true},
      {"SetPsr", [](void *c) { vorn_sparcSetPsr(c, 1); return 0ull; },
       "setPsr", {1}, false},
      {"GetTbr", [](void *c) { return u(vorn_sparcGetTbr(c)); }, "getTbr", {},
       true},
      {"SetTbr", [](void *c) { vorn_sparcSetTbr(c, 2); return 0ull; },
       "setTbr", {2}, false},
      {"GetWim", [](void *c) { return u(vorn_sparcGetWim(c)); }, "getWim", {},
       true},
      {"SetWim", [](void *c) { vorn_sparcSetWim(c, 3); return 0ull; },
       "setWim", {3}, false},
      {"GetNPc", [](void *c) { return u(vorn_sparcGetNPc(c)); }, "getNPc", {},
       true},
      {"SetNPc", [](void *c) { vorn_sparcSetNPc(c, 4); return 0ull; },
       "setNPc", {4}, false},
  };
  runCases(Cpu, cases);
}

TEST_F(CpuAccessTest, PowerPCFunctionsReachTheirSlots) {
  // The values for MSR and LR do not fit in 32 bits. 0x100000000 would arrive as 0 if a forwarder
  // narrowed it on the way.
  std::vector<Case> cases = {
      {"GetXer", [](void *c) { return u(vorn_ppcGetXerReg(c)); }, "getXER",
       {}, true},
      {"SetXer", [](void *c) { vorn_ppcSetXerReg(c, 1); return 0ull; },
       "setXER", {1}, false},
      {"GetCr", [](void *c) { return u(vorn_ppcGetCrReg(c)); }, "getCR", {},
       true},
      {"SetCr", [](void *c) { vorn_ppcSetCrReg(c, 2); return 0ull; }, "setCR",
       {2}, false},
      {"GetMsr", [](void *c) { return vorn_ppcGetMsrReg(c); }, "getMSR", {},
       true},
      {"SetMsr",
       [](void *c) { vorn_ppcSetMsrReg(c, 0x100000000ull); return 0ull; },
       "setMSR", {0x100000000ull}, false},
      {"GetReserve", [](void *c) { return vorn_ppcGetReserveAddress(c); },
       "getReserveAddress", {}, true},
      {"SetReserve",
       [](void *c) { vorn_ppcSetReserveAddress(c, 0x80); return 0ull; },
       "setReserveAddress", {0x80}, false},
      {"IsReserved", [](void *c) { return u(vorn_ppcIsReservationBitSet(c)); },
       "isReservationBitSet", {}, true},
      {"ClearReserve",
       [](void *c) { vorn_ppcClearAddressReservation(c); return 0ull; },
       "clearAddressReservation", {}, false},
      {"GetCtr", [](void *c) { return u(vorn_ppcGetCtrReg(c)); }, "getCTR",
       {}, true},
      {"SetCtr", [](void *c) { vorn_ppcSetCtrReg(c, 3); return 0ull; },
       "setCTR", {3}, false},
      {"GetLr", [](void *c) { return vorn_ppcGetLrReg(c); }, "getLR", {},
       true},
      {"SetLr",
       [](void *c) { vorn_ppcSetLrReg(c, 0x200000000ull); return 0ull; },
       "setLR", {0x200000000ull}, false},
      {"GetFpscr", [](void *c) { return u(vorn_ppcGetFpscrReg(c)); },
       "getFPSCR", {}, true},
      {"SetFpscr", [](void *c) { vorn_ppcSetFpscrReg(c, 4); return 0ull; },
       "setFPSCR", {4}, false},
  };
  runCases(Cpu, cases);
}

TEST_F(CpuAccessTest, ArmFunctionsReachTheirSlots) {
  // The FPINST rows also check the argument order: the register index comes first and the value
  // second.
  std::vector<Case> cases = {
      {"GetMode", [](void *c) { return u(vorn_armGetExecMode(c)); },
       "getExecMode", {}, true},
      {"SetMode", [](void *c) { vorn_armSetExecMode(c, 1); return 0ull; },
       "setExecMode", {1}, false},
      {"GetAPSR", [](void *c) { return u(vorn_armGetAPSR(c)); }, "getAPSR",
       {}, true},
      {"SetAPSR", [](void *c) { vorn_armSetAPSR(c, 2); return 0ull; },
       "setAPSR", {2}, false},
      {"GetFPSCR", [](void *c) { return u(vorn_armGetFPSCR(c)); }, "getFPSCR",
       {}, true},
      {"SetFPSCR", [](void *c) { vorn_armSetFPSCR(c, 3); return 0ull; },
       "setFPSCR", {3}, false},
      {"GetFPEXC", [](void *c) { return u(vorn_armGetFPEXC(c)); }, "getFPEXC",
       {}, true},
      {"SetFPEXC", [](void *c) { vorn_armSetFPEXC(c, 4); return 0ull; },
       "setFPEXC", {4}, false},
      {"GetFPINST", [](void *c) { return u(vorn_armGetFPINST(c, 1)); },
       "getFPINST", {1}, true},
      {"SetFPINST", [](void *c) { vorn_armSetFPINST(c, 1, 5); return 0ull; },
       "setFPINST", {1, 5}, false},
  };
  runCases(Cpu, cases);
}

TEST_F(CpuAccessTest, MachineRunReturnsTheAdvanceOfQuantaStart) {
  // The cast goes through void because FakeMachine contains the object header instead of deriving
  // from it. This works since the header sits at the start.
  auto *m = static_cast<FakeMachine *>(
      static_cast<void *>(vorn_createObject("AccMachine", "m0", nullptr)));
  ASSERT_NE(nullptr, m);
  vorn_machineReset(m, 1);
  // The fake moves quantaStart from 100 to 130 for a request of 10, and the forwarder returns the
  // difference of 30.
  EXPECT_EQ(30u, vorn_machineRun(m, 10));
  EXPECT_EQ(130u, m->QuantaStart);
  ASSERT_EQ(2u, m->Calls.size());
  EXPECT_EQ("reset", m->Calls[0].Slot);
  EXPECT_EQ(std::vector<uint64_t>{1}, m->Calls[0].Args);
  EXPECT_EQ("run", m->Calls[1].Slot);
  EXPECT_EQ(std::vector<uint64_t>{10}, m->Calls[1].Args);
}

TEST_F(CpuAccessTest, StatisticsReadAndClearTheirCounter) {
  vorn_ExecutionStatistics &s = Cpu->Head.Stats;
  // Every counter gets 10 plus its id. Ids 0 to 3 are the instruction classes, 4 the translated
  // blocks and 5 the translated instructions, so an id that reads the wrong field gives the wrong
  // number.
  for (int i = 0; i < 4; ++i)
    s.InstrClassCounter[i] = 10 + i;
  s.ExecutedTranslatedBlocks = 14;
  s.ExecutedTranslatedInstructions = 15;
  for (int i = 0; i <= 5; ++i)
    EXPECT_EQ(10u + i, vorn_cpuGetStat(Cpu, i)) << i;
  vorn_cpuResetStat(Cpu, 5);
  vorn_cpuResetStat(Cpu, 2);
  EXPECT_EQ(0u, s.ExecutedTranslatedInstructions);
  EXPECT_EQ(0u, s.InstrClassCounter[2]);
  // The neighbours of the two cleared counters must keep their values.
  EXPECT_EQ(14u, s.ExecutedTranslatedBlocks);
  EXPECT_EQ(13u, s.InstrClassCounter[3]);
}

TEST_F(CpuAccessTest, PostedCallbackRunsOnTheTimeSource) {
  // Static, so that the callbacks can reach it without a capture, as they must be plain function
  // pointers. It therefore has to be cleared at the start.
  static std::vector<void *> ran;
  ran.clear();
  int a = 0, b = 0;
  std::thread other([&] {
    EXPECT_EQ(0, vorn_postCallback(Cpu->ts(),
                                   [](void *arg) { ran.push_back(arg); }, &a));
  });
  // Waiting for the thread before the second post fixes the order as a, then b. It also means that
  // the two threads do not post at the same time.
  other.join();
  vorn_postCallback(Cpu->ts(), [](void *arg) { ran.push_back(arg); }, &b);
  // Posting only queues the callback. Both run on this thread when the next line works through the
  // queue.
  EXPECT_TRUE(ran.empty());
  vorn_eventTriggerThreadSafeCallbacks(Cpu->ts());
  EXPECT_EQ((std::vector<void *>{&a, &b}), ran);
}

using CpuAccessDeathTest = CpuAccessTest;

// Each EXPECT_DEATH statement runs in a child process, so the registry and the objects in this
// process survive for the next check. The second argument is matched against what the child writes
// to stderr.
TEST_F(CpuAccessDeathTest, ContractViolationsStopTheProgram) {
  void *plain = vorn_createObject("AccPlain", "plain0", nullptr);
  void *bare = vorn_createObject("AccBareCpu", "bare0", nullptr);
  ASSERT_NE(nullptr, plain);
  ASSERT_NE(nullptr, bare);
  EXPECT_DEATH(vorn_cpuGetFreq(plain), "vorn_cpuGetFreq");
  EXPECT_DEATH(vorn_cpuSetPc(plain, 0), "vorn_cpuSetPc");
  EXPECT_DEATH(vorn_cpuRun(plain, 1), "vorn_cpuRun");
  // A null pointer for the resulting address counts as a breach of contract, even on a fully
  // equipped processor.
  EXPECT_DEATH(vorn_cpuTranslateAddress(Cpu, 0, 0, nullptr),
               "vorn_cpuTranslateAddress");
  EXPECT_DEATH(vorn_cpuTranslateAddressWithRootPointer(Cpu, 0, 0, nullptr, 0),
               "vorn_cpuTranslateAddressWithRootPointer");
  // The highest valid id is 5, so 6 and -1 are the nearest values outside the range on either
  // side.
  EXPECT_DEATH(vorn_cpuGetStat(Cpu, 6), "invalid stat id");
  EXPECT_DEATH(vorn_cpuResetStat(Cpu, -1), "invalid stat id");
  // Cpu is a valid processor but not a machine, so the machine functions must turn it down.
  EXPECT_DEATH(vorn_machineReset(Cpu, 0), "vorn_machineReset");
  EXPECT_DEATH(vorn_machineRun(plain, 1), "vorn_machineRun");
}

// A missing table or interface is an abort, not a crash through null.
TEST_F(CpuAccessDeathTest, MissingTablesAbort) {
  void *plain = vorn_createObject("AccPlain", "plain0", nullptr);
  void *bare = vorn_createObject("AccBareCpu", "bare0", nullptr);
  void *machine = vorn_createObject("AccBareMachine", "m0", nullptr);
  ASSERT_NE(nullptr, plain);
  ASSERT_NE(nullptr, bare);
  ASSERT_NE(nullptr, machine);
  // Asks for SIGABRT in particular, because a call through a null table would end the child with
  // another signal. The empty pattern accepts any message.
  auto aborted = ::testing::KilledBySignal(SIGABRT);
  EXPECT_EXIT(vorn_cpuGetPc(bare), aborted, "");
  EXPECT_EXIT(vorn_machineReset(machine, 0), aborted, "");
  EXPECT_EXIT(vorn_sparcGetPsr(bare), aborted, "");
  // This object is not even marked as a processor, and the outcome is the same abort because its
  // class has no PowerPCIface.
  EXPECT_EXIT(vorn_ppcGetMsrReg(plain), aborted, "");
  EXPECT_EXIT(vorn_armGetAPSR(bare), aborted, "");
}

} // namespace
} // namespace cpu_access_test
