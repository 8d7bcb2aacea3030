//===- MecTest.cpp - The ERC32 memory controller --------------------------===//
//
// The controller is driven through its window and its interfaces, wired to
// the recording stub processor, a processor that counts idle requests and
// stub consoles.
//
//===----------------------------------------------------------------------===//

#include "GrlibTestSupport.h"

#include "vorn/CpuIface.h"
#include "vorn/IrqIface.h"
#include "vorn/MemoryMappedRegisters.h"
#include "vorn/Registers.h"
#include "vorn/SerialIface.h"

namespace vorn {
namespace grlibtest::mec {
namespace {

// Byte offsets into the controller's register window, handed as they are to read() and write().
// The enum is unscoped so that its names convert to the offset argument without a cast.
enum : uint64_t {
  Mcr = 0x000,
  PowerDown = 0x008,
  IrqPend = 0x044,
  IrqMask = 0x048,
  IrqClear = 0x04C,
  IrqForce = 0x050,
  Watchdog = 0x060,
  WatchdogTrapDoor = 0x064,
  RtcCounter = 0x080,
  RtcScaler = 0x084,
  GptCounter = 0x088,
  GptScaler = 0x08C,
  TimerControl = 0x098,
  ErrorResetStatus = 0x0B0,
  UartA = 0x0E0,
  UartB = 0x0E4,
  UartStatus = 0x0E8
};
// Timer control bits of the general-purpose timer; the clock's are 8 up.
enum : uint32_t { CR = 1, CL = 2, SE = 4, SL = 8 };
// UART status bits of UART A; UART B's are 16 up.
enum : uint32_t { DR = 1, TSE = 2, THE = 4, OE = 0x40, ClearA = 0x80 };

// Super has to stay the first member: the object system is given its address, and the callbacks
// and the power-down test cast that same address back to IdleCpu.
struct IdleCpu {
  vorn_Object Super;
  int IdleRequests = 0;
};

// Every SetUp calls this, also the extra ones inside the table tests, so the static flag keeps the
// plugin load and the class registration to one per process. The flag is set before the load, so a
// failed load is not tried again.
void setUpMecOnce() {
  static bool done = false;
  if (done)
    return;
  done = true;
  ASSERT_EQ(vorn_loadPlugin("Mec"), 0);
  // Static because its address goes to vorn_addInterface and has to stay valid after this function
  // returns. Everything but enterIdleMode stays zero.
  static vorn_CpuIface iface = [] {
    vorn_CpuIface i = {};
    i.enterIdleMode = [](void *O) { ++static_cast<IdleCpu *>(O)->IdleRequests; };
    return i;
  }();
  // The creator hands out the embedded Super and the deleter casts back to IdleCpu, so the whole
  // struct is freed and not just its head.
  vorn_Class *cls = vorn_registerClass(
      "MecStubIdleCpu",
      [](const char *, int32_t, const vorn_CreateArg *) {
        return &(new IdleCpu())->Super;
      },
      [](void *O) { delete static_cast<IdleCpu *>(O); });
  vorn_addInterface(cls, "CpuIface", "vorn::CpuIface", &iface, 0, "");
}

class MecTest : public GrlibTest {
protected:
  // Also called in mid-test, after vorn_objsysClearObjects, to get a fresh device and processor
  // whose time and call records start from nothing. The plugin has to be loaded before create can
  // find the class, and the timers need the processor as their time source.
  void SetUp() override {
    GrlibTest::SetUp();
    setUpMecOnce();
    Dev = create("Mec", "mec");
    Cpu = cpu("cpu0");
    vorn_setTimeSource(Dev, &Cpu->Head.Super);
    ASSERT_EQ(vorn_connect(Dev, "irqControl", &Cpu->Head.Super.Super,
                           "IrqIface"),
              0);
  }
  // Plays the processor taking the interrupt: the controller is told the level and drops one cause
  // of it.
  void ack(unsigned Level) {
    auto *client = static_cast<vorn_IrqClientIface *>(
        vorn_getInterface(Dev, "IrqClientIface", 0));
    client->ackInterrupt(Dev, uint8_t(Level));
  }
  // Plays the far end of the serial line. The interface name picks the UART: "UartAIface" raises
  // level 4 and "UartBIface" level 5.
  void receive(const char *Iface, uint8_t Byte) {
    auto *rx = static_cast<vorn_SerialIface *>(vorn_getInterface(Dev, Iface, 0));
    ASSERT_NE(rx, nullptr);
    rx->write(Dev, Byte);
  }
  // Ref names both the new stub and the device's reference it is connected to. With its Clock set,
  // the stub records each byte with the processor cycle it arrived at, which the transmit tests
  // compare.
  StubSerial *console(const char *Ref) {
    StubSerial *s = serial(Ref);
    s->Clock = &Cpu->Head.Super;
    EXPECT_EQ(vorn_connect(Dev, Ref, &s->Super, "SerialIface"), 0);
    return s;
  }
  /// Highest level presented to the processor, 0 for none.
  unsigned highest() const {
    // __builtin_clz is undefined for 0, hence the test. The 16-bit value is widened to 32 bits
    // first: 0x1010 has 19 leading zeros, so the result is 31 - 19 = 12.
    uint16_t r = Cpu->Raised;
    return r ? 31u - unsigned(__builtin_clz(r)) : 0;
  }
  int64_t now() const { return Cpu->Head.Super.Steps; }

