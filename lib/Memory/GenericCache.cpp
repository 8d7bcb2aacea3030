//===- GenericCache.cpp - Class "GenericCache": a cache timing model ------===//
//
// The cache sits on a memory space's pre and post references and forwards
// every transaction to its own, so that further models can be chained
// behind it. Before the access it looks the transaction up, charges the
// side's penalty, marks hits and counts; in every case it clears Page so
// that the initiator keeps coming through the memory space. Processors
// switch each side on and off through "ICacheIface" and "DCacheIface".
//
// Geometry that does not fit the lines made at creation, a line size of 0
// and sizes that are not powers of two are refused with a message.
//
//===----------------------------------------------------------------------===//

#include "ChainedAccess.h"
#include "FieldProperties.h"
#include "GenericCache.h"
#include "MemorySpaceInternal.h"

#include "vorn/Commands.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Snapshot.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::memory;

namespace {

// The cast works only while a cache pointer and its object pointer are the same address:
// cacheCreate hands out &cache->Super, and each callback gets that pointer back as void *. Super
// therefore has to stay at the start of GenericCache.
GenericCache *asCache(void *obj) { return static_cast<GenericCache *>(obj); }

const char *sideName(bool instr) { return instr ? "instruction" : "data"; }

/// The creation arguments, by name, with their defaults.
struct CreateArgs {
  // Size, Ways and LineSize describe a unified cache, the Instr and Data variants a split one;
  // cacheCreate uses one group and ignores the other, depending on Separate. With the defaults a
  // side has 32768 / 32 / 1 = 1024 sets.
  int64_t Size = 32768, WordSize = 4, InstrSize = 32768, DataSize = 32768;
  int64_t Ways = 1, InstrWays = 1, DataWays = 1;
  int64_t LineSize = 32, DataLineSize = 32, InstrLineSize = 32;
  int64_t Separate = 0;

