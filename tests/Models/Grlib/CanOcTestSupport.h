//===- CanOcTestSupport.h - Fixture of the CAN_OC tests ---------*- C++ -*-===//
//
// Two controllers, "canoc0" and "canoc1", on the test CAN bus, each with
// its interrupt line on a stub processor that is also its clock (50 MHz:
// 1 us is 50 cycles), and helpers that program them through the register
// window as a driver would.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_MODELS_GRLIB_CANOCTESTSUPPORT_H
#define VORN_TESTS_MODELS_GRLIB_CANOCTESTSUPPORT_H

#include "GrlibTestSupport.h"

#include "vorn/CanIface.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vorn {
namespace grlibtest::canoc {
namespace {

// Gives the tests named register offsets, a fixture with two wired controllers, and two views of a
// device: rd() and wr() go through the window with its mode rules and side effects, while reg()
// and storedState() look at the stored values. SetUp() loads the plugins before build() creates
// objects of their classes, and build() makes the processor and bus before the controllers that
// attach to them. A test then calls pelican() or basic() to set filters and leave reset mode, and
// only after that loadPelican() or loadBasic(), because the frame registers drop writes in reset
// mode.
enum : uint64_t {
  Ctrl = 0, // BasicCAN control, PeliCAN mode
  Command = 1,
  Status = 2,
  Interrupt = 3,
  IntEnable = 4,  // PeliCAN
  AcceptCode = 4, // BasicCAN
  AcceptMask = 5, // BasicCAN
  TxFi = 16,      // PeliCAN operating mode
  BasicTxId = 10,
  BasicRx = 20,
  RxCounter = 29,
  ClockDiv = 31
};

// Mode register bits to be combined with | for pelican(). None includes bit 0, so each also takes
// the controller out of reset mode.
enum : uint8_t { ModeListenOnly = 2, ModeSelfTest = 4, ModeSingle = 8 };

using Bytes = std::vector<uint8_t>;

class CanOcFixture : public GrlibTest {
public:
  void SetUp() override {
    GrlibTest::SetUp();
    // The class sits in an unnamed namespace, so each test file that includes it has its own flag.
    // That is why a load result of 1 is accepted next to 0.
    static bool loaded = false;
    if (!loaded) {
      loaded = true;
      vorn_pluginPathAppend(VORN_TEST_PLUGIN_DIR);
      // Each test file's fixture loads them; the second load finds them.
      for (const char *name : {"OpenCores", "TestCanBus"}) {
        int result = vorn_loadPlugin(name);
        ASSERT_TRUE(result == 0 || result == 1) << name << ": " << result;
      }
    }
    // Comes last because the CAN classes exist only once the plugins are loaded.
    build();
  }
  void build() override {
    // Processor and bus must exist first: controller() uses both to wire up the device.
    Cpu = cpu("cpu0");
    Bus = create("TestCanBus", "can0");
    Tx = controller("canoc0");
    Rx = controller("canoc1");
  }

