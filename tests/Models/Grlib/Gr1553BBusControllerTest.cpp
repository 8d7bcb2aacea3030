//===- Gr1553BBusControllerTest.cpp - GR1553B lists and transfers ---------===//
//
// The controller runs lists laid out in RAM against terminals on the real
// bus; each test reads back what the terminals received and when, and the
// result words written into the descriptors.
//
//===----------------------------------------------------------------------===//

#include "Gr1553BTestSupport.h"

namespace vorn {
namespace grlibtest {
namespace {

// Descriptors take 16 bytes each and the result word is at offset 12, so the tests place elements
// at List + 16, List + 32 and read results back from List + 12. Buffer starts 4 KiB above List.
constexpr uint32_t List = 0x40001000, Buffer = 0x40002000;
constexpr uint32_t SuspendAlways = 0x800000FF; // "or" branch, C = 0xFF
// The top five bits name the terminal: 0x2C11 is address 5 with bits 10, 4 and 0 set, 0x3208 is
// address 6 with bits 9 and 3 set. The two flag patterns differ, so a result word shows which
// terminal's status went into which field.
constexpr uint16_t Rt5Status = 0x2C11, Rt6Status = 0x3208;

// Formats data words the way the trace prints them, each with a leading blank: words(2, 0x1000)
// gives " 0x1000 0x1001". The blank, "0x", four digits and the terminator fill the eight bytes of
// the buffer exactly, so values have to stay below 0x10000.
std::string words(unsigned Count, uint16_t First, unsigned Step = 1) {
  std::string text;
  char word[8];
  for (unsigned i = 0; i < Count; ++i) {
    std::snprintf(word, sizeof word, " 0x%04x", unsigned(First + i * Step));
    text += word;
  }
  return text;
}

// Makes the device the bus controller and puts two scripted terminals on the bus, which answer
// with the status stored in them. A test lays out its list, calls start() and lets simulated time
// pass with run().
class Gr1553BBcTest : public Gr1553BTest {
protected:
  void SetUp() override {
    Gr1553BTest::SetUp();
    setBc(Dev);
    Rt5 = terminal("rt5", 5);
    Rt5->Status = Rt5Status;
    Rt6 = terminal("rt6", 6);
    Rt6->Status = Rt6Status;
    setProp(Dev, "config.interrupt", 6);
  }
  // The head address has to be stored before the action write, because the device reads the first
  // element within that write: a list that opens with a suspend branch is already suspended when
  // start() returns.
  void start(uint32_t Head = List) {
    write(Dev, RegBcNext, Head);
    write(Dev, RegBcAction, BcStart);
  }
  void fill(unsigned Count, uint16_t First) {
    for (unsigned i = 0; i < Count; ++i)
      poke16(Buffer + 2 * i, uint16_t(First + i));
  }
  // State of the primary list, from the low three bits of the status register. The tests meet 0
  // before a start, 2 between transfers, 3 when suspended and 4 while waiting for a trigger.
  unsigned primary() { return unsigned(read(Dev, RegBcStatCfg) & 7); }

