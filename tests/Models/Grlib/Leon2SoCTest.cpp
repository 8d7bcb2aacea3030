//===- Leon2SoCTest.cpp - The LEON2 on-chip register block ----------------===//
//
// The block is driven through its window, its interfaces and its class
// commands, wired to the recording stub processor, stub consoles, caches,
// signal lines and a GPIO bus.
//
//===----------------------------------------------------------------------===//

#include "GrlibTestSupport.h"

#include "vorn/Commands.h"
#include "vorn/GpioBusIface.h"
#include "vorn/Memory/CacheIface.h"
#include "vorn/MemoryMappedRegisters.h"
#include "vorn/Registers.h"
#include "vorn/SignalIface.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/Interpreter.h"

#include <cstddef>

namespace vorn {
namespace grlibtest {
namespace {

// Byte offsets in the register window. The second timer repeats the layout of the first 0x10
// higher. MemCfg4 is a valid register under behaviour 1 and is reported as invalid under behaviour
// 0.
enum : uint64_t {
  MemCfg1 = 0x00,
  MemCfg2 = 0x04,
  FailAddr = 0x0C,
  FailStat = 0x10,
  CacheCtrl = 0x14,
  PowerDown = 0x18,
  LeonCfg = 0x24,
  T1Counter = 0x40,
  T1Reload = 0x44,
  T1Control = 0x48,
  T2Counter = 0x50,
  T2Reload = 0x54,
  T2Control = 0x58,
  PrescCounter = 0x60,
  PrescReload = 0x64,
  U1Data = 0x70,
  U1Status = 0x74,
  U1Control = 0x78,
  U1Scaler = 0x7C,
  IrqMask = 0x90,
  IrqPend = 0x94,
  IrqForce = 0x98,
  IrqClear = 0x9C,
  IoData = 0xA0,
  IoDir = 0xA4,
  IoIrqCfg = 0xA8,
  MemCfg4 = 0xE0
};
// Timer control bits as the tests use them: EN keeps the timer running, RL restarts it from the
// reload value after an underflow, and LD copies the reload value into the counter when written.
enum : uint32_t { EN = 1, RL = 2, LD = 4 };
// UART control bits: RE and TE enable receiving and sending, and RI and TI enable the interrupt of
// each direction.
enum : uint32_t { RE = 1, TE = 2, RI = 4, TI = 8 };

using Raises = std::vector<std::pair<unsigned, int64_t>>;

// --- Stubs -------------------------------------------------------------------

/// A cache model that records the operations it is asked for.
struct StubCache {
  // Super has to stay first: createStub hands out its address, and cacheOf and disposeStub cast
  // that same address back to the whole stub.
  vorn_Object Super;
  // The default geometry is 2 * 128 * 32 bytes, or 8 KiB, a power of two. Tests can change it
  // before the cache is connected.
  uint32_t Policy = 1, Sets = 2, Ways = 128, LineSize = 32;
  std::vector<std::string> Calls;
};
StubCache *cacheOf(void *Obj) { return static_cast<StubCache *>(Obj); }
// The table is filled on first use and then shared by all stub caches. The per-object state is
// found through the object pointer, and entries not assigned here stay null.
vorn_CacheIface &stubCacheIface() {
  static vorn_CacheIface iface = [] {
    vorn_CacheIface i = {};
    i.enable = [](void *O) { cacheOf(O)->Calls.push_back("enable"); };
    i.disable = [](void *O) { cacheOf(O)->Calls.push_back("disable"); };
    i.freeze = [](void *O) { cacheOf(O)->Calls.push_back("freeze"); };
    i.evictAll = [](void *O) { cacheOf(O)->Calls.push_back("evictAll"); };
    i.getReplacementPolicy = [](void *O) { return cacheOf(O)->Policy; };
    i.getSets = [](void *O) { return cacheOf(O)->Sets; };
    i.getWays = [](void *O) { return cacheOf(O)->Ways; };
    i.getLineSize = [](void *O) { return cacheOf(O)->LineSize; };
    return i;
  }();
  return iface;
}

/// A signal line and a GPIO bus that record what they are driven to.
struct StubLine {
  // As in StubCache, the object header must come first for the cast in lineOf.
  vorn_Object Super;
  std::vector<std::string> Calls;
};
StubLine *lineOf(void *Obj) { return static_cast<StubLine *>(Obj); }
// The signal and bus tables write into the same Calls list, so one stub can stand at either kind
// of connection.
vorn_SignalIface StubSignal = {
    [](void *O) { lineOf(O)->Calls.push_back("raise"); },
    [](void *O) { lineOf(O)->Calls.push_back("lower"); }};
vorn_GpioBusIface StubBus = {
    [](void *O, uint64_t V, uint64_t M) {
      // Value comes first and mask second, both in decimal: "set(3, 3)" drives pins 0 and 1 high.
      lineOf(O)->Calls.push_back("set(" + std::to_string(V) + ", " +
                                 std::to_string(M) + ")");
    },
    [](void *, uint64_t) -> uint64_t { return 0; }};

/// A processor that only counts its idle requests.
struct StubIdleCpu {
  vorn_Object Super;
  int IdleRequests = 0;
};
// Supplies enterIdleMode and leaves the other entries null, so this stub suits the power-down test
// and not the interrupt wiring.
vorn_CpuIface &stubIdleCpuIface() {
  static vorn_CpuIface iface = [] {
    vorn_CpuIface i = {};
    i.enterIdleMode = [](void *O) {
      ++static_cast<StubIdleCpu *>(O)->IdleRequests;
    };
    return i;
  }();
  return iface;
}

template <typename T>
vorn_Object *createStub(const char *, int32_t, const vorn_CreateArg *) {
  // The parentheses matter: they zero the object header before the members get their defaults.
  // Ownership passes to the object system, which gives the stub back through disposeStub.
  return &(new T())->Super;
}
template <typename T> void disposeStub(void *Obj) {
  // Deleting through the full type also frees the recorded calls.
  delete static_cast<T *>(Obj);
}

// The plugin and the stub classes are registered once per process, while objects are created anew
// for each test. The flag is set before the work starts, so a failed plugin load is not tried
// again by later tests.
void setUpLeon2Once() {
  static bool done = false;
  if (done)
    return;
  done = true;
  ASSERT_EQ(vorn_loadPlugin("Leon2SoC"), 0);
  vorn_Class *cache = vorn_registerClass("Leon2StubCache", createStub<StubCache>,
                                         disposeStub<StubCache>);
  vorn_addInterface(cache, "CacheIface", "vorn::CacheIface", &stubCacheIface(),
                    0, "");
  vorn_Class *line = vorn_registerClass("Leon2StubLine", createStub<StubLine>,
                                        disposeStub<StubLine>);
  vorn_addInterface(line, "SignalIface", "SignalIface", &StubSignal, 0, "");
  vorn_addInterface(line, "GpioBusIface", "GpioBusIface", &StubBus, 0, "");
  vorn_Class *idle = vorn_registerClass(
      "Leon2StubIdleCpu", createStub<StubIdleCpu>, disposeStub<StubIdleCpu>);
  vorn_addInterface(idle, "CpuIface", "vorn::CpuIface", &stubIdleCpuIface(), 0,
                    "");
}

// --- Fixture -----------------------------------------------------------------

class Leon2SoCTest : public GrlibTest {
protected:
  void SetUp() override {
    GrlibTest::SetUp();
    setUpLeon2Once();
  }

