//===- PredecodedArrayPool.cpp - Freed pre-decode arrays kept for reuse ---===//

#include "PredecodedArrayPool.h"

#include <algorithm>
#include <cstring>

using namespace vorn;

namespace {

/// The arrays of one form a thread keeps; the last given is taken first,
/// as the one most likely still cached.
constexpr unsigned kKeptPerForm = 8;

/// Plain data, so that it may be used after the thread's destructors ran:
/// pages dropped by exit handlers then free their arrays at once.
struct KeptArrays {
  ext_ir_t *Arrays[2][kKeptPerForm];
  unsigned Count[2];
  bool Closed;
};

thread_local KeptArrays Kept;

/// Frees the kept arrays as the thread ends and closes the pool.
struct KeptArraysRelease {
  bool Armed = false;
  ~KeptArraysRelease() {
    for (unsigned form = 0; form < 2; ++form)
      while (Kept.Count[form])
        delete[] Kept.Arrays[form][--Kept.Count[form]];
    Kept.Closed = true;
  }
};

thread_local KeptArraysRelease Release;

unsigned formOf(unsigned entries) { return entries > 1026 ? 1 : 0; }

} // namespace

ext_ir_t *memory::takePredecodedArray(unsigned entries, unsigned slots,
                                      const ext_ir_t &fill,
                                      const ext_ir_t &tail) {
  unsigned form = formOf(entries);
  ext_ir_t *array = Kept.Count[form] ? Kept.Arrays[form][--Kept.Count[form]]
                                     : new ext_ir_t[entries];
  // A few entries one by one, then the filled part doubled by block
  // copies, which the host's copy routine makes wide.
  unsigned filled = std::min(slots, 16u);
  for (unsigned i = 0; i < filled; ++i)
    array[i] = fill;
  while (filled < slots) {
    unsigned more = std::min(filled, slots - filled);
    std::memcpy(&array[filled], array, more * sizeof(ext_ir_t));
    filled += more;
  }
  for (unsigned i = slots; i < entries; ++i)
    array[i] = tail;
  return array;
}

void memory::givePredecodedArray(ext_ir_t *array, unsigned entries) {
  if (!array)
    return;
  unsigned form = formOf(entries);
  if (Kept.Closed || Kept.Count[form] == kKeptPerForm) {
    delete[] array;
    return;
  }
  // Its first use registers Release, which frees what the thread keeps.
  Release.Armed = true;
  Kept.Arrays[form][Kept.Count[form]++] = array;
}
