//===- CanOcTest.cpp - CAN_OC registers, filters, FIFO and timing ---------===//
//
// Two controllers on the test CAN bus, each with its interrupt line on a
// stub processor that is also its clock (50 MHz: 1 us is 50 cycles).
//
//===----------------------------------------------------------------------===//

#include "GrlibTestSupport.h"

#include "vorn/CanIface.h"
#include "vorn/Registers.h"

#include <map>
#include <set>

namespace vorn {
namespace grlibtest {
namespace {

enum : uint64_t {
  Ctrl = 0, // BasicCAN control, PeliCAN mode
  Command = 1,
  Status = 2,
  Interrupt = 3,
  IntEnable = 4, // PeliCAN
  AcceptCode = 4, // BasicCAN
  AcceptMask = 5, // BasicCAN
  TxFi = 16,      // PeliCAN operating mode
  BasicTxId = 10,
  BasicRx = 20,
  RxCounter = 29,
  ClockDiv = 31
};

using Bytes = std::vector<uint8_t>;

class CanOcTest : public GrlibTest {
protected:
  void SetUp() override {
    GrlibTest::SetUp();
    static bool loaded = false;
    if (!loaded) {
      loaded = true;
      vorn_pluginPathAppend(VORN_TEST_PLUGIN_DIR);
      ASSERT_EQ(vorn_loadPlugin("OpenCores"), 0);
      ASSERT_EQ(vorn_loadPlugin("TestCanBus"), 0);
    }
    Cpu = cpu("cpu0");
    Bus = create("TestCanBus", "can0");
    Tx = controller("canoc0");
    Rx = controller("canoc1");
  }

  vorn_Object *controller(const char *Name) {
    vorn_Object *c = create("CAN_OC", Name);
    vorn_setTimeSource(c, &Cpu->Head.Super);
    EXPECT_EQ(vorn_connect(c, "irqCtrl", &Cpu->Head.Super.Super, "IrqIface"), 0);
    auto *bus = static_cast<vorn_CanBusIface *>(
        vorn_getInterface(Bus, "CanBusIface", 0));
    vorn_canConnect({Bus, bus}, {c, devIface(c)});
    return c;
  }
  static vorn_CanDevIface *devIface(vorn_Object *C) {
    return static_cast<vorn_CanDevIface *>(
        vorn_getInterface(C, "CanDevIface", 0));
  }

  static uint8_t rd(vorn_Object *C, uint64_t Offset) {
    return uint8_t(read(C, Offset, 0));
  }
  static void wr(vorn_Object *C, uint64_t Offset, uint8_t Value) {
    write(C, Offset, Value, 0);
  }
  static uint64_t reg(vorn_Object *C, const char *Name, int Idx = 0) {
    return vorn_getValueUnsigned(C, Name, Idx);
  }

  /// PeliCAN with the given filters and interrupt enables, then operating
  /// mode with Mode (bit 0 clear).
  static void pelican(vorn_Object *C, uint8_t Mode = 0,
                      Bytes Code = {0, 0, 0, 0},
                      Bytes Mask = {0xFF, 0xFF, 0xFF, 0xFF},
                      uint8_t IntEn = 0) {
    wr(C, ClockDiv, 0x80);
    for (unsigned i = 0; i < 4; ++i) {
      wr(C, 16 + i, Code[i]);
      wr(C, 20 + i, Mask[i]);
    }
    wr(C, IntEnable, IntEn);
    wr(C, Ctrl, Mode);
  }
  static void basic(vorn_Object *C, uint8_t Code = 0, uint8_t Mask = 0xFF,
                    uint8_t CtrlBits = 0) {
    wr(C, AcceptCode, Code);
    wr(C, AcceptMask, Mask);
    wr(C, Ctrl, CtrlBits);
  }