  /// The block on a stub processor, its interrupts wired both ways.
  void build(uint8_t Behaviour = 0) {
    // Objects are replaced on each call, and tests that call build() in a loop clear the object
    // system between passes.
    Dev = create("Leon2SoC", "leon2");
    setProp(Dev, "behaviour", Behaviour);
    Cpu = cpu("cpu0");
    // Device time is the stub processor's step count, so advance(Cpu, n) is what makes timers and
    // UART characters progress.
    vorn_setTimeSource(Dev, &Cpu->Head.Super);
    ASSERT_EQ(vorn_connect(Dev, "irqControl", &Cpu->Head.Super.Super,
                           "IrqIface"),
              0);
  }
  // Uses the interrupt number as it stands. The external interface, IrqIface, first translates the
  // line through a table, for example external 1 to internal 5.
  void raiseInternal(unsigned N) {
    auto *irq = static_cast<vorn_IrqCtrlIface *>(
        vorn_getInterface(Dev, "InternalIrqIface", 0));
    irq->raiseInterrupt(Dev, uint8_t(N));
  }
  void lowerExternal(unsigned Line) {
    auto *irq = static_cast<vorn_IrqCtrlIface *>(
        vorn_getInterface(Dev, "IrqIface", 0));
    irq->lowerInterrupt(Dev, uint8_t(Line));
  }
  // Plays the processor's part in taking an interrupt. It goes through the device's own interface,
  // so it works whatever the stub holds in IrqClient.
  void ack(unsigned Level) {
    auto *client = static_cast<vorn_IrqClientIface *>(
        vorn_getInterface(Dev, "IrqClientIface", 0));
    client->ackInterrupt(Dev, uint8_t(Level));
  }
  /// Runs a class command with one irq argument; the error text or "".
  std::string invoke(const char *Cmd, int64_t Irq) {
    vorn_CmdArg arg = {};
    arg.Name = "irq";
    arg.Type = voCOK_Int;
    arg.Integer = Irq;
    // Clears an error left by a previous command, which would otherwise be returned as the text of
    // this one.
    cl::Interp->resetError();
    if (vorn_objectInvokeCmd(Dev, &*cl::Interp, Cmd, 1, &arg) == 0)
      return "";
    return cl::Interp->isErrorPending() ? cl::Interp->getErrorMessage()
                                        : "failed";
  }
  void signal(unsigned Pin, bool High) {
    // The interface index carries the pin number, which is why raise and lower need no pin
    // argument.
    auto *sig = static_cast<vorn_SignalIface *>(
        vorn_getInterface(Dev, "SignalIface", int(Pin)));
    ASSERT_NE(sig, nullptr);
    (High ? sig->raise : sig->lower)(Dev);
  }
  // The levels now raised at the processor. This can differ from the irqSignalStatus property, for
  // example after a write to the force register.
  uint16_t presented() const { return Cpu->Raised; }

