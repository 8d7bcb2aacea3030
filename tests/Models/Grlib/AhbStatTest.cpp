//===- AhbStatTest.cpp - Error recording and the status register ----------===//

#include "GrlibTestSupport.h"

#include <cstring>

namespace vorn {
namespace grlibtest {
namespace {

// Feeds bus errors to an AhbStat device through its three error interfaces and checks the two
// registers, the interrupts and the plug and play words. Each test builds the device, with or
// without a stub processor as interrupt controller, then calls error() and reads the outcome
// through the bus or through properties. In the values below bits 2:0 hold HSIZE, bits 6:3
// HMASTER, bit 7 HWRITE, bit 8 NE and bit 9 CE. For example, 0x382 is a word write with both NE
// and CE set.
enum : uint64_t { Status = 0x00, FailingAddr = 0x04 };
enum class Op { Fetch, Read, Write, Exchange };

class AhbStatTest : public GrlibTest {
protected:
  // Leaves Cpu null when no controller is wanted; error() then passes a null initiator. The
  // assertion returns from this helper only, not from the test that called it.
  void build(bool WithIrq = true) {
    Stat = create("AhbStat", "ahbstat0");
    setProp(Stat, "config.interrupt", 7);
    if (WithIrq) {
      Cpu = cpu("cpu0");
      ASSERT_EQ(vorn_connect(Stat, "irqCtrl", &Cpu->Head.Super.Super,
                             "IrqIface"),
                0);
    }
  }
  /// Hands an access at Pa to the named error interface.
  void error(const char *Iface, Op K, unsigned SizeLog2, uint64_t Pa) {
    auto *handler = static_cast<vorn_MemAccessIface *>(
        vorn_getInterface(Stat, Iface, 0));
    ASSERT_NE(handler, nullptr) << Iface;
    vorn_MemTransaction mt = transaction(Pa, SizeLog2, 0x5A5A5A5A);
    mt.InitiatorType = voIT_Cpu;
    mt.Initiator = Cpu ? &Cpu->Head.Super.Super : nullptr;
    // The copy is compared byte by byte after the call, since a handler may only observe the
    // access and not alter its data, flags or cycles.
    vorn_MemTransaction before = mt;
    auto op = K == Op::Fetch   ? handler->fetch
              : K == Op::Read  ? handler->read
              : K == Op::Write ? handler->write
                               : handler->exchange;
    // The chosen entry is checked before the call because an interface may leave an operation
    // empty.
    ASSERT_NE(op, nullptr);
    op(Stat, &mt);
    EXPECT_EQ(std::memcmp(&mt, &before, sizeof mt), 0)
        << "a handler changed the transaction";
  }

