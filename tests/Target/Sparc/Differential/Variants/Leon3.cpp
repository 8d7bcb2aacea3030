//===- Leon3.cpp - The tester's variant: the Leon3 ------------------------===//

#include "DifferentialRun.h"

#include "Target/Sparc/Leon3/Leon3Cpu.h"

namespace vorn {
namespace difftest {

const VariantUnderTest &variantUnderTest() {
  static const VariantUnderTest v = {"Leon3", sparc::SPARC_MAC, sparc::leon3::registerClass,
                                     false};
  return v;
}

} // namespace difftest
} // namespace vorn