  vorn_Object *Dev = nullptr;
  StubCpu *Cpu = nullptr;
};

// --- Register window ---------------------------------------------------------

TEST_F(Leon2SoCTest, WindowWritesMergeAsTheirRegistersAllow) {
  // Each row writes one register and states what survives. IrqMask loses bits 0 and 16 because
  // there is no interrupt 0 in either half. LeonCfg ignores the write and still reads 0x7077BBD5.
  // FailStat keeps ten bits and IoDir eighteen.
  struct Case {
    uint64_t Offset;
    uint32_t Value, Expected;
  } cases[] = {
      {MemCfg1, 0xFFFFFFFF, 0x7EF80BFF},
      {MemCfg2, 0xFFFFFFFF, 0xFFF87EFF}, // bits 18:15 and 8 stay 0
      {0x08, 0xFFFFFFFF, 0xCFFFFFFF}, // bits 31:27 kept from reset
      {FailStat, 0xFFFFFFFF, 0x3FF},
      {LeonCfg, 0, 0x7077BBD5},
      {U1Status, 0xFFFFFFFF, 0x7E},     // DR never written, TS/TH kept
      {U1Control, 0xFFFFFFFF, 0x1FF},
      {U1Scaler, 0xFFFFFFFF, 0xFFF},
      {IrqMask, 0xFFFFFFFF, 0xFFFEFFFE},
      {IrqClear, 0xFFFFFFFF, 0},         // reads 0
      {IoDir, 0xFFFFFFFF, 0x3FFFF},
      {0xD0, 0xFFFFFFFF, 0x3FFFFFFE},
      {0xD4, 0xFFFFFFFF, 0x3FFFFFFF},
      {0xCC, 0x12345678, 0x12345678}, // debug UART storage
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Offset);
    // A fresh device for each row, so the expected value depends on reset state and this single
    // write.
    build();
    write(Dev, c.Offset, c.Value);
    EXPECT_EQ(read(Dev, c.Offset), c.Expected);
    vorn_objsysClearObjects();
  }
}

// Reads of holes return 0 in place of the caller's value and are reported. 0xE0 belongs in this
// list because build() selects behaviour 0 by default.
TEST_F(Leon2SoCTest, InvalidOffsetsAreReportedAndChangeNothing) {
  build();
  vorn_MemTransaction mt;
  for (uint64_t offset : {0x28u, 0x5Cu, 0x68u, 0xB0u, 0xC0u, 0xE0u, 0xE8u}) {
    SCOPED_TRACE(offset);
    EXPECT_EQ(read(Dev, offset, 2, 0xDEADBEEF, &mt), 0u);
    EXPECT_EQ(mt.Cycles, 0u);
  }
  EXPECT_EQ(line("Invalid LEON2 device address 0x000000e0").Category, 0u);
  write(Dev, 0x5C, 0xAB);
  EXPECT_EQ(logged("Invalid write of 0x000000ab to LEON2 device address "
                   "0x0000005c"),
            1);
}

TEST_F(Leon2SoCTest, NarrowAccessesAreRefusedAndReadsSetTheFailRegisters) {
  build();
  vorn_MemTransaction mt;
  // Offset 0x71 with size code 0 is a one-byte read. It is refused, and the address goes into
  // FailAddr and the kind of access into FailStat.
  read(Dev, 0x71, 0, 0x55, &mt);
  EXPECT_EQ(mt.Value, 0x55u); // the value is left alone
  EXPECT_EQ(read(Dev, FailAddr), 0x71u);
  EXPECT_EQ(read(Dev, FailStat), 0x180u); // hed, het, size code 0
  EXPECT_EQ(line("misaligned or non-word read to 71").Category, 2u);

  // Zeroed so that the refused write below would be seen if it recorded its address.
  write(Dev, FailAddr, 0);
  write(Dev, IrqMask, 0x2, 1);
  EXPECT_EQ(read(Dev, IrqMask), 0u);
  EXPECT_EQ(read(Dev, FailAddr), 0u); // a write leaves the fail registers
  EXPECT_EQ(logged("misaligned or non-word write to 90"), 1);

  // Four words at once: Value is the initiator's buffer, left alone.
  read(Dev, 0x90, (4 << 2) | 2, 0x1000, &mt);
  EXPECT_EQ(mt.Value, 0x1000u);
  // The message prints the offset in hex. The count is 1 because the earlier access to the same
  // offset was a write and has its own text.
  EXPECT_EQ(logged("misaligned or non-word read to 90"), 1);
}

// Behaviour 1 adds registers such as MemCfg4, which starts at 0x00010000 and keeps 21 bits of a
// write. Behaviour 2 takes the I/O port out of the window: reads give 0 and writes are dropped
// without a log line, although the underlying state stays reachable through properties.
TEST_F(Leon2SoCTest, BehavioursDecideTheColeRegistersAndTheIoPort) {
  build(1);
  EXPECT_EQ(read(Dev, MemCfg4), 0x00010000u);
  write(Dev, MemCfg4, 0xFFFFFFFF);
  EXPECT_EQ(read(Dev, MemCfg4), 0x001FFFFFu);
  vorn_objsysClearObjects();

  build(2);
  setProp(Dev, "gpioinout", 0x5);
  setProp(Dev, "gpiodir", 0x3); // the bank writes whatever the behaviour
  EXPECT_EQ(read(Dev, IoData), 0u);
  write(Dev, IoDir, 0xFF);
  EXPECT_EQ(prop(Dev, "gpiodir"), 0x3u);
  EXPECT_EQ(logged("Invalid"), 0);
}

// The register list is rebuilt for the behaviour in force: 39 entries under 0 and 42 under 1. A
// tool finds the bank as "default" in this interface, whereas the class lists its bank as
// "registers".
TEST_F(Leon2SoCTest, RegisterDescriptionsFollowTheBehaviour) {
  build();
  auto *regs = static_cast<vorn_RegisterIface *>(
      vorn_getInterface(Dev, "RegisterIface", 0));
  ASSERT_NE(regs, nullptr);
  EXPECT_EQ(regs->getNumberOfBanks(Dev), 1);
  const vorn_RegisterBankMetaData *bank = regs->getBankInfo(Dev, 0);
  EXPECT_STREQ(bank->Name, "default");
  EXPECT_EQ(bank->NumRegisters, 39);
  EXPECT_STREQ(bank->Registers[0].Name, "MCFG1");
  EXPECT_EQ(bank->Registers[0].Flags, 0x883u);
  EXPECT_EQ(bank->Registers[0].NumFields, 11);
  const vorn_RegisterMetaData &ccr = bank->Registers[12];
  EXPECT_STREQ(ccr.Name, "CCR");
  vorn_MemTransaction mt = transaction(ccr.Offset, 2, 0);
  mt.Pa = 0; // a tool's transaction carries the offset only
  // The read must be resolved from the offset in the transaction, since its physical address is 0
  // here.
  ccr.ReadTransaction(Dev, &mt);
  EXPECT_EQ(mt.Value, 0xFD100000u);
  setProp(Dev, "behaviour", 1);
  EXPECT_EQ(regs->getBankInfo(Dev, 0)->NumRegisters, 42);

  vorn_Class *cls = vorn_classForName("Leon2SoC");
  EXPECT_NE(vorn_getRegisterBank(cls, "registers"), nullptr);
  EXPECT_EQ(vorn_getRegisterBank(cls, "default"), nullptr);
  setProp(Dev, "uart2stat", 0xFFFFFFFF); // bank writers merge as the window
  EXPECT_EQ(read(Dev, 0x84), 0x7Eu);
  // The property write is merged like a window write, and since LeonCfg has no writable bits it
  // changes nothing.
  setProp(Dev, "leoncfg", 0);
  EXPECT_EQ(prop(Dev, "leoncfg"), 0x7077BBD5u);
}

// --- Timers ------------------------------------------------------------------

TEST_F(Leon2SoCTest, PrescalerReloadGivesTheTickLength) {
  // From a reload value of 3 a tick lasts reload + 1 cycles, so 9 gives 10. The smaller values are
  // special: 0 and 1 give 4 cycles, and 2 gives 6.
  struct Case {
    uint32_t Reload;
    int64_t Tick;
  } cases[] = {{0, 4}, {1, 4}, {2, 6}, {3, 4}, {9, 10}, {1023, 1024}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Reload);
    build();
    // Opens level 8, the first timer's interrupt, so that the underflow reaches the processor and
    // its cycle is recorded.
    write(Dev, IrqMask, 1u << 8);
    write(Dev, PrescReload, c.Reload);
    write(Dev, T1Counter, 0); // one tick to underflow
    write(Dev, T1Control, EN);
    // Stopping one cycle short and then adding one pins the underflow to the exact cycle.
    advance(Cpu, c.Tick - 1);
    EXPECT_TRUE(Cpu->RaisedAt.empty());
    advance(Cpu, 1);
    EXPECT_EQ(Cpu->RaisedAt, (Raises{{8, c.Tick}}));
    vorn_objsysClearObjects();
  }
}

// A counter of 9 underflows after 10 ticks, and with 10 cycles per tick that is cycle 100. The
// reload value 4 then gives a period of 5 ticks, or 50 cycles: 150, 200, 250. The one-shot timer
// stops with EN cleared and its counter at all ones.
TEST_F(Leon2SoCTest, TimerUnderflowsComeAtTheirCycles) {
  struct Case {
    const char *Name;
    uint32_t Control;
    std::vector<int64_t> Cycles;
    uint32_t CounterAfter, ControlAfter;
  } cases[] = {
      {"one-shot", EN, {100}, 0xFFFFFFFF, 0},
      {"reloading", EN | RL, {100, 150, 200, 250}, 0, EN | RL},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    build();
    write(Dev, PrescReload, 9);
    write(Dev, T1Counter, 9);
    write(Dev, T1Reload, 4);
    write(Dev, T1Control, c.Control);
    EXPECT_EQ(read(Dev, T1Counter), 10u); // 100 cycles left / 10
    std::vector<int64_t> at;
    // The mask is closed, so the loop polls the pending bit instead. Steps of 10 are fine enough,
    // since the expected cycles are multiples of 10, and 26 of them reach cycle 260, just past the
    // last underflow.
    for (int64_t t = 0; t < 260; t += 10) {
      advance(Cpu, 10);
      if ((prop(Dev, "irqpend") >> 8) & 1) {
        at.push_back(Cpu->Head.Super.Steps);
        // The pending bit must be cleared after each find, or the next poll would count the same
        // underflow again.
        setProp(Dev, "irqclear", 1u << 8);
      }
    }
    EXPECT_EQ(at, c.Cycles);
    EXPECT_EQ(read(Dev, T1Control), uint64_t(c.ControlAfter));
    // A running timer's counter is still moving, so the 0 in the reloading row is not compared.
    if (!(c.ControlAfter & EN)) {
      EXPECT_EQ(read(Dev, T1Counter), uint64_t(c.CounterAfter));
    }
    vorn_objsysClearObjects();
  }
}

// Writing LD alone loads 9 into the counter and still arms one underflow, 10 ticks of 10 cycles
// later. Interrupt 9 belongs to the second timer. Under behaviour 1 the stopped counter reads 0
// where behaviour 0 shows all ones.
TEST_F(Leon2SoCTest, LoadWithoutEnableStillUnderflowsAndColeStopsAtZero) {
  build(1);
  write(Dev, PrescReload, 9);
  write(Dev, T2Reload, 9);
  write(Dev, T2Control, LD);
  EXPECT_EQ(read(Dev, T2Counter), 9u);
  advance(Cpu, 100);
  EXPECT_EQ(prop(Dev, "irqpend"), 1u << 9);
  EXPECT_EQ(read(Dev, T2Counter), 0u); // COLE: 0, not all ones
}

// After 50 of 100 cycles the timer has 5 ticks left. The new prescaler keeps that number and
// stretches the ticks to 20 cycles, with one more tick for the underflow: (5 + 1) * 20 is 120
// cycles from the change.
TEST_F(Leon2SoCTest, PrescalerChangeKeepsTheTicksLeft) {
  build();
  write(Dev, PrescReload, 9);
  write(Dev, T2Counter, 9);
  write(Dev, T2Control, EN);
  advance(Cpu, 50); // 5 ticks of 10 left
  write(Dev, PrescReload, 19); // counter 5, armed as 5 + 1 ticks of 20
  // 119 cycles, one short of the underflow.
  advance(Cpu, 5 * 20 + 20 - 1);
  EXPECT_EQ(prop(Dev, "irqpend"), 0u);
  advance(Cpu, 1);
  EXPECT_EQ(prop(Dev, "irqpend"), 1u << 9);
}

// A stopped prescaler reads back the stored low bits. Once a timer runs, the value is derived from
// the time left: after 3 of 100 cycles 97 remain, and 97 % 10 gives 7.
TEST_F(Leon2SoCTest, PrescalerCounterFollowsTheRunningTimer) {
  build();
  write(Dev, PrescCounter, 0xFFFFF123);
  EXPECT_EQ(read(Dev, PrescCounter), 0x123u); // stopped: the stored bits
  write(Dev, PrescReload, 9);
  write(Dev, T1Counter, 9);
  write(Dev, T1Control, EN);
  advance(Cpu, 3);
  EXPECT_EQ(read(Dev, PrescCounter), 97u % 10);
}

// Reset does not withdraw the event posted for cycle 100. When it fires it sees the reset
// registers, so it sets the pending bit and leaves the counter at all ones, but with RL and EN
// cleared it does not arm another underflow.
TEST_F(Leon2SoCTest, TimerEventLeftPostedAcrossAResetActsOnTheResetState) {
  build();
  write(Dev, PrescReload, 9);
  write(Dev, T1Reload, 9);
  write(Dev, T1Control, LD | EN | RL);
  advance(Cpu, 50);
  resetDevice(Dev, 0);
  EXPECT_EQ(read(Dev, T1Counter), 0u);
  // Offset 0x4C resets to all ones, unlike the first timer's counter, which resets to 0.
  EXPECT_EQ(read(Dev, 0x4C), 0xFFFFFFFFu);
  advance(Cpu, 50); // the old event fires: no reload, counter all ones
  EXPECT_EQ(read(Dev, T1Counter), 0xFFFFFFFFu);
  EXPECT_EQ(read(Dev, T1Control), 0u);
  EXPECT_EQ(prop(Dev, "irqpend"), 1u << 8);
  advance(Cpu, 500);
  EXPECT_EQ(read(Dev, T1Counter), 0xFFFFFFFFu); // nothing re-armed
}

// --- UARTs -------------------------------------------------------------------

class Leon2UartTest : public Leon2SoCTest {
protected:
  // Besides the console this sets two conditions for UART 1: pin 15 is an output, which avoids the
  // direction warning when sending, and interrupt 3 is unmasked.
  void buildUart() {
    build();
    Console = serial("console");
    // Gives the console the processor's clock, so that each byte is recorded with the cycle it
    // arrived in.
    Console->Clock = &Cpu->Head.Super;
    ASSERT_EQ(vorn_connect(Dev, "uarta", &Console->Super, "SerialIface"), 0);
    write(Dev, IoDir, 1u << 15);
    write(Dev, IrqMask, 1u << 3);
  }
  StubSerial *Console = nullptr;
};

// A character lasts 8 * (scaler + 1) cycles: 8 for scaler 0 and 80 for 9. The second byte waits in
// the hold register and follows without a gap, so it arrives at 16 or 160.
TEST_F(Leon2UartTest, ScalerSetsTheCharacterTime) {
  for (uint32_t scaler : {0u, 9u}) {
    SCOPED_TRACE(scaler);
    buildUart();
    write(Dev, U1Scaler, scaler);
    write(Dev, U1Control, TE);
    write(Dev, U1Data, 'a');
    write(Dev, U1Data, 'b');
    advance(Cpu, 400);
    int64_t ch = 8 * (int64_t(scaler) + 1);
    EXPECT_EQ(Console->Bytes,
              (std::vector<std::pair<uint8_t, int64_t>>{{'a', ch},
                                                        {'b', 2 * ch}}));
    // Bits 1 and 2 are both set once the shift and hold registers have drained.
    EXPECT_EQ(read(Dev, U1Status) & 6, 6u);
    vorn_objsysClearObjects();
  }
}

// The first byte goes straight to the shift register and leaves the hold register empty, which
// raises interrupt 3 at once. The second byte waits there and the third replaces it, so the
// console gets '1' and '3'. Interrupt 3 comes again when '3' moves on after 8 cycles.
TEST_F(Leon2UartTest, ThirdByteOverwritesTheWaitingHoldByte) {
  buildUart();
  write(Dev, U1Control, TE | TI);
  write(Dev, U1Data, '1');
  EXPECT_EQ(Cpu->IrqCalls, (std::vector<std::string>{"raise(3)"}));
  write(Dev, U1Data, '2');
  write(Dev, U1Data, '3');
  EXPECT_EQ(read(Dev, U1Status) & 6, 0u);
  // Writing irqclear drops the pending bit but does not withdraw the level at the processor; the
  // write to irqpend that follows does the update.
  setProp(Dev, "irqclear", 1u << 3);
  setProp(Dev, "irqpend", 0); // lowers level 3 at the processor
  advance(Cpu, 8);
  EXPECT_EQ(Cpu->IrqCalls,
            (std::vector<std::string>{"raise(3)", "lower(3)", "raise(3)"}));
  advance(Cpu, 100);
  ASSERT_EQ(Console->Bytes.size(), 2u);
  EXPECT_EQ(Console->Bytes[0].first, '1');
  EXPECT_EQ(Console->Bytes[1].first, '3');
  EXPECT_EQ(logged("IODIR"), 0);
}

// With the speed switch on, the byte reaches the console within the register write itself, at
// cycle 0, and no interrupt is raised even though TI is set.
TEST_F(Leon2UartTest, InfiniteSpeedSendsAtOnceWithoutInterrupt) {
  buildUart();
  setProp(Dev, "infiniteUartSpeed", 1);
  write(Dev, U1Control, TE | TI);
  write(Dev, U1Data, 'x');
  ASSERT_EQ(Console->Bytes.size(), 1u);
  EXPECT_EQ(Console->Bytes[0].second, 0);
  EXPECT_TRUE(Cpu->IrqCalls.empty());
}

// One received byte can wait. When 'c' arrives before 'b' is read, it replaces it and sets the
// overrun bit, so status shows 0x11. Reading the data register returns 'c' and clears the
// data-ready bit.
TEST_F(Leon2UartTest, ReceptionOverrunsAndDropsWhenDisabled) {
  buildUart();
  auto *rx = static_cast<vorn_SerialIface *>(
      vorn_getInterface(Dev, "UartAIface", 0));
  rx->write(Dev, 'a'); // RE clear: lost
  EXPECT_EQ(read(Dev, U1Status) & 1, 0u);
  write(Dev, U1Control, RE | RI);
  rx->write(Dev, 'b');
  rx->write(Dev, 'c');
  EXPECT_EQ(read(Dev, U1Status) & 0x11, 0x11u); // DR and OV
  EXPECT_EQ(read(Dev, U1Data), uint64_t('c'));
  EXPECT_EQ(read(Dev, U1Status) & 1, 0u);
  // The pending bit also proves that RI took effect, since interrupt 3 was not raised by any
  // transmission here.
  EXPECT_EQ(prop(Dev, "irqpend"), 1u << 3);
}

// Replaces the direction set by buildUart: pin 14 becomes an output and pin 15 an input, the
// reverse of what receiving and sending need. Both accesses then log a warning.
TEST_F(Leon2UartTest, PinDirectionsThatContradictTheUartAreWarnedAbout) {
  buildUart();
  write(Dev, IoDir, 1u << 14);
  write(Dev, U1Control, TE | RE);
  write(Dev, U1Data, 'a');
  read(Dev, U1Data);
  EXPECT_EQ(line("data written to enabled UART 1, but IODIR 15 is configured "
                 "as input")
                .Category,
            2u);
  EXPECT_EQ(line("data read from enabled UART 1, but IODIR 14 is configured "
                 "as output")
                .Level,
            voLL_Warning);
}

// At the reset one byte is being shifted and another is waiting. Both are discarded, and the
// transmitter must come back empty; if it still counted as busy, 'x' would wait for a character
// that never ends. Instead 'x' starts at once and arrives at cycle 8.
TEST_F(Leon2UartTest, ResetDuringACharacterLeavesAWorkingTransmitter) {
  buildUart();
  write(Dev, U1Control, TE);
  write(Dev, U1Data, 'a');
  write(Dev, U1Data, 'b');
  resetDevice(Dev, 0);
  EXPECT_EQ(read(Dev, U1Status), 0x6u);
  // Reset cleared TE, so the transmitter has to be enabled again.
  write(Dev, U1Control, TE);
  write(Dev, U1Data, 'x'); // the shift register is empty again: starts anew
  advance(Cpu, 100);
  ASSERT_EQ(Console->Bytes.size(), 1u);
  EXPECT_EQ(Console->Bytes[0].first, 'x');
  EXPECT_EQ(Console->Bytes[0].second, 8);
  EXPECT_EQ(read(Dev, U1Status), 0x6u);
}

// --- Interrupt controller ------------------------------------------------------

TEST_F(Leon2SoCTest, InterruptActivityIsLoggedWhenAsked) {
  build();
  setProp(Dev, "config.logInterrupts", 1);
  // Without the open mask the interrupt would not be presented, and the "raising" and "lowering"
  // lines would be missing.
  write(Dev, IrqMask, 1u << 3);
  raiseInternal(3);
  ack(3);
  EXPECT_EQ(line("raising irq 3 for cpu0").Level, voLL_Info);
  EXPECT_EQ(logged("ack irq 3 from cpu0"), 1);
  EXPECT_EQ(logged("lowering irq 3 for cpu0"), 1);
  auto *ext = static_cast<vorn_IrqCtrlIface *>(
      vorn_getInterface(Dev, "IrqIface", 0));
  ext->raiseInterrupt(Dev, 1);
  EXPECT_EQ(logged("ext interrupt raised 1 (internal = 5)"), 1);
}

// The upper half of IrqMask gives lines high priority: 0x0008002C enables 2, 3 and 5 and makes 3
// high. A low line above a pending high one is held back, so 5 waits while 2 passes. In the second
// row 5 waits because it is above the high 3, even though it is below 8.
TEST_F(Leon2SoCTest, PresentedSetsFollowMaskAndPriority) {
  struct Case {
    const char *Name;
    uint32_t Mask;
    std::vector<unsigned> Raised;
    uint16_t Expected;
  } cases[] = {
      {"5 and 2 low, 3 high: 5 held back", 0x0008002C, {5, 2, 3},
       (1u << 3) | (1u << 2)},
      {"3 and 8 high, 5 low", 0x01080128, {3, 8, 5}, (1u << 3) | (1u << 8)},
      {"all low", 0x0000002C, {5, 2, 3}, (1u << 5) | (1u << 3) | (1u << 2)},
      {"masked", 0x00080008, {5, 2}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    build();
    write(Dev, IrqMask, c.Mask);
    for (unsigned n : c.Raised)
      raiseInternal(n);
    EXPECT_EQ(presented(), c.Expected);
    EXPECT_EQ(prop(Dev, "irqSignalStatus"), c.Expected);
    vorn_objsysClearObjects();
  }
}

// The processor takes the highest level it sees, so 5 has to be hidden while the high-priority 3
// is pending. Acknowledging 3 reveals 5 alongside 2, and the rest then leave in order of number.
TEST_F(Leon2SoCTest, HighPriorityInterruptIsTakenFirst) {
  build();
  EXPECT_EQ(Cpu->IrqClient.Obj, Dev); // the port wired the acknowledges back
  write(Dev, IrqMask, 0x0008002C);
  raiseInternal(5);
  raiseInternal(2);
  raiseInternal(3);
  ack(3); // the processor takes its highest level, 3
  EXPECT_EQ(presented(), (1u << 5) | (1u << 2));
  ack(5);
  EXPECT_EQ(presented(), 1u << 2);
  ack(2);
  EXPECT_EQ(presented(), 0u);
  EXPECT_EQ(prop(Dev, "irqpend"), 0u);
}

// The three registers act differently. A force write raises the level at the processor without
// touching irqSignalStatus. An acknowledge uses up the force bit before the pending one. A clear
// changes Pending alone, so the level stays up until something triggers an update, here the write
// to IrqPend.
TEST_F(Leon2SoCTest, ForceAndClearRegisters) {
  build();
  write(Dev, IrqMask, 1u << 6);
  write(Dev, IrqForce, 1u << 6);
  EXPECT_EQ(Cpu->IrqCalls, (std::vector<std::string>{"raise(6)"}));
  EXPECT_EQ(prop(Dev, "irqSignalStatus"), 0u); // raised directly

  raiseInternal(6); // now also pending
  ack(6);           // a forced interrupt: only the force bit goes
  EXPECT_EQ(read(Dev, IrqForce), 0u);
  EXPECT_EQ(read(Dev, IrqPend), 1u << 6);

  write(Dev, IrqClear, 1u << 6);
  EXPECT_EQ(read(Dev, IrqPend), 0u);
  EXPECT_EQ(presented() & (1u << 6), 1u << 6); // clear runs no update
  write(Dev, IrqPend, 0);
  EXPECT_EQ(presented(), 0u);
}

// For lines in config.levelMask an acknowledge does not clear the pending bit, since the source is
// still asserting the line. The bit goes when the line is lowered, and the presented level goes
// with it.
TEST_F(Leon2SoCTest, LevelTriggeredInputStaysPendingUntilLowered) {
  build();
  setProp(Dev, "config.levelMask", 1u << 8);
  write(Dev, IrqMask, 1u << 8);
  raiseInternal(8);
  ack(8);
  EXPECT_EQ(read(Dev, IrqPend), 1u << 8);
  auto *irq = static_cast<vorn_IrqCtrlIface *>(
      vorn_getInterface(Dev, "InternalIrqIface", 0));
  irq->lowerInterrupt(Dev, 8);
  EXPECT_EQ(read(Dev, IrqPend), 0u);
  EXPECT_EQ(presented(), 0u);
}

TEST_F(Leon2SoCTest, ExternalLinesMapThroughTheBehavioursTable) {
  build();
  write(Dev, IrqMask, 0xFFFE);
  EXPECT_EQ(invoke("raiseExternalIrq", 3), "");
  EXPECT_EQ(read(Dev, IrqPend), 1u << 7);
  lowerExternal(3);
  EXPECT_EQ(read(Dev, IrqPend), 0u);
  EXPECT_NE(invoke("raiseExternalIrq", 8), "");
  EXPECT_EQ(read(Dev, IrqPend), 0u);
  auto *ext = static_cast<vorn_IrqCtrlIface *>(
      vorn_getInterface(Dev, "IrqIface", 0));
  ext->raiseInterrupt(Dev, 8);
  EXPECT_EQ(line("external raise irq 8 ignored, extint count = 8").Category,
            1u);
  vorn_objsysClearObjects();

  build(1);
  EXPECT_EQ(invoke("raiseExternalIrq", 8), "");
  EXPECT_EQ(read(Dev, IrqPend), 1u << 15);
}

// Both commands check the number before acting on it. 31 is accepted and becomes pending although
// the processor has no such level.
TEST_F(Leon2SoCTest, InternalCommandsRefuseNumbersOutsideOneToThirtyOne) {
  build();
  for (int64_t irq : {0, 32}) {
    std::string expected = "invalid interrupt number " + std::to_string(irq) +
                           ", valid is [1, 31]";
    EXPECT_EQ(invoke("raiseInternalIrq", irq), expected);
    EXPECT_EQ(invoke("lowerInternalIrq", irq), expected);
  }
  EXPECT_EQ(read(Dev, IrqPend), 0u);
  EXPECT_EQ(invoke("raiseInternalIrq", 31), "");
  EXPECT_EQ(read(Dev, IrqPend), 1u << 31);
}

// --- Cache control and power-down ----------------------------------------------

class Leon2CacheTest : public Leon2SoCTest {
protected:
  // The caches are created but not connected, which gives a test the chance to change their
  // geometry before the device reads it.
  void buildCaches() {
    build();
    ICache = cacheOf(create("Leon2StubCache", "icache"));
    DCache = cacheOf(create("Leon2StubCache", "dcache"));
  }
  void connectCaches() {
    ASSERT_EQ(vorn_connect(Dev, "iCache", &ICache->Super, "CacheIface"), 0);
    ASSERT_EQ(vorn_connect(Dev, "dCache", &DCache->Super, "CacheIface"), 0);
    // Connecting may already cause cache calls; they are dropped so that a test sees just what its
    // own writes cause.
    ICache->Calls.clear();
    DCache->Calls.clear();
  }
  StubCache *ICache = nullptr, *DCache = nullptr;
};

TEST_F(Leon2CacheTest, ControlWritesBecomeCacheOperations) {
  using Calls = std::vector<std::string>;
  // Bits 1:0 control the instruction cache and bits 3:2 the data cache: 3 enables, 1 freezes, and
  // 0 or 2 disables. Bits 21 and 22 flush the one or the other, before the mode is applied. So
  // 0x40000C evicts and then enables the data cache, while the instruction cache is disabled.
  struct Case {
    uint32_t Value;
    Calls I, D;
  } cases[] = {
      {0x3, {"enable"}, {"disable"}},
      {0x1, {"freeze"}, {"disable"}},
      {0x200000, {"evictAll", "disable"}, {"disable"}},
      {0x40000C, {"disable"}, {"evictAll", "enable"}},
      {0x6, {"disable"}, {"freeze"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Value);
    buildCaches();
    connectCaches();
    write(Dev, CacheCtrl, c.Value);
    EXPECT_EQ(ICache->Calls, c.I);
    EXPECT_EQ(DCache->Calls, c.D);
    vorn_objsysClearObjects();
  }
}

// Geometry is encoded when the cache is connected. The instruction cache keeps the stub's 2 * 128
// * 32 bytes, so its size field is log2 of 8 KiB, which is 3. The data cache comes to 3 KiB, which
// has no such encoding: its field is 0 and a message is logged.
TEST_F(Leon2CacheTest, ConnectingACacheFillsItsGeometryFields) {
  buildCaches();
  DCache->Sets = 1;
  DCache->Ways = 3;
  DCache->LineSize = 1024; // 3 KiB
  connectCaches();
  uint32_t ccr = uint32_t(read(Dev, CacheCtrl));
  uint32_t pcr = uint32_t(read(Dev, LeonCfg));
  EXPECT_EQ((ccr >> 28) & 3, 3u); // LRU
  EXPECT_EQ((ccr >> 26) & 3, 1u); // 2 sets
  EXPECT_EQ((pcr >> 17) & 7, 3u); // 8 KiB
  EXPECT_EQ((pcr >> 15) & 3, 3u); // 8 words
  EXPECT_EQ((pcr >> 12) & 7, 0u);
  EXPECT_EQ(logged("d-cache is not a power of two KiB"), 1);
  EXPECT_EQ(logged("i-cache"), 0);
  // Reset puts back the fixed values and does not ask the connected caches again.
  resetDevice(Dev, 0);
  EXPECT_EQ(read(Dev, CacheCtrl), 0xFD100000u);
  EXPECT_EQ(read(Dev, LeonCfg), 0x7077BBD5u);
}

// The cache reports a flush through the device's interface, and bit 14 of the control register is
// set from its start to its completion. The second half shows that an acknowledged interrupt can
// freeze a cache.
TEST_F(Leon2CacheTest, FlushPendingAndFreezeOnInterrupt) {
  buildCaches();
  connectCaches();
  auto *ctrl = static_cast<vorn::CacheCtrlIface *>(
      vorn_getInterface(Dev, "DCacheCtrlIface", 0));
  ctrl->evictionInProgress(Dev);
  EXPECT_EQ(read(Dev, CacheCtrl) & 0x4000, 0x4000u);
  ctrl->evictionCompleted(Dev);
  EXPECT_EQ(read(Dev, CacheCtrl) & 0x4000, 0u);

  // The low four bits enable both caches and 0x20 requests the freeze for the data cache, so the
  // instruction cache must see no call.
  write(Dev, CacheCtrl, 0x20 | 0xF);
  ICache->Calls.clear();
  DCache->Calls.clear();
  write(Dev, IrqMask, 1u << 4);
  raiseInternal(4);
  ack(4);
  EXPECT_EQ(DCache->Calls, (std::vector<std::string>{"freeze"}));
  EXPECT_TRUE(ICache->Calls.empty());
}

// The idle request goes through the "cpu" reference, which build() leaves unconnected, so the
// first write is merely stored. Once connected, each write sends a request, even one that stores
// the same 0 again.
TEST_F(Leon2CacheTest, PowerDownSendsTheProcessorIdle) {
  build();
  write(Dev, PowerDown, 0x1234); // no processor: only stored
  EXPECT_EQ(read(Dev, PowerDown), 0x1234u);
  auto *idle = reinterpret_cast<StubIdleCpu *>(
      create("Leon2StubIdleCpu", "idlecpu"));
  ASSERT_EQ(vorn_connect(Dev, "cpu", &idle->Super, "CpuIface"), 0);
  write(Dev, PowerDown, 0);
  write(Dev, PowerDown, 0);
  EXPECT_EQ(idle->IdleRequests, 2);
}

// --- I/O port ----------------------------------------------------------------

TEST_F(Leon2SoCTest, InputSignalsRaiseTheInterruptOfTheirPin) {
  // A configuration byte holds the pin in its low five bits, 0x80 to enable it and 0x20 for the
  // rising edge. 0xA5 is therefore pin 5 raising on a rising edge. 0x85 acts on the falling edge
  // and lowers the interrupt, which has no effect here as nothing is pending.
  struct Case {
    const char *Name;
    uint32_t Config;
    bool RaiseFirst;
    std::vector<std::string> AfterFirst, AfterSecond;
  } cases[] = {
      {"0xA5: rising edge raises 5", 0xA5, true, {"raise(5)"}, {"raise(5)"}},
      {"0x85: falling edge lowers 5", 0x85, true, {}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    build();
    // Interrupt 5 is also the pin's number in both rows, since the first configuration byte serves
    // interrupt 5 here.
    write(Dev, IrqMask, 1u << 5);
    write(Dev, IoIrqCfg, c.Config);
    signal(5, true);
    EXPECT_EQ(read(Dev, IoData), 1u << 5);
    EXPECT_EQ(Cpu->IrqCalls, c.AfterFirst);
    signal(5, false);
    EXPECT_EQ(read(Dev, IoData), 0u);
    EXPECT_EQ(Cpu->IrqCalls, c.AfterSecond);
    vorn_objsysClearObjects();
  }
}

// The interrupt is raised from inside first, so the falling edge has something to take back.
TEST_F(Leon2SoCTest, FallingEdgeConfigurationLowersAPendingInterrupt) {
  build();
  write(Dev, IrqMask, 1u << 5);
  write(Dev, IoIrqCfg, 0x85);
  raiseInternal(5);
  signal(5, false);
  EXPECT_EQ(read(Dev, IrqPend), 0u);
  EXPECT_EQ(Cpu->IrqCalls, (std::vector<std::string>{"raise(5)", "lower(5)"}));
}

TEST_F(Leon2SoCTest, OutputPinsDriveTheirSignalLines) {
  build();
  std::vector<StubLine *> lines;
  for (int p = 0; p < 4; ++p) {
    std::string name = "pin" + std::to_string(p);
    lines.push_back(lineOf(create("Leon2StubLine", name.c_str())));
    std::string ref = "outSignals[" + std::to_string(p) + "]";
    ASSERT_EQ(vorn_connect(Dev, ref.c_str(), &lines[p]->Super, "SignalIface"),
              0);
  }
  signal(2, true);
  write(Dev, IoDir, 0x3);
  write(Dev, IoData, 0xF);
  EXPECT_EQ(read(Dev, IoData), 0x7u); // pin 2 keeps its input level
  EXPECT_EQ(lines[0]->Calls, (std::vector<std::string>{"raise"}));
  EXPECT_EQ(lines[1]->Calls, (std::vector<std::string>{"raise"}));
  EXPECT_TRUE(lines[2]->Calls.empty());
  EXPECT_TRUE(lines[3]->Calls.empty());
  write(Dev, IoData, 0x1);
  EXPECT_EQ(lines[1]->Calls, (std::vector<std::string>{"raise", "lower"}));
  EXPECT_EQ(lines[0]->Calls.size(), 1u);

  signal(0, false); // an output: ignored, not logged
  EXPECT_EQ(read(Dev, IoData) & 1, 1u);
  EXPECT_EQ(logged("input signal 0"), 0);
}

// With a bus connected, an output write becomes a single call with value and mask, both limited to
// the output pins. Inputs from a signal and from the bus end up in the same port value: outputs
// 0x3, pin 2 and pin 7 make 0x87.
TEST_F(Leon2SoCTest, GpioBusTakesTheOutputsInsteadOfTheLines) {
  build();
  StubLine *bus = lineOf(create("Leon2StubLine", "bus"));
  ASSERT_EQ(vorn_connect(Dev, "gpioBus", &bus->Super, "GpioBusIface"), 0);
  write(Dev, IoDir, 0x3);
  write(Dev, IoData, 0xF);
  EXPECT_EQ(bus->Calls, (std::vector<std::string>{"set(3, 3)"}));

  write(Dev, IrqMask, 1u << 7);
  // Enables pin 7 on its rising edge, so the bus change below must raise interrupt 7.
  write(Dev, IoIrqCfg, 0xA7);
  auto *client = static_cast<vorn_GpioClientIface *>(
      vorn_getInterface(Dev, "GpioClientIface", 0));
  signal(2, true);
  client->gpioBitsChanged(Dev, 1u << 7, 1u << 7);
  EXPECT_EQ(read(Dev, IoData), 0x87u); // pin 2 kept, pin 7 in
  EXPECT_EQ(read(Dev, IrqPend), 1u << 7);
}

// The two configuration words hold four bytes each, and the pin masks combine all of them. 0x82
// and 0x87 enable pins 2 and 7, giving 0x84. 0xE3 in the second word adds pin 3 and sets its level
// and polarity bits, so the mask becomes 0x8C.
TEST_F(Leon2SoCTest, ConfigurationBytesBuildThePinMasks) {
  build();
  write(Dev, IoIrqCfg, 0x00008782);
  EXPECT_EQ(prop(Dev, "gpioIrqMask"), 0x84u);
  EXPECT_EQ(prop(Dev, "gpioIrqLevel"), 0u);
  EXPECT_EQ(prop(Dev, "gpioIrqPolarity"), 0u);
  write(Dev, 0xAC, 0x00E30000);
  EXPECT_EQ(prop(Dev, "gpioIrqMask"), 0x8Cu);
  EXPECT_EQ(prop(Dev, "gpioIrqLevel"), 0x8u);
  EXPECT_EQ(prop(Dev, "gpioIrqPolarity"), 0x8u);
}

// --- Reset -------------------------------------------------------------------

TEST_F(Leon2SoCTest, ResetRestoresRegistersAndKeepsWiringState) {
  build();
  // The state below is chosen to separate what a reset restores from what it must leave alone.
  write(Dev, IrqMask, 0x2);
  raiseInternal(1);
  setProp(Dev, "inputBits", 0x10);
  write(Dev, 0xC4, 0x77);
  write(Dev, IoIrqCfg, 0x85);
  write(Dev, U1Status, 0x78);
  write(Dev, MemCfg1, 0);
  resetDevice(Dev, 1);
  // Registers return to their fixed values, except the one at 0xC4, which keeps 0x77.
  struct Case {
    uint64_t Offset;
    uint32_t Value;
  } cases[] = {{MemCfg1, 0xFF},      {MemCfg2, 0x7C400000}, {0x08, 0xC8000000},
               {CacheCtrl, 0xFD100000}, {0x4C, 0xFFFFFFFF}, {U1Status, 0x6},
               {IrqMask, 0},         {IrqPend, 0},          {IoIrqCfg, 0},
               {0xC4, 0x77}};
  for (const Case &c : cases)
    EXPECT_EQ(read(Dev, c.Offset), uint64_t(c.Value)) << c.Offset;
  EXPECT_EQ(prop(Dev, "inputBits"), 0x10u);
  EXPECT_EQ(prop(Dev, "irqSignalStatus"), 0x2u); // raises nothing
  // Level 1 stays raised at the processor although pending and mask are now 0, because the reset
  // runs no interrupt update.
  EXPECT_EQ(presented(), 0x2u);
  // The configuration register reads 0 again, yet the mask derived from 0x85 still names pin 5; it
  // is rebuilt by a write to the register, not by the reset.
  EXPECT_EQ(prop(Dev, "gpioIrqMask"), 1u << 5);
}

} // namespace
} // namespace grlibtest
} // namespace vorn