  // The object system owns what these two point to. After vorn_objsysClearObjects both dangle
  // until SetUp assigns them again.
  vorn_Object *Dev = nullptr;
  StubCpu *Cpu = nullptr;
};

// --- Window ------------------------------------------------------------------

TEST_F(MecTest, RegistersResetAndMergeTheirWrites) {
  // The rows share one device without a reset in between, so each Reset value also shows that the
  // earlier rows did not disturb that register. PowerDown is written after Mcr has been filled
  // with ones, and no "cpu" is connected here.
  struct Case {
    uint64_t Offset;
    uint32_t Reset, Written, Expected;
  } cases[] = {
      {Mcr, 0, 0xFFFFFFFF, 0xFFFFFFFF},
      {PowerDown, 0, 0xFFFFFFFF, 0},        // an action, reads 0
      {IrqPend, 0, 0xFFFFFFFF, 0},          // read only
      {IrqMask, 0x7FFE, 0xFFFFFFFF, 0xFFFE}, // bit 0 is no interrupt
      {IrqClear, 0, 0xFFFFFFFF, 0},
      {RtcScaler, 0, 0xFFFFFFFF, 0xFF},
      {GptScaler, 0, 0xFFFFFFFF, 0xFFFF},
      {RtcCounter, 0, 0x1234, 0},            // the reload; the count stays
      {ErrorResetStatus, 0, 0xFFFFFFFF, 0}, // power-on reset, read only
      {UartStatus, 0x00060006, 0xFFFFFFFF, 0x00060006},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Offset);
    EXPECT_EQ(read(Dev, c.Offset), c.Reset);
    write(Dev, c.Offset, c.Written);
    EXPECT_EQ(read(Dev, c.Offset), c.Expected);
  }
  EXPECT_EQ(logged("Mec:"), 0);
}

TEST_F(MecTest, UnknownOffsetsAndNarrowAccessesLogAndReadZero) {
  // SizeLog2 is 0 for a byte, 1 for a halfword and 2 for a word. The 0x04A row has word size but
  // not word alignment and gets the same refusal.
  struct Case {
    uint64_t Offset;
    unsigned SizeLog2;
    const char *Message;
  } cases[] = {
      {0x004, 2, "Mec: read of unknown register offset 0x4"},
      {0x0EC, 2, "Mec: read of unknown register offset 0xec"},
      {0x7FFFC, 2, "Mec: read of unknown register offset 0x7fffc"},
      {0x0E0, 0, "Mec: read of a non-word at offset 0xe0 refused"},
      {0x048, 1, "Mec: read of a non-word at offset 0x48 refused"},
      {0x04A, 2, "Mec: read of a non-word at offset 0x4a refused"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Message);
    vorn_MemTransaction mt;
    // The transaction starts out holding 0xDEADBEEF, so a 0 can only come from the device writing
    // it, even for a refused access.
    EXPECT_EQ(read(Dev, c.Offset, c.SizeLog2, 0xDEADBEEF, &mt), 0u);
    EXPECT_EQ(mt.Cycles, 0u);
    EXPECT_EQ(logged(c.Message), 1);
  }
  // The trailing 0 makes this a byte write; the next one has word size but no register at its
  // offset.
  write(Dev, 0x04C, 0x10, 0);
  write(Dev, 0x100, 1);
  EXPECT_EQ(logged("Mec: write of a non-word at offset 0x4c refused"), 1);
  EXPECT_EQ(logged("Mec: write of unknown register offset 0x100"), 1);
  EXPECT_EQ(read(Dev, IrqMask), 0x7FFEu); // nothing written
}

TEST_F(MecTest, RegistersArePropertiesOfTheirBank) {
  vorn_Class *cls = vorn_classForName("Mec");
  EXPECT_NE(vorn_getRegisterBank(cls, "registers"), nullptr);
  // The property and the bus reach the same stored word. uartstat shows the idle state of both
  // UARTs: TSE | THE = 6 for A, and the same 16 bits up for B.
  setProp(Dev, "imr", 0x1000);
  EXPECT_EQ(read(Dev, IrqMask), 0x1000u);
  EXPECT_EQ(prop(Dev, "uartstat"), 0x00060006u);
}

// --- Interrupts --------------------------------------------------------------

TEST_F(MecTest, ForcedAndPendingInterruptsReachTheProcessorUnlessMasked) {
  write(Dev, IrqForce, 0x1010); // 4 and 12, both masked at reset
  EXPECT_EQ(Cpu->Raised, 0u);
  // A set mask bit holds its level back, so this opens 12 alone. The force bits were stored while
  // masked and take effect as soon as the mask lets them through.
  write(Dev, IrqMask, ~0x1000u);
  EXPECT_EQ(highest(), 12u);
  write(Dev, IrqMask, 0);
  EXPECT_EQ(Cpu->Raised, 0x1010u);
  EXPECT_EQ(read(Dev, IrqForce), 0x1010u);

  ack(12); // a forced interrupt clears its force bit
  EXPECT_EQ(read(Dev, IrqForce), 0x0010u);
  EXPECT_EQ(highest(), 4u);
  write(Dev, IrqForce, 0);
  EXPECT_EQ(Cpu->Raised, 0u);
  // The processor is told of changes only: opening the mask for 4 does not raise 12 again. 12
  // comes first because its mask bit was opened first; its lower comes from the acknowledge, the
  // one of 4 from the write to IrqForce.
  EXPECT_EQ(Cpu->IrqCalls,
            (std::vector<std::string>{"raise(12)", "raise(4)", "lower(12)",
                                      "lower(4)"}));
}

TEST_F(MecTest, AcknowledgeAndClearTakePendingBits) {
  write(Dev, IrqMask, 0);
  receive("UartAIface", 'x'); // pending 4
  // Count 0 with the scaler at its reset value 0 runs out after (0 + 1) * (0 + 1) = 1 cycle, the
  // shortest way to a pending 12.
  write(Dev, GptCounter, 0);
  write(Dev, TimerControl, CL | SE);
  advance(Cpu, 1); // pending 12
  EXPECT_EQ(read(Dev, IrqPend), 0x1010u);
  EXPECT_EQ(highest(), 12u);

  ack(12);
  EXPECT_EQ(read(Dev, IrqPend), 0x0010u);
  EXPECT_EQ(highest(), 4u);
  write(Dev, IrqClear, 0xFFFFFFFF);
  EXPECT_EQ(read(Dev, IrqPend), 0u);
  EXPECT_EQ(Cpu->Raised, 0u);

  // A level both pending and forced needs two acknowledges.
  receive("UartAIface", 'y');
  // The level is now held by a pending bit and a force bit. The first acknowledge takes one of
  // them, so 4 is still presented until the second.
  write(Dev, IrqForce, 0x10);
  ack(4);
  EXPECT_EQ(highest(), 4u);
  ack(4);
  EXPECT_EQ(Cpu->Raised, 0u);
}

TEST_F(MecTest, PowerDownIdlesTheProcessorOnlyWhenEnabled) {
  vorn_Object *idle = create("MecStubIdleCpu", "idle");
  ASSERT_EQ(vorn_connect(Dev, "cpu", idle, "CpuIface"), 0);
  // Bit 0 of Mcr is still clear, so the request is dropped and not remembered: setting the bit
  // later leaves the counter at 0 until the next write.
  write(Dev, PowerDown, 1);
  EXPECT_EQ(reinterpret_cast<IdleCpu *>(idle)->IdleRequests, 0);
  write(Dev, Mcr, 1);
  // Writing 0 idles the processor as well; the write itself is the request, whatever its value.
  write(Dev, PowerDown, 0);
  EXPECT_EQ(reinterpret_cast<IdleCpu *>(idle)->IdleRequests, 1);
}

// --- Timers ------------------------------------------------------------------

TEST_F(MecTest, TimersReachZeroAfterScalerTimesCounterCycles) {
  // The expected time is (Count + 1) * (Scale + 1) cycles: 9 and 4 give 10 * 5 = 50, 99 and 24
  // give 100 * 25 = 2500. In the last row the clock's scaler keeps 8 bits of 0x1FF, so a tick is
  // 256 cycles. Shift moves the control bits to the timer's own field.
  struct Case {
    uint64_t Counter, Scaler;
    unsigned Shift, Irq;
    uint32_t Count, Scale;
    int64_t Cycles;
  } cases[] = {
      {GptCounter, GptScaler, 0, 12, 0, 0, 1},
      {GptCounter, GptScaler, 0, 12, 9, 0, 10},
      {GptCounter, GptScaler, 0, 12, 9, 4, 50},
      {GptCounter, GptScaler, 0, 12, 2, 0xFFFF, 3 * 65536},
      {RtcCounter, RtcScaler, 8, 13, 0, 0, 1},
      {RtcCounter, RtcScaler, 8, 13, 99, 24, 2500},
      {RtcCounter, RtcScaler, 8, 13, 1, 0x1FF, 2 * 256}, // 8-bit scaler
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Cycles);
    write(Dev, IrqMask, 0);
    write(Dev, c.Scaler, c.Scale);
    write(Dev, c.Counter, c.Count);
    // Scaler and counter have to be written first, since CL and SL load the values stored at that
    // moment and SE starts the timer with them.
    write(Dev, TimerControl, (CL | SE | SL) << c.Shift);
    EXPECT_EQ(read(Dev, c.Counter), c.Count);
    // One cycle early the count already reads 0 but nothing is raised: the count of zero still
    // lasts a full scaler period. That is where the + 1 on the count comes from.
    advance(Cpu, c.Cycles - 1);
    EXPECT_EQ(Cpu->Raised, 0u);
    EXPECT_EQ(read(Dev, c.Counter), 0u);
    advance(Cpu, 1);
    EXPECT_EQ(highest(), c.Irq);
    // Without reload the timer stops at zero.
    EXPECT_EQ(read(Dev, TimerControl), 0u);
    // Ten more periods bring no second call, so the timer has really stopped and does not merely
    // hide its enable bit.
    advance(Cpu, 10 * c.Cycles);
    EXPECT_EQ(Cpu->IrqCalls.size(), 1u);
    // The next row needs a new time origin and empty records, so everything is rebuilt. From here
    // to the end of SetUp, Dev and Cpu are stale.
    vorn_objsysClearObjects();
    SetUp();
  }
}

TEST_F(MecTest, ReloadingTimerRunsPeriodicallyAndStopsWhenDisabled) {
  write(Dev, IrqMask, 0);
  write(Dev, RtcScaler, 9);
  write(Dev, RtcCounter, 4); // 50 cycles a period
  write(Dev, TimerControl, (CR | CL | SE | SL) << 8);
  // The two load bits act once and do not read back; reload and enable do.
  EXPECT_EQ(read(Dev, TimerControl), (CR | SE) << 8);
  for (int period = 1; period <= 3; ++period) {
    advance(Cpu, 50);
    EXPECT_EQ(highest(), 13u);
    // The acknowledge takes level 13 away, so the next round's highest() can pass only through a
    // new timeout.
    ack(13);
  }
  EXPECT_EQ(Cpu->RaisedAt.size(), 3u);
  // The third raise falls at cycle 3 * 50 = 150, so the reload adds no cycle of its own between
  // periods.
  EXPECT_EQ(Cpu->RaisedAt[2].second, 150);
  advance(Cpu, 25);
  EXPECT_EQ(read(Dev, RtcCounter), 2u); // 25 cycles left: two ticks and part
  write(Dev, TimerControl, CR << 8);    // stop: the count is kept
  advance(Cpu, 1000);
  EXPECT_EQ(read(Dev, RtcCounter), 2u);
  EXPECT_EQ(Cpu->RaisedAt.size(), 3u);
  write(Dev, TimerControl, (CR | SE) << 8); // resume from the count
  // The count was kept at 2 but the part of a tick was not: the resumed timer needs (2 + 1) * 10 =
  // 30 cycles, where 25 were left before the stop.
  advance(Cpu, 29);
  EXPECT_EQ(Cpu->RaisedAt.size(), 3u);
  advance(Cpu, 1);
  EXPECT_EQ(Cpu->RaisedAt.size(), 4u);
}

TEST_F(MecTest, WatchdogTimesOutWithInterrupt15UnlessStopped) {
  write(Dev, IrqMask, 0);
  // The scaler sits in the upper half and the count in the lower: (3 + 1) * (9 + 1) = 40. The read
  // gives back the count alone.
  write(Dev, Watchdog, (3u << 16) | 9); // 40 cycles
  EXPECT_EQ(read(Dev, Watchdog), 9u);
  advance(Cpu, 39);
  EXPECT_EQ(Cpu->Raised, 0u);
  advance(Cpu, 1);
  EXPECT_EQ(highest(), 15u);
  ack(15);

  // With the upper half 0 the scaler divides by one, hence 10 cycles. This write also starts the
  // watchdog again after its timeout.
  write(Dev, Watchdog, 9); // restart, 10 cycles
  advance(Cpu, 5);
  // The write comes halfway through the 10 cycles and stops the watchdog; the 100 cycles that
  // follow would otherwise add a second raise.
  write(Dev, WatchdogTrapDoor, 0);
  advance(Cpu, 100);
  EXPECT_EQ(Cpu->RaisedAt.size(), 1u);
}

// --- UARTs -------------------------------------------------------------------

TEST_F(MecTest, TransmittedCharactersTakeTheirTimeAndRaiseTheInterrupt) {
  struct Case {
    // Inside the loop, Mcr alone is the register offset and c.Mcr the value to write. A character
    // takes 640 cycles, halved by bit 19 and multiplied by one more than the number at bit 24: 3
    // gives 640 * 4 = 2560, and bit 19 with 1 gives 320 * 2 = 640.
    uint32_t Mcr;
    int64_t Cycles;
  } cases[] = {{0, 640}, {1u << 19, 320}, {3u << 24, 2560},
               {(1u << 19) | (1u << 24), 640}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Mcr);
    StubSerial *a = console("uarta");
    write(Dev, IrqMask, 0);
    write(Dev, Mcr, c.Mcr);
    // With the transmitter idle the byte passes straight on to the shift register, so the hold
    // register is empty again at once and interrupt 4 comes without time passing.
    write(Dev, UartA, 'h');
    EXPECT_EQ(read(Dev, UartStatus), 0x00060004u); // A's shift register busy
    EXPECT_EQ(highest(), 4u); // the hold register emptied
    ack(4);
    // 'h' still occupies the shift register, so 'i' stays in the hold register. Neither THE nor
    // TSE is set for A, and no interrupt follows yet.
    write(Dev, UartA, 'i');
    EXPECT_EQ(read(Dev, UartStatus), 0x00060000u); // hold full too
    EXPECT_EQ(Cpu->Raised, 0u);
    // At c.Cycles 'h' is out and 'i' moves up, which empties the hold register and raises the
    // second interrupt. The end of 'i' raises none, so the total stays at two.
    advance(Cpu, 2 * c.Cycles);
    EXPECT_EQ(a->Bytes, (std::vector<std::pair<uint8_t, int64_t>>{
                            {'h', c.Cycles}, {'i', 2 * c.Cycles}}));
    EXPECT_EQ(read(Dev, UartStatus), 0x00060006u);
    EXPECT_EQ(Cpu->RaisedAt.size(), 2u);
    EXPECT_EQ(Cpu->RaisedAt[1].second, c.Cycles);
    vorn_objsysClearObjects();
    SetUp();
  }
}

