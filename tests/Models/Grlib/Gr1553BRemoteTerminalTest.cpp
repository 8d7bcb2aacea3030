//===- Gr1553BRemoteTerminalTest.cpp - GR1553B terminal -------------------===//
//
// The terminal "gr0" at address 5 with its sub-address table, descriptors
// and event log in RAM. Data transfers run over the real bus with a peer as
// bus controller; the mode-code table drives the terminal directly with a
// wire that records its answers, so that codes without an answer leave no
// transfer hanging on the bus.
//
//===----------------------------------------------------------------------===//

#include "Gr1553BTestSupport.h"

namespace vorn {
namespace grlibtest {
namespace {

// The sub-address table, transmit and receive descriptors, data buffers and event log have
// separate regions. The log starts on a 4 KiB boundary to match the mask written in SetUp.
constexpr uint32_t Table = 0x40010000, TxDesc = 0x40011000,
                   RxDesc = 0x40011100, TxBuf = 0x40012000,
                   RxBuf = 0x40012100, EventLog = 0x40013000;

// Sets up terminal 5 with its table and log in RAM. A test then picks onBus() for real transfers
// or onWire() to hand commands straight to the device, and fills in table entries and descriptors
// before the command arrives.
class Gr1553BRtTest : public Gr1553BTest {
protected:
  void SetUp() override {
    Gr1553BTest::SetUp();
    // Keyed write: address 5 in bits 5:1 plus the enable bit. The device has to be enabled before
    // it is attached, or the attachment is refused.
    write(Dev, RegRtCfg, 0x1553000B);
    write(Dev, RegRtTable, Table);
    // The mask gives a 4 KiB ring, larger than what the tests log, unless a test narrows it.
    write(Dev, RegRtLogMask, 0xFFFFF000);
    write(Dev, RegRtLogPos, EventLog);
    setProp(Dev, "config.interrupt", 7);
  }
  /// A peer as bus controller and the device as terminal 5 on the bus.
  Peer *onBus() {
    Peer *bc = peer("bc");
    setBc(bc);
    connectRt(Dev, 5);
    return bc;
  }
  /// The device as terminal 5 of a wire.
  void onWire() {
    vorn_Object *wire = create("Gr1553bWire", "wire");
    devIface(Dev)->connect(Dev, {wire, &wireIface()}, 5);
  }
  // The message points into Words, the copy owned by this call, so its data is valid only until
  // deliver() returns.
  void deliver(uint32_t Type, std::vector<uint16_t> Words) {
    vorn_Mil1553Msg msg = {};
    msg.WordCount = uint8_t(Words.size());
    msg.MsgType = Type;
    msg.Data = Words.data();
    devIface(Dev)->receive(Dev, &msg);
  }
  // Table entries are 16 bytes, found by sub-address: a control word, the transmit descriptor
  // pointer at +4, the receive pointer at +8 and a last word of 0. The device moves the pointers
  // on as it works, so tests read them back here.
  void entry(unsigned Sa, uint32_t Ctrl, uint32_t Tx = TxDesc,
             uint32_t Rx = RxDesc) {
    poke(Table + Sa * 16, Ctrl);
    poke(Table + Sa * 16 + 4, Tx);
    poke(Table + Sa * 16 + 8, Rx);
    poke(Table + Sa * 16 + 12, 0);
  }
  // Three words make up a descriptor: control and status, buffer address, next descriptor. A chain
  // that points back to itself can be reused for any number of transfers.
  void descriptor(uint32_t At, uint32_t W0, uint32_t Buf, uint32_t Next) {
    poke(At, W0);
    poke(At + 4, Buf);
    poke(At + 8, Next);
  }
  /// The trace with times relative to T0.
  Trace heardSince(uint64_t T0) {
    Trace out;
    for (const std::string &line : trace()) {
      size_t blank = line.find(' ');
      out.push_back(std::to_string(std::stoull(line.substr(0, blank)) - T0) +
                    line.substr(blank));
    }
    return out;
  }
  /// The event log entries between two positions.
  std::vector<uint32_t> entries(uint32_t From, uint32_t To) {
    // Reads from From up to but not including To, and gives nothing when the two are equal. It
    // does not follow a ring wrap, so To must not lie before From.
    std::vector<uint32_t> out;
    for (uint32_t a = From; a < To; a += 4)
      out.push_back(peek(a));
    return out;
  }
  uint32_t logPos() { return uint32_t(read(Dev, RegRtLogPos)); }
};

// Command 0x2C44 asks terminal 5 for four words from sub-address 2. The status follows after one
// word time at 20, and the four data words end at 20 + 4 * 20 = 100.
TEST_F(Gr1553BRtTest, TransmitAnswersWithStatusThenData) {
  Peer *bc = onBus();
  entry(2, 0xC0); // transmit enabled and logged
  descriptor(TxDesc, 0, TxBuf, TxDesc + 0x10);
  for (uint16_t i = 0; i < 4; ++i)
    poke16(TxBuf + 2 * i, uint16_t(0xA001 + i));
  write(Dev, RegRtTimeTag, 0x00010123);
  bc->send(voMT_Cmd, {0x2C44});
  run(200);
  EXPECT_EQ(trace(), (Trace{"20 bc <- stat 0x2800",
                            "100 bc <- data 0xa001 0xa002 0xa003 0xa004"}));
  // Stamped with the time tag as last stored, not as it has run since.
  EXPECT_EQ(peek(TxDesc), 0x80008C20u);
  // The table now points to the next descriptor, ready for the next transmit command.
  EXPECT_EQ(peek(Table + 2 * 16 + 4), TxDesc + 0x10);
  // The entry combines sub-address 2 in bits 28:24, the time tag 0x0123 << 10 = 0x48C00, and four
  // words as 4 << 3 = 0x20. The low three bits are 0 for a transfer without error.
  EXPECT_EQ(peek(EventLog), 0x02048C20u);
  EXPECT_EQ(logPos(), EventLog + 4);
  EXPECT_EQ(prop(Dev, "internal.rt.State"), 0u);
  EXPECT_EQ(errors(), std::vector<std::string>{});
}

TEST_F(Gr1553BRtTest, InfiniteSpeedAnswersAtOnce) {
  Peer *bc = onBus();
  setProp(Dev, "config.infiniteSpeed", 1);
  entry(2, 0x80);
  descriptor(TxDesc, 0, TxBuf, TxDesc);
  // Moves the clock off 0, so that the 10 in the trace marks the moment of sending.
  run(10);
  bc->send(voMT_Cmd, {0x2C42});
  run(1);
  EXPECT_EQ(trace(),
            (Trace{"10 bc <- stat 0x2800", "10 bc <- data 0x0000 0x0000"}));
}

// Command 0x2822 brings two words to sub-address 1, and the status is sent once the data is there.
// In the control word 0xC000, bit 15 enables reception and bit 14 asks for a log entry.
TEST_F(Gr1553BRtTest, ReceiveStoresTheWordsAndAdvancesTheChain) {
  Peer *bc = onBus();
  entry(1, 0xC000);
  descriptor(RxDesc, 0x40000007, RxBuf, RxDesc + 0x10);
  bc->send(voMT_Cmd, {0x2822});
  bc->send(voMT_Data, {0x1111, 0x2222});
  run(100);
  EXPECT_EQ(trace(), (Trace{"20 bc <- stat 0x2800"}));
  EXPECT_EQ(peek16(RxBuf), 0x1111u);
  EXPECT_EQ(peek16(RxBuf + 2), 0x2222u);
  // The descriptor keeps the 0x40000007 it began with and gains bit 31, data valid, and two words
  // as 2 << 3 = 0x10.
  EXPECT_EQ(peek(RxDesc), 0xC0000017u);
  EXPECT_EQ(peek(Table + 16 + 8), RxDesc + 0x10);
  // Bits 30:29 tell the kinds of entry apart: 1 for this receive, 0 for a transmit, 2 for a mode
  // code. Sub-address 1 and the word count 0x10 complete 0x21000010.
  EXPECT_EQ(peek(EventLog), 0x21000010u);
  EXPECT_EQ(logged("Data valid: 0 IgnDv: 0"), 1);
}

// A refusal answers 0x2C00, which is address 5 with the message error bit 0x400, and moves no
// data. Bits 12:8 of the control word limit reception and bits 4:0 transmission: 0x9000 allows 16
// words, so command 0x2820, whose count field 0 means 32, is refused while 0x2830 with 16 passes.
TEST_F(Gr1553BRtTest, RefusedDataCommandsAnswerWithMessageError) {
  struct Case {
    const char *Name;
    uint32_t Ctrl;
    uint32_t DescWord0;
    // Bit 3 is the busy flag. It is copied into the status, giving 0x2808, and the data is dropped
    // without a message error.
    uint32_t BusStatBits;
    uint16_t Cmd;
    unsigned DataWords; ///< sent by the controller after a receive command
    Trace Heard;
    bool Stored;
  };
  const std::string four = " 0x0500 0x0501 0x0502 0x0503";
  const Case Cases[] = {
      {"receive disabled", 0x0000, 0, 0, 0x2822, 2, {"20 bc <- stat 0x2c00"},
       false},
      {"receive over the limit", 0x9000, 0, 0, 0x2820, 32,
       {"20 bc <- stat 0x2c00"}, false},
      {"receive within the limit", 0x9000, 0, 0, 0x2830, 16,
       {"20 bc <- stat 0x2800"}, true},
      {"data still valid", 0x8000, 0x80000000, 0, 0x2822, 2,
       {"20 bc <- stat 0x2c00"}, false},
      {"data valid ignored", 0x28000, 0x80000000, 0, 0x2822, 2,
       {"20 bc <- stat 0x2800"}, true},
      {"transmit disabled", 0x0000, 0, 0, 0x2C44, 0, {"20 bc <- stat 0x2c00"},
       false},
      {"transmit over the limit", 0x0082, 0, 0, 0x2C44, 0,
       {"20 bc <- stat 0x2c00"}, false},
      {"transmit", 0x0084, 0, 0, 0x2C44, 0,
       {"20 bc <- stat 0x2800", "100 bc <- data" + four}, false},
      {"busy", 0x8080, 0, 0x8, 0x2822, 2, {"20 bc <- stat 0x2808"}, false},
  };
  Peer *bc = peer("bc");
  for (uint16_t i = 0; i < 4; ++i)
    poke16(TxBuf + 2 * i, uint16_t(0x0500 + i));
  int n = 0;
  for (const Case &c : Cases) {
    SCOPED_TRACE(c.Name);
    // A new bus each time: a transmit command answered by the status alone
    // leaves the bus waiting for data.
    Bus = create("MilStd1553Bus", ("milbus" + std::to_string(++n)).c_str());
    setBc(bc);
    connectRt(Dev, 5);
    trace().clear();
    // Both sub-addresses get the same control word, so a row can command a receive on 1 or a
    // transmit on 2.
    entry(1, c.Ctrl);
    entry(2, c.Ctrl);
    descriptor(RxDesc, c.DescWord0, RxBuf, RxDesc);
    descriptor(TxDesc, 0, TxBuf, TxDesc);
    // A marker that differs from the 0x4242 sent: if it is still there afterwards, nothing was
    // stored.
    poke16(RxBuf, 0xEEEE);
    write(Dev, RegRtBusStatBits, c.BusStatBits);
    uint64_t t0 = nowUs();
    bc->send(voMT_Cmd, {c.Cmd});
    if (c.DataWords)
      bc->send(voMT_Data, std::vector<uint16_t>(c.DataWords, 0x4242));
    run(300);
    EXPECT_EQ(heardSince(t0), c.Heard);
    EXPECT_EQ(peek16(RxBuf), c.Stored ? 0x4242u : 0xEEEEu);
  }
}

// A command for terminal 6 gets no answer and leaves the state idle, yet it replaces the
// remembered command and pushes the earlier one into previousCommand.
TEST_F(Gr1553BRtTest, CommandForAnotherAddressIsOnlyRemembered) {
  onWire();
  deliver(voMT_Cmd, {0x2C02});
  run(100);
  // Drops the answer to the first command, so the empty trace below speaks for the second alone.
  trace().clear();
  deliver(voMT_Cmd, {0x3022});
  run(100);
  EXPECT_TRUE(trace().empty());
  EXPECT_EQ(prop(Dev, "internal.rt.Cmd"), 0x3022u);
  EXPECT_EQ(prop(Dev, "internal.rt.previousCommand"), 0x2C02u);
  EXPECT_EQ(prop(Dev, "internal.rt.State"), 0u);
}

// The rows share one device and depend on their order. Code 6 suppresses the terminal flag
// (0x2900), code 7 brings it back (0x2901), and code 8 clears the status bits, so later answers
// are 0x2800. Code 18 returns 0x2811 because that is the command of the row before it.
TEST_F(Gr1553BRtTest, EveryModeCode) {
  struct Case {
    uint16_t Cmd;
    int Data; ///< the controller's data word, or -1
    Trace Heard;
    // Mode entries hold 2 in bits 30:29, the code in bits 28:24 and the word count from bit 3 up:
    // code 16 with one word is 0x50000008. Codes 2 and 18 leave no entry, even though logging is
    // selected for every code.
    std::vector<uint32_t> Logged;
    const char *Warning; ///< a warning the command logs, or null
  };
  const Case Cases[] = {
      {0x2C00, -1, {"20 wire <- stat 0x2903"}, {0x40000000}, nullptr},
      {0x2C01, -1, {"20 wire <- stat 0x2901"}, {0x41000000}, nullptr},
      {0x2C02, -1, {"20 wire <- stat 0x2901"}, {}, nullptr},
      {0x2C03, -1, {"20 wire <- stat 0x2901"}, {0x43000000},
       "Mode code 3 - Initiate self test"},
      {0x2803, -1, {}, {}, "Tr bit unset for code 3. For code [0-16] shall be set"},
      {0x2C04, -1, {}, {}, "Mode code 4 - Transmitter shutdown : not implemented"},
      {0x2C05, -1, {}, {},
       "Mode code 5 - Override transmitter shutdown : not implemented"},
      {0x2C06, -1, {"20 wire <- stat 0x2900"}, {0x46000000},
       "Mode code 6 - Inhibit terminal flag"},
      {0x2C07, -1, {"20 wire <- stat 0x2901"}, {0x47000000},
       "Mode code 7 - Override inhibit terminal flag"},
      {0x2C08, -1, {"20 wire <- stat 0x2800"}, {0x48000000},
       "Mode code 8 - Reset remote terminal"},
      {0x2C09, -1, {}, {}, "Mode code 9 - Unkown"},
      {0x2C0F, -1, {}, {}, "Mode code 15 - Unkown"},
      {0x2C10, -1, {"20 wire <- stat 0x2800", "40 wire <- data 0xc0de"},
       {0x50000008}, nullptr},
      {0x2811, 0x1234, {"20 wire <- stat 0x2800"}, {0x51000008}, nullptr},
      {0x2C12, -1, {"20 wire <- stat 0x2800", "40 wire <- data 0x2811"}, {},
       nullptr},
      {0x2C13, -1, {"20 wire <- stat 0x2800", "40 wire <- data 0xb17e"},
       {0x53000008}, nullptr},
      {0x2C14, -1, {}, {},
       "Mode code 20 - Selected transmitter shutdown : not supported by the "
       "core"},
      {0x2C15, -1, {}, {},
       "Mode code 21 - Override selected transmitter shutdown : not "
       "supported by the core"},
      {0x2C16, -1, {}, {}, "Mode code 22 - Unkown"},
  };
  onWire();
  // Each code has a two-bit field, and binary 10 in all of them gives 0xAAAAAAAA.
  write(Dev, RegRtModeCodeCtrl, 0xAAAAAAAA); // every code "Log"
  // Bit 4 appears as 0x100 in the status and bit 0 as 0x1. Bit 1 shows up only in the answer to
  // code 0, which is why that row expects 0x2903 and the next 0x2901.
  write(Dev, RegRtBusStatBits, 0x13);
  // The two halves serve different codes: 16 sends the lower one, 0xC0DE, and 19 the upper one,
  // 0xB17E.
  write(Dev, RegRtStatWord, 0xB17EC0DE);
  for (const Case &c : Cases) {
    SCOPED_TRACE(c.Cmd);
    trace().clear();
    Log.clear();
    uint32_t pos = logPos();
    uint64_t t0 = nowUs();
    deliver(voMT_Cmd, {c.Cmd});
    if (c.Data >= 0)
      deliver(voMT_Data, {uint16_t(c.Data)});
    run(100);
    EXPECT_EQ(heardSince(t0), c.Heard);
    EXPECT_EQ(entries(pos, logPos()), c.Logged);
    if (c.Warning) {
      EXPECT_EQ(logged(c.Warning), 1);
    }
    // The terminal has to be idle after each row, the unanswered ones included; otherwise the next
    // command would count as cutting off this one.
    EXPECT_EQ(prop(Dev, "internal.rt.State"), 0u);
  }
  // Code 17 stores its data word in the lower half, so the upper half is masked out of the
  // comparison.
  EXPECT_EQ(read(Dev, RegRtSync) & 0xFFFF, 0x1234u);
}

// An illegal code is refused before it acts: code 16 sends no data word after its status, code 6
// does not set the inhibit flag, and neither is logged.
TEST_F(Gr1553BRtTest, IllegalModeCodesAnswerWithMessageErrorOnly) {
  onWire();
  write(Dev, RegRtModeCodeCtrl, 0); // every code "Illegal"
  uint32_t pos = logPos();
  deliver(voMT_Cmd, {0x2C10});
  run(100);
  deliver(voMT_Cmd, {0x2C06});
  run(100);
  EXPECT_EQ(trace(), (Trace{"20 wire <- stat 0x2c00", "120 wire <- stat 0x2c00"}));
  EXPECT_EQ(logged("Mode code Transmit Vector Word: Illegal"), 1);
  EXPECT_EQ(logged("Mode code Inhibit Terminal Flag: Illegal"), 1);
  EXPECT_EQ(logPos(), pos);
  EXPECT_EQ(prop(Dev, "internal.rt.inhibitTerminalFlag"), 0u);
}

// Code 2 repeats the stored status without renewing it, so the message error of the refused
// receive is still there when it is asked for a second time.
TEST_F(Gr1553BRtTest, TransmitStatusWordRepeatsThePreviousStatus) {
  onWire();
  entry(1, 0); // receive disabled: message error
  deliver(voMT_Cmd, {0x2822});
  deliver(voMT_Data, {1, 2});
  run(100);
  deliver(voMT_Cmd, {0x2C02});
  run(100);
  deliver(voMT_Cmd, {0x2C02});
  run(100);
  EXPECT_EQ(trace(), (Trace{"20 wire <- stat 0x2c00", "120 wire <- stat 0x2c00",
                            "220 wire <- stat 0x2c00"}));
}

TEST_F(Gr1553BRtTest, BroadcastReceivedShowsInTheNextStatus) {
  onWire();
  // Address 31 is broadcast: the command is carried out without a status. The next own command
  // reports it through bit 4, hence 0x2810 rather than 0x2800.
  deliver(voMT_Cmd, {0xFC01}); // broadcast synchronize: no answer
  run(100);
  deliver(voMT_Cmd, {0x2C01});
  run(100);
  EXPECT_EQ(trace(), (Trace{"120 wire <- stat 0x2810"}));
}

// The broadcast flag in the status belongs to the earlier command and must not suppress the data
// of the present one: one word still follows the status, at 140.
TEST_F(Gr1553BRtTest, TransmitAfterABroadcastStillSendsItsData) {
  onWire();
  entry(2, 0x80);
  descriptor(TxDesc, 0, TxBuf, TxDesc);
  poke16(TxBuf, 0x7777);
  deliver(voMT_Cmd, {0xFC01});
  run(100);
  deliver(voMT_Cmd, {0x2C41});
  run(100);
  EXPECT_EQ(trace(),
            (Trace{"120 wire <- stat 0x2810", "140 wire <- data 0x7777"}));
}

TEST_F(Gr1553BRtTest, BroadcastSynchronizeIsLoggedWithoutAStatus) {
  onWire();
  // Fields of two bits again: in 0x559, bits 3:2 are binary 10 and the other fields in use are 01.
  // That selects logging for the broadcast form and not for the terminal's own.
  write(Dev, RegRtModeCodeCtrl, 0x559); // broadcast synchronize: "Log"
  uint32_t pos = logPos();
  deliver(voMT_Cmd, {0xFC01});
  run(100);
  EXPECT_TRUE(trace().empty());
  // Bit 9 of the entry marks the broadcast: 0x41000000 for code 1 plus 0x200.
  EXPECT_EQ(entries(pos, logPos()), std::vector<uint32_t>{0x41000200});
  deliver(voMT_Cmd, {0xF801}); // transmit bit clear: ignored
  run(100);
  EXPECT_TRUE(trace().empty());
  EXPECT_EQ(logPos(), pos + 4);
}

// The mask leaves four address bits free, a ring of 16 bytes. An entry written at 0x4000000C is
// the last that fits, and the position returns to 0x40000000 instead of going on to 0x40000010.
TEST_F(Gr1553BRtTest, EventLogRingWrapsUnderItsMask) {
  onWire();
  write(Dev, RegRtModeCodeCtrl, 0x556); // own synchronize: "Log"
  write(Dev, RegRtLogMask, 0xFFFFFFF0);
  EXPECT_EQ(read(Dev, RegRtLogMask), 0xFFFFFFF0u);
  write(Dev, RegRtLogPos, 0x4000000C);
  deliver(voMT_Cmd, {0x2C01});
  run(100);
  EXPECT_EQ(peek(0x4000000C), 0x41000000u);
  EXPECT_EQ(logPos(), 0x40000000u);
}

// The entry is written in both rows, with bit 31 set for the interrupt request. If event 0x100 is
// already pending, no second interrupt is raised and the interrupt position keeps its old value,
// so it still names the entry that raised the first.
TEST_F(Gr1553BRtTest, LoggedTransferRaisesTheRtEventOnlyWhenNotPending) {
  struct Case {
    uint32_t PendingBefore;
    std::vector<std::string> Raised;
    uint32_t IrqPos;
  };
  const Case Cases[] = {{0, {"raise(7)"}, EventLog},
                        {0x100, {}, 0}};
  onWire();
  for (const Case &c : Cases) {
    SCOPED_TRACE(c.PendingBefore);
    Cpu->IrqCalls.clear();
    // Set through the property, because a bus write cannot change this register.
    setProp(Dev, "regs.rt.eventLogIrqPos", 0);
    write(Dev, RegRtLogPos, EventLog);
    write(Dev, RegIrq, c.PendingBefore);
    write(Dev, RegIrqEnable, 0x100);
    entry(1, 0xE000); // receive, logged, interrupt
    descriptor(RxDesc, 0, RxBuf, RxDesc);
    deliver(voMT_Cmd, {0x2822});
    deliver(voMT_Data, {1, 2});
    run(100);
    EXPECT_EQ(peek(EventLog), 0xA1000010u);
    EXPECT_EQ(Cpu->IrqCalls, c.Raised);
    EXPECT_EQ(read(Dev, RegRtLogIrqPos), c.IrqPos);
    EXPECT_EQ(read(Dev, RegIrq), 0x100u);
  }
}

// The synchronize command is still waiting for its data word when the next command arrives at the
// same time. It is logged as cut off, with 1 in the low bits of 0x51000009, and gets no status;
// the new command is answered as usual.
TEST_F(Gr1553BRtTest, NewCommandCutsOffTheOneInProgress) {
  onWire();
  write(Dev, RegRtModeCodeCtrl, 0xAAAAAAAA);
  deliver(voMT_Cmd, {0x2811}); // synchronize with word: waits for data
  uint32_t pos = logPos();
  deliver(voMT_Cmd, {0x2C01});
  run(100);
  EXPECT_EQ(logged("A new command issued before the completion of the "
                   "previous one"),
            1);
  EXPECT_EQ(entries(pos, logPos()),
            (std::vector<uint32_t>{0x51000009, 0x41000000}));
  EXPECT_EQ(trace(), (Trace{"20 wire <- stat 0x2800"}));
}

// The failing address shows the table step: entries are 16 bytes, so sub-address 2 lies at
// 0x20000020. With no entry to consult, the terminal stays silent instead of reporting a message
// error.
TEST_F(Gr1553BRtTest, UnmappedTableGetsNoAnswer) {
  onWire();
  write(Dev, RegRtTable, 0x20000000);
  deliver(voMT_Cmd, {0x2C44});
  run(100);
  EXPECT_TRUE(trace().empty());
  EXPECT_EQ(logged("Failed reading SubAddress Table Entry @ 0x20000020"), 1);
}

// --- A controller and a terminal of this kind on one bus -------------------

TEST_F(Gr1553BRtTest, PairedWithAControllerOfItsKind) {
  vorn_Object *bcDev = device("gr1");
  setBc(bcDev);
  connectRt(Dev, 5);
  // Bits 15 and 7 enable both directions on sub-address 1, which serves the two transfers.
  entry(1, 0x8080);
  descriptor(RxDesc, 0, RxBuf, RxDesc);
  descriptor(TxDesc, 0, TxBuf, TxDesc);
  for (uint16_t i = 0; i < 4; ++i) {
    poke16(0x40003000 + 2 * i, uint16_t(0xBC00 + i));
    poke16(TxBuf + 2 * i, uint16_t(0x5700 + i));
  }
  // BC to RT then RT to BC, four words each, slot 0.
  constexpr uint32_t L = 0x40004000;
  element(L, 0, 0x2824, 0x40003000);
  element(L + 16, 0, 0x2C24, 0x40003100);
  element(L + 32, 0x800000FF, 0);
  write(bcDev, RegBcNext, L);
  write(bcDev, RegBcAction, BcStart);
  // Command 20 us, data 80 us after it, status 20 us after the data.
  run(110);
  EXPECT_EQ(prop(bcDev, "internal.bc.busState"), 3u);
  run(20);
  EXPECT_EQ(peek(L + 12), 0u);
  EXPECT_EQ(peek16(RxBuf + 6), 0xBC03u);
  // Command at 140, status at 160, data 80 us after the status.
  run(100);
  EXPECT_EQ(prop(bcDev, "internal.bc.busState"), 6u);
  run(20);
  EXPECT_EQ(prop(bcDev, "internal.bc.busState"), 0u);
  EXPECT_EQ(peek(L + 12 + 16), 0u);
  EXPECT_EQ(peek16(0x40003100), 0x5700u);
  EXPECT_EQ(peek16(0x40003106), 0x5703u);
  EXPECT_EQ(errors(), std::vector<std::string>{});
}

} // namespace
} // namespace grlibtest
} // namespace vorn