  vorn_Object *Stat = nullptr;
  StubCpu *Cpu = nullptr;
};

// The three interfaces follow different rules in the table below. Upset records only while CE is
// clear and then raises the interrupt; Faulty and Absent overwrite an earlier record and raise
// nothing.
constexpr const char *Upset = "CorrectableErrorIface";
constexpr const char *Faulty = "UncorrectableErrorIface";
constexpr const char *Absent = "AbsentMemoryIface";

TEST_F(AhbStatTest, RecordingTable) {
  struct Case {
    const char *Name;
    uint32_t StatusBefore;
    const char *Iface;
    Op Kind;
    unsigned SizeLog2;
    uint64_t Pa;
    uint32_t StatusAfter;
    uint32_t FailingAfter;
    std::vector<std::string> Irqs;
  } cases[] = {
      {"upset word read", 0, Upset, Op::Read, 2, 0x40001234, 0x302,
       0x40001234, {"raise(7)"}},
      {"upset fetch", 0, Upset, Op::Fetch, 2, 0x00000100, 0x302, 0x00000100,
       {"raise(7)"}},
      {"upset byte write", 0, Upset, Op::Write, 0, 0x40000003, 0x380,
       0x40000003, {"raise(7)"}},
      {"upset while CE set is lost", 0x302, Upset, Op::Read, 0, 0x40000010,
       0x302, 0x11111111, {}},
      {"upset keeps HMASTER and the top bits", 0xFFFFFC78, Upset, Op::Read, 1,
       0x40000020, 0xFFFFFF79, 0x40000020, {"raise(7)"}},
      {"faulty read after an upset", 0x302, Faulty, Op::Read, 2, 0x40002000,
       0x302, 0x40002000, {}},
      {"faulty read records whatever NE is", 0x100, Faulty, Op::Fetch, 3,
       0x40002008, 0x103, 0x40002008, {}},
      {"faulty read keeps HWRITE", 0x380, Faulty, Op::Read, 1, 0x40002002,
       0x381, 0x40002002, {}},
      {"faulty write does nothing", 0, Faulty, Op::Write, 2, 0x40002000, 0,
       0x11111111, {}},
      {"absent half-word write ORs HSIZE", 0x302, Absent, Op::Write, 1,
       0x90000000, 0x383, 0x90000000, {}},
      {"absent word read", 0, Absent, Op::Read, 2, 0x90000004, 0x102,
       0x90000004, {}},
      {"absent exchange records like a read", 0x383, Absent, Op::Exchange, 2,
       0x90000008, 0x382, 0x90000008, {}},
      {"absent fetch", 0, Absent, Op::Fetch, 2, 0x9000000C, 0x102, 0x9000000C,
       {}},
  };
  // A read replaces HSIZE, while an absent write ORs it in: 0x302 with a half-word write gives 2 |
  // 1 = 3 and, with HWRITE, 0x383. An absent exchange of a word turns 0x383 into 0x382, so HSIZE
  // is replaced and HWRITE stays.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    build();
    setProp(Stat, "statusReg", c.StatusBefore);
    // A value that no row uses as its address, so an untouched register can be told from a
    // recorded one.
    setProp(Stat, "failingAddrReg", 0x11111111);
    // Property writes pass through the same filter as bus writes, so this confirms that the
    // starting value was taken unchanged.
    ASSERT_EQ(prop(Stat, "statusReg"), c.StatusBefore);
    error(c.Iface, c.Kind, c.SizeLog2, c.Pa);
    EXPECT_EQ(prop(Stat, "statusReg"), c.StatusAfter);
    EXPECT_EQ(prop(Stat, "failingAddrReg"), c.FailingAfter);
    EXPECT_EQ(Cpu->IrqCalls, c.Irqs);
    // Each row builds ahbstat0 and cpu0 anew; the pointers in the fixture are stale from here
    // until the next build().
    vorn_objsysClearObjects();
  }
}

TEST_F(AhbStatTest, ClearingTheStatusRearmsCorrectableRecording) {
  build();
  error(Upset, Op::Read, 2, 0x40001234);
  // CE is still set from the first error, so this one changes neither the address nor the
  // interrupt count.
  error(Upset, Op::Read, 2, 0x40005678);
  EXPECT_EQ(read(Stat, FailingAddr), 0x40001234u);
  EXPECT_EQ(Cpu->IrqCalls, std::vector<std::string>{"raise(7)"});
  write(Stat, Status, 0);
  EXPECT_EQ(read(Stat, Status), 0u);
  error(Upset, Op::Write, 2, 0x40005678);
  EXPECT_EQ(read(Stat, Status), 0x382u);
  EXPECT_EQ(read(Stat, FailingAddr), 0x40005678u);
  EXPECT_EQ(Cpu->IrqCalls, (std::vector<std::string>{"raise(7)", "raise(7)"}));
}

// CE survives a write only if NE is written with it: 0x300 stays, 0x200 becomes 0, and 0xFFFFFEFF
// loses bit 9 to become 0xFFFFFCFF.
TEST_F(AhbStatTest, StatusWritesKeepCeOnlyWithNe) {
  struct Case {
    uint32_t Written, Stored;
  } cases[] = {{0x100, 0x100}, {0x300, 0x300}, {0x200, 0}, {0xFFFFFEFF,
                                                             0xFFFFFCFF}};
  build(false);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Written);
    vorn_MemTransaction mt;
    write(Stat, Status, c.Written, 2, &mt);
    EXPECT_EQ(read(Stat, Status), c.Stored);
    EXPECT_EQ(mt.Cycles, 0u);
    // Puts a different value in the register first, so that the property write that follows has to
    // do the work.
    setProp(Stat, "statusReg", 0x5);
    setProp(Stat, "statusReg", c.Written); // the property takes the bus rule
    EXPECT_EQ(prop(Stat, "statusReg"), c.Stored);
  }
  write(Stat, FailingAddr, 0xCAFEF00D);
  EXPECT_EQ(prop(Stat, "failingAddrReg"), 0xCAFEF00Du);
}

TEST_F(AhbStatTest, OtherOffsetsAreIgnoredSilently) {
  build(false);
  write(Stat, Status, 0x300);
  // Two offsets lie past the registers and two are misaligned within them. A read leaves the
  // caller's data as it was, and the zero written must not disturb the 0x300 stored above.
  for (uint64_t offset : {0x08u, 0x02u, 0x05u, 0xFCu}) {
    SCOPED_TRACE(offset);
    vorn_MemTransaction mt;
    EXPECT_EQ(read(Stat, offset, 2, 0x12345678, &mt), 0x12345678u);
    EXPECT_EQ(mt.Cycles, 0u);
    write(Stat, offset, 0, 2, &mt);
    EXPECT_EQ(mt.Cycles, 0u);
  }
  EXPECT_EQ(read(Stat, Status), 0x300u);
  EXPECT_EQ(read(Stat, Status, 0), 0x300u); // no size check
  EXPECT_TRUE(Log.empty());
}

TEST_F(AhbStatTest, ErrorsWithoutAControllerAreStillRecorded) {
  build(false);
  error(Upset, Op::Read, 2, 0x40000040);
  EXPECT_EQ(prop(Stat, "statusReg"), 0x302u);
  EXPECT_EQ(prop(Stat, "failingAddrReg"), 0x40000040u);
}

TEST_F(AhbStatTest, ResetsKeepTheRecordedErrorAndTheBarFollowsTheMapping) {
  build(false);
  EXPECT_EQ(prop(Stat, "pnp.config"), 0x01052001u);
  EXPECT_EQ(prop(Stat, "pnp.bar"), 0x0000FFF1u);
  error(Faulty, Op::Read, 2, 0x40000044);
  for (int kind : {0, 1}) {
    resetDevice(Stat, kind);
    EXPECT_EQ(prop(Stat, "statusReg"), 0x102u);
    EXPECT_EQ(prop(Stat, "failingAddrReg"), 0x40000044u);
  }
  // Address bits 19:8 go into the top twelve bits of the BAR: 0x80000F00 gives 0x00F, hence
  // 0x00F0FFF1.
  mapAt(Stat, 0x80000F00);
  EXPECT_EQ(prop(Stat, "pnp.bar"), 0x00F0FFF1u);
}

} // namespace
} // namespace grlibtest
} // namespace vorn