  /// Loads a PeliCAN transmitter's frame registers through the window.
  static void loadPelican(vorn_Object *C, bool Extended, bool Remote,
                          uint32_t Id, const Bytes &Data, uint8_t Length) {
    wr(C, TxFi,
       uint8_t((Extended ? 0x80 : 0) | (Remote ? 0x40 : 0) | Length));
    Bytes id = Extended ? Bytes{uint8_t(Id >> 21), uint8_t(Id >> 13),
                                uint8_t(Id >> 5), uint8_t(Id << 3)}
                        : Bytes{uint8_t(Id >> 3), uint8_t(Id << 5)};
    uint64_t off = 17;
    for (uint8_t b : id)
      wr(C, off++, b);
    for (uint8_t b : Data)
      wr(C, off++, b);
  }
  static void loadBasic(vorn_Object *C, uint32_t Id, bool Remote,
                        const Bytes &Data, uint8_t Length) {
    wr(C, BasicTxId, uint8_t(Id >> 3));
    wr(C, BasicTxId + 1,
       uint8_t((Id & 7) << 5 | (Remote ? 0x10 : 0) | Length));
    for (unsigned i = 0; i < Data.size(); ++i)
      wr(C, 12 + i, Data[i]);
  }

  /// The FIFO bytes as the receive window shows them from the read position.
  Bytes fifo(vorn_Object *C) {
    Bytes out;
    uint64_t start = reg(C, "fifo.start");
    for (uint64_t i = 0; i < reg(C, "fifo.usage"); ++i)
      out.push_back(uint8_t(reg(C, "fifo.data", int((start + i) % 64))));
    return out;
  }
  static bool accepts(vorn_Object *C, vorn_CanFrame F) {
    uint64_t before = vorn_getValueUnsigned(C, "fifo.usage", 0);
    devIface(C)->receive(C, &F);
    bool stored = vorn_getValueUnsigned(C, "fifo.usage", 0) != before;
    vorn_setValueUnsigned(C, "fifo.usage", 0, 0);
    vorn_setValueUnsigned(C, "fifo.start", 0, 0);
    vorn_setValueUnsigned(C, "pelican.rxMsgCounter", 0, 0);
    return stored;
  }
  static vorn_CanFrame standard(uint32_t Id, Bytes Data = {},
                                bool Remote = false) {
    vorn_CanFrame f = {};
    f.Flags = Id << VORN_CAN_STANDARD_ID_SHIFT | (Remote ? VORN_CAN_REMOTE : 0);
    f.Length = uint8_t(Data.size());
    for (size_t i = 0; i < Data.size(); ++i)
      f.Data[i] = Data[i];
    return f;
  }
  static vorn_CanFrame extended(uint32_t Id, Bytes Data = {},
                                bool Remote = false) {
    vorn_CanFrame f = standard(0, Data, Remote);
    f.Flags |= Id | VORN_CAN_EXTENDED;
    return f;
  }

