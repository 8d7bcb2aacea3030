//===- SparcFpuSetupTest.cpp - The host floating-point set-up of a processor ===//

#include "TranslatedCodeBoard.h"

#include "Target/Sparc/SparcFpu.h"
#include "Target/Sparc/SparcLifecycle.h"

#include "vorn/Properties.h"

#include <cstring>

using namespace vorn;
using namespace vorn::translatedtest;

namespace {

using FpuSetup = TranslatedCodeBoard;

// Checks that a new processor starts with the expected host floating-point control word,
// conversion maps and smallest normal numbers, and that neither reset kind touches them. The
// fields are first compared with the shared tables and constants. Two are then changed through the
// property interface, so that the resets are seen to keep the current values and not merely to
// restore the initial ones.
TEST_F(FpuSetup, ANewProcessorHasTheHostSetUpAndResetsKeepIt) {
  EXPECT_EQ(Cpu->HostFSRInit, 0x1F80u);
  EXPECT_EQ(std::memcmp(Cpu->HostFSRMap, sparc::HostFSRMap.data(),
                        sizeof Cpu->HostFSRMap), 0);
  EXPECT_EQ(std::memcmp(Cpu->FSRHostMap, sparc::FSRHostMap.data(),
                        sizeof Cpu->FSRHostMap), 0);
  EXPECT_EQ(Cpu->HostPNmin32, 0x00800000u);
  EXPECT_EQ(Cpu->HostNNmin32, 0x80800000u);
  EXPECT_EQ(Cpu->HostPNmin64, 0x0010000000000000ull);
  EXPECT_EQ(Cpu->HostNNmin64, 0x8010000000000000ull);

  // 0x9F80 differs from the initial 0x1F80, so a reset that set the field up again would fail in
  // the loop.
  vorn_setValueUnsigned(cpuObject(), "fsrInit", 0x9F80, 0);
  vorn_setValueUnsigned(cpuObject(), "fsrSpill", 0x21, 0);
  EXPECT_EQ(Cpu->HostFSRInit, 0x9F80u);
  EXPECT_EQ(vorn_getValueUnsigned(cpuObject(), "fsrSpill", 0), 0x21u);
  for (int kind : {0, 1}) {
    sparc::reset(cpuObject(), kind);
    EXPECT_EQ(Cpu->HostFSRInit, 0x9F80u) << "reset kind " << kind;
    EXPECT_EQ(Cpu->HostFSRSpill, 0x21u) << "reset kind " << kind;
    EXPECT_EQ(Cpu->HostFSRMap[63], 0x3FFu);
    EXPECT_EQ(Cpu->FSRHostMap[31], 0x3Du);
    EXPECT_EQ(Cpu->HostNNmin64, 0x8010000000000000ull);
  }
}

} // namespace
