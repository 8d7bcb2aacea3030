//===- SnapshotState.h - 750 state a snapshot keeps beside properties -----===//
//
// FPSCR, the segment registers and the time base have no property; the
// 750's snapshot operations save them as model data and read them back,
// after the shared PowerPC operations. A snapshot that lacks them leaves
// the fields as they are.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_POWERPC_PPC750_SNAPSHOTSTATE_H
#define VORN_TARGET_POWERPC_PPC750_SNAPSHOTSTATE_H

namespace vorn {
namespace powerpc {
namespace ppc750 {

/// Points the class's snapshot operations at the 750's.
void installSnapshotState();

} // namespace ppc750
} // namespace powerpc
} // namespace vorn

#endif
