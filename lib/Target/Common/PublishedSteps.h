//===- PublishedSteps.h - A processor's steps as other threads see them ---===//
//
// A processor's thread moves the steps of its time source while other
// threads read them (vorn_getSteps): another processor's, or a device's
// host thread stamping a log line. The processor stores them with relaxed
// atomic stores, which cost a plain store, so that those readers see a
// whole value. Its own reads stay plain: no other thread writes them while
// it runs.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_COMMON_PUBLISHEDSTEPS_H
#define VORN_TARGET_COMMON_PUBLISHEDSTEPS_H

#include "vorn/TimeSource.h"

#include <cstdint>

namespace vorn {
namespace cpu {

inline void publishSteps(vorn_TimeSource &ts, int64_t steps) {
  __atomic_store_n(&ts.Steps, steps, __ATOMIC_RELAXED);
}

inline void addSteps(vorn_TimeSource &ts, int64_t steps) {
  publishSteps(ts, ts.Steps + steps);
}

} // namespace cpu
} // namespace vorn

#endif