// What a snapshot stores and restores: the properties are the stored words
// and the state no register shows as it is, and writing them acts on
// nothing (no byte sent, no character started).
TEST_F(MecTest, PropertiesHoldTheStateAndWritingThemActsOnNothing) {
  StubSerial *a = console("uarta");
  write(Dev, IrqMask, 0);
  write(Dev, UartA, 'h');
  write(Dev, UartA, 'i');
  EXPECT_EQ(prop(Dev, "uartaShift"), uint32_t('h'));
  EXPECT_EQ(prop(Dev, "uartaHold"), uint32_t('i'));
  // Level 4 was raised when 'h' left the hold register and has not been acknowledged, so bit 4 is
  // the signalled state that has to be stored.
  EXPECT_EQ(prop(Dev, "irqSignalStatus"), 1u << 4);

  // The characters are swapped under a running transmission. Its timing is untouched: 'H' leaves
  // at 640, the end set by the original write, and 'I' one character time later.
  setProp(Dev, "uartaShift", 'H');
  setProp(Dev, "uartaHold", 'I');
  setProp(Dev, "uartstat", 0x00060000);
  // A bus write to the same register would send the byte. The received byte is stored apart from
  // the hold register, so 'I' is still there afterwards.
  setProp(Dev, "uartadata", 'x'); // the received byte, not one to send
  EXPECT_EQ(read(Dev, UartA), uint32_t('x'));
  EXPECT_TRUE(a->Bytes.empty());
  advance(Cpu, 2 * 640);
  EXPECT_EQ(a->Bytes, (std::vector<std::pair<uint8_t, int64_t>>{
                          {'H', 640}, {'I', 2 * 640}}));

  // While the timer is stopped the counter register shows this kept count. gptc is the reload
  // value, which a read of the counter does not show.
  setProp(Dev, "gptStoppedCount", 77);
  EXPECT_EQ(read(Dev, GptCounter), 77u);
  setProp(Dev, "gptc", 5);
  EXPECT_EQ(read(Dev, GptCounter), 77u); // the reload value only
}