  vorn_Object *controller(const char *Name) {
    vorn_Object *c = create("CAN_OC", Name);
    // Takes device time from the processor, so the controller's events advance with it.
    vorn_setTimeSource(c, &Cpu->Head.Super);
    EXPECT_EQ(vorn_connect(c, "irqCtrl", &Cpu->Head.Super.Super, "IrqIface"),
              0);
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
  // Reads the stored value without register side effects: looking at "interrupt" this way clears
  // nothing, and blanked frame registers show their real content.
  static uint64_t reg(vorn_Object *C, const char *Name, int Idx = 0) {
    return vorn_getValueUnsigned(C, Name, Idx);
  }

  /// PeliCAN with the given filters and interrupt enables, then operating
  /// mode with Mode (bit 0 clear).
  static void pelican(vorn_Object *C, uint8_t Mode = 0,
                      Bytes Code = {0, 0, 0, 0},
                      Bytes Mask = {0xFF, 0xFF, 0xFF, 0xFF},
                      uint8_t IntEn = 0) {
    // The order is fixed. Reset mode comes first because the divider is writable only there; the
    // divider comes next because offsets 16 to 23 are the PeliCAN filters only after the switch;
    // the mode write that leaves reset mode comes last. Code and Mask must hold at least four
    // bytes.
    wr(C, Ctrl, 0x01);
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
    // The filters take window writes in reset mode only. The divider is left alone, so the
    // controller must already be in BasicCAN, and bit 0 of CtrlBits must be clear to start
    // operating.
    wr(C, Ctrl, 0x01);
    wr(C, AcceptCode, Code);
    wr(C, AcceptMask, Mask);
    wr(C, Ctrl, CtrlBits);
  }

  /// Loads a PeliCAN transmitter's frame registers through the window.
  static void loadPelican(vorn_Object *C, bool Extended, bool Remote,
                          uint32_t Id, const Bytes &Data, uint8_t Length) {
    // Must be written first, as bit 7 decides whether the device takes offsets 19 and 20 as
    // identifier or data. An extended data frame of 8 bytes gives 0x88.
    wr(C, TxFi, uint8_t((Extended ? 0x80 : 0) | (Remote ? 0x40 : 0) | Length));
    // The identifier is left-aligned in its bytes: standard 0x123 becomes 0x24, 0x60. An extended
    // one fills four bytes with the low three bits zero.
    Bytes id = Extended ? Bytes{uint8_t(Id >> 21), uint8_t(Id >> 13),
                                uint8_t(Id >> 5), uint8_t(Id << 3)}
                        : Bytes{uint8_t(Id >> 3), uint8_t(Id << 5)};
    // Data follows the identifier directly, from offset 19 for standard and 21 for extended
    // frames. Length is independent of Data.size(), so a test can announce more or fewer bytes
    // than it loads.
    uint64_t off = 17;
    for (uint8_t b : id)
      wr(C, off++, b);
    for (uint8_t b : Data)
      wr(C, off++, b);
  }
  static void loadBasic(vorn_Object *C, uint32_t Id, bool Remote,
                        const Bytes &Data, uint8_t Length) {
    wr(C, BasicTxId, uint8_t(Id >> 3));
    // Low three identifier bits, remote flag and length share this byte: 0x123 with length 8 gives
    // 0x60 | 0x08 = 0x68. A length above 15 would spill into the remote bit.
    wr(C, BasicTxId + 1, uint8_t((Id & 7) << 5 | (Remote ? 0x10 : 0) | Length));
    for (unsigned i = 0; i < Data.size(); ++i)
      wr(C, 12 + i, Data[i]);
  }

  /// The FIFO bytes as the receive window shows them from the read position.
  Bytes fifo(vorn_Object *C) {
    Bytes out;
    uint64_t start = reg(C, "fifo.start");
    // The FIFO is a ring of 64 bytes, so with start 62 and usage 4 the bytes come from 62, 63, 0
    // and 1.
    for (uint64_t i = 0; i < reg(C, "fifo.usage"); ++i)
      out.push_back(uint8_t(reg(C, "fifo.data", int((start + i) % 64))));
    return out;
  }
  static bool accepts(vorn_Object *C, vorn_CanFrame F) {
    uint64_t before = vorn_getValueUnsigned(C, "fifo.usage", 0);
    // Hands the frame directly to the device without the bus, so only this controller's filter
    // decides. A changed fill level means it was stored.
    devIface(C)->receive(C, &F);
    bool stored = vorn_getValueUnsigned(C, "fifo.usage", 0) != before;
    // Empties the FIFO so that repeated calls cannot fill it up and turn a filter match into a
    // refusal. Frames received earlier are lost as well.
    vorn_setValueUnsigned(C, "fifo.usage", 0, 0);
    vorn_setValueUnsigned(C, "fifo.start", 0, 0);
    vorn_setValueUnsigned(C, "pelican.rxMsgCounter", 0, 0);
    return stored;
  }
  static vorn_CanFrame standard(uint32_t Id, Bytes Data = {},
                                bool Remote = false) {
    vorn_CanFrame f = {};
    // A standard identifier sits in the upper part of the identifier field, hence the shift;
    // extended() puts its identifier in unshifted.
    f.Flags = Id << VORN_CAN_STANDARD_ID_SHIFT | (Remote ? VORN_CAN_REMOTE : 0);
    // The length follows Data, which must fit into the frame's data array. A remote frame built
    // without data thus has length 0.
    f.Length = uint8_t(Data.size());
    for (size_t i = 0; i < Data.size(); ++i)
      f.Data[i] = Data[i];
    return f;
  }
  static vorn_CanFrame extended(uint32_t Id, Bytes Data = {},
                                bool Remote = false) {
    // Identifier 0 leaves those bits clear, so the extended one can be added with |, while length,
    // data and remote flag are already filled in.
    vorn_CanFrame f = standard(0, Data, Remote);
    f.Flags |= Id | VORN_CAN_EXTENDED;
    return f;
  }

  StubCpu *Cpu = nullptr;
  vorn_Object *Bus = nullptr;
  vorn_Object *Tx = nullptr;
  vorn_Object *Rx = nullptr;
};

/// Every stored register element and FIFO byte, by name.
inline std::map<std::string, uint64_t> storedState(vorn_Object *C) {
  // Name and element count of each register. The names must match the device's property names
  // letter for letter, including "arbLostCaputure".
  static const std::pair<const char *, int> Registers[] = {
      {"basiccan.ctrl", 1},
      {"basiccan.acceptCode", 1},
      {"basiccan.acceptMask", 1},
      {"basiccan.txID", 2},
      {"pelican.mode", 1},
      {"pelican.interruptEnable", 1},
      {"pelican.arbLostCaputure", 1},
      {"pelican.errCodeCapture", 1},
      {"pelican.errWarnLimit", 1},
      {"pelican.rxErrCounter", 1},
      {"pelican.txErrCounter", 1},
      {"pelican.acceptCode", 4},
      {"pelican.acceptMask", 4},
      {"pelican.rxMsgCounter", 1},
      {"pelican.txFI", 1},
      {"pelican.txID", 4},
      {"status", 1},
      {"interrupt", 1},
      {"clockDivider", 1},
      {"busTiming", 2},
      {"txData", 8},
      {"fifo.data", 64},
      {"fifo.start", 1},
      {"fifo.usage", 1}};
  // Keys carry an index even for single registers, as in "status[0]", so expected entries must be
  // written the same way. Otherwise they would add a new key and the maps would differ.
  std::map<std::string, uint64_t> state;
  for (const auto &r : Registers)
    for (int i = 0; i < r.second; ++i)
      state[std::string(r.first) + "[" + std::to_string(i) + "]"] =
          vorn_getValueUnsigned(C, r.first, i);
  return state;
}

} // namespace
} // namespace grlibtest::canoc
} // namespace vorn

#endif
