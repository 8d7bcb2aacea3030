//===- Erc32TestSupport.h - The ERC32 class, registered once --------------===//

#ifndef VORN_TESTS_TARGET_SPARC_ERC32_ERC32TESTSUPPORT_H
#define VORN_TESTS_TARGET_SPARC_ERC32_ERC32TESTSUPPORT_H

#include "Target/Sparc/Erc32/Erc32Cpu.h"

namespace vorn {
namespace erc32test {

/// The class "Erc32", registered by the first caller.
inline vorn_Class *erc32Class() {
  static vorn_Class *cls = sparc::erc32::registerClass();
  return cls;
}

} // namespace erc32test
} // namespace vorn

#endif
