//===- SparcAdapterTest.cpp - SPARC numbering and the window overlay ------===//

#include "GdbTestSupport.h"

#include <cstring>

using namespace vorn;

namespace sparc_adapter_test {
namespace {

/// A SPARC register file behind fake interface tables.
struct FakeSparc {
  uint32_t Gpr[32] = {};
  uint32_t Fpr[32] = {};
  // Indexed by window, then by full register number 0 to 31. This is separate storage from Gpr, so
  // a test can tell which of the two an access reached.
  uint32_t Windowed[8][32] = {};
  uint32_t Y = 0, Psr = 0, Wim = 0, Tbr = 0, NPc = 0, Fsr = 0, Csr = 0;
  uint64_t Pc = 0;
  // 64 KiB, indexed directly by physical address with no range check, so test addresses must stay
  // below 0x10000.
  std::vector<uint8_t> Memory = std::vector<uint8_t>(0x10000, 0);
};

FakeSparc &self(void *Obj) { return *static_cast<FakeSparc *>(Obj); }

// The lambdas capture nothing, so they convert to plain function pointers and reach their state
// through the object argument. Slots not assigned here stay null.
vorn_CpuIface makeCpuIface() {
  vorn_CpuIface I{};
  I.getGpr = [](void *O, unsigned R) -> uint64_t { return self(O).Gpr[R]; };
  I.setGpr = [](void *O, int R, uint64_t V) {
    self(O).Gpr[R] = static_cast<uint32_t>(V);
  };
  I.getFpr32 = [](void *O, unsigned R) { return self(O).Fpr[R]; };
  I.setFpr32 = [](void *O, unsigned R, uint32_t V) { self(O).Fpr[R] = V; };
  I.getPc = [](void *O) { return self(O).Pc; };
  I.setPc = [](void *O, uint64_t V) { self(O).Pc = V; };
  return I;
}

vorn_SparcIface makeSparcIface() {
  vorn_SparcIface I{};
  I.getWindowCount = [](void *) { return 8; };
  I.getWindowedReg = [](void *O, int W, unsigned R) {
    return self(O).Windowed[W][R];
  };
  I.setWindowedReg = [](void *O, int W, unsigned R, uint32_t V) {
    self(O).Windowed[W][R] = V;
  };
  // The register number is ignored: whichever ASR is asked for, Y answers.
  I.getAsr = [](void *O, unsigned) { return self(O).Y; };
  I.setAsr = [](void *O, unsigned, uint32_t V) { self(O).Y = V; };
  I.getPsr = [](void *O) { return self(O).Psr; };
  I.setPsr = [](void *O, uint32_t V) { self(O).Psr = V; };
  I.getWim = [](void *O) { return self(O).Wim; };
  I.setWim = [](void *O, uint32_t V) { self(O).Wim = V; };
  I.getTbr = [](void *O) { return self(O).Tbr; };
  I.setTbr = [](void *O, uint32_t V) { self(O).Tbr = V; };
  I.getNPc = [](void *O) { return self(O).NPc; };
  I.setNPc = [](void *O, uint32_t V) { self(O).NPc = V; };
  I.getFsr = [](void *O) { return self(O).Fsr; };
  I.setFsr = [](void *O, uint32_t V) { self(O).Fsr = V; };
  I.getCsr = [](void *O) { return self(O).Csr; };
  I.setCsr = [](void *O, uint32_t V) { self(O).Csr = V; };
  return I;
}

vorn_CpuIface CpuTable = makeCpuIface();
vorn_SparcIface SparcTable = makeSparcIface();

class TestSparcAdapter : public GdbCpuSparcV8 {
public:
  // The base is built before the member reference is bound, so parts() is static and works on the
  // parameter State.
  explicit TestSparcAdapter(FakeSparc &State)
      : GdbCpuSparcV8(nullptr, parts(State), &SparcTable), State(State) {}
  // Addresses map to themselves, so a stack pointer of 0x8000 refers to Memory[0x8000].
  uint64_t translateAddress(uint64_t Address) override { return Address; }

protected:
  bool readPhysical(uint64_t Pa, uint8_t *Buffer, uint64_t Size) override {
    std::memcpy(Buffer, &State.Memory[Pa], Size);
    return true;
  }
  bool writePhysical(uint64_t Pa, const uint8_t *Data, uint64_t Size) override {
    std::memcpy(&State.Memory[Pa], Data, Size);
    return true;
  }

private:
  static GdbCpuParts parts(FakeSparc &State) {
    GdbCpuParts P;
    P.Name = "cpu0";
    P.Cpu = &State;
    P.CpuIface = &CpuTable;
    return P;
  }
  FakeSparc &State;
};

struct SparcFixture : ::testing::Test {
  // Declared before C and therefore destroyed after it: the adapter handed to C's server holds a
  // reference to this.
  FakeSparc State;
  test::Connection C;
  void SetUp() override {
    C.Server->addCpu(0, std::make_unique<TestSparcAdapter>(State));
  }
  /// Window W's save area at Sp with l0..i7 = Base + k.
  void fillWindow(int W, uint32_t Sp, uint32_t Base) {
    // Register 14 is %sp, and 16 to 31 are l0 to i7. Memory stays untouched, so a reply showing
    // these values took them from the window.
    State.Windowed[W][14] = Sp;
    for (int K = 0; K < 16; ++K)
      State.Windowed[W][16 + K] = Base + K;
  }
};

TEST_F(SparcFixture, GBlockLayout) {
  for (int N = 0; N < 32; ++N)
    State.Gpr[N] = 0x1000 + N;
  State.Fpr[16] = 0x3f800000;
  State.Y = 0x59;
  State.Psr = 0xf30000e0;
  State.Wim = 2;
  State.Tbr = 0x40000000;
  State.Pc = 0x40001234;
  State.NPc = 0x40001238;
  State.Fsr = 0x0f000000;
  // Nonzero, so that the zeros expected for register 71 differ from the stored value.
  State.Csr = 0x5;
  std::string G = C.request("g");
  // 32 integer, 32 floating-point and 8 control registers make 72, at 8 hex digits each.
  ASSERT_EQ(G.size(), 576u);
  auto Reg = [&](int N) { return G.substr(8 * N, 8); };
  EXPECT_EQ(Reg(1), "00001001");
  EXPECT_EQ(Reg(14), "0000100e");
  // Floating-point registers start at number 32, so f16 is register 48.
  EXPECT_EQ(Reg(48), "3f800000");
  EXPECT_EQ(Reg(64), "00000059");
  EXPECT_EQ(Reg(65), "f30000e0");
  EXPECT_EQ(Reg(66), "00000002");
  EXPECT_EQ(Reg(67), "40000000");
  EXPECT_EQ(Reg(68), "40001234");
  EXPECT_EQ(Reg(69), "40001238");
  EXPECT_EQ(Reg(70), "0f000000");
  // The coprocessor state register is not read.
  EXPECT_EQ(Reg(71), "00000000");
  // The p packet takes its number in hex: 0x45 is 69, nPC.
  EXPECT_EQ(C.request("p45"), "40001238");
}

TEST_F(SparcFixture, RegisterWrites) {
  // Register numbers are hex here as well: 0x44 is 68 (PC), 0x40 is 64 (Y) and 0x30 is 48 (f16).
  EXPECT_EQ(C.request("P44=1000"), "OK");
  EXPECT_EQ(State.Pc, 0x1000u);
  EXPECT_EQ(C.request("P45=1004"), "OK");
  EXPECT_EQ(State.NPc, 0x1004u);
  EXPECT_EQ(C.request("P1=1234"), "OK");
  EXPECT_EQ(State.Gpr[1], 0x1234u);
  EXPECT_EQ(C.request("P40=7"), "OK");
  EXPECT_EQ(State.Y, 7u);
  EXPECT_EQ(C.request("P30=abc"), "OK");
  EXPECT_EQ(State.Fpr[16], 0xabcu);
  EXPECT_EQ(C.request("P46=c0000000"), "OK");
  EXPECT_EQ(State.Fsr, 0xc0000000u);
  // 0x47 is 71, the coprocessor state register. The write is acknowledged but dropped, so Csr
  // keeps its zero.
  EXPECT_EQ(C.request("P47=3"), "OK");
  EXPECT_EQ(State.Csr, 0u);
}

TEST_F(SparcFixture, ReadOverlaysUnspilledWindows) {
  State.Psr = 2; // cwp 2
  // Bit 4 marks window 4 invalid, which leaves windows 2 and 3 for the overlay.
  State.Wim = 1 << 4;
  fillWindow(2, 0x8000, 0xa0);
  fillWindow(3, 0x8100, 0xb0);
  fillWindow(4, 0x8200, 0xc0); // invalid: marked in WIM
  // Fills 0x7ff8 to 0x82f7, spanning all three save areas, with a byte that none of the window
  // registers holds. An ee in a reply therefore came from memory.
  for (int I = 0; I < 0x300; ++I)
    State.Memory[0x7ff8 + I] = 0xee;
  // The length is hex: 0x40 bytes are the 16 registers of one save area. i7 is the last, at digit
  // 15 * 8 = 120, and holds 0xa0 + 15 = 0xaf.
  std::string Whole = C.request("m8000,40");
  EXPECT_EQ(Whole.substr(0, 16), "000000a0000000a1");
  EXPECT_EQ(Whole.substr(120, 8), "000000af");
  // Eight bytes below %sp come from memory, the rest from the window.
  std::string Below = C.request("m7ff8,10");
  EXPECT_EQ(Below, "eeeeeeeeeeeeeeee000000a0000000a1");
  // A straddling read: the last byte of i7 is 0xaf.
  EXPECT_EQ(C.request("m803f,2"), "afee");
  EXPECT_EQ(C.request("m8100,4"), "000000b0");
  EXPECT_EQ(C.request("m8200,4"), "eeeeeeee");
}

TEST_F(SparcFixture, WriteUpdatesWindowRegisters) {
  State.Psr = 0;
  State.Wim = 1 << 1;
  fillWindow(0, 0x9000, 0x10);
  // The four bytes cover 0x9006 to 0x9009: the low half of l1 at 0x9004 and the high half of l2 at
  // 0x9008. l1 goes from 0x11 to 0x1122 and l2 from 0x12 to 0x33440012, while their neighbours l0
  // and l3 keep their values.
  EXPECT_EQ(C.request("M9006,4:11223344"), "OK");
  EXPECT_EQ(State.Windowed[0][17], 0x00001122u);
  EXPECT_EQ(State.Windowed[0][18], 0x33440000u | 0x0012u);
  EXPECT_EQ(State.Windowed[0][16], 0x10u);
  EXPECT_EQ(State.Windowed[0][19], 0x13u);
  EXPECT_EQ(State.Memory[0x9006], 0x11);
  // X writes memory only.
  EXPECT_EQ(C.request("X9000,1:\x55"), "OK");
  EXPECT_EQ(State.Windowed[0][16], 0x10u);
  EXPECT_EQ(State.Memory[0x9000], 0x55);
}

} // namespace
} // namespace sparc_adapter_test