  Peer *Rt5 = nullptr;
  Peer *Rt6 = nullptr;
};

// Word 1 holds the first command word in bits 15:0, and a second terminal's address in bits 25:21
// with its sub-address in bits 20:16. For example, 0x00C22822 is a two-word receive command for
// terminal 5, sub-address 1, fed by terminal 6, sub-address 2. Sub-addresses 0 and 31 both select
// mode codes, as 0x2C10 and 0x2FF0 show.
TEST_F(Gr1553BBcTest, TransferTypeOfEveryFormat) {
  // Indexed by Case::Type, so the order of the names has to match the type numbers 0 to 9.
  static const char *const Names[] = {
      "DataBCtoRT",      "DataRTtoBC",      "DataRTtoRT",
      "ModeNoData",      "ModeRTtoBC",      "ModeBCtoRT",
      "BcastDataBCtoRT", "BcastDataRTtoRT", "BcastModeNoData",
      "BcastModeBCtoRT"};
  struct Case {
    uint32_t Word1;
    unsigned Type; ///< 10: invalid
  };
  const Case Cases[] = {
      {0x00002822, 0},  {0x00002C22, 1},  {0x00C22822, 2},  {0x00C22C22, 10},
      {0x00002C02, 3},  {0x00002C08, 3},  {0x00002C09, 10}, {0x00002C10, 4},
      {0x00002C12, 4},  {0x00002C13, 4},  {0x00002C11, 10}, {0x00002811, 5},
      {0x00002814, 5},  {0x00002815, 5},  {0x00002802, 10}, {0x00002BF2, 10},
      {0x0000F822, 6},  {0x00C2F822, 7},  {0x001FF822, 10}, {0x0000FC01, 8},
      {0x0000FFF1, 8},  {0x0000F811, 9},  {0x0000F802, 9},  {0x00032C22, 10},
      {0x00002FF0, 4},
  };
  for (const Case &c : Cases) {
    SCOPED_TRACE(c.Word1);
    resetDevice(Dev, 0);
    // logged() counts matching messages, so those of earlier rows have to go before a count of 1
    // means anything.
    Log.clear();
    element(List, 0, c.Word1, Buffer);
    element(List + 16, SuspendAlways, 0);
    start();
    run(1000);
    if (c.Type == 10) {
      EXPECT_EQ(logged("Invalid transfer descriptor:"), 1);
      // An invalid descriptor still gets a result word, with status 1 in its low bits.
      EXPECT_EQ(peek(List + 12), 1u);
    } else {
      EXPECT_EQ(logged(std::string("* Bus transaction ") + Names[c.Type] +
                       " starting at"),
                1);
    }
    // Stops the list, so that nothing of this row is still active when the next one resets the
    // device.
    write(Dev, RegBcAction, 0x15520004);
  }
}

// Times follow from 20 us per word: a command is heard at 20, two data words after it at 60, and
// 32 words at 20 + 32 * 20 = 660. The scripted terminals answer without delay, which is why data
// from terminal 6 arrives at 40, together with its command.
TEST_F(Gr1553BBcTest, EachTransferFormatOnTheBus) {
  struct Case {
    const char *Name;
    uint32_t Word1;
    Trace Heard;
    // Bits 10:0 of the status show up as flags in bits 15:8: bits 10, 4 and 0 of 0x2C11 become 15,
    // 12 and 8, giving 0x9100. In a transfer between terminals the transmitter's flags use bits
    // 23:16, so 0x3208 adds 0x480000. A broadcast receiver sends no status and leaves its field at
    // 0.
    uint32_t Result;
    // Words the transfer does not touch keep the fill pattern. "RT to BC" stores three words and
    // finds 0x1003 intact behind them; "RT to RT" leaves the buffer alone, since its data passes
    // between the terminals.
    std::vector<uint16_t> Stored; ///< buffer after the transfer
  };
  const std::string d2 = " 0x1000 0x1001";
  const Case Cases[] = {
      {"BC to RT", 0x2822,
       {"20 rt5 <- cmd 0x2822", "60 rt5 <- data" + d2}, 0x9100, {}},
      {"BC to RT, 32 words", 0x2820,
       {"20 rt5 <- cmd 0x2820", "660 rt5 <- data" + words(32, 0x1000)},
       0x9100, {}},
      {"RT to BC", 0x2C23, {"20 rt5 <- cmd 0x2c23"}, 0x9100,
       {0x0500, 0x0501, 0x0502, 0x1003}},
      {"RT to RT", 0x00C22822,
       {"20 rt5 <- cmd 0x2822", "40 rt6 <- cmd 0x3442",
        "40 rt5 <- data 0x0600 0x0601"},
       0x489100, {0x1000, 0x1001}},
      {"mode 2", 0x2C02, {"20 rt5 <- cmd 0x2c02"}, 0x9100, {}},
      {"mode 17", 0x2811,
       {"20 rt5 <- cmd 0x2811", "40 rt5 <- data 0x1000"}, 0x9100, {}},
      {"mode 18", 0x2C12, {"20 rt5 <- cmd 0x2c12"}, 0x9100, {0x0500, 0x1001}},
      {"mode 19", 0x2C13, {"20 rt5 <- cmd 0x2c13"}, 0x9100, {0x0500}},
      {"broadcast", 0xF822,
       {"20 rt5 <- cmd 0xf822", "20 rt6 <- cmd 0xf822",
        "60 rt5 <- data" + d2, "60 rt6 <- data" + d2},
       0, {}},
      {"broadcast mode 1", 0xFC01,
       {"20 rt5 <- cmd 0xfc01", "20 rt6 <- cmd 0xfc01"}, 0, {}},
      {"broadcast RT to RT", 0x00C2F822,
       {"20 rt5 <- cmd 0xf822", "20 rt6 <- cmd 0xf822",
        "40 rt6 <- cmd 0x3442", "40 rt5 <- data 0x0600 0x0601",
        "40 rt6 <- data 0x0600 0x0601"},
       0x480000, {0x1000}},
  };
  for (const Case &c : Cases) {
    SCOPED_TRACE(c.Name);
    trace().clear();
    resetDevice(Dev, 0);
    // Restores the pattern that the previous row may have overwritten; the expected data and the
    // untouched words both rely on it.
    fill(32, 0x1000);
    element(List, 0, c.Word1, Buffer);
    element(List + 16, SuspendAlways, 0);
    uint64_t t0 = nowUs();
    start();
    run(1000);
    Trace heard;
    for (const std::string &line : trace()) {
      size_t blank = line.find(' ');
      // Trace lines begin with the absolute time. Subtracting t0 makes rows comparable wherever
      // they run: with t0 at 1000, "1020 rt5 <- cmd 0x2822" becomes "20 rt5 <- cmd 0x2822".
      heard.push_back(std::to_string(std::stoull(line.substr(0, blank)) - t0) +
                      line.substr(blank));
    }
    EXPECT_EQ(heard, c.Heard);
    EXPECT_EQ(peek(List + 12), c.Result);
    for (size_t i = 0; i < c.Stored.size(); ++i)
      EXPECT_EQ(peek16(Buffer + 2 * i), c.Stored[i]) << i;
    // The closing branch has suspended the list and the bus state is back at 0, the idle state
    // that the next transfer needs.
    EXPECT_EQ(primary(), 3u);
    EXPECT_EQ(prop(Dev, "internal.bc.busState"), 0u);
  }
  EXPECT_EQ(errors(), std::vector<std::string>{});
}

// Slot times count in units of 4 us, so 250 is 1000 us. The second element starts at 1000 and has
// no slot, so the third follows at 1020 and is heard at 1040. Its 500 us still count from the grid
// point 1000, not from 1020: the fourth starts at 1500 and is heard at 1520.
TEST_F(Gr1553BBcTest, SlotsKeepTheirGridAndASlotOfZeroRunsOnAtOnce) {
  element(List, 250, 0x2C02);      // 1 ms slot
  element(List + 16, 0, 0x2C02);   // slot 0
  element(List + 32, 125, 0x2C02); // 500 us
  element(List + 48, 0, 0x3402);
  element(List + 64, SuspendAlways, 0);
  start();
  run(3000);
  EXPECT_EQ(trace(), (Trace{"20 rt5 <- cmd 0x2c02", "1020 rt5 <- cmd 0x2c02",
                            "1040 rt5 <- cmd 0x2c02",
                            "1520 rt6 <- cmd 0x3402"}));
}

// The low byte of the branch word is C, checked against the status in the low bits of the result;
// bits 23:8 mask the flags above it. With 0x82000101 and result 0x102, status 2 does not fit C =
// 1, but bit 8 is masked and set, so "or" jumps. The "and" form 0x83000101 fails on the same
// result.
TEST_F(Gr1553BBcTest, BranchConditionsOnTheResultWord) {
  struct Case {
    uint32_t Branch; ///< word 0 of a jump branch
    uint32_t Result; ///< the result word the walk sees
    bool Taken;
  };
  const Case Cases[] = {
      {0x820000FF, 0, true},        // or, C = 0xFF: always
      {0x82000000, 0, true},        // or, C = 0: status 0 fits
      {0x82000000, 1, false},       // status 1 not in C
      {0x82000001, 1, true},
      {0x82000001, 2, false},
      {0x82000101, 0x102, true},    // or: a masked status bit set
      {0x82000101, 0x202, false},
      {0x83000100, 0x100, true},    // and: bits equal, status 0 fits
      {0x83000101, 0x102, false},   // and: bits equal, status 2 does not
      {0x83000300, 0x100, false},   // and: not all bits
      {0x83FFFF07, 0xFFFF07, true},
  };
  for (const Case &c : Cases) {
    SCOPED_TRACE(c.Branch);
    SCOPED_TRACE(c.Result);
    trace().clear();
    resetDevice(Dev, 0);
    // A taken branch reaches the command for terminal 6 at List + 64; otherwise the walk falls
    // through to the one for terminal 5 at List + 16. The terminal heard tells the outcome.
    element(List, c.Branch, List + 64);
    element(List + 16, 0, 0x2C02);
    element(List + 32, SuspendAlways, 0);
    element(List + 64, 0, 0x3402);
    element(List + 80, SuspendAlways, 0);
    // The branch looks at the result word held in the device. It has to be set after the reset,
    // which clears it, and before the start, which evaluates the branch.
    setProp(Dev, "internal.bc.tldesc.w3", c.Result);
    start();
    run(200);
    // Asserted, because the next check indexes the first trace line.
    ASSERT_EQ(trace().size(), 1u);
    EXPECT_NE(trace()[0].find(c.Taken ? "rt6" : "rt5"), std::string::npos)
        << trace()[0];
  }
}

TEST_F(Gr1553BBcTest, SuspendBranchesStopTheirList) {
  element(List, 0x800000FF, 0); // suspend
  start();
  // No time has passed: branches are handled within the action write.
  EXPECT_EQ(primary(), 3u);
  EXPECT_EQ(read(Dev, 0x68), List);
  element(List + 0x100, 0x800000FF, 0);
  write(Dev, RegBcAsyncNext, List + 0x100);
  write(Dev, RegBcAction, BcAsyncStart);
  // Bits 9:8 hold the state of the asynchronous list. A suspend branch takes it back to 0,
  // stopped, whereas the primary list goes to 3.
  EXPECT_EQ((read(Dev, RegBcStatCfg) >> 8) & 3, 0u);
  EXPECT_EQ(logged("Suspend branch in async transfer list stops the "
                   "processing of the async list."),
            1);
  EXPECT_EQ(read(Dev, 0x6C), List + 0x100);
}

// A walk that closes on itself is resumed one word time, 20 us, later. Within 100 us it meets the
// loop at 0, 20, 40, 60, 80 and 100, hence six messages. Without that pause the walk would go
// round forever at a single point of simulated time.
TEST_F(Gr1553BBcTest, BranchLoopLetsSimulatedTimePass) {
  element(List, 0x820000FF, List); // jumps to itself
  start();
  run(100);
  EXPECT_EQ(logged("Transfer list branches form a loop: the walk goes on one "
                   "word time later"),
            6);
  // The element is read anew on each pass, so replacing it in RAM takes effect at the next one:
  // the walk at 120 finds a transfer, and its command is heard at 140.
  element(List, 0, 0x2C02); // the target breaks the loop
  element(List + 16, SuspendAlways, 0);
  run(100);
  EXPECT_EQ(trace(), (Trace{"140 rt5 <- cmd 0x2c02"}));
}

TEST_F(Gr1553BBcTest, DummyTransferWritesItsResultAndRaisesTheEvent) {
  write(Dev, RegIrqEnable, 1);
  // Bit 31 of word 1 makes this a dummy and bit 27 of word 0 asks for the event on completion. The
  // bus stays quiet, yet the result word, the event and the ring position are produced as for a
  // real transfer.
  element(List, 1u << 27, 0x80002822, Buffer);
  element(List + 16, SuspendAlways, 0);
  start();
  run(100);
  EXPECT_TRUE(trace().empty());
  EXPECT_EQ(peek(List + 12), 0u);
  EXPECT_EQ(read(Dev, RegIrq), 1u);
  EXPECT_EQ(read(Dev, RegBcTrigIrqRingPos), List);
  EXPECT_EQ(Cpu->IrqCalls, (std::vector<std::string>{"raise(6)"}));
}

TEST_F(Gr1553BBcTest, InterruptOnCompletionNeedsTheEnableBit) {
  element(List, 1u << 27, 0x2C02);
  element(List + 16, 1u << 27, 0x2C02);
  element(List + 32, SuspendAlways, 0);
  start();
  // The first transfer is over at 20 us and the second is heard at 40, so 30 falls between the
  // two.
  run(30);
  EXPECT_TRUE(Cpu->IrqCalls.empty());
  EXPECT_EQ(read(Dev, RegIrq), 0u);
  // Enabling does not deliver the event that was missed. The one interrupt comes from the second
  // descriptor, as the ring position List + 16 confirms.
  write(Dev, RegIrqEnable, 1);
  run(100);
  EXPECT_EQ(Cpu->IrqCalls, (std::vector<std::string>{"raise(6)"}));
  EXPECT_EQ(read(Dev, RegBcTrigIrqRingPos), List + 16);
}

TEST_F(Gr1553BBcTest, InvalidDescriptorSuspendsWithStatusOne) {
  // A transmit command combined with a second sub-address but second address 0 fits no format. No
  // suspend branch follows it, so state 3 below comes from the failed descriptor itself.
  element(List, 0, 0x00032C22, Buffer);
  start();
  run(100);
  EXPECT_TRUE(trace().empty());
  EXPECT_EQ(peek(List + 12), 1u);
  EXPECT_EQ(primary(), 3u);
  EXPECT_EQ(logged("Invalid transfer descriptor:"), 1);
  EXPECT_EQ(logged("IsDesc: 1 Dum: 0 RT-AD1: 5 RT-SA1: 1 TR: 1 RT-AD2: 0 "
                   "RT-SA2: 3"),
            1);
}

// Bit 25 suspends after a completed transfer. Bit 26 does not, although the terminal's status
// carries the message error flag: the flags in the upper bits of the result do not count as a
// failed transfer.
TEST_F(Gr1553BBcTest, SuspendBitsOfACompletedDescriptor) {
  struct Case {
    uint32_t Word0;
    unsigned State; ///< primary state after the first transfer
  };
  // Result bits 1:0 stay 0 for a completed transfer.
  const Case Cases[] = {{1u << 25, 3}, {1u << 26, 2}, {0, 2}};
  for (const Case &c : Cases) {
    SCOPED_TRACE(c.Word0);
    resetDevice(Dev, 0);
    // The 1 ms slot keeps the first element current at 100 us, when the state is read.
    element(List, c.Word0 | 250, 0x2C02);
    element(List + 16, 0, 0x2C02);
    element(List + 32, SuspendAlways, 0);
    start();
    run(100);
    EXPECT_EQ(primary(), c.State);
    write(Dev, RegBcAction, 0x15520004); // stop
    // Runs past the end of the 1 ms slot before the next row begins.
    run(2000);
  }
}

// The address in the status is compared with the one commanded. After a mismatch the bus state
// stays at 8 and further starts are refused until a reset returns it to 0.
TEST_F(Gr1553BBcTest, StatusFromTheWrongTerminalLeavesTheBusInError) {
  Rt5->Status = 0x3800; // claims to be RT 7
  element(List, 0, 0x2C02);
  element(List + 16, SuspendAlways, 0);
  start();
  run(100);
  EXPECT_EQ(prop(Dev, "internal.bc.busState"), 8u);
  EXPECT_EQ(logged("Expected Transfer Status Code from Rt 5 but received from "
                   "Rt 7"),
            1);
  write(Dev, RegBcAction, BcStart);
  EXPECT_GE(logged("Bus not idle. No transfer can be started."), 1);
  resetDevice(Dev, 0);
  EXPECT_EQ(prop(Dev, "internal.bc.busState"), 0u);
}

// The asynchronous list waits in state 2 without sending, since it runs in time left over by the
// primary list, which was never started here.
TEST_F(Gr1553BBcTest, AsyncListNeverRunsWhileThePrimaryIsStopped) {
  element(List + 0x100, 10, 0x2C02);
  write(Dev, RegBcAsyncNext, List + 0x100);
  write(Dev, RegBcAction, BcAsyncStart);
  run(5000);
  EXPECT_TRUE(trace().empty());
  EXPECT_EQ((read(Dev, RegBcStatCfg) >> 8) & 3, 2u);
}

// The first primary transfer ends at 20 us and leaves 3980 us of its slot. The 100 us element fits
// and is heard at 40; the next needs 0xF00 * 4 = 15360 us, so it stays the pending one.
TEST_F(Gr1553BBcTest, AsyncTransfersFillThePrimarySlot) {
  element(List, 1000, 0x2C02);      // 4 ms slot
  element(List + 16, 0, 0x2C02);
  element(List + 32, SuspendAlways, 0);
  element(List + 0x100, 25, 0x3402);    // 100 us: fits
  element(List + 0x110, 0xF00, 0x3402); // 15.4 ms: does not
  write(Dev, RegBcAsyncNext, List + 0x100);
  write(Dev, RegBcNext, List);
  // One write starts both lists, so the asynchronous list is ready when the first primary transfer
  // ends.
  write(Dev, RegBcAction, BcStart | BcAsyncStart);
  run(6000);
  EXPECT_EQ(trace(), (Trace{"20 rt5 <- cmd 0x2c02", "40 rt6 <- cmd 0x3402",
                            "4020 rt5 <- cmd 0x2c02"}));
  EXPECT_EQ(read(Dev, RegBcAsyncNext), List + 0x110);
}

TEST_F(Gr1553BBcTest, ExclusiveAsyncDescriptorWaits) {
  element(List, 1000, 0x2C02);
  element(List + 16, SuspendAlways, 0);
  // Bit 29 marks the descriptor exclusive. Its 100 us would fit into the 4 ms slot, but it is held
  // back all the same.
  element(List + 0x100, (1u << 29) | 25, 0x3402);
  write(Dev, RegBcAsyncNext, List + 0x100);
  write(Dev, RegBcNext, List);
  write(Dev, RegBcAction, BcStart | BcAsyncStart);
  run(6000);
  EXPECT_EQ(trace(), (Trace{"20 rt5 <- cmd 0x2c02"}));
}

// Bit 30 holds the element in state 4. Its time counts from the trigger at 1000 us, not from the
// start, so the command is heard at 1020.
TEST_F(Gr1553BBcTest, TriggerDescriptorWaitsForTheTrigger) {
  element(List, 1u << 30, 0x2C02);
  element(List + 16, SuspendAlways, 0);
  start();
  run(1000);
  EXPECT_EQ(primary(), 4u);
  EXPECT_TRUE(trace().empty());
  write(Dev, RegBcAction, 0x15520008);
  run(100);
  EXPECT_EQ(trace(), (Trace{"1020 rt5 <- cmd 0x2c02"}));
}

// The upper half of the action word has to be 0x1552; 0x1553 opens the terminal's address field
// instead. Start and stop in one write (bits 0 and 2) cancel each other, and the list stays
// unstarted.
TEST_F(Gr1553BBcTest, ActionNeedsTheKey) {
  element(List, 0, 0x2C02);
  write(Dev, RegBcNext, List);
  write(Dev, RegBcAction, 0x15530001);
  EXPECT_EQ(logged("bc action reg write: bckey invalid"), 1);
  EXPECT_EQ(primary(), 0u);
  write(Dev, RegBcAction, 0x15520005);
  EXPECT_EQ(logged("stop and start schedule at same time"), 1);
  EXPECT_EQ(primary(), 0u);
}

// In a window whose device fails the accesses, and where nothing is mapped
// at all: the memory space fails the device's DMA there itself.
TEST_F(Gr1553BBcTest, UnmappedListSuspendsAndUnmappedAsyncListStops) {
  for (uint32_t base : {0x20000000u, 0x30000000u}) {
    SCOPED_TRACE(testing::Message() << std::hex << base);
    resetDevice(Dev, 0);
    Log.clear();
    char text[96];
    start(base);
    EXPECT_EQ(primary(), 3u);
    std::snprintf(text, sizeof text,
                  "Failed reading next transfer list element at address "
                  "0x%.8x",
                  base);
    EXPECT_EQ(logged(text), 1);
    write(Dev, RegBcAsyncNext, base + 0x100);
    write(Dev, RegBcAction, BcAsyncStart);
    // The two lists fail differently: an unreadable primary list is suspended (3), an unreadable
    // asynchronous one is stopped (0).
    EXPECT_EQ((read(Dev, RegBcStatCfg) >> 8) & 3, 0u);
    std::snprintf(text, sizeof text,
                  "Failed reading async transfer list @ 0x%.8x. Schedule is "
                  "stopped.",
                  base + 0x100);
    EXPECT_EQ(logged(text), 1);
  }
}

} // namespace
} // namespace grlibtest
} // namespace vorn
