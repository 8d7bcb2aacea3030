//===- Leon3TestSupport.h - The LEON3 class, registered once --------------===//

#ifndef VORN_TESTS_TARGET_SPARC_LEON3_LEON3TESTSUPPORT_H
#define VORN_TESTS_TARGET_SPARC_LEON3_LEON3TESTSUPPORT_H

#include "Target/Sparc/Leon3/Leon3Cpu.h"

namespace vorn {
namespace leon3test {

/// The class "Leon3", registered by the first caller.
inline vorn_Class *leon3Class() {
  static vorn_Class *cls = sparc::leon3::registerClass();
  return cls;
}

} // namespace leon3test
} // namespace vorn

#endif