  StubCpu *Cpu = nullptr;
  vorn_Object *Bus = nullptr;
  vorn_Object *Tx = nullptr;
  vorn_Object *Rx = nullptr;
};

TEST_F(CanOcTest, AfterCreationBasicCanResetMode) {
  EXPECT_EQ(rd(Tx, Ctrl), 0x21);
  EXPECT_EQ(rd(Tx, Status), 0x0C);
  EXPECT_EQ(rd(Tx, Interrupt), 0xE0);
  EXPECT_EQ(rd(Tx, ClockDiv), 0x00);
  EXPECT_EQ(rd(Tx, BasicTxId), 0xFF); // reset mode
  EXPECT_EQ(reg(Tx, "pelican.errWarnLimit"), 96u);
  EXPECT_EQ(reg(Tx, "ahb.pnp.identReg"), 0x01019004u);
  EXPECT_EQ(reg(Tx, "ahb.pnp.bar"), 0x0000FFF3u);
  mapAt(Tx, 0xFFF30000);
  EXPECT_EQ(reg(Tx, "ahb.pnp.bar"), 0x3000FFF3u);
  auto *ahb = static_cast<vorn_AhbIface *>(vorn_getInterface(Tx, "AhbIface", 0));
  ASSERT_NE(ahb, nullptr);
  EXPECT_EQ(ahb->getAhbPnp(Tx)->Ident, 0x01019004u);
  for (const char *bank : {"default", "BasicCAN", "PeliCAN"})
    EXPECT_NE(vorn_getRegisterBank(vorn_classForName("CAN_OC"), bank), nullptr)
        << bank;
}

TEST_F(CanOcTest, ControlAndModeWrites) {
  wr(Tx, Ctrl, 0x00);
  EXPECT_EQ(rd(Tx, Ctrl), 0x00); // bit 5 gone
  wr(Tx, Ctrl, 0x1F);
  EXPECT_EQ(rd(Tx, Ctrl), 0x17);
  wr(Tx, Ctrl, 0x00);
  wr(Tx, ClockDiv, 0x80);
  EXPECT_EQ(line("wrote clock divider outside reset mode").Level,
            voLL_Warning);
  EXPECT_EQ(rd(Tx, ClockDiv), 0x00);
  wr(Tx, Ctrl, 0x01);
  wr(Tx, ClockDiv, 0x80);
  EXPECT_EQ(rd(Tx, ClockDiv), 0x80);
  EXPECT_EQ(rd(Tx, Ctrl), 0x01); // now the mode register
  wr(Tx, Ctrl, 0x0C);
  EXPECT_EQ(rd(Tx, Ctrl), 0x0C);
  EXPECT_EQ(reg(Tx, "basiccan.ctrl"), 0x01u); // not changed by leaving reset
}

/// Every stored register element and FIFO byte, by name.
std::map<std::string, uint64_t> storedState(vorn_Object *C) {
  static const std::pair<const char *, int> Registers[] = {
      {"basiccan.ctrl", 1},          {"basiccan.acceptCode", 1},
      {"basiccan.acceptMask", 1},    {"basiccan.txID", 2},
      {"pelican.mode", 1},           {"pelican.interruptEnable", 1},
      {"pelican.arbLostCaputure", 1}, {"pelican.errCodeCapture", 1},
      {"pelican.errWarnLimit", 1},   {"pelican.rxErrCounter", 1},
      {"pelican.txErrCounter", 1},   {"pelican.acceptCode", 4},
      {"pelican.acceptMask", 4},     {"pelican.rxMsgCounter", 1},
      {"pelican.txFI", 1},           {"pelican.txID", 4},
      {"status", 1},                 {"interrupt", 1},
      {"clockDivider", 1},           {"busTiming", 2},
      {"txData", 8},                 {"fifo.data", 64},
      {"fifo.start", 1},             {"fifo.usage", 1}};
  std::map<std::string, uint64_t> state;
  for (const auto &r : Registers)
    for (int i = 0; i < r.second; ++i)
      state[std::string(r.first) + "[" + std::to_string(i) + "]"] =
          vorn_getValueUnsigned(C, r.first, i);
  return state;
}

/// One write of 0x5A through the window in a given mode: the one element it
/// lands in (none: nothing changes) and what the offset reads afterwards.
TEST_F(CanOcTest, RegisterMapPerMode) {
  enum Mode { BasicReset, BasicOp, PeliReset, PeliOp, PeliOpExt };
  struct Case {
    Mode M;
    uint64_t Offset;
    const char *Reg; ///< element name "reg[i]"; null: nowhere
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
    vorn_Object *d = create("CAN_OC", "dut");
    if (c.M >= PeliReset)
      wr(d, ClockDiv, 0x80);
    if (c.M == BasicOp || c.M >= PeliOp)
      wr(d, Ctrl, 0x00);
    if (c.M == PeliOpExt)
      wr(d, TxFi, 0x88);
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
    Log.clear();
    wr(d, c.Offset, 0x03);
    EXPECT_EQ(storedState(d), before);
    if (c.Warning) {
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
  EXPECT_EQ(reg(Tx, "txData", 2), 0u);
  EXPECT_EQ(vorn_readValueUnsigned(Tx, "txData", 2), 0xFFu);
  EXPECT_EQ(vorn_readValueUnsigned(Tx, "basiccan.txID", 0), 0xFFu);
  vorn_writeValueUnsigned(Tx, "basiccan.ctrl", 0x02, 0); // leaves reset mode
  vorn_writeValueUnsigned(Tx, "basiccan.acceptMask", 0x0F, 0); // any mode
  EXPECT_EQ(reg(Tx, "basiccan.acceptMask"), 0x0Fu);
  vorn_writeValueUnsigned(Tx, "txData", 0x34, 2);
  EXPECT_EQ(vorn_readValueUnsigned(Tx, "txData", 2), 0x34u);
  vorn_writeValueUnsigned(Tx, "busTiming", 0x11, 1);
  EXPECT_EQ(line("wrote bus timing reg outside reset mode").Level,
            voLL_Warning);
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
    vorn_setValueUnsigned(d, "interrupt", c.Stored, 0);
    EXPECT_EQ(rd(d, Interrupt), c.First);
    EXPECT_EQ(rd(d, Interrupt), c.Second);
    vorn_disposeObject(d);
  }
}

TEST_F(CanOcTest, OnlyByteAccessesInsideTheWindow) {
  wr(Tx, Ctrl, 0x00);
  std::map<std::string, uint64_t> before = storedState(Tx);
  for (unsigned size : {1u, 2u, 3u}) {
    SCOPED_TRACE(size);
    Log.clear();
    vorn_MemTransaction mt;
    EXPECT_EQ(read(Tx, Status, size, 0xDEADBEEF, &mt), 0xDEADBEEFu);
    EXPECT_EQ(mt.Cycles, 0u);
    write(Tx, Ctrl, 0x01, size, &mt);
    EXPECT_EQ(mt.Cycles, 0u);
    ASSERT_EQ(Log.size(), 2u);
    for (const LogLine &l : Log) {
      EXPECT_EQ(l.Text, "only byte accesses are supported");
      EXPECT_EQ(l.Level, voLL_Error);
    }
  }
  Log.clear();
  EXPECT_EQ(read(Tx, 32, 0, 0x77), 0x77u);
  EXPECT_EQ(read(Tx, 0x100, 0, 0x77), 0x77u);
  write(Tx, 33, 0x01, 0);
  EXPECT_EQ(storedState(Tx), before);
  EXPECT_TRUE(Log.empty());
}

TEST_F(CanOcTest, ColdAndWarmReset) {
  pelican(Tx, 0, {1, 2, 3, 4}, {5, 6, 7, 8}, 0x03);
  wr(Tx, Ctrl, 0x01);
  wr(Tx, 13, 50);
  wr(Tx, 14, 7);
  wr(Tx, 6, 0x43);
  wr(Tx, Ctrl, 0x00);
  wr(Tx, TxFi, 0x08);
  wr(Tx, 19, 0xAA);
  resetDevice(Tx, 1);
  EXPECT_EQ(reg(Tx, "clockDivider"), 0x80u);
  EXPECT_EQ(reg(Tx, "pelican.errWarnLimit"), 50u);
  EXPECT_EQ(reg(Tx, "pelican.rxErrCounter"), 7u);
  EXPECT_EQ(reg(Tx, "txData", 0), 0u);
  EXPECT_EQ(reg(Tx, "pelican.txFI"), 0u);
  EXPECT_EQ(reg(Tx, "pelican.mode"), 1u);
  EXPECT_EQ(reg(Tx, "interrupt"), 0u);
  EXPECT_EQ(reg(Tx, "status"), 0x0Cu);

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
  EXPECT_EQ(reg(Tx, "ahb.pnp.identReg") & 0x1F, 4u);
  vorn_writeValueUnsigned(Tx, "config.interrupt", 5, 0);
  EXPECT_EQ(reg(Tx, "ahb.pnp.identReg"), 0x01019005u);
  pelican(Tx, 0, {0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF}, 0x02);
  wr(Tx, Command, 0x01);
  EXPECT_EQ(Cpu->IrqCalls, (std::vector<std::string>{"raise(5)"}));
}

} // namespace
} // namespace grlibtest
} // namespace vorn