  // Copies the recognised arguments over the defaults. Unknown keys, null keys and values that are
  // not discrete are skipped without a message, so the default stays in force. When a key occurs
  // twice, the later value wins.
  void read(int32_t argc, const vorn_CreateArg *args) {
    struct Name {
      const char *Text;
      int64_t CreateArgs::*Field;
    };
    // Pairs each argument name with a pointer to its member, so one loop can store them all. The
    // texts must match the parameter names that InitGenericCache adds to "new"; a name found only
    // there would be accepted by the command and then ignored here.
    static const Name names[] = {
        {"size", &CreateArgs::Size},
        {"wordSize", &CreateArgs::WordSize},
        {"instrSize", &CreateArgs::InstrSize},
        {"dataSize", &CreateArgs::DataSize},
        {"ways", &CreateArgs::Ways},
        {"instrWays", &CreateArgs::InstrWays},
        {"dataWays", &CreateArgs::DataWays},
        {"lineSize", &CreateArgs::LineSize},
        {"dataLineSize", &CreateArgs::DataLineSize},
        {"instrLineSize", &CreateArgs::InstrLineSize},
        {"separate", &CreateArgs::Separate},
    };
    // A null args ends the loop at once, whatever argc says, which leaves every default in place.
    for (int32_t i = 0; args && i < argc; ++i) {
      if (!args[i].Key || !vorn_isDiscrete(args[i].Val))
        continue;
      for (const Name &name : names)
        if (std::strcmp(args[i].Key, name.Text) == 0)
          this->*name.Field = vorn_asInteger(args[i].Val);
    }
  }
};

/// Fills one side from its size, line size and ways; false (after the
/// message) when the geometry cannot be modelled.
bool setUpSide(const char *cache, const char *which, CacheSide &side,
               int64_t size, int64_t lineSize, int64_t ways) {
  // A way count of 0 is read as direct-mapped. This has to come before the divisions and the
  // modulo below, which would otherwise divide by zero.
  if (ways == 0)
    ways = 1;
  // Runs first because the next test divides by lineSize, and because the offset within a line is
  // taken from the address by a mask, which needs a power of two.
  if (lineSize <= 0 || !powerOfTwo(uint64_t(lineSize))) {
    vorn_logConfigError(nullptr,
                        "cache '%s': %s line size %lld is not a power of two",
                        cache, which, (long long)lineSize);
    return false;
  }
  // The order of these tests matters. Once ways is known to be at most size / lineSize, the
  // product lineSize * ways cannot exceed size, so the modulo neither overflows nor divides by
  // zero. For example, 32768 bytes with 3 ways of 32-byte lines leaves 32768 % 96 = 32 bytes over
  // and is refused.
  if (ways < 0 || size <= 0 || ways > size / lineSize ||
      size % (lineSize * ways) != 0) {
    vorn_logConfigError(nullptr,
                        "cache '%s': a %s cache of %lld bytes does not hold "
                        "%lld ways of %lld-byte lines",
                        cache, which, (long long)size, (long long)ways,
                        (long long)lineSize);
    return false;
  }
  // Three-way caches exist, so the size need not be a power of two; the
  // set count must, since the set index is a bit field of the address.
  int64_t sets = size / lineSize / ways;
  // 24576 bytes with 3 ways of 32-byte lines give 256 sets and pass. 49152 bytes with 1 way give
  // 1536 sets and are refused, while the same size with 3 ways gives 512 and passes.
  if (!powerOfTwo(uint64_t(sets))) {
    vorn_logConfigError(nullptr,
                        "cache '%s': %s cache of %lld sets; the set count must "
                        "be a power of two",
                        cache, which, (long long)sets);
    return false;
  }
  // The caller passes an uninitialised side, so everything not assigned below, the masks and
  // shifts included, starts at zero. Those are left to deriveGeometry, which cacheCreate calls
  // once the word size is stored in the cache.
  std::memset(&side, 0, sizeof(side));
  side.Sets = uint32_t(sets);
  side.Ways = uint32_t(ways);
  side.LineSize = uint32_t(lineSize);
  // With a single way there is no victim to choose, hence no policy. The Ways case of
  // writeGeometry keeps the same rule when the way count changes later.
  side.ReplacementPolicy = ways > 1 ? voCR_Lru : voCR_None;
  return true;
}

// Checks all arguments before allocating anything, so a refused geometry returns null with nothing
// to release. After that the order is fixed: geometry and capacities, then the line array sized
// from them, then the pointers into that array.
vorn_Object *cacheCreate(const char *name, int32_t argc,
                         const vorn_CreateArg *args) {
  CreateArgs a;
  a.read(argc, args);
  const char *cacheName = name ? name : "";
  if (a.WordSize <= 0) {
    vorn_logConfigError(nullptr, "cache '%s': word size %lld must be positive",
                        cacheName, (long long)a.WordSize);
    return nullptr;
  }
  bool split = a.Separate != 0;
  // Both sides are uninitialised here and may be read only after setUpSide has succeeded. In the
  // split case the data side is not even attempted when the instruction side fails, so only the
  // first problem is reported.
  CacheSide instr, data;
  bool made = split ? setUpSide(cacheName, "instruction", instr, a.InstrSize,
                                a.InstrLineSize, a.InstrWays) &&
                          setUpSide(cacheName, "data", data, a.DataSize,
                                    a.DataLineSize, a.DataWays)
                    : setUpSide(cacheName, "unified", instr, a.Size,
                                a.LineSize, a.Ways);
  if (!made)
    return nullptr;
  // A unified cache still keeps two side records, because fetches go through Instr while reads and
  // writes go through Data. Both begin with equal geometry and describe the same lines.
  if (!split)
    data = instr;

  auto *cache = new (std::nothrow) GenericCache();
  if (!cache)
    return nullptr;
  cache->IsSplitCache = split ? int32_t(a.Separate) : 0;
  cache->WordSize = int32_t(a.WordSize);
  cache->Instr = instr;
  cache->Data = data;
  deriveGeometry(cache->Instr, cache->WordSize);
  deriveGeometry(cache->Data, cache->WordSize);
  // The capacities record how many lines each side was given at creation. The geometry writers
  // check against them, since the line array is not reallocated when sets or ways change.
  cache->InstrLineCapacity = instr.Sets * instr.Ways;
  cache->DataLineCapacity = data.Sets * data.Ways;
  // A unified cache allocates one set of lines for both sides, a split one the sum. With the
  // default sizes that is 1024 lines unified and 1024 + 1024 = 2048 split.
  uint32_t capacity = split
                          ? cache->InstrLineCapacity + cache->DataLineCapacity
                          : cache->InstrLineCapacity;
  cache->Lines = vorn_cacheLineInfoArrayAlloc(capacity);
  if (!cache->Lines.Values) {
    delete cache;
    return nullptr;
  }
  // Needs IsSplitCache, InstrLineCapacity and Lines.Values, all of which are set by now.
  placeLines(cache);
  return &cache->Super;
}

// The line array goes first, as its pointer is stored in the cache object. FirstInstrLine and
// FirstDataLine point into that same array and must not be freed on their own.
void cacheDispose(void *obj) {
  GenericCache *cache = asCache(obj);
  std::free(cache->Lines.Values);
  delete cache;
}

//===----------------------------------------------------------------------===//
// Geometry writers
//===----------------------------------------------------------------------===//

enum class Geometry { Sets, Ways, LineSize, LineWordSizeLg2 };

// Property writer shared by the four geometry properties of each side; the template arguments
// choose side and field, so each property gets a function of its own. A refused value logs a
// message and returns before anything is stored, and a value that is not discrete is dropped
// silently. Accepted values fall through to the re-derivation at the end.
template <bool Instr, Geometry What>
void writeGeometry(void *obj, vorn_Propval value, int) {
  GenericCache *cache = asCache(obj);
  if (!vorn_isDiscrete(value))
    return;
  CacheSide &side = Instr ? cache->Instr : cache->Data;
  uint32_t capacity =
      Instr ? cache->InstrLineCapacity : cache->DataLineCapacity;
  uint64_t v = vorn_asUnsigned(value);
  const char *which = sideName(Instr);
  switch (What) {
  case Geometry::Sets:
    // Sets and ways are written one at a time, and each write must fit the lines by itself. To
    // turn 1024 sets of 1 way into 512 sets of 2 ways, write the sets first: 2 ways with 1024 sets
    // would need 2048 lines and be refused.
    if (!powerOfTwo(v) || v * side.Ways > capacity) {
      vorn_logConfigError(cache,
                          "%s cache of %llu sets refused: the set count must "
                          "be a power of two and sets x ways within %u lines",
                          which, (unsigned long long)v, capacity);
      return;
    }
    side.Sets = uint32_t(v);
    break;
  case Geometry::Ways:
    // Since v is unsigned, this catches just 0. Unlike the other bad values it is corrected
    // instead of refused, and the corrected value still goes through the capacity test.
    if (v < 1) {
      vorn_logConfigError(cache, "%s cache ways set to < 1, forcing 1 way",
                          which);
      v = 1;
    }
    if (v * side.Sets > capacity) {
      vorn_logConfigError(cache,
                          "%s cache of %llu ways refused: sets x ways must "
                          "stay within %u lines",
                          which, (unsigned long long)v, capacity);
      return;
    }
    side.Ways = uint32_t(v);
    // Keeps policy and way count consistent: one way means no policy, and growing from one way
    // picks LRU. A policy already chosen survives a change between two multi-way counts.
    if (side.Ways == 1)
      side.ReplacementPolicy = voCR_None;
    else if (side.ReplacementPolicy == voCR_None)
      side.ReplacementPolicy = voCR_Lru;
    // The replacement way must index an existing way: if it was 3 and the ways drop to 2, it
    // restarts at 0. The unsigned cast makes a negative value look large, so that is reset as
    // well.
    if (uint32_t(side.RndReplaceWay) >= side.Ways)
      side.RndReplaceWay = 0;
    break;
  case Geometry::LineSize:
    // 2^31 is the largest power of two that the 32-bit LineSize can hold; anything larger would be
    // cut off by the cast below.
    if (!powerOfTwo(v) || v > (uint64_t(1) << 31)) {
      vorn_logConfigError(cache,
                          "%s cache line size %llu refused: it must be a "
                          "power of two",
                          which, (unsigned long long)v);
      return;
    }
    side.LineSize = uint32_t(v);
    break;
  case Geometry::LineWordSizeLg2: {
    // Turns a line length given as log 2 of words into bytes: with 4-byte words, 3 gives 4 << 3 =
    // 32. Exponents of 32 and up become size 0 instead of being shifted, and below that a 32-bit
    // word size cannot overflow 64 bits. A word size such as 3 never yields a power of two, so it
    // is refused for every exponent.
    uint64_t size = v < 32 ? uint64_t(uint32_t(cache->WordSize)) << v : 0;
    if (!powerOfTwo(size) || size > (uint64_t(1) << 31)) {
      vorn_logConfigError(cache,
                          "%s cache line of 2^%llu words refused: the line "
                          "size must be a power of two",
                          which, (unsigned long long)v);
      return;
    }
    side.LineSize = uint32_t(size);
    break;
  }
  }
  // Both sides are derived again, not just the written one, because both depend on WordSize, a
  // plain property without a writer that may have changed since the last derivation.
  deriveGeometry(cache->Instr, cache->WordSize);
  deriveGeometry(cache->Data, cache->WordSize);
}

//===----------------------------------------------------------------------===//
// Transactions
//===----------------------------------------------------------------------===//

void cachePreFetch(void *obj, vorn_MemTransaction *mt) {
  // The chained model sees the transaction before this cache's lookup does. Page is cleared last,
  // so that a value left there by the chained model or the lookup does not survive.
  GenericCache *c = asCache(obj);
  forward(c->PreTransaction, &vorn_MemAccessIface::fetch, mt);
  cacheAccess(c->Instr, c->FirstInstrLine, mt, c->FetchPenalty, c->FetchHits,
              c->FetchMisses, true);
  mt->Page = nullptr;
}

// Works on the data side. In a unified cache FirstDataLine equals FirstInstrLine, so reads and
// fetches look at the same lines, yet each keeps its own penalty and counters.
void cachePreRead(void *obj, vorn_MemTransaction *mt) {
  GenericCache *c = asCache(obj);
  forward(c->PreTransaction, &vorn_MemAccessIface::read, mt);
  cacheAccess(c->Data, c->FirstDataLine, mt, c->ReadPenalty, c->ReadHits,
              c->ReadMisses, true);
  mt->Page = nullptr;
}

void cachePreWrite(void *obj, vorn_MemTransaction *mt) {
  GenericCache *c = asCache(obj);
  forward(c->PreTransaction, &vorn_MemAccessIface::write, mt);
  // Fetches and reads pass true as the last argument, a write passes the isWriteAllocate setting,
  // which is read on each access and so takes effect with the next write.
  cacheAccess(c->Data, c->FirstDataLine, mt, c->WritePenalty, c->WriteHits,
              c->WriteMisses, c->IsWriteAllocate != 0);
  mt->Page = nullptr;
}

// The post side only forwards and clears Page. Lookup, penalty and counting belong to the pre
// side, so a transaction that passes through both is counted once.
void cachePostFetch(void *obj, vorn_MemTransaction *mt) {
  forward(asCache(obj)->PostTransaction, &vorn_MemAccessIface::fetch, mt);
  mt->Page = nullptr;
}
void cachePostRead(void *obj, vorn_MemTransaction *mt) {
  forward(asCache(obj)->PostTransaction, &vorn_MemAccessIface::read, mt);
  mt->Page = nullptr;
}
void cachePostWrite(void *obj, vorn_MemTransaction *mt) {
  forward(asCache(obj)->PostTransaction, &vorn_MemAccessIface::write, mt);
  mt->Page = nullptr;
}

//===----------------------------------------------------------------------===//
// Cache interfaces
//===----------------------------------------------------------------------===//

template <bool Instr> CacheSide &sideOf(GenericCache *c) {
  return Instr ? c->Instr : c->Data;
}
template <bool Instr> vorn_cacheLineInfo *linesOf(GenericCache *c) {
  return Instr ? c->FirstInstrLine : c->FirstDataLine;
}

// In a unified cache the status is copied to the other side too, since fetches consult Instr and
// data accesses consult Data. Disabling through either interface thus switches off the whole
// cache; in a split cache the other side is untouched.
template <bool Instr, uint32_t Status> void setStatus(void *obj) {
  GenericCache *c = asCache(obj);
  sideOf<Instr>(c).Status = Status;
  if (!c->IsSplitCache)
    sideOf<!Instr>(c).Status = Status;
}

// Drops every line in use by this side, telling the side's controller before and after. Each of
// the two callbacks is optional and tested on its own. In a unified cache this empties the shared
// lines, but only the controller belonging to the called interface hears of it.
template <bool Instr> void invalidateAll(void *obj) {
  GenericCache *c = asCache(obj);
  const CacheCtrlIfaceRef &ctrl = Instr ? c->ICacheCtrl : c->DCacheCtrl;
  if (ctrl.Iface && ctrl.Iface->evictionInProgress)
    ctrl.Iface->evictionInProgress(ctrl.Obj);
  CacheSide &side = sideOf<Instr>(c);
  vorn_cacheLineInfo *lines = linesOf<Instr>(c);
  // Counts the lines of the current geometry, which may be fewer than the capacity reserved at
  // creation.
  uint64_t count = uint64_t(side.Sets) * side.Ways;
  // Clears the valid bit alone; tag and other Info bits remain, which is why lineFor tests valid()
  // before it compares tags.
  for (uint64_t i = 0; i < count; ++i)
    lines[i].Info &= ~vorn_cacheLineInfo::ValidBit;
  if (ctrl.Iface && ctrl.Iface->evictionCompleted)
    ctrl.Iface->evictionCompleted(ctrl.Obj);
}

/// The line of \p addr's set that holds its tag, or null.
template <bool Instr> vorn_cacheLineInfo *lineFor(GenericCache *c,
                                                  uint64_t addr) {
  CacheSide &side = sideOf<Instr>(c);
  if (side.Ways == 0)
    return nullptr;
  // The ways of a set lie next to each other, so set n starts at line n * Ways. The tag is the
  // address without its offset in the line and still contains the set bits. With SetMask 0x7fe0,
  // SetShift 5 and LineMask 0x1f, address 0x12345 gives set 0x2340 >> 5 = 282 and tag 0x12340.
  uint64_t setIndex = (addr & side.SetMask) >> side.SetShift;
  uint32_t tag = uint32_t(addr & ~side.LineMask);
  vorn_cacheLineInfo *set = linesOf<Instr>(c) + setIndex * side.Ways;
  for (unsigned w = 0; w < side.Ways; ++w)
    if (set[w].valid() && set[w].Tag == tag)
      return &set[w];
  return nullptr;
}

// An address that is not cached is left alone. Unlike invalidateAll, this does not notify the
// controller.
template <bool Instr> void invalidateLine(void *obj, uint64_t addr) {
  if (vorn_cacheLineInfo *line = lineFor<Instr>(asCache(obj), addr))
    line->Info &= ~vorn_cacheLineInfo::ValidBit;
}

// A pure probe: it charges no penalty, counts no hit or miss and leaves the lines as they are.
template <bool Instr> int isValid(void *obj, uint64_t addr) {
  return lineFor<Instr>(asCache(obj), addr) ? 1 : 0;
}

template <bool Instr> uint32_t getReplacementPolicy(void *obj) {
  CacheSide &side = sideOf<Instr>(asCache(obj));
  return side.Sets == 1 ? 0 : uint32_t(side.ReplacementPolicy);
}
template <bool Instr> uint32_t getSets(void *obj) {
  return sideOf<Instr>(asCache(obj)).Sets;
}
template <bool Instr> uint32_t getWays(void *obj) {
  return sideOf<Instr>(asCache(obj)).Ways;
}
template <bool Instr> uint32_t getLineSize(void *obj) {
  return sideOf<Instr>(asCache(obj)).LineSize;
}

// Stand for the operations this model does not carry out. They fill their slots so that a caller
// can invoke them without testing for null; the ones with a result return 0.
void noLineOp(void *, uint64_t) {}
uint64_t noRead(void *, uint64_t) { return 0; }
void noWriteFlags(void *, uint64_t, uint64_t) {}
int noWriteData(void *, uint64_t, uint64_t) { return 0; }

// The initialiser is positional, so the entries must follow the member order of vorn_CacheIface.
// Slots of the same signature can be swapped without the compiler noticing. invalidateAll and
// invalidateLine each serve two slots.
template <bool Instr> vorn_CacheIface makeCacheIface() {
  return vorn_CacheIface{setStatus<Instr, voCS_Enabled>,
                         setStatus<Instr, voCS_Disabled>,
                         setStatus<Instr, voCS_Frozen>,
                         noLineOp,
                         noLineOp,
                         invalidateAll<Instr>,
                         invalidateLine<Instr>,
                         invalidateAll<Instr>,
                         invalidateLine<Instr>,
                         getReplacementPolicy<Instr>,
                         getSets<Instr>,
                         getWays<Instr>,
                         getLineSize<Instr>,
                         isValid<Instr>,
                         noRead,
                         noWriteFlags,
                         noRead,
                         noWriteData};
}

// One table per side serves all caches; the functions find their instance through the obj
// argument.
vorn_CacheIface ICacheIface = makeCacheIface<true>();
vorn_CacheIface DCacheIface = makeCacheIface<false>();

// Only fetch, read and write are offered. The null slots are harmless to a model that chains to
// this one through forward, which tests the slot before calling it.
vorn_MemAccessIface cachePreAccessIface = {
    cachePreFetch, cachePreRead, cachePreWrite, nullptr,
    nullptr,       nullptr,      nullptr};
vorn_MemAccessIface cachePostAccessIface = {
    cachePostFetch, cachePostRead, cachePostWrite, nullptr,
    nullptr,        nullptr,       nullptr};

vorn_ObjectIface CacheObjectIface = {cacheSerialise, cacheDeserialise, nullptr,
                                     nullptr, nullptr};

} // namespace

