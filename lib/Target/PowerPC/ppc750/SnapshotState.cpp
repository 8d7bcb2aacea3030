//===- SnapshotState.cpp - 750 state a snapshot keeps beside properties ---===//
//
// The time base is kept as its fields: the base value and the cycle it
// stood at. The step count is a property, restored before these are read,
// so TB reads after a restore continue from where the saved run was.
//
//===----------------------------------------------------------------------===//

#include "Target/PowerPC/ppc750/SnapshotState.h"

#include "Target/PowerPC/Common/PowerPCClass.h"

#include "vorn/Snapshot.h"

#include <cstdint>

namespace vorn {
namespace powerpc {
namespace ppc750 {

namespace {

const char *const Fpscr = "fpscr";
const char *const Segments = "sr";
const char *const TimeBaseLow = "tbl";
const char *const TimeBaseHigh = "tbu";
const char *const TimeBaseCycle = "tbWrittenAtCycle";

/// Reads Count 32-bit words saved under Name into Into; a value that is
/// missing, short or of another kind leaves Into as it is.
void readWords(void *ctx, const char *name, uint32_t *into, int count) {
  if (!vorn_snapshotHasValue(ctx, name) ||
      vorn_snapshotGetLength(ctx, name) != count)
    return;
  uint32_t words[16];
  for (int i = 0; i < count; ++i) {
    vorn_Propval v = vorn_snapshotGetValue(ctx, name, i);
    if (v.Typ != voTY_U32)
      return;
    words[i] = v.u32;
  }
  for (int i = 0; i < count; ++i)
    into[i] = words[i];
}

void serialise(void *obj, const char *path, void *ctx) {
  cpuSerialise(obj, path, ctx);
  cpu_t *cpu = ppcCpu(obj);
  vorn_serialiseProp(ctx, Fpscr, voTY_U32, 1, &cpu->fpscr);
  vorn_serialiseProp(ctx, Segments, voTY_U32, 16, cpu->sr);
  vorn_serialiseProp(ctx, TimeBaseLow, voTY_U32, 1, &cpu->tbl);
  vorn_serialiseProp(ctx, TimeBaseHigh, voTY_U32, 1, &cpu->tbu);
  vorn_serialiseProp(ctx, TimeBaseCycle, voTY_U64, 1, &cpu->tbWrittenAtCycle);
}

void deserialise(void *obj, const char *path, void *ctx) {
  cpu_t *cpu = ppcCpu(obj);
  readWords(ctx, Fpscr, &cpu->fpscr, 1);
  readWords(ctx, Segments, cpu->sr, 16);
  // The three time-base fields only together: one without the others
  // would move the time base.
  if (vorn_snapshotHasValue(ctx, TimeBaseLow) &&
      vorn_snapshotHasValue(ctx, TimeBaseHigh) &&
      vorn_snapshotHasValue(ctx, TimeBaseCycle)) {
    vorn_Propval low = vorn_snapshotGetValue(ctx, TimeBaseLow, 0);
    vorn_Propval high = vorn_snapshotGetValue(ctx, TimeBaseHigh, 0);
    vorn_Propval cycle = vorn_snapshotGetValue(ctx, TimeBaseCycle, 0);
    if (low.Typ == voTY_U32 && high.Typ == voTY_U32 && cycle.Typ == voTY_U64) {
      cpu->tbl = low.u32;
      cpu->tbu = high.u32;
      cpu->tbWrittenAtCycle = cycle.u64;
    }
  }
  // Last, as it empties the translation caches the segments feed.
  cpuDeserialise(obj, path, ctx);
}

} // namespace

void installSnapshotState() {
  vorn_ObjectIface &i = objectIface();
  i.serialise = serialise;
  i.deserialise = deserialise;
}

} // namespace ppc750
} // namespace powerpc
} // namespace vorn
