//===- BTTargetInfo.h - The target half of a translator ---------*- C++ -*-===//
//
// The target helpers of a translator (register access, delay slots and
// block exits, memory access, floating point) are members of this class;
// it lives inside its Runtime and holds a reference back to it. The two
// handler words are the interpreter's trampoline and profile
// pseudo-operations, which the processor model stores at creation and
// translated code compares pre-decoded slots against.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_COMMON_RUNTIME_BTTARGETINFO_H
#define VORN_TARGET_COMMON_RUNTIME_BTTARGETINFO_H

#include <cstdint>

namespace emugen {

class Runtime;

class BTTargetInfo {
public:
  explicit BTTargetInfo(Runtime &runtime) : runtime(runtime) {}
  BTTargetInfo(const BTTargetInfo &) = delete;
  BTTargetInfo &operator=(const BTTargetInfo &) = delete;

  Runtime &runtime;
  uint64_t pseudoTrampoline = 0;
  uint64_t pseudoProfile = 0;
};

} // namespace emugen

#endif
