//===- SparcCpuIface.h - The "CpuIface" table of a SPARC processor --------===//
//
// The processor core's slots of the table every SPARC class publishes as
// "CpuIface"; the class registration and the variants fill the rest.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_SPARCCPUIFACE_H
#define VORN_TARGET_SPARC_SPARCCPUIFACE_H

#include "vorn/CpuIface.h"

namespace vorn {
namespace sparc {

/// The class's "CpuIface" table, one per plug-in; a variant fills the
/// slots it provides (getCPUInfo, translation with an MMU).
vorn_CpuIface &cpuIface();

} // namespace sparc
} // namespace vorn

#endif
