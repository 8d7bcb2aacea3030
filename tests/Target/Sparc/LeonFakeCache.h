//===- LeonFakeCache.h - A cache model that records its calls ---*- C++ -*-===//
//
// For the LEON processor tests: each call lands in one shared trace as
// "<name>.<call>"; an evictAll with a controller reports the eviction to
// the owning processor and notes the two eviction bits of its cache control
// register in between ("<name>.ccr=<bits 15:14>").
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_TARGET_SPARC_LEONFAKECACHE_H
#define VORN_TESTS_TARGET_SPARC_LEONFAKECACHE_H

#include "Target/Sparc/SparcCpu.h"

#include "vorn/Memory/CacheIface.h"
#include "vorn/Propval.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {
namespace leontest {

using Trace = std::vector<std::string>;

struct FakeCache {
  std::string Name;
  Trace *Calls;
  uint32_t Policy = 1, Ways = 4, Sets = 128, LineSize = 32;
  cpu_t *Owner = nullptr; ///< reports its eviction to the processor
  const CacheCtrlIface *Ctrl = nullptr;
};

inline FakeCache *fake(void *o) { return static_cast<FakeCache *>(o); }

inline void note(void *o, const char *what) {
  fake(o)->Calls->push_back(fake(o)->Name + "." + what);
}

inline vorn_CacheIface makeFakeCacheIface() {
  vorn_CacheIface i{};
  i.enable = [](void *o) { note(o, "enable"); };
  i.disable = [](void *o) { note(o, "disable"); };
  i.freeze = [](void *o) { note(o, "freeze"); };
  i.evictAll = [](void *o) {
    FakeCache *c = fake(o);
    note(o, "evictAll");
    if (c->Ctrl) {
      c->Ctrl->evictionInProgress(c->Owner);
      c->Calls->push_back(c->Name + ".ccr=" +
                          std::to_string(c->Owner->ExtraRegs[0] >> 14 & 3));
      c->Ctrl->evictionCompleted(c->Owner);
    }
  };
  i.getReplacementPolicy = [](void *o) {
    note(o, "policy");
    return fake(o)->Policy;
  };
  i.getWays = [](void *o) {
    note(o, "ways");
    return fake(o)->Ways;
  };
  i.getSets = [](void *o) {
    note(o, "sets");
    return fake(o)->Sets;
  };
  i.getLineSize = [](void *o) {
    note(o, "line");
    return fake(o)->LineSize;
  };
  return i;
}

inline vorn_CacheIface FakeCacheIface = makeFakeCacheIface();

/// The reference value of \p c, or an empty reference for null.
inline vorn_Propval refTo(FakeCache *c) {
  vorn_Propval v{};
  v.Typ = voTY_IfaceRef;
  v.IfaceRef.Obj = reinterpret_cast<vorn_Object *>(c);
  v.IfaceRef.Iface = c ? &FakeCacheIface : nullptr;
  return v;
}

} // namespace leontest
} // namespace vorn

#endif
