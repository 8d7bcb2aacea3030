//===- Leon4.cpp - The tester's variant: the Leon4 ------------------------===//

#include "DifferentialRun.h"

#include "Target/Sparc/Leon4/Leon4Cpu.h"

namespace vorn {
namespace difftest {

const VariantUnderTest &variantUnderTest() {
  static const VariantUnderTest v = {"Leon4", sparc::SPARC_L4, sparc::leon4::registerClass,
                                     false};
  return v;
}

} // namespace difftest
} // namespace vorn
