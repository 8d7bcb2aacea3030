//===- PowerPCAdapterTest.cpp - PowerPC numbering by instruction set ------===//
//
// A processor whose instruction set has the SPE gets the upper halves of
// its 64-bit registers at 32-63, the accumulator at 73 and SPEFSCR at 74;
// any other gets GDB's classic numbering with 8-byte floating-point
// registers at 32-63, fpscr at 70 and the 750's SPRs above, numbers
// without a register answered as unavailable.
//
//===----------------------------------------------------------------------===//

#include "GdbTestSupport.h"

#include "vorn/CpuAccess.h"

#include <map>

using namespace vorn;

namespace power_pc_adapter_test {
namespace {

struct FakePowerPC {
  const char *Isa;
  uint64_t Gpr[32] = {};
  uint64_t Fpr[32] = {};
  uint32_t Msr = 0, Cr = 0, Lr = 0, Ctr = 0, Xer = 0, Fpscr = 0;
  uint64_t Pc = 0;
  uint64_t Acc = 0;
  std::map<unsigned, uint64_t> Sprs;
  vorn_CpuInfo Info{};
  const char *Names[1];
  explicit FakePowerPC(const char *isa) : Isa(isa) {
    Names[0] = Isa;
    Info.ArchName = "powerpc";
    Info.NumInstructionSets = 1;
    Info.InstructionSetNames = Names;
  }
};

FakePowerPC &self(void *Obj) { return *static_cast<FakePowerPC *>(Obj); }

vorn_CpuIface makeCpuIface() {
  vorn_CpuIface I{};
  I.getGpr = [](void *O, unsigned R) { return self(O).Gpr[R]; };
  I.setGpr = [](void *O, int R, uint64_t V) { self(O).Gpr[R] = V; };
  I.getFpr64 = [](void *O, unsigned R) { return self(O).Fpr[R]; };
  I.setFpr64 = [](void *O, unsigned R, uint64_t V) { self(O).Fpr[R] = V; };
  I.getPc = [](void *O) { return self(O).Pc; };
  I.setPc = [](void *O, uint64_t V) { self(O).Pc = V; };
  I.getCPUInfo = [](void *O) -> const vorn_CpuInfo * { return &self(O).Info; };
  I.getSpr = [](void *O, unsigned R) { return self(O).Sprs[R]; };
  I.setSpr = [](void *O, unsigned R, uint64_t V) { self(O).Sprs[R] = V; };
  return I;
}

vorn_PowerPCIface makePowerPCIface() {
  vorn_PowerPCIface I{};
  I.getMSR = [](void *O) -> uint64_t { return self(O).Msr; };
  I.setMSR = [](void *O, uint64_t V) { self(O).Msr = uint32_t(V); };
  I.getCR = [](void *O) { return self(O).Cr; };
  I.getLR = [](void *O) -> uint64_t { return self(O).Lr; };
  I.getCTR = [](void *O) { return self(O).Ctr; };
  I.getXER = [](void *O) { return self(O).Xer; };
  I.getFPSCR = [](void *O) { return self(O).Fpscr; };
  I.setFPSCR = [](void *O, uint32_t V) { self(O).Fpscr = V; };
  return I;
}

vorn_CpuIface CpuTable = makeCpuIface();
vorn_PowerPCIface PowerPCTable = makePowerPCIface();

GdbCpuParts parts(FakePowerPC &State) {
  GdbCpuParts P;
  P.Name = "cpu0";
  P.Cpu = &State;
  P.CpuIface = &CpuTable;
  return P;
}

/// The accumulator is a property of a real processor; here a field.
class FakeAdapter : public GdbCpuPowerPC {
public:
  FakeAdapter(FakePowerPC &State)
      : GdbCpuPowerPC(nullptr, parts(State), &PowerPCTable), State(State) {}

protected:
  uint64_t accumulator() override { return State.Acc; }
  void setAccumulator(uint64_t Value) override { State.Acc = Value; }

private:
  FakePowerPC &State;
};

struct PowerPCFixture : ::testing::Test {
  FakePowerPC State{"powerpc32"};
  test::Connection C;
  void use(const char *isa) {
    State.Isa = State.Names[0] = isa;
    C.Server->addCpu(0, std::make_unique<FakeAdapter>(State));
  }
  void fill() {
    for (int N = 0; N < 32; ++N) {
      State.Gpr[N] = 0x0000000A00001000ull + uint64_t(N);
      State.Fpr[N] = 0x3FF0000000000000ull + uint64_t(N);
    }
    State.Pc = 0x1234;
    State.Msr = 0x3032;
    State.Cr = 0x22000000;
    State.Lr = 0x2000;
    State.Ctr = 7;
    State.Xer = 0x20000000;
    State.Fpscr = 0x000000F8;
  }
};

TEST_F(PowerPCFixture, ClassicGBlock) {
  use("powerpc32");
  fill();
  std::string G = C.request("g");
  ASSERT_EQ(G.size(), 32u * 8 + 32u * 16 + 7u * 8);
  EXPECT_EQ(G.substr(8 * 3, 8), "00001003");
  EXPECT_EQ(G.substr(256 + 16 * 2, 16), "3ff0000000000002");
  size_t tail = 256 + 512;
  const char *const after[] = {"00001234", "00003032", "22000000", "00002000",
                               "00000007", "20000000", "000000f8"};
  for (size_t k = 0; k < 7; ++k)
    EXPECT_EQ(G.substr(tail + 8 * k, 8), after[k]) << k;
  EXPECT_EQ(C.request("p22"), "3ff0000000000002");
  EXPECT_EQ(C.request("p46"), "000000f8");
  EXPECT_EQ(C.request("P21=4000000000000000"), "OK");
  EXPECT_EQ(State.Fpr[1], 0x4000000000000000ull);
}

TEST_F(PowerPCFixture, ClassicSprsAboveTheGBlock) {
  use("powerpc32");
  State.Sprs = {{287, 0x00083214}, {528, 0x1ffe}, {543, 0x12}, {25, 0x77},
                {272, 5}, {1022, 0x33}};
  struct Case {
    const char *number;
    const char *reply;
  } cases[] = {
      {"47", "xxxxxxxx"},         // sr0: no interface reaches it
      {"56", "xxxxxxxx"},         // sr15
      {"57", "00083214"},         // pvr
      {"58", "00001ffe"},         // ibat0u
      {"67", "00000012"},         // dbat3l
      {"68", "00000077"},         // sdr1
      {"69", "xxxxxxxxxxxxxxxx"}, // asr, 8 bytes, not on the 750
      {"6c", "00000005"},         // sprg0
      {"7a", "xxxxxxxx"},         // a number GDB skips
      {"8e", "00000033"},         // thrm3, the last
      {"8f", "E00"},              // beyond GDB's set
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(C.request(std::string("p") + c.number), c.reply);
  }
  EXPECT_EQ(C.request("P6d=0000abcd"), "OK");
  EXPECT_EQ(State.Sprs[273], 0xabcdu);
  EXPECT_EQ(C.request("P47=00000001"), "E00");
  // The g block stays r, f, pc to xer and fpscr.
  EXPECT_EQ(C.request("g").size(), 32u * 8 + 32u * 16 + 7u * 8);
}

TEST_F(PowerPCFixture, SpeHighHalves) {
  use("powerpc32/spe");
  fill();
  std::string G = C.request("g");
  ASSERT_EQ(G.size(), 70u * 8);
  EXPECT_EQ(G.substr(8 * 3, 8), "00001003");
  EXPECT_EQ(G.substr(8 * 35, 8), "0000000a");
  EXPECT_EQ(G.substr(8 * 64, 8), "00001234");
  // 73 is the 8-byte accumulator, 74 SPEFSCR rather than the FPSCR the
  // e500 does not have.
  State.Acc = 0x1122334455667788ull;
  State.Sprs[512] = 0x00000040;
  EXPECT_EQ(C.request("p49"), "1122334455667788");
  EXPECT_EQ(C.request("p4a"), "00000040");
  EXPECT_EQ(C.request("P49=8877665544332211"), "OK");
  EXPECT_EQ(State.Acc, 0x8877665544332211ull);
  EXPECT_EQ(C.request("P4a=00000001"), "OK");
  EXPECT_EQ(State.Sprs[512], 1u);
  EXPECT_EQ(State.Fpscr, 0x000000F8u);
}

} // namespace
} // namespace power_pc_adapter_test
