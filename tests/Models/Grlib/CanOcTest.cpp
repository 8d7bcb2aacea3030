//===- CanOcTest.cpp - CAN_OC registers per mode, resets and messages -----===//

#include "CanOcTestSupport.h"

#include "vorn/Registers.h"

namespace vorn {
namespace grlibtest::canoc::can_oc {
namespace {

// Drives a CAN_OC controller through its byte window and its by-name accessors and compares what
// reads return with what the device has stored. Two bits select the register map: bit 7 of the
// clock divider picks PeliCAN, and bit 0 of the register at offset 0 holds reset mode. The divider
// takes writes in reset mode only, so a test that needs PeliCAN operating mode writes ClockDiv
// first and Ctrl second. Tests with a case table build and dispose a fresh "dut" per row, so that
// no mode or register value carries over to the next row.
class CanOcTest : public CanOcFixture {};

TEST_F(CanOcTest, AfterCreationBasicCanResetMode) {
  // Bit 0 is the reset mode flag; bit 5 also reads as one until the first write to the register.
  EXPECT_EQ(rd(Tx, Ctrl), 0x21);
  EXPECT_EQ(rd(Tx, Status), 0x0C);
  // The stored interrupt register is zero here; in BasicCAN the top three bits read as ones.
  EXPECT_EQ(rd(Tx, Interrupt), 0xE0);
  EXPECT_EQ(rd(Tx, ClockDiv), 0x00);
  EXPECT_EQ(rd(Tx, BasicTxId), 0xFF); // reset mode
  EXPECT_EQ(reg(Tx, "pelican.errWarnLimit"), 96u);
  EXPECT_EQ(reg(Tx, "ahb.pnp.identReg"), 0x01019004u);
  EXPECT_EQ(reg(Tx, "ahb.pnp.bar"), 0x0000FFF3u);
  // Address bits 19..8 move to bits 31..20 of the bank address register: 0xFFF30000 gives 0x300,
  // hence 0x3000FFF3.
  mapAt(Tx, 0xFFF30000);
  EXPECT_EQ(reg(Tx, "ahb.pnp.bar"), 0x3000FFF3u);
  auto *ahb =
      static_cast<vorn_AhbIface *>(vorn_getInterface(Tx, "AhbIface", 0));
  ASSERT_NE(ahb, nullptr);
  EXPECT_EQ(ahb->getAhbPnp(Tx)->Ident, 0x01019004u);
  for (const char *bank : {"default", "BasicCAN", "PeliCAN"})
    EXPECT_NE(vorn_getRegisterBank(vorn_classForName("CAN_OC"), bank), nullptr)
        << bank;
}

TEST_F(CanOcTest, ControlAndModeWrites) {
  wr(Tx, Ctrl, 0x00);
  EXPECT_EQ(rd(Tx, Ctrl), 0x00); // bit 5 gone
  // Bit 3 is not kept, so 0x1F reads back as 0x17. Bit 0 puts the device back in reset mode, yet
  // bit 5 does not return with it.
  wr(Tx, Ctrl, 0x1F);
  EXPECT_EQ(rd(Tx, Ctrl), 0x17);
  // Leaves reset mode again, otherwise the divider write below would be taken instead of refused.
  wr(Tx, Ctrl, 0x00);
  wr(Tx, ClockDiv, 0x80);
  EXPECT_EQ(line("wrote clock divider outside reset mode").Level, voLL_Warning);
  EXPECT_EQ(rd(Tx, ClockDiv), 0x00);
  // Bit 0 must be set before the divider is written; the same 0x80 that was just refused is now
  // stored and switches the map to PeliCAN.
  wr(Tx, Ctrl, 0x01);
  wr(Tx, ClockDiv, 0x80);
  EXPECT_EQ(rd(Tx, ClockDiv), 0x80);
  EXPECT_EQ(rd(Tx, Ctrl), 0x01); // now the mode register
  wr(Tx, Ctrl, 0x0C);
  EXPECT_EQ(rd(Tx, Ctrl), 0x0C);
  // Control and mode register share offset 0 but are stored apart: 0x0C went to the mode register,
  // while the control register keeps the 0x01 written before the switch.
  EXPECT_EQ(reg(Tx, "basiccan.ctrl"), 0x01u); // not changed by leaving reset
}

/// One write of 0x5A through the window in a given mode: the one element it
/// lands in (none: nothing changes) and what the offset reads afterwards.
TEST_F(CanOcTest, RegisterMapPerMode) {
  // The order matters: the setup below compares with >=, so the PeliCAN modes must come last and
  // the operating ones among them after PeliReset.
  enum Mode { BasicReset, BasicOp, PeliReset, PeliOp, PeliOpExt };
  struct Case {
    Mode M;
    uint64_t Offset;
    const char *Reg; ///< element name "reg[i]"; null: nowhere
    // Differs from 0x5A where the write is dropped, and also in PeliCAN operating mode, where
    // offsets from 16 write the transmit buffer but read the receive buffer.
    int ReadBack;
  } cases[] = {
      {BasicReset, 4, "basiccan.acceptCode[0]", 0x5A},
      {BasicReset, 5, "basiccan.acceptMask[0]", 0x5A},
      {BasicReset, 6, "busTiming[0]", 0x5A},
      {BasicReset, 7, "busTiming[1]", 0x5A},
      {BasicReset, 10, nullptr, 0xFF},
      {BasicReset, 15, nullptr, 0xFF},
      {BasicReset, 19, nullptr, 0xFF},
      {BasicReset, 2, nullptr, 0x0C},
      {BasicOp, 4, nullptr, 0x00},
      {BasicOp, 5, nullptr, 0x00},
      {BasicOp, 6, nullptr, 0x00},
      {BasicOp, 8, nullptr, 0x00},
      {BasicOp, 9, nullptr, 0x00},
      {BasicOp, 30, nullptr, 0x00},
      {BasicOp, 10, "basiccan.txID[0]", 0x5A},
      {BasicOp, 11, "basiccan.txID[1]", 0x5A},
      {BasicOp, 12, "txData[0]", 0x5A},
      {BasicOp, 19, "txData[7]", 0x5A},
      {BasicOp, 20, "fifo.data[0]", 0x5A},
      {BasicOp, 29, "fifo.data[9]", 0x5A},
      {PeliReset, 4, "pelican.interruptEnable[0]", 0x5A},
      {PeliReset, 6, "busTiming[0]", 0x5A},
      {PeliReset, 11, "pelican.arbLostCaputure[0]", 0x5A},
      {PeliReset, 12, "pelican.errCodeCapture[0]", 0x5A},
      {PeliReset, 13, "pelican.errWarnLimit[0]", 0x5A},
      {PeliReset, 14, "pelican.rxErrCounter[0]", 0x5A},
      {PeliReset, 15, "pelican.txErrCounter[0]", 0x5A},
      {PeliReset, 16, "pelican.acceptCode[0]", 0x5A},
      {PeliReset, 19, "pelican.acceptCode[3]", 0x5A},
      {PeliReset, 20, "pelican.acceptMask[0]", 0x5A},
      {PeliReset, 23, "pelican.acceptMask[3]", 0x5A},
      {PeliReset, 24, nullptr, 0x00},
      {PeliReset, 28, nullptr, 0x00},
      {PeliReset, 29, nullptr, 0x00},
      {PeliOp, 4, "pelican.interruptEnable[0]", 0x5A},
      {PeliOp, 12, "pelican.errCodeCapture[0]", 0x5A},
      {PeliOp, 5, nullptr, 0x00},
      {PeliOp, 10, nullptr, 0x00},
      {PeliOp, 30, nullptr, 0x00},
      {PeliOp, 16, "pelican.txFI[0]", 0x00}, // reads receive buffer byte 0
      {PeliOp, 17, "pelican.txID[0]", 0x00},
      {PeliOp, 18, "pelican.txID[1]", 0x00},
      {PeliOp, 19, "txData[0]", 0x00},
      {PeliOp, 20, "txData[1]", 0x00},
      {PeliOp, 26, "txData[7]", 0x00},
      {PeliOp, 27, nullptr, 0x00},
      {PeliOp, 28, nullptr, 0x00},
      {PeliOpExt, 19, "pelican.txID[2]", 0x00},
      {PeliOpExt, 20, "pelican.txID[3]", 0x00},
      {PeliOpExt, 21, "txData[0]", 0x00},
      {PeliOpExt, 28, "txData[7]", 0x00},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "mode " << c.M << " offset " << c.Offset);
    // A new device is in BasicCAN reset mode, so BasicReset rows need no setup. For the others the
    // divider comes before the Ctrl write, since it is ignored once reset mode is left.
    vorn_Object *d = create("CAN_OC", "dut");
    if (c.M >= PeliReset)
      wr(d, ClockDiv, 0x80);
    if (c.M == BasicOp || c.M >= PeliOp)
      wr(d, Ctrl, 0x00);
    // Bit 7 marks an extended frame, whose identifier takes four bytes instead of two. The data
    // bytes thus start at offset 21 instead of 19, and offset 19 becomes txID[2].
    if (c.M == PeliOpExt)
      wr(d, TxFi, 0x88);
    // Taken after the setup so that its writes do not count as changes. Comparing the whole map
    // also catches a write that reaches a second register.
    std::map<std::string, uint64_t> expected = storedState(d);
    if (c.Reg)
      expected[c.Reg] = 0x5A;
    wr(d, c.Offset, 0x5A);
    EXPECT_EQ(storedState(d), expected);
    EXPECT_EQ(rd(d, c.Offset), c.ReadBack);
    EXPECT_EQ(logged("outside reset mode"), 0);
    vorn_disposeObject(d);
  }
}

TEST_F(CanOcTest, OperatingModeWritesOfResetModeRegistersWarn) {
  struct Case {
    bool Pelican;
    uint64_t Offset;
    const char *Warning; ///< null: dropped without a message
  } cases[] = {
      {true, 6, "wrote bus timing reg outside reset mode"},
      {true, 11, "wrote arbitration lost capture reg outside reset mode"},
      {true, 13, "wrote err warn limit reg outside reset mode"},
      {true, 14, "wrote rx err counter reg outside reset mode"},
      {true, 15, "wrote tx err counter reg outside reset mode"},
      {true, 31, "wrote clock divider outside reset mode"},
      {false, 31, "wrote clock divider outside reset mode"},
      {false, 6, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Offset);
    vorn_Object *d = create("CAN_OC", "dut");
    if (c.Pelican)
      wr(d, ClockDiv, 0x80);
    wr(d, Ctrl, 0x00);
    std::map<std::string, uint64_t> before = storedState(d);
    // Drops anything logged during setup, so that a size of one below means one message from this
    // single write.
    Log.clear();
    wr(d, c.Offset, 0x03);
    EXPECT_EQ(storedState(d), before);
    if (c.Warning) {
      // Stops the test before Log[0] is read from an empty log.
      ASSERT_EQ(Log.size(), 1u);
      EXPECT_EQ(Log[0].Text, c.Warning);
      EXPECT_EQ(Log[0].Level, voLL_Warning);
    } else {
      EXPECT_TRUE(Log.empty());
    }
    vorn_disposeObject(d);
  }
}

TEST_F(CanOcTest, ByNameAccessorsFollowTheRegisterRules) {
  // In reset mode: clock divider, acceptance registers writable; frame
  // registers read blank and drop writes.
  vorn_writeValueUnsigned(Tx, "basiccan.acceptCode", 0x12, 0);
  vorn_writeValueUnsigned(Tx, "txData", 0x34, 2);
  EXPECT_EQ(reg(Tx, "basiccan.acceptCode"), 0x12u);
  // The plain property value shows what is stored, while vorn_readValueUnsigned applies the
  // register rules: the same element is 0 in store and reads 0xFF in reset mode.
  EXPECT_EQ(reg(Tx, "txData", 2), 0u);
  EXPECT_EQ(vorn_readValueUnsigned(Tx, "txData", 2), 0xFFu);
  EXPECT_EQ(vorn_readValueUnsigned(Tx, "basiccan.txID", 0), 0xFFu);
  // Bit 0 of 0x02 is clear, so everything below runs in BasicCAN operating mode.
  vorn_writeValueUnsigned(Tx, "basiccan.ctrl", 0x02, 0); // leaves reset mode
  // Access by name differs from the window here: in this mode a write at offset 5 is dropped, but
  // the named write reaches the mask.
  vorn_writeValueUnsigned(Tx, "basiccan.acceptMask", 0x0F, 0); // any mode
  EXPECT_EQ(reg(Tx, "basiccan.acceptMask"), 0x0Fu);
  vorn_writeValueUnsigned(Tx, "txData", 0x34, 2);
  EXPECT_EQ(vorn_readValueUnsigned(Tx, "txData", 2), 0x34u);
  // By name the refused write warns even in BasicCAN, where the window drops a write at offset 6
  // without a message.
  vorn_writeValueUnsigned(Tx, "busTiming", 0x11, 1);
  EXPECT_EQ(line("wrote bus timing reg outside reset mode").Level,
            voLL_Warning);
  // The status register ignores writes and keeps 0x0C.
  vorn_writeValueUnsigned(Tx, "status", 0xFF, 0);
  EXPECT_EQ(reg(Tx, "status"), 0x0Cu);
  EXPECT_EQ(vorn_readValueUnsigned(Tx, "command", 0), 0u);
}

TEST_F(CanOcTest, InterruptRegisterReadClearsAllButReceive) {
  struct Case {
    bool Pelican;
    uint8_t Stored, First, Second;
  } cases[] = {
      {false, 0x0B, 0xEB, 0xE1},
      {false, 0x0A, 0xEA, 0xE0},
      {true, 0x0B, 0x0B, 0x01},
      {true, 0x0A, 0x0A, 0x00},
  };
  for (const Case &c : cases) {
    vorn_Object *d = create("CAN_OC", "dut");
    if (c.Pelican)
      wr(d, ClockDiv, 0x80);
    // Puts the bits straight into the store, so no bus traffic is needed to raise them.
    vorn_setValueUnsigned(d, "interrupt", c.Stored, 0);
    // The first read returns the stored bits and then clears those above bit 0. In BasicCAN 0x0B
    // reads as 0x0B | 0xE0 = 0xEB, then as 0x01 | 0xE0 = 0xE1; PeliCAN adds no bits and gives
    // 0x0B, then 0x01.
    EXPECT_EQ(rd(d, Interrupt), c.First);
    EXPECT_EQ(rd(d, Interrupt), c.Second);
    vorn_disposeObject(d);
  }
}

TEST_F(CanOcTest, OnlyByteAccessesInsideTheWindow) {
  // Clears bit 0, so that a wrongly accepted write of 0x01 to Ctrl below would show up as a
  // changed register.
  wr(Tx, Ctrl, 0x00);
  std::map<std::string, uint64_t> before = storedState(Tx);
  // Sizes are powers of two: 1, 2 and 3 stand for two, four and eight bytes, and 0 is the byte
  // access the device takes.
  for (unsigned size : {1u, 2u, 3u}) {
    SCOPED_TRACE(size);
    Log.clear();
    vorn_MemTransaction mt;
    // A refused read leaves the caller's buffer as it was, so the preset value comes back.
    EXPECT_EQ(read(Tx, Status, size, 0xDEADBEEF, &mt), 0xDEADBEEFu);
    EXPECT_EQ(mt.Cycles, 0u);
    write(Tx, Ctrl, 0x01, size, &mt);
    EXPECT_EQ(mt.Cycles, 0u);
    // One message for the read and one for the write.
    ASSERT_EQ(Log.size(), 2u);
    for (const LogLine &l : Log) {
      EXPECT_EQ(l.Text, "only byte accesses are supported");
      EXPECT_EQ(l.Level, voLL_Error);
    }
  }
  Log.clear();
  // The window ends at offset 31. Byte accesses past it leave the buffer alone and, unlike wrong
  // sizes, log nothing.
  EXPECT_EQ(read(Tx, 32, 0, 0x77), 0x77u);
  EXPECT_EQ(read(Tx, 0x100, 0, 0x77), 0x77u);
  write(Tx, 33, 0x01, 0);
  EXPECT_EQ(storedState(Tx), before);
  EXPECT_TRUE(Log.empty());
}

TEST_F(CanOcTest, ColdAndWarmReset) {
  pelican(Tx, 0, {1, 2, 3, 4}, {5, 6, 7, 8}, 0x03);
  // pelican() ends in operating mode, but the warning limit, error counter and bus timing can be
  // written in reset mode only.
  wr(Tx, Ctrl, 0x01);
  wr(Tx, 13, 50);
  wr(Tx, 14, 7);
  wr(Tx, 6, 0x43);
  // The transmit buffer is the other way round: offsets 16 and up reach it in operating mode only.
  wr(Tx, Ctrl, 0x00);
  wr(Tx, TxFi, 0x08);
  // First data byte, since TxFi without bit 7 describes a standard frame with a two-byte
  // identifier.
  wr(Tx, 19, 0xAA);
  // Kind 1 keeps the divider, and with it PeliCAN, as well as the warning limit and error counter.
  // It clears the frame registers and returns the device to reset mode.
  resetDevice(Tx, 1);
  EXPECT_EQ(reg(Tx, "clockDivider"), 0x80u);
  EXPECT_EQ(reg(Tx, "pelican.errWarnLimit"), 50u);
  EXPECT_EQ(reg(Tx, "pelican.rxErrCounter"), 7u);
  EXPECT_EQ(reg(Tx, "txData", 0), 0u);
  EXPECT_EQ(reg(Tx, "pelican.txFI"), 0u);
  EXPECT_EQ(reg(Tx, "pelican.mode"), 1u);
  EXPECT_EQ(reg(Tx, "interrupt"), 0u);
  EXPECT_EQ(reg(Tx, "status"), 0x0Cu);

  // Kind 0 also clears the divider, so offset 0 is the BasicCAN control register again and reads
  // its creation value 0x21.
  resetDevice(Tx, 0);
  EXPECT_EQ(reg(Tx, "clockDivider"), 0u);
  EXPECT_EQ(reg(Tx, "pelican.errWarnLimit"), 96u);
  EXPECT_EQ(reg(Tx, "pelican.rxErrCounter"), 0u);
  EXPECT_EQ(rd(Tx, Ctrl), 0x21);
  // Filters, interrupt enables and bus timing survive both.
  EXPECT_EQ(reg(Tx, "pelican.acceptCode", 3), 4u);
  EXPECT_EQ(reg(Tx, "pelican.acceptMask", 0), 5u);
  EXPECT_EQ(reg(Tx, "pelican.interruptEnable"), 3u);
  EXPECT_EQ(reg(Tx, "busTiming", 0), 0x43u);
}

TEST_F(CanOcTest, InterruptLineProperty) {
  vorn_writeValueUnsigned(Tx, "config.interrupt", 31, 0);
  LogLine l = line("Interrupt 31 not valid, defaulting to 4");
  EXPECT_EQ(l.Level, voLL_Error);
  EXPECT_EQ(reg(Tx, "config.interrupt"), 4u);
  // The low five bits of the identification word carry the interrupt number and must follow the
  // property, also when it falls back to 4.
  EXPECT_EQ(reg(Tx, "ahb.pnp.identReg") & 0x1F, 4u);
  vorn_writeValueUnsigned(Tx, "config.interrupt", 5, 0);
  EXPECT_EQ(reg(Tx, "ahb.pnp.identReg"), 0x01019005u);
  pelican(Tx, 0, {0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF}, 0x02);
  // The transmit request raises the line before the write returns, with the number set above and
  // exactly once. Interrupt enable 0x02 has to be in place first.
  wr(Tx, Command, 0x01);
  EXPECT_EQ(Cpu->IrqCalls, (std::vector<std::string>{"raise(5)"}));
}

} // namespace
} // namespace grlibtest::canoc::can_oc
} // namespace vorn
