//===- Leon3SystemControl.cpp - %asr17 and the LEON3's reset step ---------===//
//
// The system-control space 0x02 is the shared three-register one
// (LeonCacheRegisters.h); it and %asr17 survive every reset.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/Leon3/Leon3Cpu.h"

#include "Target/Sparc/SparcVariantContract.h"

namespace vorn {
namespace sparc {
namespace leon3 {

void asr17Write(void *, uint32_t) {}

} // namespace leon3
} // namespace sparc
} // namespace vorn

void cpu_doVariantReset(cpu_t *, int) {}