TEST_F(MecTest, InfiniteSpeedSendsAtOnce) {
  StubSerial *b = console("uartb");
  setProp(Dev, "infiniteUartSpeed", 1);
  write(Dev, IrqMask, 0);
  // Only the low 8 bits go out, so 0x1FF arrives as 0xFF, and at cycle 0, as no time is advanced.
  // Both transmitter bits are set again right away, and level 5 is UART B's.
  write(Dev, UartB, 0x1FF);
  EXPECT_EQ(b->Bytes, (std::vector<std::pair<uint8_t, int64_t>>{{0xFF, 0}}));
  EXPECT_EQ(read(Dev, UartStatus), 0x00060006u);
  EXPECT_EQ(highest(), 5u);
}

TEST_F(MecTest, ReceivedBytesSetDataReadyAndOverrun) {
  write(Dev, IrqMask, 0);
  receive("UartBIface", 'q');
  EXPECT_EQ(read(Dev, UartStatus), 0x00070006u);
  EXPECT_EQ(highest(), 5u);
  // Reading the data register clears DR, as the status read after it shows.
  EXPECT_EQ(read(Dev, UartB), uint32_t('q'));
  EXPECT_EQ(read(Dev, UartStatus), 0x00060006u);

  // The second byte arrives before the first is read: it replaces it and sets OE. Reading the data
  // clears DR but leaves OE, which goes only with a write of ClearA.
  receive("UartAIface", '1');
  receive("UartAIface", '2');
  EXPECT_EQ(read(Dev, UartStatus), 0x00060006u | DR | OE);
  EXPECT_EQ(read(Dev, UartA), uint32_t('2'));
  EXPECT_EQ(read(Dev, UartStatus), 0x00060006u | OE);
  write(Dev, UartStatus, ClearA << 16); // B's clear leaves A alone
  EXPECT_EQ(read(Dev, UartStatus), 0x00060006u | OE);
  write(Dev, UartStatus, ClearA);
  EXPECT_EQ(read(Dev, UartStatus), 0x00060006u);
}

TEST_F(MecTest, DeviceResetStopsTimersAndRestoresRegisters) {
  write(Dev, IrqMask, 0);
  write(Dev, GptCounter, 10);
  // With count 10 and scaler 0 this timer would run out every 11 cycles, about 90 times in the
  // 1000 cycles advanced after the reset.
  write(Dev, TimerControl, CR | CL | SE);
  write(Dev, IrqForce, 0x20);
  EXPECT_EQ(highest(), 5u);
  auto *dev = static_cast<vorn_DeviceIface *>(
      vorn_getInterface(Dev, "DeviceIface", 0));
  dev->reset(Dev, 0);
  EXPECT_EQ(read(Dev, IrqMask), 0x7FFEu);
  EXPECT_EQ(read(Dev, IrqForce), 0u);
  EXPECT_EQ(read(Dev, TimerControl), 0u);
  EXPECT_EQ(Cpu->Raised, 0u);
  advance(Cpu, 1000);
  // The reset has masked level 12 again, so a timer still running would not show at the processor;
  // the pending register is where it would be seen.
  EXPECT_EQ(read(Dev, IrqPend), 0u);
}

} // namespace
} // namespace grlibtest::mec
} // namespace vorn
