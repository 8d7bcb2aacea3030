//===- PredecodedArrayPool.h - Freed pre-decode arrays kept for reuse -----===//
//
// Code that shares its page with data loses the page's pre-decode arrays
// at every store from code elsewhere, and gets them back at its next
// fetch. Taking a freed array again, while its memory is still in the
// host's cache, and filling it in wide stores costs a fraction of a fresh
// allocation. Each host thread keeps a few arrays of each form.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MEMORY_PAGES_PREDECODEDARRAYPOOL_H
#define VORN_MEMORY_PAGES_PREDECODEDARRAYPOOL_H

#include "vorn/PredecodedSlot.h"

namespace vorn {
namespace memory {

/// An array of \p entries entries (1026 or 2052), every slot holding
/// \p fill but the last two or four, which hold \p tail.
ext_ir_t *takePredecodedArray(unsigned entries, unsigned slots,
                              const ext_ir_t &fill, const ext_ir_t &tail);

/// Gives an array of \p entries entries back; null is ignored.
void givePredecodedArray(ext_ir_t *array, unsigned entries);

} // namespace memory
} // namespace vorn

#endif
