//===- ManagedStatic.cpp - The singleton creation lock --------------------===//

#include "vorn/Support/ManagedStatic.h"

namespace vorn {

std::recursive_mutex &getManagedStaticLock() {
  static std::recursive_mutex Lock;
  return Lock;
}

} // namespace vorn
