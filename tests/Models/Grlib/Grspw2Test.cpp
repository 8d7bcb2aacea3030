//===- Grspw2Test.cpp - GRSPW2 registers, link states and time codes ------===//
//
// Register values are read back over the bus; link changes are what the
// scripted peer was told. Times are cycles of the 50 MHz stub processor
// (20 ns each).
//
//===----------------------------------------------------------------------===//

#include "Grspw2TestSupport.h"

namespace vorn {
namespace grlibtest::grspw2::grspw2 {
namespace {

// Checks the GRSPW2 register file, its link state machine and its time codes, mostly with tables
// whose rows run on a rebuilt device. Tests write registers over the bus or signal states as the
// peer, then compare the status register, the internal properties, the log and what the peer was
// told. Link states are used as numbers throughout: 0 is unconnected, 2 Ready, 4 Connecting and 5
// Run, and status bits 21 to 23 repeat them. Tests that need traffic bring the link to Run first,
// and those that count messages or interrupts clear the records before acting.
class Grspw2Test : public Grspw2Fixture {};

TEST_F(Grspw2Test, ResetValuesWithAndWithoutUplink) {
  EXPECT_EQ(read(Spw, Ctrl), 0x9C080000u);
  EXPECT_EQ(read(Spw, Status), 0u);
  EXPECT_EQ(read(Spw, NodeAddr), 0xFEu);
  EXPECT_EQ(prop(Spw, "pnp.config"), 0x01029006u);
  EXPECT_EQ(prop(Spw, "pnp.bar"), 0x0000FFF1u);
  EXPECT_EQ(prop(Spw, "internal.linkState"), 0u);

  connectPeer();
  // Connecting already told the peer Ready; clearing this leaves the one message that the reset
  // sends.
  Peer->Told.clear();
  setProp(Spw, "config.dma.txdescnum", 2);
  setProp(Spw, "config.dma.rxdescnum", 1);
  resetDevice(Spw, 0);
  // Link state 2 in bits 21 to 23 gives 0x00400000; the descriptor counts set before the reset
  // appear from bit 24 and bit 26 up.
  EXPECT_EQ(read(Spw, Status), 0x00400000u | 2u << 24 | 1u << 26);
  EXPECT_EQ(Peer->Told, std::vector<int>{2});
  EXPECT_EQ(prop(Spw, "internal.linkState"), 2u);
}

// The expected values are masks at work: 0xFFFF without bits 7 and 14 is 0xBF7F, and table
// addresses lose their low 4 bits for transmit and low 3 for receive. The DMA control row leaves
// bit 0 clear, so no transmission starts; its bits 10 and 24 to 26 read back as 0 too.
TEST_F(Grspw2Test, RegisterWrites) {
  struct Case {
    uint64_t Offset;
    uint32_t Value;
    uint32_t Expected;
  } cases[] = {
      // Bits 7 and 14 keep their old value (0); bits 0-6, 8-13, 15 are set.
      {Ctrl, 0x0000FFFFu, 0x9C08BF7Fu},
      // The read-only identification bits survive a write of zero.
      {Ctrl, 0x00000000u, 0x9C080000u},
      {NodeAddr, 0x12345678u, 0x12345678u},
      {ClkDiv, 0xABCD1234u, 0x1234u},
      {DestKey, 0x1234u, 0x34u},
      {Time, 0x1FFu, 0xFFu},
      // Write-one-to-clear bits 5-8, 17-19, 22, 23 are never set by a write.
      {dmaCtrl(1), 0xFFFFFFFEu, 0xF831FA1Eu},
      {rxMaxLen(2), 0xFFFFFFFFu, 0x01FFFFFCu},
      {txTable(3), 0xFFFFFFFFu, 0xFFFFFFF0u},
      {rxTable(0), 0xFFFFFFFFu, 0xFFFFFFF8u},
      {dmaAddr(3), 0xCAFEBABEu, 0xCAFEBABEu},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Offset);
    rebuild();
    Log.clear();
    vorn_MemTransaction mt;
    write(Spw, c.Offset, c.Value, 2, &mt);
    EXPECT_EQ(mt.Cycles, 0);
    EXPECT_EQ(read(Spw, c.Offset), c.Expected);
    // Higher levels are milder, so a warning or an error during a plain register write fails the
    // row.
    for (const LogLine &l : Log)
      EXPECT_GT(l.Level, voLL_Warning) << l.Text;
  }
}

TEST_F(Grspw2Test, StatusWriteClearsOnlyItsClearableBits) {
  runLink();
  write(Spw, Ctrl, read(Spw, Ctrl) | 0x800);
  // The time is 0 after reset, so code 1 is the expected next one and sets status bit 0. Control
  // bit 11, set above, lets time codes in.
  deliver({0x01}, voSPT_TimeCode); // tick out
  deliver({0x42});                 // one-byte packet
  uint32_t before = uint32_t(read(Spw, Status));
  // Both bits must be set first, or the clearing below would prove nothing.
  EXPECT_EQ(before & 0x101u, 0x101u);
  write(Spw, Status, 0xFFFFFFFFu);
  // The mask 0x19F covers bits 0 to 4, 7 and 8. The link state is outside it and survives the
  // write of all ones.
  EXPECT_EQ(read(Spw, Status), before & ~0x19Fu);
  EXPECT_EQ(read(Spw, Status), 5u << 21);
}

TEST_F(Grspw2Test, UnmappedOffsetsAndWrongSizes) {
  // The offsets are gaps between the global registers and channel 0, gaps inside channel 0, the
  // word after the last channel, and a misaligned address within the control register.
  for (uint64_t offset : {0x18u, 0x1Cu, 0x34u, 0x3Cu, 0x94u, 0x02u}) {
    SCOPED_TRACE(offset);
    Log.clear();
    read(Spw, offset);
    write(Spw, offset, 0xFFFFFFFF);
    char r[96], w[96];
    std::snprintf(r, sizeof r,
                  "The software attempts to read from an unmapped address "
                  "(0x%lx)",
                  static_cast<unsigned long>(offset));
    std::snprintf(w, sizeof w,
                  "The software attempts to write to an unmapped address "
                  "(0x%lx)",
                  static_cast<unsigned long>(offset));
    EXPECT_EQ(line(r).Level, voLL_Error);
    EXPECT_EQ(line(w).Level, voLL_Error);
  }
  // None of the stray writes of all ones reached a register, not even the one at offset 2.
  EXPECT_EQ(read(Spw, Ctrl), 0x9C080000u);
  EXPECT_EQ(read(Spw, NodeAddr), 0xFEu);

  Log.clear();
  // An access of another size is reported but still carried out: 0x21 is stored and read back.
  write(Spw, NodeAddr, 0x21, 0);
  EXPECT_EQ(logged("got write transaction of size 0"), 1);
  EXPECT_EQ(read(Spw, NodeAddr, 1), 0x21u);
  EXPECT_EQ(logged("got read transaction of size 1"), 1);
}

TEST_F(Grspw2Test, LinkStartHandshake) {
  connectPeer();
  EXPECT_EQ(Peer->Told, std::vector<int>{2});
  EXPECT_EQ(read(Spw, Status), 0x00400000u);
  // A passive peer: the controller waits in Connecting.
  write(Spw, Ctrl, read(Spw, Ctrl) | 0x2);
  // The start bit takes the link to Connecting at once. The peer's script is empty, so no answer
  // follows and the state holds.
  EXPECT_EQ(prop(Spw, "internal.linkState"), 4u);
  EXPECT_EQ(read(Spw, Status), 0x00800000u);
  EXPECT_EQ(Peer->Told, (std::vector<int>{2, 4}));
  // The peer answers Run.
  port(Spw)->signalLinkStateChange(Spw, voSLS_Run);
  EXPECT_EQ(prop(Spw, "internal.linkState"), 5u);
  EXPECT_EQ(read(Spw, Status), 0x00A00000u);
  // The Started state on the way is not told to the peer.
  EXPECT_EQ(Peer->Told, (std::vector<int>{2, 4, 5}));
}

// The low control bits are 0x1 disable, 0x2 start and 0x4 autostart. In "link start, remote
// connecting" the write leads to 4, and the peer's 4 then completes the handshake to 5.
TEST_F(Grspw2Test, LinkStateTable) {
  struct Case {
    const char *Name;
    uint32_t CtrlBits;  ///< written with the link in Ready
    int PeerState;      ///< what the peer reports about itself
    int Remote;         ///< a state the peer signals afterwards, or -1
    int Expected;
  } cases[] = {
      {"autostart, peer idle", 0x4, 2, -1, 2},
      {"autostart, peer connecting", 0x4, 4, -1, 4},
      {"autostart, peer started", 0x4, 3, -1, 4},
      {"autostart, remote connecting", 0x4, 2, 4, 4},
      {"disabled: remote connecting ignored", 0x5, 2, 4, 2},
      {"no autostart: remote connecting ignored", 0x0, 2, 4, 2},
      {"link start, remote run", 0x2, 2, 5, 5},
      {"link start, remote connecting", 0x2, 2, 4, 5},
      {"link disable wins over start", 0x3, 2, -1, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    rebuild();
    connectPeer();
    // Set before the control write, because autostart looks at the peer's state at that moment: a
    // connecting peer takes the link to 4 without sending a signal.
    Peer->State = vorn_SpwLinkState(c.PeerState);
    write(Spw, Ctrl, c.CtrlBits);
    // The signal arrives through port 1 although the peer sits on port 0; both act on the same
    // link state.
    if (c.Remote >= 0)
      port(Spw, 1)->signalLinkStateChange(Spw, vorn_SpwLinkState(c.Remote));
    EXPECT_EQ(prop(Spw, "internal.linkState"), uint64_t(c.Expected));
    EXPECT_EQ((read(Spw, Status) >> 21) & 7u, uint64_t(c.Expected));
    // Where a signal is ignored, the last state told is the Ready from connecting.
    EXPECT_EQ(Peer->Told.back(), c.Expected);
  }
}

TEST_F(Grspw2Test, LinkDropsFromRun) {
  runLink();
  write(Spw, Ctrl, read(Spw, Ctrl) | 0x1);
  EXPECT_EQ(prop(Spw, "internal.linkState"), 2u);
  EXPECT_EQ(Peer->Told, std::vector<int>{2});

  // The disable bit is still set on the old device, so the second half needs a new one.
  rebuild();
  runLink();
  write(Spw, dmaCtrl(2), 1u << 16);
  write(Spw, Ctrl, read(Spw, Ctrl) | 1u << 13);
  // The remote side falls back to Ready: Connecting, and a link error.
  Peer->Script.clear();
  // The script was emptied first; otherwise the peer would answer Connecting with Run and hide the
  // drop.
  port(Spw)->signalLinkStateChange(Spw, voSLS_Ready);
  EXPECT_EQ(prop(Spw, "internal.linkState"), 4u);
  EXPECT_EQ(logged("Link error"), 1);
  // Channel 2 had bit 16 set, and the link error adds bit 17 to it.
  EXPECT_EQ(read(Spw, dmaCtrl(2)), 1u << 16 | 1u << 17);

  port(Spw)->disconnect(Spw);
  EXPECT_EQ(prop(Spw, "internal.linkState"), 0u);
  EXPECT_EQ(read(Spw, Status) & 0x00E00000u, 0u);
}

// The bit rate is frequency times data rate over divisor plus 1, and an eighth of it is the byte
// rate. 10 MHz with divisor 1 gives 625000 bytes a second, 1600 ns each. Integer division turns 7
// Hz into byte rate 0, and the fastest row into 0 ns.
TEST_F(Grspw2Test, LinkSpeed) {
  struct Case {
    uint32_t Frequency, DataRate, Divisor;
    uint64_t NsPerByte;
  } cases[] = {
      {10000000, 1, 0, 800},
      {10000000, 1, 1, 1600},
      {10000000, 2, 0, 400},
      {10000000, 0, 0, 800},        // a rate of 0 is stored as 1
      {200000000, 1, 0, 40},
      {7, 1, 0, 1000000000},        // byte rate 0: the lowest rate
      {1000, 1, 0xFF, 1000000000},  // 3 bits a second
      {4000000000u, 255, 0, 0},     // above 10^9 bytes a second
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Frequency);
    rebuild();
    setProp(Spw, "config.transmitter.frequency", c.Frequency);
    setProp(Spw, "config.transmitter.dataRate", c.DataRate);
    write(Spw, ClkDiv, c.Divisor);
    EXPECT_EQ(prop(Spw, "internal.uplinkNsPerByte"), c.NsPerByte);
    // A packet of 100 bytes is charged as 114, so at 800 ns a byte it takes 91200 ns.
    EXPECT_EQ(port(Spw)->timeToSendPacketNs(Spw, 100), 114 * c.NsPerByte);
  }
  // The device is still the one from the last row, with its rate of 255.
  EXPECT_EQ(prop(Spw, "config.transmitter.dataRate"), 255u);
  setProp(Spw, "config.transmitter.dataRate", 0);
  EXPECT_EQ(prop(Spw, "config.transmitter.dataRate"), 1u);
}

TEST_F(Grspw2Test, InterruptNumberProperty) {
  setProp(Spw, "config.interrupt", 31);
  EXPECT_EQ(logged("Interrupt 31 not valid, defaulting to 6"), 1);
  EXPECT_EQ(prop(Spw, "config.interrupt"), 6u);
  // The low five bits of the configuration word follow the number, 6 or 12 (0x0C). 31 would fit
  // there but is replaced, not masked.
  EXPECT_EQ(prop(Spw, "pnp.config") & 0x1F, 6u);
  setProp(Spw, "config.interrupt", 12);
  EXPECT_EQ(prop(Spw, "config.interrupt"), 12u);
  EXPECT_EQ(prop(Spw, "pnp.config"), 0x0102900Cu);
}

TEST_F(Grspw2Test, MemoryPropertyIsRefused) {
  // Memory is reached through memAccess, which build() connects; this attempt must log its message
  // exactly once.
  vorn_connect(Spw, "memory", Ms, "MemoryIface");
  EXPECT_EQ(logged("The 'memory' property has been removed as of VORN 3."), 1);
}

TEST_F(Grspw2Test, TickInSendsOneTimeCode) {
  runLink();
  // The low six bits are 63, so the tick wraps them to 0 while bit 6 stays, and 0x40 is sent.
  write(Spw, Time, 0x7F); // bits 6-7 stay, bits 0-5 wrap
  write(Spw, Ctrl, read(Spw, Ctrl) | 0x10);
  // 1600 ns at 20 ns a cycle are 80 cycles.
  EXPECT_EQ(nextEventIn(), 1600 / 20);
  // Setting it again before it fires posts nothing more.
  write(Spw, Ctrl, read(Spw, Ctrl) & ~0x10u);
  write(Spw, Ctrl, read(Spw, Ctrl) | 0x10);
  // One event in all, although the tick bit was set twice.
  EXPECT_EQ(runAll(), 1);
  ASSERT_EQ(Peer->Received.size(), 1u);
  EXPECT_EQ(Peer->Received[0].Type, uint32_t(voSPT_TimeCode));
  EXPECT_EQ(Peer->Received[0].Data, Bytes{0x40});
  EXPECT_EQ(read(Spw, Time), 0x40u);
  // The bit clears itself once the tick has been handled.
  EXPECT_EQ(read(Spw, Ctrl) & 0x10, 0u);

  // Without uplink the time still advances.
  port(Spw)->disconnect(Spw);
  write(Spw, Ctrl, read(Spw, Ctrl) | 0x10);
  runAll();
  EXPECT_EQ(read(Spw, Time), 0x41u);
  EXPECT_EQ(logged("Uplink port not setted. Time-code send fails"), 1);
}

// The time starts at 5, so 6 is the expected code. A wrong code such as 9 is still stored but
// gives no tick. 0x46 is 6 with control flag bit 6 set, which control bit 12 filters out. An
// interrupt needs both control bits 3 and 8.
TEST_F(Grspw2Test, TimeCodeReception) {
  struct Case {
    const char *Name;
    uint32_t CtrlBits;
    uint8_t Code;
    uint32_t TimeAfter;
    bool TickOut;
    int Raised;
    const char *Warning;
  } cases[] = {
      {"expected, interrupts on", 0x908, 0x06, 0x06, true, 1, nullptr},
      {"expected, tick-out interrupt off", 0x808, 0x06, 0x06, true, 0,
       nullptr},
      {"expected, interrupt enable off", 0x900, 0x06, 0x06, true, 0, nullptr},
      {"unexpected value", 0x908, 0x09, 0x09, false, 0,
       "Invalid time code: current 5 received 9"},
      {"control flags filtered", 0x1908, 0x46, 0x05, false, 0,
       "Data not considered a time code (control flags: 0 1, CTRL.TF=4096, "
       "INTCTRL.IR=0)"},
      {"control flags accepted", 0x908, 0x46, 0x46, true, 1, nullptr},
      {"reception disabled", 0x108, 0x06, 0x05, false, 0,
       "Received time-code while timecode reception is disabled"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    rebuild();
    runLink();
    write(Spw, Time, 0x05);
    // Replaces the low 13 bits, which also drops the link start bit; the link stays in Run all the
    // same.
    write(Spw, Ctrl, (read(Spw, Ctrl) & ~0x1FFFu) | c.CtrlBits);
    Cpu->IrqCalls.clear();
    Log.clear();
    deliver({c.Code}, voSPT_TimeCode);
    EXPECT_EQ(read(Spw, Time), c.TimeAfter);
    EXPECT_EQ(read(Spw, Status) & 1u, c.TickOut ? 1u : 0u);
    EXPECT_EQ(raised(), c.Raised);
    if (c.Warning) {
      EXPECT_EQ(line(c.Warning).Level, voLL_Warning);
    }
  }
}

TEST_F(Grspw2Test, PacketsOutsideRunAreDropped) {
  // Connecting alone leaves the link in Ready, so the packet comes too early.
  connectPeer();
  Log.clear();
  deliver({0xFE, 0x00, 0x11});
  EXPECT_EQ(line("Received a packet on port 0 while link is not running. "
                 "Ignoring it.")
                .Level,
            voLL_Error);
}

} // namespace
} // namespace grlibtest::grspw2::grspw2
} // namespace vorn
