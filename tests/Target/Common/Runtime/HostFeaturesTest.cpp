#include "Target/Common/Runtime/HostFeatures.h"

#include <gtest/gtest.h>

using namespace emugen;

// The bits as the processor manuals number them: MOVBE is bit 22 of ECX
// from CPUID leaf 1, BMI2 bit 8 of EBX from leaf 7 (BMI1 is bit 3 there).
constexpr uint32_t Movbe = 0x00400000u;
constexpr uint32_t Bmi2 = 0x00000100u;
constexpr uint32_t Bmi1 = 0x00000008u;

TEST(HostFeatures, TranslatedCodeNeedsBothMovbeAndBmi2) {
  struct Case {
    uint32_t leaf1Ecx, leaf7Ebx;
    bool runs;
  } cases[] = {
      {Movbe, Bmi2, true},
      {~0u, ~0u, true},
      {0, Bmi2, false},
      {Movbe, 0, false},
      {~Movbe, ~0u, false},
      {~0u, ~Bmi2, false},
      {Movbe << 1, Bmi2, false}, // the bits beside are other features
      {Movbe >> 1, Bmi2, false},
      {Movbe, Bmi1, false},
      {Movbe, Bmi2 << 1, false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(translatedCodeRunsOn(c.leaf1Ecx, c.leaf7Ebx), c.runs)
        << std::hex << c.leaf1Ecx << " " << c.leaf7Ebx;
}
