//===- HostFeatures.h - What translated code needs of the host ------------===//
//
// Translated code uses rorx (BMI2) and movbe, which older x86-64 hosts lack;
// such a host runs its processors interpreted rather than meet an illegal
// instruction in translated code.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_COMMON_RUNTIME_HOSTFEATURES_H
#define VORN_TARGET_COMMON_RUNTIME_HOSTFEATURES_H

#include <cstdint>

namespace emugen {

/// cpuid leaf 1's ecx bit for movbe, and leaf 7 subleaf 0's ebx bit for BMI2.
constexpr uint32_t CpuidMovbe = 1u << 22;
constexpr uint32_t CpuidBmi2 = 1u << 8;

/// Whether a host whose cpuid words are \p leaf1Ecx and \p leaf7Ebx runs
/// translated code.
constexpr bool translatedCodeRunsOn(uint32_t leaf1Ecx, uint32_t leaf7Ebx) {
  return (leaf1Ecx & CpuidMovbe) && (leaf7Ebx & CpuidBmi2);
}

/// Whether this host runs translated code.
bool hostRunsTranslatedCode();

} // namespace emugen

#endif
