//===- SparcCacheAsi.cpp - Cache-control address spaces -------------------===//

#include "Target/Sparc/SparcCacheAsi.h"

#include "Target/Sparc/SparcCpu.h"

#include "vorn/Logging.h"

namespace vorn {
namespace sparc {
namespace cache {

namespace {

// Turns accesses to the cache-control address spaces into calls on the connected instruction or
// data cache model, or into ordinary memory accesses that carry the forced-miss flag. The exported
// handlers are thin: they add a selector and pass the transaction to a shared tag, data or flush
// helper, which picks the processor's ICache or DCache reference. Addresses go to the model as the
// transaction's Pa, and data travels in its Value. No state is kept here apart from two statistics
// counters in the processor record.
enum class Which { I, D };

const vorn_CacheIfaceRef &cacheOf(cpu_t *cpu, Which which) {
  return which == Which::I ? cpu->ICache : cpu->DCache;
}

// The text is the start of the sentence, as in "read from icache tags, but no cache model
// connected".
void warnMissing(cpu_t *cpu, const char *text) {
  vorn_logWarning(cpu, "%s, but no cache model connected", text);
}

void tagsRead(void *obj, vorn_MemTransaction *mt, Which which) {
  cpu_t *cpu = sparcCpu(obj);
  const vorn_CacheIfaceRef &ref = cacheOf(cpu, which);
  // The object, its interface and the single method are each tested, because a model may be
  // connected without implementing this call. That case is handled like no model at all.
  if (ref.Obj && ref.Iface && ref.Iface->readFlags) {
    mt->Value = ref.Iface->readFlags(ref.Obj, mt->Pa);
    return;
  }
  warnMissing(cpu, which == Which::I ? "read from icache tags"
                                     : "read from dcache tags");
  // The load still completes, so it gets a defined 0 instead of whatever Value held before.
  mt->Value = 0;
}

void tagsWrite(void *obj, vorn_MemTransaction *mt, Which which) {
  cpu_t *cpu = sparcCpu(obj);
  const vorn_CacheIfaceRef &ref = cacheOf(cpu, which);
  // Without a model the written value is dropped after a warning, and the transaction stays as it
  // was.
  if (ref.Obj && ref.Iface && ref.Iface->writeFlags) {
    ref.Iface->writeFlags(ref.Obj, mt->Pa, mt->Value);
    return;
  }
  warnMissing(cpu, which == Which::I ? "write to icache tags"
                                     : "write to dcache tags");
}

void dataRead(void *obj, vorn_MemTransaction *mt, Which which) {
  cpu_t *cpu = sparcCpu(obj);
  const vorn_CacheIfaceRef &ref = cacheOf(cpu, which);
  // Tested separately from the tag methods: a model offering readFlags but not readData serves tag
  // reads and still warns here.
  if (ref.Obj && ref.Iface && ref.Iface->readData) {
    mt->Value = ref.Iface->readData(ref.Obj, mt->Pa);
    return;
  }
  warnMissing(cpu, which == Which::I ? "read from icache data"
                                     : "read from dcache data");
  mt->Value = 0;
}

void dataWrite(void *obj, vorn_MemTransaction *mt, Which which) {
  cpu_t *cpu = sparcCpu(obj);
  const vorn_CacheIfaceRef &ref = cacheOf(cpu, which);
  if (ref.Obj && ref.Iface && ref.Iface->writeData) {
    ref.Iface->writeData(ref.Obj, mt->Pa, mt->Value);
    return;
  }
  warnMissing(cpu, which == Which::I ? "write to icache data"
                                     : "write to dcache data");
}

// Unlike tag and data accesses, a flush with no model connected passes without a warning, as there
// is nothing to evict.
void flush(void *obj, Which which) {
  const vorn_CacheIfaceRef &ref = cacheOf(sparcCpu(obj), which);
  if (ref.Obj && ref.Iface && ref.Iface->evictAll)
    ref.Iface->evictAll(ref.Obj);
}

} // namespace

void forceCacheMissRead(void *obj, vorn_MemTransaction *mt) {
  cpu_t *cpu = sparcCpu(obj);
  // The flag has to be set before the transaction is forwarded, since the receiver sees only the
  // transaction.
  mt->Flags |= MTForceCacheMiss;
  // Counted before the connection is tested, so the statistic includes reads that reach no memory
  // interface.
  ++cpu->Super.Stats.ForceCacheMissReads;
  const vorn_MemAccessIfaceRef &l1 = cpu->Super.memAccess;
  if (l1.Obj && l1.Iface && l1.Iface->read)
    l1.Iface->read(l1.Obj, mt);
}

void forceCacheMissWrite(void *obj, vorn_MemTransaction *mt) {
  cpu_t *cpu = sparcCpu(obj);
  mt->Flags |= MTForceCacheMiss;
  ++cpu->Super.Stats.ForceCacheMissWrites;
  // Forwards the same transaction through the processor's own memory connection. If that has no
  // write method, the store has no further effect.
  const vorn_MemAccessIfaceRef &l1 = cpu->Super.memAccess;
  if (l1.Obj && l1.Iface && l1.Iface->write)
    l1.Iface->write(l1.Obj, mt);
}

// The handler signature has no room for a cache selector, hence one function for each cache and
// operation.
void icacheTagsRead(void *cpu, vorn_MemTransaction *mt) { tagsRead(cpu, mt, Which::I); }
void icacheTagsWrite(void *cpu, vorn_MemTransaction *mt) { tagsWrite(cpu, mt, Which::I); }
void icacheDataRead(void *cpu, vorn_MemTransaction *mt) { dataRead(cpu, mt, Which::I); }
void icacheDataWrite(void *cpu, vorn_MemTransaction *mt) { dataWrite(cpu, mt, Which::I); }
void dcacheTagsRead(void *cpu, vorn_MemTransaction *mt) { tagsRead(cpu, mt, Which::D); }
void dcacheTagsWrite(void *cpu, vorn_MemTransaction *mt) { tagsWrite(cpu, mt, Which::D); }
void dcacheDataRead(void *cpu, vorn_MemTransaction *mt) { dataRead(cpu, mt, Which::D); }
void dcacheDataWrite(void *cpu, vorn_MemTransaction *mt) { dataWrite(cpu, mt, Which::D); }
void flushICacheRead(void *, vorn_MemTransaction *) {}
// The transaction is ignored: a store of any value to any address in this space evicts the whole
// cache.
void flushICacheWrite(void *cpu, vorn_MemTransaction *) { flush(cpu, Which::I); }
void flushDCacheRead(void *, vorn_MemTransaction *) {}
void flushDCacheWrite(void *cpu, vorn_MemTransaction *) { flush(cpu, Which::D); }

} // namespace cache
} // namespace sparc
} // namespace vorn