// Sets the start of each side's lines. A split cache puts the data lines right after the
// instruction lines, for example at index 1024 when the instruction side holds 1024; a unified
// cache starts both at 0. The results point into Lines.Values, so this must run again whenever
// that array is replaced.
void vorn::memory::placeLines(GenericCache *cache) {
  cache->FirstInstrLine = cache->Lines.Values;
  cache->FirstDataLine =
      cache->IsSplitCache ? cache->Lines.Values + cache->InstrLineCapacity
                          : cache->Lines.Values;
}

// Registers the class and everything it publishes; if registration fails, nothing else is
// attempted.
void InitGenericCache() {
  vorn_Class *cls =
      vorn_registerClass("GenericCache", cacheCreate, cacheDispose);
  if (!cls)
    return;
  vorn_addInterfaceReference(cls, "preTransaction",
                             VORN_OFFSETOF(GenericCache, PreTransaction),
                             "MemAccessIface", 1, 0, nullptr, nullptr,
                             "Pre transaction interface for chaining");
  vorn_addInterfaceReference(cls, "postTransaction",
                             VORN_OFFSETOF(GenericCache, PostTransaction),
                             "MemAccessIface", 1, 0, nullptr, nullptr,
                             "Post transaction interface for chaining");
  vorn_addInterfaceReference(cls, "icacheCtrl",
                             VORN_OFFSETOF(GenericCache, ICacheCtrl),
                             "vorn::CacheCtrlIface", 1, 0, nullptr, nullptr,
                             "instruction cache controller");
  vorn_addInterfaceReference(cls, "dcacheCtrl",
                             VORN_OFFSETOF(GenericCache, DCacheCtrl),
                             "vorn::CacheCtrlIface", 1, 0, nullptr, nullptr,
                             "data cache controller");

  addFieldProperties(cls, {
      {"isSplitCache", offsetof(GenericCache, IsSplitCache), voTY_I32},
      {"isWriteBack", offsetof(GenericCache, IsWriteBack), voTY_I32},
      {"isWriteAllocate", offsetof(GenericCache, IsWriteAllocate), voTY_I32},
      {"fetchPenalty", offsetof(GenericCache, FetchPenalty), voTY_I32},
      {"readPenalty", offsetof(GenericCache, ReadPenalty), voTY_I32},
      {"writePenalty", offsetof(GenericCache, WritePenalty), voTY_I32},
      {"wordSize", offsetof(GenericCache, WordSize), voTY_I32},
  });

  // Describes what differs between the two sides, so that the loop below can publish the same list
  // of properties for both.
  struct SideProps {
    const char *Prefix;
    size_t Offset;
    const char *PolicyDoc;
    const char *StatusDoc;
    vorn_PropWriter Sets, Ways, LineSize, LineWordSizeLg2;
  };
  const SideProps sides[] = {
      {"instr.", offsetof(GenericCache, Instr),
       "instruction cache replacement policy (0=none, 1=lru, 2=lrr, 3=rnd)",
       "status of instruction cache", writeGeometry<true, Geometry::Sets>,
       writeGeometry<true, Geometry::Ways>,
       writeGeometry<true, Geometry::LineSize>,
       writeGeometry<true, Geometry::LineWordSizeLg2>},
      {"data.", offsetof(GenericCache, Data),
       "data cache replacement policy (0=none, 1=lru, 2=lrr, 3=rnd)",
       "status of data cache", writeGeometry<false, Geometry::Sets>,
       writeGeometry<false, Geometry::Ways>,
       writeGeometry<false, Geometry::LineSize>,
       writeGeometry<false, Geometry::LineWordSizeLg2>},
  };
  for (const SideProps &s : sides) {
    // Adds a property inside a side record: its position is the record's offset in the cache plus
    // the member's offset in CacheSide, so "data.sets" lands on Data.Sets.
    auto add = [&](const char *name, size_t member, vorn_Type type,
                   vorn_PropWriter writer, const char *doc) {
      std::string full = std::string(s.Prefix) + name;
      vorn_addProperty(cls, full.c_str(), int(s.Offset + member), type, 1,
                       writer, nullptr, doc);
    };
    add("status", offsetof(CacheSide, Status), voTY_U32, nullptr,
        s.StatusDoc);
    add("replacementPolicy", offsetof(CacheSide, ReplacementPolicy), voTY_I32,
        nullptr, s.PolicyDoc);
    add("rndReplaceWay", offsetof(CacheSide, RndReplaceWay), voTY_I32, nullptr,
        "");
    // The four geometry properties have writers, because the line array limits them and other
    // fields are derived from them. The rest of the side's properties are registered with a null
    // writer.
    add("sets", offsetof(CacheSide, Sets), voTY_U32, s.Sets, "number of sets");
    add("ways", offsetof(CacheSide, Ways), voTY_U32, s.Ways,
        "number of ways in the cache");
    add("lineSize", offsetof(CacheSide, LineSize), voTY_U32, s.LineSize,
        "line size in bytes");
    add("lineWordSizeLg2", offsetof(CacheSide, LineWordSizeLg2), voTY_U32,
        s.LineWordSizeLg2, "log 2 of line-size in words");
    add("setMask", offsetof(CacheSide, SetMask), voTY_U32, nullptr, "");
    add("lineMask", offsetof(CacheSide, LineMask), voTY_U32, nullptr, "");
    add("setShift", offsetof(CacheSide, SetShift), voTY_U32, nullptr, "");
    add("setBits", offsetof(CacheSide, SetBits), voTY_U32, nullptr, "");
    add("lineBits", offsetof(CacheSide, LineBits), voTY_U32, nullptr, "");
  }

  addFieldProperties(cls, {
      {"fetchHits", offsetof(GenericCache, FetchHits), voTY_U64},
      {"fetchMisses", offsetof(GenericCache, FetchMisses), voTY_U64},
      {"readHits", offsetof(GenericCache, ReadHits), voTY_U64},
      {"readMisses", offsetof(GenericCache, ReadMisses), voTY_U64},
      {"writeHits", offsetof(GenericCache, WriteHits), voTY_U64},
      {"writeMisses", offsetof(GenericCache, WriteMisses), voTY_U64},
  });

  vorn_addInterface(cls, "PreAccessIface", "MemAccessIface",
                    &cachePreAccessIface, 0, "");
  vorn_addInterface(cls, "PostAccessIface", "MemAccessIface",
                    &cachePostAccessIface, 0, "");
  vorn_addInterface(cls, "ICacheIface", "vorn::CacheIface", &ICacheIface, 0,
                    "");
  vorn_addInterface(cls, "DCacheIface", "vorn::CacheIface", &DCacheIface, 0,
                    "");
  vorn_addInterface(cls, "ObjectIface", "ObjectIface", &CacheObjectIface, 0,
                    "");

  // When the class has no "new" command of its own, the one of its class object is used.
  void *create = vorn_classGetCmd(cls, "new");
  if (!create)
    create = vorn_classGetCmd(cls->Super.Class, "new");
  // Each name here needs an entry in the table of CreateArgs::read, which finds arguments by their
  // text.
  const struct {
    const char *Name, *Doc;
  } params[] = {
      {"size", "Unified cache size"},
      {"wordSize", "Word size"},
      {"instrSize", "Instruction cache size"},
      {"dataSize", "Data cache size"},
      {"ways", "Unified cache ways"},
      {"instrWays", "Instruction cache ways"},
      {"dataWays", "Data cache ways"},
      {"lineSize", "Unified cache line size"},
      {"dataLineSize", "Data cache line size"},
      {"instrLineSize", "Instruction cache line size"},
      {"separate", "Separate instruction and data caches"},
  };
  for (const auto &p : params)
    vorn_classCmdAddParam(create, p.Name, voCOK_Int, 0, p.Doc);
}
