#include "Target/Common/Runtime/HostFeatures.h"

#include <gtest/gtest.h>

using namespace emugen;

TEST(HostFeatures, TranslatedCodeNeedsBothMovbeAndBmi2) {
  struct Case {
    uint32_t leaf1Ecx, leaf7Ebx;
    bool runs;
  } cases[] = {
      {CpuidMovbe, CpuidBmi2, true},
      {~0u, ~0u, true},
      {0, CpuidBmi2, false},
      {CpuidMovbe, 0, false},
      {~CpuidMovbe, ~0u, false},
      {~0u, ~CpuidBmi2, false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(translatedCodeRunsOn(c.leaf1Ecx, c.leaf7Ebx), c.runs)
        << std::hex << c.leaf1Ecx << " " << c.leaf7Ebx;
}
