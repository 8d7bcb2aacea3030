//===- GrAmbaPortTest.cpp - AMBA port registers and DMA engine ------------===//

#include "GrSpwRouterTestSupport.h"

namespace vorn {
namespace routertest {
namespace {

using Bytes = std::vector<uint8_t>;

// Gives all four AMBA ports one shared RAM and one interrupt controller. The DMA tests put
// descriptors into the RAM, start a channel through its registers and then read the descriptors,
// the data and the raised interrupts.
class AmbaTest : public RouterTest {
public:
  void SetUp() override {
    RouterTest::SetUp();
    wire();
  }
  /// A fresh router, memory and wiring, for the next case of a table.
  void fresh() {
    rebuild();
    wire();
  }
  // Port i gets interrupt 10 + i, so the number in Clk->Raised tells which port raised it.
  void wire() {
    Mem = reinterpret_cast<Ram *>(create("RouterTestRam", "ram"));
    for (unsigned i = 0; i < 4; ++i) {
      std::string pre = "ambaPort" + std::to_string(i);
      EXPECT_EQ(0, vorn_connect(Router, (pre + ".memAccess").c_str(),
                                &Mem->Super, "MemAccessIface"));
      EXPECT_EQ(0, vorn_connect(Router, (pre + ".irqCtrl").c_str(),
                                &Clk->Super.Super, "IrqCtrlIface"));
      setProp((pre + "config.interrupt").c_str(), 10 + i);
    }
    // Messages from the setup are dropped, so that tests counting errors start at zero.
    Log.clear();
  }
  vorn_MemAccessIface *amba(unsigned I) {
    return static_cast<vorn_MemAccessIface *>(
        vorn_getInterface(Router, "ambaPortMemAccessIface", int(I)));
  }
  // Initial stays in the transaction when a read is refused, so 0xDEAD in the result means that
  // the register block supplied no value.
  uint64_t ard(unsigned I, uint64_t Offset, uint64_t Size = 2,
               uint64_t Initial = 0xDEAD) {
    vorn_MemTransaction mt = {};
    mt.Offset = Offset;
    mt.Size = Size;
    mt.Value = Initial;
    amba(I)->read(Router, &mt);
    return mt.Value;
  }
  void awr(unsigned I, uint64_t Offset, uint64_t Value) {
    vorn_MemTransaction mt = {};
    mt.Offset = Offset;
    mt.Size = 2;
    mt.Value = Value;
    amba(I)->write(Router, &mt);
  }
  // Channel registers repeat every 0x20 bytes: channel 1 starts at 0x40 and channel 3 at 0x80.
  // From there +0x04 is the maximum length, +0x08 the TX table, +0x0C the RX table and +0x10 the
  // channel's own address.
  static uint64_t dmaCtrl(unsigned C) { return 0x20 + 0x20 * C; }
  /// Channel C of AMBA port I receives through the RX table at Table.
  void armRx(unsigned I, unsigned C, uint32_t Table, uint32_t MaxLen,
             uint32_t Extra = 0) {
    // The table and length are written before the control register, so the channel is complete
    // when it starts to receive.
    awr(I, dmaCtrl(C) + 0x0C, Table);
    // A MaxLen of 0 leaves the register as reset left it, which differs from testing a small
    // limit.
    if (MaxLen)
      awr(I, dmaCtrl(C) + 0x04, MaxLen);
    // Bit 1 enables the receiver and bit 11 says that descriptors are available.
    awr(I, dmaCtrl(C), 0x802 | Extra);
  }
  /// Delivers a packet on SpaceWire port K without a running link: the
  /// router's own route from that port.
  void inject(unsigned K, Bytes B, uint32_t Type = voSPT_Data) {
    // Call allRunning first: the link of port K has to be in its run state, or the test stops
    // here.
    ASSERT_EQ(voSLS_Run, prop("internal.spwSpwLinkState", int(K)));
    send(K, B, Type);
  }
  Ram *Mem = nullptr;
};

// After the reset values, each row writes one register of a fresh router and reads back the bits
// it keeps. Offsets 0x84 and 0x90 are the length and address registers of channel 3, so the last
// channel is covered as well as the first.
TEST_F(AmbaTest, RegistersAfterResetAndTheirWriteMasks) {
  EXPECT_EQ(0xB8010000u, ard(0, 0x00));
  EXPECT_EQ(0u, ard(0, 0x04));
  EXPECT_EQ(0xFEu, ard(0, 0x08));
  EXPECT_EQ(0u, ard(0, 0x10));
  EXPECT_EQ(0u, ard(0, 0x14));
  // The row for 0x20 leaves out bit 0 and so does not start the transmitter. Bits 5 to 8 are
  // absent from 0xFA1E because writing 1 only clears them.
  struct Case {
    uint64_t Offset;
    uint32_t Write, Expect;
  } cases[] = {
      {0x08, 0xFFFFFFFF, 0xFFFF},     {0x10, 0xFFFFFFFF, 0xFF},
      {0x14, 0xFFFFFFFF, 0xFF},       {0x24, 0xFFFFFFFF, 0x01FFFFFC},
      {0x28, 0xFFFFFFFF, 0xFFFFFFF0}, {0x2C, 0xFFFFFFFF, 0xFFFFFFF8},
      {0x30, 0xFFFFFFFF, 0xFFFF},     {0x20, 0xFFFFFFFE, 0xFA1E},
      {0x84, 0xFFFFFFFF, 0x01FFFFFC}, {0x90, 0x12345678, 0x5678},
      {0x04, 0xFFFFFFFF, 0},
  };
  for (const Case &c : cases) {
    fresh();
    awr(0, c.Offset, c.Write);
    EXPECT_EQ(c.Expect, ard(0, c.Offset)) << std::hex << c.Offset;
    EXPECT_EQ(0, errorCount()) << std::hex << c.Offset;
  }
}

// The reset is given through the router register 0xA00. The length register survives, the TX table
// keeps its base but loses the position within it, 0x12345670 to 0x12345400, and the channel
// control drops the receiver enable, 0x1E to 0x1C.
TEST_F(AmbaTest, ResetKeepsTheMarkedBits) {
  awr(0, 0x24, 0x100);
  awr(0, 0x28, 0x12345670);
  awr(0, 0x20, 0x1E);
  awr(0, 0x08, 0x1234);
  wr(0xA00, 0x80);
  EXPECT_EQ(0x100u, ard(0, 0x24));
  EXPECT_EQ(0x12345400u, ard(0, 0x28));
  EXPECT_EQ(0x1Cu, ard(0, 0x20));
  EXPECT_EQ(0xFEu, ard(0, 0x08));
}

// Bit 6 reports a received packet: 0x802 from armRx becomes 0x842. Software can rewrite the
// control register with 0 there without losing the report.
TEST_F(AmbaTest, DmaControlWriteClearsItsWriteOneToClearBits) {
  allRunning();
  Mem->putWord(0x1000, 0x02000000);
  armRx(0, 0, 0x1000, 1024);
  inject(0, {5, 0xFE, 0x11});
  ASSERT_EQ(0x842u, ard(0, 0x20)) << "packet received";
  awr(0, 0x20, 0x802);
  EXPECT_EQ(0x842u, ard(0, 0x20)) << "writing 0 keeps bit 6";
  // 0x1E0 covers bits 5 to 8. Only bit 6 was set, and the others must not become set by writing 1.
  awr(0, 0x20, 0x802 | 0x1E0);
  EXPECT_EQ(0x802u, ard(0, 0x20)) << "bits 5 to 8 cleared, none set";
}

TEST_F(AmbaTest, ControlWriteOfAllOnesResetsThePortAndSendsATimeCode) {
  Peer *p = attach(0);
  settle();
  awr(0, 0x00, 0xFFFFFFFF);
  // The reset in the same write returns the register to its start value at once, yet the time code
  // asked for by bit 4 is still sent 20 ns later.
  EXPECT_EQ(0xB8010000u, ard(0, 0x00));
  run(19);
  EXPECT_TRUE(p->Packets.empty());
  run(1);
  ASSERT_EQ(1u, p->Packets.size());
  EXPECT_EQ(uint32_t(voSPT_TimeCode), p->Packets[0].Type);
  EXPECT_EQ(Bytes{0x01}, p->Packets[0].Bytes);
  // The counter moves from 0 to 1 before sending, so the register matches the value the peer got.
  EXPECT_EQ(1u, ard(0, 0x14));
  EXPECT_EQ(0u, ard(0, 0x00) & 0x10u);
}

// The low six bits count and the top two stay: 0xFF goes from count 0x3F to 0, and 0xC0 is sent.
TEST_F(AmbaTest, TimeCodeCounterWrapsAndBitFourReadsOneUntilSent) {
  Peer *p = attach(0);
  settle();
  awr(0, 0x14, 0xFF);
  awr(0, 0x00, 0xB8010010);
  EXPECT_EQ(0x10u, ard(0, 0x00) & 0x10u);
  run(20);
  ASSERT_EQ(1u, p->Packets.size());
  EXPECT_EQ(Bytes{0xC0}, p->Packets[0].Bytes) << "bits 7:6 travel along";
  EXPECT_EQ(0u, ard(0, 0x00) & 0x10u);
}

// The sender adds 1 to its count, and the receiver accepts only its own count plus 1. From 7 the
// sender sends 8; a receiver at 5 expects 6, so it warns and sets neither status nor interrupt,
// but still takes over 8.
TEST_F(AmbaTest, TimeCodesBetweenAmbaPortsAcceptTheNextCountOnly) {
  struct Case {
    uint32_t SenderTime, ReceiverTime;
    uint32_t ExpectTime;
    bool Accepted;
  } cases[] = {{5, 5, 6, true}, {7, 5, 8, false}, {0x3F, 0x3F, 0, true}};
  for (const Case &c : cases) {
    fresh();
    awr(0, 0x14, c.SenderTime);
    awr(1, 0x14, c.ReceiverTime);
    // These three bits let port 1 receive time codes and interrupt on them. Port 2 is left without
    // them and logs that reception is disabled.
    awr(1, 0x00, 1u << 11 | 1u << 8 | 1u << 3);
    awr(0, 0x00, 0x10);
    run(20);
    EXPECT_EQ(c.ExpectTime, ard(1, 0x14) & 0x3Fu) << c.SenderTime;
    EXPECT_EQ(c.Accepted, (ard(1, 0x04) & 1u) != 0) << c.SenderTime;
    EXPECT_EQ(c.Accepted ? 1u : 0u, Clk->Raised.size()) << c.SenderTime;
    if (c.Accepted && !Clk->Raised.empty()) {
      // Port 1 has interrupt 10 + 1.
      EXPECT_EQ(11u, Clk->Raised[0].first);
    }
    EXPECT_EQ(c.Accepted ? 0 : 1,
              loggedAt(voLL_Warning,
                       "(AMBA port 1) Invalid time code: current " +
                           std::to_string(c.ReceiverTime & 0x3F) +
                           " received " + std::to_string(c.ExpectTime)))
        << c.SenderTime;
    EXPECT_EQ(1, logged("(AMBA port 2) Received time-code while timecode "
                        "reception is disabled"));
  }
}

TEST_F(AmbaTest, BusAccessErrors) {
  // Offsets between the registers, past the last channel register, and one that is not a multiple
  // of 4. Each is refused and leaves the value as it was.
  for (uint64_t off : {0x0Cu, 0x18u, 0x34u, 0x94u, 0x02u}) {
    Log.clear();
    EXPECT_EQ(0xDEADu, ard(0, off)) << std::hex << off;
    char text[64];
    std::snprintf(text, sizeof text, "Invalid IO read offset 0x%lx",
                  static_cast<unsigned long>(off));
    EXPECT_EQ(1, loggedAt(voLL_Error, text));
  }
  Log.clear();
  // Size 0 is logged as an error, but the register value is still returned.
  EXPECT_EQ(0xB8010000u, ard(0, 0x00, 0));
  EXPECT_EQ(1, loggedAt(voLL_Error, "Invalid read transaction of size 0"));
  // With two ports configured, port index 2 does not exist. The read, the write and the property
  // access below give one error each, and the default address stays 0xFE.
  setProp("config.ambaPortsNum", 2);
  Log.clear();
  EXPECT_EQ(0xDEADu, ard(2, 0x00));
  awr(2, 0x08, 0x12);
  setProp("ambaPort2regs.defaultAddr", 0x12);
  EXPECT_EQ(3, errorCount());
  EXPECT_EQ(0xFEu, vorn_getValueUnsigned(Router, "ambaPort2regs.defaultAddr", 0));
}

// The low bits of the configuration word carry the interrupt number. The address word takes bits 8
// to 19 of the base address as its top 12 bits: 0x80000C00 gives 0x00C, hence 0x00C0FFF0. Moving
// the port leaves the configuration word alone.
TEST_F(AmbaTest, PlugAndPlayWords) {
  auto *apb = static_cast<vorn_ApbIface *>(
      vorn_getInterface(Router, "ambaPortApbIface", 3));
  ASSERT_NE(nullptr, apb);
  setProp("ambaPort3config.interrupt", 5);
  EXPECT_EQ(0x0108A005u, apb->getApbPnp(Router)->Config);
  uint32_t bar = apb->getApbPnp(Router)->Bar;
  setProp("ambaPort3config.baseAddr", 0x80000C00u);
  EXPECT_EQ(0x0108A005u, apb->getApbPnp(Router)->Config);
  EXPECT_EQ(0x00C0FFF0u, apb->getApbPnp(Router)->Bar);
  EXPECT_NE(bar, apb->getApbPnp(Router)->Bar);
}

// A 10-byte packet for the default address 0xFE arrives from SpaceWire
// port 0 by path address 5 (AMBA port 0) and is stored through channel 0.
TEST_F(AmbaTest, ReceiveTable) {
  // In descriptor word 0, bit 25 enables the descriptor, bit 26 wraps and bit 27 asks for an
  // interrupt. After reception the enable bit is gone, the low bits hold the stored length, bit 31
  // marks a cut packet and bit 28 an early end. So 0x0E000000 becomes 0x0C00000A for 10 bytes.
  struct Case {
    const char *Name;
    uint32_t MaxLen;
    uint32_t Type;
    uint32_t Word0;       // descriptor word 0 before
    uint32_t Extra;       // more DMA control bits
    uint32_t ExpectWord0; // after
    size_t Stored;
    uint32_t ExpectTable; // the RX table address register after
    unsigned Irqs;
  } cases[] = {
      {"whole", 1024, voSPT_Data, 0x02000000, 0, 10, 10, 0x1008, 0},
      {"maximum 8", 8, voSPT_Data, 0x02000000, 0, 0x80000008, 8, 0x1008, 0},
      {"maximum never written", 0, voSPT_Data, 0x02000000, 0, 0x80000000, 0,
       0x1008, 0},
      {"early end", 1024, voSPT_EarlyEndPacket, 0x02000000, 0, 0x1000000A, 10,
       0x1008, 0},
      {"wrap and interrupt", 1024, voSPT_Data, 0x0E000000, 0x8, 0x0C00000A, 10,
       0x1000, 1},
      {"interrupt without channel enable", 1024, voSPT_Data, 0x0A000000, 0,
       0x0800000A, 10, 0x1008, 0},
  };
  Bytes packet = {0xFE, 0x11, 2, 3, 4, 5, 6, 7, 8, 9};
  for (const Case &c : cases) {
    // Starts each row with untouched memory and no interrupts raised.
    fresh();
    allRunning();
    Mem->putWord(0x1000, c.Word0);
    Mem->putWord(0x1004, 0x4000);
    // Extra 0x8 is the receive interrupt enable of the channel. The descriptor's bit 27 raises
    // nothing without it, as the last row shows.
    armRx(0, 0, 0x1000, c.MaxLen, c.Extra);
    Bytes sent = {5};
    // The router removes the leading 5, so storage begins with the logical address 0xFE and the
    // full length is 10.
    sent.insert(sent.end(), packet.begin(), packet.end());
    inject(0, sent, c.Type);
    EXPECT_EQ(c.ExpectWord0, Mem->word(0x1000)) << c.Name;
    EXPECT_EQ(0x4000u, Mem->word(0x1004)) << c.Name;
    Bytes stored(packet.begin(), packet.begin() + long(c.Stored));
    EXPECT_EQ(stored, Mem->get(0x4000, c.Stored)) << c.Name;
    // Untouched RAM reads as 0xEE, so this byte shows that nothing was written past the stored
    // length.
    EXPECT_EQ(Bytes{0xEE}, Mem->get(0x4000 + c.Stored, 1)) << c.Name;
    // A descriptor takes 8 bytes, so the register moves from 0x1000 to 0x1008, or back to 0x1000
    // when the wrap bit is set.
    EXPECT_EQ(c.ExpectTable, ard(0, 0x2C)) << c.Name;
    // A packet counts as received even when it was cut or nothing of it was stored.
    EXPECT_EQ(0x40u, ard(0, 0x20) & 0x40u) << c.Name;
    EXPECT_EQ(c.Irqs, Clk->Raised.size()) << c.Name;
    if (c.Irqs) {
      EXPECT_EQ(10u, Clk->Raised[0].first) << c.Name;
    }
  }
}

// The control value 0xB8010020 adds bit 5, promiscuous reception, to the reset value, and
// 0xB8000000 takes away bit 16, the RMAP enable. With RMAP on, a packet whose second byte is 1
// goes to the RMAP target instead of a channel; with it off, the channel stores it like any other.
TEST_F(AmbaTest, PacketsNotStored) {
  struct Case {
    const char *Name;
    Bytes Packet; // as it reaches AMBA port 0
    uint32_t Word0;
    uint32_t Table;
    uint32_t Ctrl; // written to the control register first; 0 none
    bool ExpectStored;
  } cases[] = {
      {"disabled descriptor", {0xFE, 0x11}, 0, 0x1000, 0, false},
      {"descriptor read fails", {0xFE, 0x11}, 0x02000000, 0xF0000000u, 0, false},
      {"other address", {0x20, 0x11}, 0x02000000, 0x1000, 0, false},
      {"one byte", {0xFE}, 0x02000000, 0x1000, 0, false},
      {"one byte, promiscuous", {0xFE}, 0x02000000, 0x1000, 0xB8010020, true},
      {"other address, promiscuous", {0x20, 0x11}, 0x02000000, 0x1000, 0xB8010020,
       true},
      {"rmap command", {0xFE, 1, 0x4C}, 0x02000000, 0x1000, 0, false},
      {"rmap command without rmap enable", {0xFE, 1, 0x4C}, 0x02000000, 0x1000,
       0xB8000000, true},
  };
  for (const Case &c : cases) {
    fresh();
    allRunning();
    if (c.Ctrl)
      awr(0, 0x00, c.Ctrl);
    Mem->putWord(0x1000, c.Word0);
    Mem->putWord(0x1004, 0x4000);
    armRx(0, 0, c.Table, 1024);
    Bytes sent = {5};
    sent.insert(sent.end(), c.Packet.begin(), c.Packet.end());
    inject(0, sent);
    // The byte map has an entry at 0x4000 only if something was written there, so no comparison
    // with a fill value is needed.
    EXPECT_EQ(c.ExpectStored, Mem->Bytes.count(0x4000) != 0) << c.Name;
  }
}

TEST_F(AmbaTest, OneBytePacketSetsStatusBit8) {
  allRunning();
  armRx(0, 0, 0x1000, 1024);
  inject(0, {5, 0xFE});
  EXPECT_EQ(0x100u, ard(0, 0x04));
  EXPECT_EQ(1, loggedAt(voLL_Error, "(AMBA port 0) Packet of length 1 found."));
  // Writing 1 clears the error bit, as with the other status bits tried above.
  awr(0, 0x04, 0x100);
  EXPECT_EQ(0u, ard(0, 0x04));
}

TEST_F(AmbaTest, DisabledDescriptorClearsDescriptorsAvailable) {
  allRunning();
  armRx(0, 0, 0x1000, 1024);
  // A descriptor word of 0 has no enable bit. The packet is not stored, and the channel drops bit
  // 11 so that software has to announce new descriptors.
  Mem->putWord(0x1000, 0);
  inject(0, {5, 0xFE, 0x11});
  EXPECT_EQ(0u, ard(0, 0x20) & 0x800u);
}

TEST_F(AmbaTest, ChannelWithItsOwnAddressTakesThePacket) {
  allRunning();
  Mem->putWord(0x1400, 0x02000000);
  Mem->putWord(0x1404, 0x5000);
  armRx(0, 0, 0x1000, 1024);
  awr(0, dmaCtrl(1) + 0x10, 0x0020); // address 0x20, mask 0
  // Bit 13 makes channel 1 use its own address register instead of the port's default 0xFE.
  // Channel 0 is armed too but does not match 0x20.
  armRx(0, 1, 0x1400, 1024, 1u << 13);
  inject(0, {5, 0x20, 0x33});
  // The enable bit is cleared and the length 2 filled in.
  EXPECT_EQ(2u, Mem->word(0x1400));
  EXPECT_EQ((Bytes{0x20, 0x33}), Mem->get(0x5000, 2));
}

// A table has 128 descriptors of 8 bytes, 1024 bytes in all. The last lies at 0x13F8, and after it
// the address returns to 0x1000 although the wrap bit is not set.
TEST_F(AmbaTest, TheLastDescriptorLeadsBackToTheFirst) {
  allRunning();
  uint32_t last = 0x1000 + 127 * 8;
  Mem->putWord(last, 0x02000000);
  Mem->putWord(last + 4, 0x4000);
  armRx(0, 0, last, 1024);
  inject(0, {5, 0xFE, 0x11});
  EXPECT_EQ(2u, Mem->word(last));
  EXPECT_EQ(0x1000u, ard(0, 0x2C));
}

TEST_F(AmbaTest, ReceiveWithoutMemoryIsAnError) {
  vorn_Object *r = create("GrSpwRouter", "bare");
  // Points the fixture's helpers at a router with no memory connected. Mem still belongs to the
  // first router, so its access count shows that nothing leaked there.
  Router = r;
  setProp("config.ahbCfgEnabled", 1);
  vorn_setTimeSource(r, &Clk->Super);
  allRunning();
  armRx(0, 0, 0x1000, 1024);
  inject(0, {5, 0xFE, 0x11});
  EXPECT_EQ(1, loggedAt(voLL_Error,
                        "(AMBA port 0) Memory interface not configured"));
  EXPECT_EQ(0u, Mem->Accesses);
}

/// TX descriptor: header 4 bytes with a CRC over all but the first 3, data
/// 6 bytes with a CRC; path address 2 takes it to SpaceWire port 1.
void putTxDescriptor(Ram *M, uint32_t At, uint32_t Flags, uint32_t Header,
                     uint32_t Length, uint32_t Data) {
  // Four words make a descriptor of 16 bytes: flags, header address, data length and data address.
  M->putWord(At, Flags);
  M->putWord(At + 4, Header);
  M->putWord(At + 8, Length);
  M->putWord(At + 12, Data);
}

// The packet is 4 header bytes, a CRC, 6 data bytes and a CRC, 12 in all. Nothing may arrive at
// 100 ns and the whole packet must be there at 110.
TEST_F(AmbaTest, TransmitTwelveBytesIn110Nanoseconds) {
  auto peers = allRunning();
  Bytes header = {2, 0x10, 0x20, 0x30};
  Bytes data = {1, 2, 3, 4, 5, 6};
  Mem->put(0x2000, header);
  Mem->put(0x2100, data);
  // The header length is 4, and the 3 in bits 8 and up keeps that many leading bytes out of the
  // header CRC. Bit 12 enables the descriptor, bit 14 asks for an interrupt, and bits 16 and 17
  // append the two CRCs.
  putTxDescriptor(Mem, 0x3000, 4 | 3u << 8 | 1u << 12 | 1u << 14 | 1u << 16 |
                                   1u << 17,
                  0x2000, 6, 0x2100);
  awr(0, dmaCtrl(0) + 0x08, 0x3000);
  awr(0, dmaCtrl(0), 0x5); // transmitter and TX interrupt enable
  run(100);
  EXPECT_TRUE(peers[1]->Packets.empty());
  run(10);
  ASSERT_EQ(1u, peers[1]->Packets.size());
  // Only the last header byte, 0x30, is covered, because the first three are skipped.
  uint8_t hcrc = vorn_spwRmapCRC(&header[3], 1);
  uint8_t dcrc = vorn_spwRmapCRC(data.data(), 6);
  EXPECT_EQ((Bytes{0x10, 0x20, 0x30, hcrc, 1, 2, 3, 4, 5, 6, dcrc}),
            peers[1]->Packets[0].Bytes)
      << "12 bytes less the stripped path address";
  EXPECT_EQ((4u | 3u << 8 | 1u << 14 | 1u << 16 | 1u << 17),
            Mem->word(0x3000))
      << "written back without the enable bit";
  EXPECT_EQ(0x2000u, Mem->word(0x3004));
  EXPECT_EQ(0x3010u, ard(0, 0x28));
  // Bit 5 reports a sent packet, as bit 6 does a received one.
  EXPECT_EQ(0x20u, ard(0, 0x20) & 0x20u);
  ASSERT_EQ(1u, Clk->Raised.size());
  EXPECT_EQ(10u, Clk->Raised[0].first);
  EXPECT_EQ(110u, Clk->Raised[0].second);
  EXPECT_EQ(0u, ard(0, 0x20) & 1u) << "next descriptor disabled";
}

TEST_F(AmbaTest, TransmitFromAmbaPortZeroToAmbaPortOne) {
  // Path address 6 leads to AMBA port 1 and is removed on the way, so three of the four bytes
  // arrive.
  Mem->put(0x2100, {6, 0xFE, 0x55, 0x66});
  // The header length is 0, so the packet comes from the data buffer alone. Bit 13 is the wrap bit
  // and returns the table address to 0x3000.
  putTxDescriptor(Mem, 0x3000, 1u << 12 | 1u << 13, 0, 4, 0x2100);
  Mem->putWord(0x1000, 0x02000000);
  Mem->putWord(0x1004, 0x4000);
  armRx(1, 0, 0x1000, 1024);
  awr(0, dmaCtrl(0) + 0x08, 0x3000);
  awr(0, dmaCtrl(0), 0x1);
  run(1000);
  EXPECT_EQ(3u, Mem->word(0x1000));
  EXPECT_EQ((Bytes{0xFE, 0x55, 0x66}), Mem->get(0x4000, 3));
  EXPECT_EQ(0x3000u, ard(0, 0x28)) << "wrap";
}

// Each packet's second byte names its channel in the high digit and its descriptor in the low one:
// 0x10 is channel 1, descriptor 0. The peer sees that byte first, as the path byte 2 is removed.
TEST_F(AmbaTest, TwoChannelsTakeTurns) {
  auto peers = allRunning();
  for (unsigned c = 0; c < 2; ++c)
    for (unsigned d = 0; d < 2; ++d) {
      uint32_t data = 0x2000 + 0x100 * c + 0x10 * d;
      Mem->put(data, {2, uint8_t(c << 4 | d)});
      putTxDescriptor(Mem, 0x3000 + 0x400 * c + 16 * d, 1u << 12, 0, 2, data);
    }
  awr(0, dmaCtrl(0) + 0x08, 0x3000);
  awr(0, dmaCtrl(1) + 0x08, 0x3400);
  // Channel 1 is started first and so sends first; from then on the channels alternate while both
  // have packets.
  awr(0, dmaCtrl(1), 0x1);
  awr(0, dmaCtrl(0), 0x1);
  run(10000);
  std::vector<uint8_t> order;
  for (const Received &r : peers[1]->Packets)
    order.push_back(r.Bytes.at(0));
  EXPECT_EQ((Bytes{0x10, 0x00, 0x11, 0x01}), order);
}

// The peer sets the enable bit again each time a packet reaches it. If that started another
// transmission beside the running one, the times would move together or packets would repeat.
TEST_F(AmbaTest, EnablingTheTransmitterWhileAPacketGoesPostsNothingMore) {
  auto peers = allRunning();
  std::vector<uint64_t> times;
  peers[1]->OnReceive = [&](Peer &) {
    times.push_back(now());
    awr(0, dmaCtrl(0), 0x1);
  };
  for (uint32_t d = 0; d < 3; ++d) {
    Mem->put(0x2100 + 0x10 * d, {2, uint8_t(d)});
    // The third descriptor has no enable bit, which ends the chain after two packets.
    putTxDescriptor(Mem, 0x3000 + 16 * d, d < 2 ? 1u << 12 : 0, 0, 2,
                    0x2100 + 0x10 * d);
  }
  awr(0, dmaCtrl(0) + 0x08, 0x3000);
  awr(0, dmaCtrl(0), 0x1);
  run(10000);
  EXPECT_EQ((std::vector<uint64_t>{20, 40}), times)
      << "one packet in flight at a time, 20 ns each";
  EXPECT_EQ(2u, peers[1]->Packets.size());
}

// Even at infinite speed the register write itself sends nothing. The packet goes when pending
// events run, with the clock still at 0.
TEST_F(AmbaTest, InfiniteSpeedSendsAtTheNextTrigger) {
  auto peers = allRunning();
  setProp("ambaPort0config.infiniteSpeed", 1);
  Mem->put(0x2100, {2, 0x77});
  putTxDescriptor(Mem, 0x3000, 1u << 12, 0, 2, 0x2100);
  awr(0, dmaCtrl(0) + 0x08, 0x3000);
  awr(0, dmaCtrl(0), 0x1);
  EXPECT_TRUE(peers[1]->Packets.empty());
  settle();
  EXPECT_EQ(1u, peers[1]->Packets.size());
  EXPECT_EQ(0u, now());
}

TEST_F(AmbaTest, TransmitWithoutMemoryTouchesNothing) {
  vorn_Object *r = create("GrSpwRouter", "bare");
  Router = r;
  setProp("config.ahbCfgEnabled", 1);
  vorn_setTimeSource(r, &Clk->Super);
  awr(0, dmaCtrl(0) + 0x08, 0x3000);
  awr(0, dmaCtrl(0), 0x1);
  run(1000);
  EXPECT_EQ(0u, Mem->Accesses);
  // The failed start clears the enable bit, so software does not see a transmitter that seems to
  // run.
  EXPECT_EQ(0u, ard(0, dmaCtrl(0)) & 1u);
}

// Address 0x01 matches no channel and none is armed, so the dump does not depend on the packet
// being stored. The path byte is already gone, which leaves 2 characters.
TEST_F(AmbaTest, PacketDumpOfAReceivedPacket) {
  allRunning();
  setProp("ambaPort0config.logRxPkt", 1);
  inject(0, {5, 0x01, 0xAB});
  EXPECT_EQ(1, logged("(AMBA port 0) SpaceWire Packet received"));
  EXPECT_EQ(1, logged("Data (2 char): 01 ab"));
}

} // namespace
} // namespace routertest
} // namespace vorn
