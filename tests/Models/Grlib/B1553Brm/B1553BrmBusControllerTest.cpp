//===- B1553BrmBusControllerTest.cpp - The B1553BRM command-block chain ---===//
//
// The controller on the real bus, with scripted terminals that answer
// inside the bus call as soon as a transfer lets them.
//
//===----------------------------------------------------------------------===//

#include "B1553BrmTestSupport.h"

#include <memory>

namespace vorn {
namespace brmtest {
namespace {

/// A block: control word, command words, data pointer, branch, timer.
std::vector<uint16_t> block(uint16_t Control, uint16_t Cw1 = 0,
                            uint16_t Cw2 = 0, uint16_t Data = 0,
                            uint16_t Branch = 0, uint16_t Timer = 0) {
  // Words 4 and 5 start at zero. The tests later read the status words back from there, so a
  // nonzero value shows that the core wrote it.
  return {Control, Cw1, Cw2, Data, 0, 0, Branch, Timer};
}

// Fixture for a core in controller mode whose interrupts are all unmasked. A test that calls
// rebuild() gets a fresh core and has to repeat the parts of SetUp it depends on.
class BrmController : public BrmTest {
protected:
  void SetUp() override {
    BrmTest::SetUp();
    asController(Brm);
    // Register 0x0C is the interrupt mask. With a bit clear, that interrupt is neither raised nor
    // left pending, so the tests that check interrupts need this write.
    write(Brm, 0x0C, 0xFFFF);
  }
  /// Blocks from word 0 on, then the start with control bits Ctrl.
  void start(std::vector<std::vector<uint16_t>> Blocks, uint16_t Ctrl = 0) {
    // A block takes eight words, so block n begins at word 8n. The second block's address is the 8
    // that tests expect in the command block pointer.
    unsigned at = 0;
    for (const auto &b : Blocks) {
      putWords(at, b);
      at += 8;
    }
    // Bit 0x8000 starts the chain. The start just posts an event, so a test may still put more
    // blocks in memory before it calls run().
    write(Brm, 0x00, 0x8000u | Ctrl);
  }
  /// A terminal that answers transmit commands with Status and its data
  /// (word i is 0xD000 + i) and data received for its own address with
  /// Status.
  Dev *terminal(int Rt, uint16_t StatusBits = 0) {
    Dev *d = dev(("rt" + std::to_string(Rt)).c_str());
    devAsTerminal(d, Rt);
    // The flag must last from the command call to the later data call, so it lives on the heap and
    // the callback holds a pointer to it.
    auto mine = std::make_shared<bool>(false);
    d->OnReceive = [Rt, StatusBits, mine](Dev &D, const vorn_Mil1553Msg &M) {
      uint16_t status = uint16_t(Rt << 11 | StatusBits);
      if (M.MsgType == voMT_Cmd) {
        uint16_t w = M.Data[0];
        *mine = int(vorn_mil1553CmdAddress(w)) == Rt;
        // A receive command leaves the flag set and is answered when its data arrives. A transmit
        // command is answered right here.
        if (!vorn_mil1553CmdTransmit(w) || !*mine)
          return;
        *mine = false; // its own data comes back in a broadcast
        // The status has to go out before the data, since the controller expects them in that
        // order.
        D.send(voMT_Stat, {status});
        // Mode codes from 16 up carry one data word and lower ones none: code 2 gives n = 0, code
        // 19 gives n = 1. For other subaddresses a count of 0 means 32 words.
        unsigned n = vorn_mil1553CmdIsModeCode(w)
                         ? (vorn_mil1553CmdCountOrCode(w) >= 16 ? 1 : 0)
                         : (vorn_mil1553CmdCountOrCode(w) ? vorn_mil1553CmdCountOrCode(w) : 32);
        if (n) {
          std::vector<uint16_t> data;
          for (unsigned i = 0; i < n; ++i)
            data.push_back(uint16_t(0xD000 + i));
          D.send(voMT_Data, data);
        }
      } else if (M.MsgType == voMT_Data && *mine) {
        D.send(voMT_Stat, {status});
      }
    };
    return d;
  }
  /// Attaches the controller to a bus that only records what it is sent
  /// ("20000 cmd 0x3021 f1"), so that every attempt of a transfer that no
  /// terminal answers shows.
  void onRecordingBus() {
    // The interface table is static because the core keeps using it after this function has
    // returned. Its send is a lambda without captures, which converts to a plain function pointer,
    // and it reaches the trace through trace().
    static vorn_Mil1553BusIface recorder = [] {
      vorn_Mil1553BusIface i = {};
      i.send = [](void *, void *, vorn_Mil1553Msg *M) {
        trace().push_back(std::to_string(nowNs()) + " " + describe(*M));
      };
      return i;
    }();
    // The connection still names Bus as its object but goes through the recorder's table, whose
    // send ignores both object arguments and answers nothing.
    brmIface(Brm)->connect(Brm, {Bus, &recorder}, -1);
  }
};

// The wait is Timer / Freq, rounded up to whole nanoseconds: 24 / 24 MHz = 1000 ns. A zero timer
// or a zero frequency gives no wait at all.
TEST_F(BrmController, SkipWaitsTheMessageTimer) {
  struct Case {
    uint16_t Timer;
    uint64_t Freq;
    uint64_t Nanos;
  } cases[] = {{24, 24000000, 1000}, {48, 24000000, 2000},
               {0, 24000000, 0},     {1, 1000000, 1000},
               {1, 962000, 1040}, // 1039.5 ns, rounded up
               {5, 0, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Timer);
    rebuild();
    asController(Brm);
    write(Brm, 0x0C, 0xFFFF);
    setProp(Brm, "config.bc.msgToMsgTimerFreq", c.Freq);
    start({block(0x1000, 0, 0, 0, 0, c.Timer), block(0xA000), block(0x0000)});
    run(10000);
    // Opcode 10 raises its interrupt when the skip has passed.
    ASSERT_EQ(2u, Clk->Raised.size());
    EXPECT_EQ(c.Nanos, Clk->Raised[0].second);
    // The stop block follows opcode 10 with no delay of its own, so both interrupts carry the same
    // time.
    EXPECT_EQ(Clk->Raised[0].second, Clk->Raised[1].second);
  }
}

// The first block sets pending bit 0x0002 and the second stops the chain with its own bit, giving
// 0x0022 or 0x000A. The third would raise another interrupt if it were reached.
TEST_F(BrmController, OpcodesThatStopRaiseTheirInterrupt) {
  struct Case {
    uint16_t Control;
    uint16_t Pending;
  } cases[] = {{0x0000, 0x0020}, {0xD000, 0x0008}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Control);
    rebuild();
    asController(Brm);
    write(Brm, 0x0C, 0xFFFF);
    start({block(0xA000), block(c.Control), block(0xA000)});
    run(100000);
    EXPECT_EQ(uint16_t(c.Pending | 0x0002), prop(Brm, "BrmPendingInterrupt"));
    EXPECT_EQ(0u, prop(Brm, "BrmControl") & 0x8000);
    // Bit 0x0008 of the status register shows a running chain, and it has to drop together with
    // the start bit.
    EXPECT_EQ(0u, prop(Brm, "BrmOperationAndStatus") & 0x0008);
    // The pointer stays on the block that stopped the chain, at word 8, and does not move on to
    // word 16.
    EXPECT_EQ(8u, prop(Brm, "BrmBcCommandBlockPointer"));
    EXPECT_EQ(2u, Clk->Raised.size());
  }
}

TEST_F(BrmController, ParkingOpcodesFetchNothingMore) {
  for (uint16_t op : {11, 12, 15}) {
    SCOPED_TRACE(op);
    rebuild();
    asController(Brm);
    write(Brm, 0x0C, 0xFFFF);
    start({block(uint16_t(op << 12)), block(0xA000)});
    run(100000);
    EXPECT_TRUE(Clk->Raised.empty());
    // The chain is parked, not stopped: the start bit stays set although no event is left in the
    // queue.
    EXPECT_EQ(0x8000u, prop(Brm, "BrmControl") & 0x8000);
    EXPECT_EQ(INT64_MAX, vorn_eventGetFirstTime(&Clk->Super));
  }
}

TEST_F(BrmController, RefetchLetsTimePass) {
  start({block(0x2000)});
  run(100000);
  EXPECT_TRUE(Clk->Raised.empty());
  // The block is replaced while the chain runs. The stop takes effect just because the core reads
  // the block from memory again on each pass.
  putWords(0, block(0x0000));
  run(20000);
  ASSERT_EQ(1u, Clk->Raised.size());
  // The last fetch within the first run still saw opcode 2, so the new block is found one wait
  // later, at 120000.
  EXPECT_EQ(120000u, Clk->Raised[0].second);
}

// A length of 15625 at the default 15625 Hz is one second. The first frame block lets the chain go
// on at time 0, and the second waits for that frame to end. Its own length of 0 then holds nothing
// back.
TEST_F(BrmController, MinorFrameHoldsTheChainForItsLength) {
  start({block(0xE000, 0, 0, 0, 0, 15625), block(0xA000),
         block(0xE000, 0, 0, 0, 0, 0), block(0xA000), block(0x0000)});
  run(2000000000);
  ASSERT_EQ(3u, Clk->Raised.size());
  EXPECT_EQ(0u, Clk->Raised[0].second);
  EXPECT_EQ(1000000000u, Clk->Raised[1].second);
  EXPECT_EQ(1000000000u, Clk->Raised[2].second);
}

TEST_F(BrmController, ControllerToTerminal) {
  terminal(5);
  putWords(0x100, {0x1111, 0x2222, 0x3333, 0x4444});
  start({block(0x4000, cmd(5, 0, 1, 4), 0, 0x100), block(0x0000)});
  run(1000000);
  // A word takes 20 us on the bus: the command is in at 20000 and its four data words 80000 later.
  // 0x2824 is 5 << 11 | 1 << 5 | 4.
  EXPECT_EQ(std::vector<std::string>(
                {"20000 rt5 <- cmd 0x2824 f1",
                 "100000 rt5 <- data 0x1111 0x2222 0x3333 0x4444 f1"}),
            trace());
  // The control word is written back with condition bits after a failure, so an unchanged word
  // means a good transfer.
  EXPECT_EQ(block(0x4000, cmd(5, 0, 1, 4), 0, 0x100)[0], word(0));
  EXPECT_EQ(uint16_t(5 << 11), word(4)) << "status word 1";
  EXPECT_EQ(cmd(5, 0, 1, 4), prop(Brm, "BrmCurrentCommand"));
  EXPECT_TRUE(errors().empty()) << errors().front();
}

TEST_F(BrmController, TerminalToControllerOnChannelA) {
  terminal(7);
  // Control bit 0x0200 selects channel A, which the trace shows as f2. Without it a transfer goes
  // out as f1.
  start({block(0x4200, cmd(7, 1, 2, 3), 0, 0x200), block(0x0000)});
  run(1000000);
  // The trace holds what terminals receive, so the terminal's own status and data do not appear
  // here. They are checked in memory instead.
  EXPECT_EQ(std::vector<std::string>({"20000 rt7 <- cmd 0x3c43 f2"}), trace());
  EXPECT_EQ(std::vector<uint16_t>({0xD000, 0xD001, 0xD002}), words(0x200, 3));
  EXPECT_EQ(uint16_t(7 << 11), word(4));
  EXPECT_EQ(0x4200u, word(0)) << "no condition bits";
  EXPECT_TRUE(errors().empty());
}

// Subaddresses 0 and 31 both mark a mode command. Code 2 has no data word, 17 takes one from the
// controller, and 18 and 19 return one.
TEST_F(BrmController, ModeCommands) {
  struct Case {
    uint16_t Command;
    std::vector<std::string> Trace;
    uint16_t Data;
  } cases[] = {
      {cmd(5, 1, 0, 2), {"20000 rt5 <- cmd 0x2c02 f1"}, 0},
      {cmd(5, 0, 0, 17),
       {"20000 rt5 <- cmd 0x2811 f1", "40000 rt5 <- data 0x1111 f1"}, 0x1111},
      {cmd(5, 1, 31, 18), {"20000 rt5 <- cmd 0x2ff2 f1"}, 0xD000},
      {cmd(5, 1, 0, 19), {"20000 rt5 <- cmd 0x2c13 f1"}, 0xD000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Command);
    rebuild();
    asController(Brm);
    terminal(5);
    // This word is what code 17 sends, and it also serves as a marker. It must survive code 2 and
    // be overwritten by 0xD000 for codes 18 and 19.
    putWords(0x100, {0x1111});
    start({block(0x4000, c.Command, 0, 0x100), block(0x0000)});
    run(1000000);
    EXPECT_EQ(c.Trace, trace());
    EXPECT_EQ(uint16_t(5 << 11), word(4));
    EXPECT_EQ(0x4000u, word(0));
    EXPECT_EQ(c.Data ? c.Data : 0x1111, word(0x100));
    EXPECT_TRUE(errors().empty());
  }
}

TEST_F(BrmController, TerminalToTerminal) {
  // The bus takes the receiver's status only after the data call.
  Dev *receiver = dev("rt2");
  devAsTerminal(receiver, 2);
  terminal(3);
  // Control bit 0x0100 makes this a terminal to terminal transfer. The first command goes to the
  // receiver and the second to the transmitter, so the receiver is ready before any data flows.
  start({block(0x4100, cmd(2, 0, 1, 2), cmd(3, 1, 1, 2), 0x100),
         block(0x0000)});
  run(1000000);
  EXPECT_EQ(std::vector<std::string>({"20000 rt2 <- cmd 0x1022 f1",
                                      "40000 rt3 <- cmd 0x1c22 f1",
                                      "40000 rt2 <- data 0xd000 0xd001"}),
            trace());
  // The receiver has no scripted answer, so its status is sent by hand once the data call has
  // returned. It ends up in word 5, next to the transmitter's in word 4.
  receiver->send(voMT_Stat, {uint16_t(2 << 11)});
  run(1000000);
  EXPECT_EQ(uint16_t(3 << 11), word(4)) << "the transmitter's status";
  EXPECT_EQ(uint16_t(2 << 11), word(5)) << "the receiver's status";
  EXPECT_EQ(0x4100u, word(0));
}

TEST_F(BrmController, Broadcasts) {
  // Data to every terminal, then terminal 3's data to every terminal: no
  // status from the receivers; the bus's return to idle ends the second.
  Dev *rt2 = dev("rt2");
  devAsTerminal(rt2, 2);
  terminal(3);
  putWords(0x100, {0x0B01, 0x0B02});
  // Control bit 0x0010 turns broadcasts on. Address 31 in the first command word then reaches both
  // terminals.
  start({block(0x4000, cmd(31, 0, 1, 2), 0, 0x100),
         block(0x4100, cmd(31, 0, 1, 2), cmd(3, 1, 1, 2), 0x100),
         block(0x0000)},
        0x0010);
  run(1000000);
  EXPECT_EQ(std::vector<std::string>(
                {"20000 rt2 <- cmd 0xf822 f1", "20000 rt3 <- cmd 0xf822 f1",
                 "60000 rt2 <- data 0x0b01 0x0b02 f1",
                 "60000 rt3 <- data 0x0b01 0x0b02 f1",
                 "80000 rt2 <- cmd 0xf822 f1", "80000 rt3 <- cmd 0xf822 f1",
                 "100000 rt3 <- cmd 0x1c22 f1",
                 "100000 rt2 <- data 0xd000 0xd001",
                 "100000 rt3 <- data 0xd000 0xd001"}),
            trace());
  EXPECT_EQ(0x4000u, word(0));
  EXPECT_EQ(0x4100u, word(8));
  EXPECT_EQ(uint16_t(3 << 11), word(12)) << "the transmitter's status";
  EXPECT_EQ(0x0020u, prop(Brm, "BrmPendingInterrupt") & 0x0020) << "stopped";
  EXPECT_TRUE(errors().empty()) << errors().front();
}

// Bits 10 and 11 of the control word give the number of retries. 0x7800 holds 2, so three attempts
// are seen. Control bit 0x0004 makes each retry change channel.
TEST_F(BrmController, RetriesAlternateTheBusWhenAsked) {
  struct Case {
    uint16_t Ctrl;
    std::vector<std::string> Flags;
  } cases[] = {{0x0004, {"f1", "f2", "f1"}}, {0x0000, {"f1", "f1", "f1"}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Ctrl);
    rebuild();
    asController(Brm);
    onRecordingBus();
    start({block(0x7800, cmd(6, 1, 1, 1), 0, 0x100), block(0x0000)}, c.Ctrl);
    run(10000000);
    std::vector<std::string> flags;
    // The flags are the last word of a trace line, so everything up to the last space is cut off.
    for (const std::string &t : trace())
      flags.push_back(t.substr(t.rfind(' ') + 1));
    EXPECT_EQ(c.Flags, flags);
    EXPECT_EQ(0x7880u, word(0)) << "written back with no response";
    // Once the transfer is over the counter stands at the block's own number of retries.
    EXPECT_EQ(2u, prop(Brm, "internals.milRetriesLeft"));
  }
}

// The second command shows at 20 us for the first one, plus the time-out, plus 20 us for its own
// word. With both bits clear that is 20000 + 29000 + 20000 = 69000.
TEST_F(BrmController, TimeOutsFollowTheControlBits) {
  struct Case {
    uint16_t Ctrl;
    uint16_t OpStatus;
    uint64_t Retry; // the second command
  } cases[] = {{0x0000, 0x0000, 20000 + 29000 + 20000},
               {0x0200, 0x0000, 20000 + 41000 + 20000},
               {0x0000, 0x0080, 20000 + 34000 + 20000},
               {0x0200, 0x0080, 20000 + 50000 + 20000}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Ctrl | c.OpStatus);
    rebuild();
    asController(Brm);
    // This write also sets the address field to 0, which does not disturb a core that acts as
    // controller.
    write(Brm, 0x04, c.OpStatus);
    onRecordingBus();
    start({block(0x7400, cmd(6, 1, 1, 1), 0, 0x100), block(0x0000)}, c.Ctrl);
    run(1000000);
    ASSERT_EQ(2u, trace().size());
    EXPECT_EQ(std::to_string(c.Retry), trace()[1].substr(0, trace()[1].find(' ')));
  }
}

// A retry field of 0, as in 0x9000, stands for four retries with this opcode. When they are used
// up, the failed condition sends the chain to the branch address 0x40.
TEST_F(BrmController, BusyTerminalRetriedThenBranches) {
  terminal(5, 0x0008);
  start({block(0x9000, cmd(5, 1, 1, 1), 0, 0x100, 0x40), block(0xA000)});
  putWords(0x40, block(0x0000));
  run(10000000);
  EXPECT_EQ(5u, trace().size()) << "sent, then retried four times";
  EXPECT_EQ(0x9020u, word(0)) << "busy";
  EXPECT_EQ(0x40u, prop(Brm, "BrmBcCommandBlockPointer"));
  // The exact value matters: had the chain fallen through to the block at word 8, opcode 10 would
  // have added 0x0002.
  EXPECT_EQ(0x0020u, prop(Brm, "BrmPendingInterrupt")) << "stopped at 0x40";

  rebuild();
  asController(Brm);
  write(Brm, 0x0C, 0xFFFF);
  terminal(5);
  start({block(0x9000, cmd(5, 1, 1, 1), 0, 0x100, 0x40), block(0x0000)});
  run(10000000);
  EXPECT_EQ(1u, trace().size());
  EXPECT_EQ(8u, prop(Brm, "BrmBcCommandBlockPointer")) << "no branch";
}

// Both halves use the same transmit command for two words to terminal 5 and differ in what comes
// back.
TEST_F(BrmController, WrongTerminalAndWordCountAreFailures) {
  // A status from another address, then a data block of the wrong size.
  Dev *rt = dev("rt5");
  devAsTerminal(rt, 5);
  rt->OnReceive = [](Dev &D, const vorn_Mil1553Msg &M) {
    if (M.MsgType == voMT_Cmd)
      D.send(voMT_Stat, {uint16_t(4 << 11)});
  };
  start({block(0x4000, cmd(5, 1, 1, 2), 0, 0x100), block(0x0000)});
  run(1000000);
  EXPECT_EQ(1, logged("Received status from wrong terminal (expected: 5, "
                      "received 4)"));
  EXPECT_EQ(0x0800u, prop(Brm, "BrmPendingInterrupt") & 0x0800);

  rebuild();
  asController(Brm);
  rt = dev("rt5");
  devAsTerminal(rt, 5);
  rt->OnReceive = [](Dev &D, const vorn_Mil1553Msg &M) {
    if (M.MsgType == voMT_Cmd) {
      D.send(voMT_Stat, {uint16_t(5 << 11)});
      // Three words answer a command for two. The whole block is refused, and the first two words
      // are not stored either.
      D.send(voMT_Data, {1, 2, 3});
    }
  };
  start({block(0x4000, cmd(5, 1, 1, 2), 0, 0x100), block(0x0000)});
  run(1000000);
  EXPECT_EQ(1, logged("Handle of received data failed"));
  EXPECT_EQ(0u, word(0x100)) << "nothing stored";
}

TEST_F(BrmController, ForbiddenFormatsAreProtocolErrors) {
  struct Case {
    std::vector<uint16_t> Block;
    const char *Warning;
  } cases[] = {
      {block(0x4100, cmd(2, 1, 1, 1), cmd(3, 1, 1, 1)),
       "In a RT to RT transfer the command1.TR should 0 and command2.TR "
       "should be 1"},
      {block(0x4000, cmd(31, 1, 1, 1)), "Transfer command should not be "
                                        "broadcast"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Warning);
    rebuild();
    asController(Brm);
    write(Brm, 0x0C, 0xFFFF);
    start({c.Block, block(0xA000), block(0x0000)}, 0x0010);
    run(1000000);
    EXPECT_EQ(1, logged(c.Warning));
    EXPECT_TRUE(trace().empty());
    // The control word gets 0x80 and 0x01 added, for example 0x4100 becomes 0x4181, although
    // nothing went out on the bus.
    EXPECT_EQ(uint16_t(c.Block[0] | 0x81), word(0));
    // 0x0002 comes from opcode 10 and 0x0020 from the stop block, so both blocks after the refused
    // one were run.
    EXPECT_EQ(0x0022u, prop(Brm, "BrmPendingInterrupt") & 0x0022)
        << "the chain went on";
  }
}

} // namespace
} // namespace brmtest
} // namespace vorn

