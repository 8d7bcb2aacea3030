//===- SkeletonCpu.h - The smallest SPARC variant -------------------------===//

#ifndef VORN_TESTS_TARGET_SPARC_SKELETONVARIANT_SKELETONCPU_H
#define VORN_TESTS_TARGET_SPARC_SKELETONVARIANT_SKELETONCPU_H

#include "vorn/Object.h"
#include "Target/Sparc/InstructionForms.h"

#include <cstdint>

namespace vorn {
namespace sparc {
namespace skeleton {

/// The instructions the variant has: SPARC V8, without umac and smac.
constexpr Variant FeatureSet = SPARC_V8;

/// %asr17: eight windows.
constexpr uint32_t Asr17 = 0x00000007;

/// Registers the class "SkeletonSparc"; the plug-in entry.
vorn_Class *registerClass();

} // namespace skeleton
} // namespace sparc
} // namespace vorn

#endif
