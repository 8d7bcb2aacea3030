//===- Leon2TestSupport.h - The LEON2 class, registered once --------------===//

#ifndef VORN_TESTS_TARGET_SPARC_LEON2_LEON2TESTSUPPORT_H
#define VORN_TESTS_TARGET_SPARC_LEON2_LEON2TESTSUPPORT_H

#include "Target/Sparc/Leon2/Leon2Cpu.h"

namespace vorn {
namespace leon2test {

/// The class "Leon2", registered by the first caller.
inline vorn_Class *leon2Class() {
  static vorn_Class *cls = sparc::leon2::registerClass();
  return cls;
}

} // namespace leon2test
} // namespace vorn

#endif