namespace vorn {
namespace brmtest {
namespace {

using BrmUnconnected = BrmTest;

TEST_F(BrmUnconnected, WithoutABusTransfersTimeOutAndTheChainGoesOn) {
  write(Brm, 0x0C, 0xFFFF);
  // Word 8 is the start of the second block. Its control word 0x0000 stops the chain once the
  // transfer has timed out.
  putWords(0, {0x4000, cmd(5, 1, 1, 1), 0, 0x100, 0, 0, 0, 0, 0x0000});
  write(Brm, 0x00, 0x8000);
  run(1000000);
  EXPECT_EQ(1, logged("no bus connected: message dropped"));
  EXPECT_EQ(0x4080u, word(0)) << "no response";
  EXPECT_EQ(0x0020u, prop(Brm, "BrmPendingInterrupt")) << "stopped";
}

TEST_F(BrmUnconnected, WithoutMemoryTheChainStops) {
  // This core gets a time source but no memory, so the very first fetch fails. The chain must then
  // clear its start bit and leave no event behind.
  vorn_Object *lone = create("B1553BRM", "lone");
  vorn_setTimeSource(lone, &Clk->Super);
  write(lone, 0x00, 0x8000);
  run(1000000);
  EXPECT_EQ(1, logged("Failed to read command block"));
  EXPECT_EQ(0u, prop(lone, "BrmControl") & 0x8000);
  EXPECT_EQ(INT64_MAX, vorn_eventGetFirstTime(&Clk->Super));
}

TEST_F(BrmUnconnected, BuiltInTestOpcodeClearsItsRegisterAndWaits) {
  write(Brm, 0x18, 0x1234);
  putWords(0, {0x3000});
  write(Brm, 0x00, 0x8000);
  // A run of zero length handles the events that are due now, so the register has to be cleared by
  // the first pass over the block.
  run(0);
  EXPECT_EQ(0u, prop(Brm, "BrmBuiltinTestRegister"));
  run(50000);
  // Opcode 3 stays on its block and fetches it again later, so a stop block written over it ends
  // the chain.
  putWords(0, {0x0000});
  write(Brm, 0x0C, 0xFFFF);
  run(20000);
  EXPECT_EQ(0x0020u, prop(Brm, "BrmPendingInterrupt"));
}

} // namespace
} // namespace brmtest
} // namespace vorn
