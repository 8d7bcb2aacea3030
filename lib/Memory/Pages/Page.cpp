//===- Page.cpp - Device map, attributes and pre-decode arrays of a page --===//
//
// A page starts with nothing mapped. Mapping the whole page stores one map
// entry; mapping part of it switches to a table of one entry per word,
// whose other words stand in for "nothing mapped" by naming the memory
// space and its absent-access table.
//
// Pre-decode slots hold either an instruction or a pseudo-operation. A slot
// has at most one attribute check and behind it at most one profile, idle,
// skip or call operation (the chain entry) and one trampoline (the
// trampoline entry); the instruction's own entry waits in the saved entry
// while anything displaces it. Every add and remove keeps that shape, so an
// attribute check can be put in front of any slot state and taken away
// again without losing what was behind it.
//
//===----------------------------------------------------------------------===//

#include "vorn/Memory/Page.h"

#include "vorn/Memory/CodeFragmentManager.h"
#include "vorn/Memory/CpuCalls.h"
#include "vorn/Memory/MemorySpace.h"
#include "vorn/Memory/PageTable.h"

#include "PredecodedArrayPool.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>

using namespace vorn;

namespace {

// Keeps the state of one simulated page: the device behind each word, the attributes of each byte
// and the pre-decoded entries of each processor. Arrays start out undecoded, marks then displace
// entries into side records, and stores into code reset entries so that they are decoded again.
// Setting attributes drops translated code and puts checks in front of the slots concerned.
// Changes to maps, arrays and attributes take PageLock, while array pointers are also read without
// it through acquire loads. Page tables make their pages on first use, from a compact record of
// the map each untouched page would have.
constexpr uint16_t FormKeyBit = 0x8000;

ext_ir_t makeEntry(uint32_t target, uint32_t params, uint64_t extpar) {
  ext_ir_t e;
  e.inst.target = target;
  e.inst.params = params;
  e.extpar = extpar;
  return e;
}

uint64_t addressOf(const ext_ir_t &e) {
  return reinterpret_cast<uint64_t>(&e);
}

ext_ir_t *pointee(const ext_ir_t &e) {
  return reinterpret_cast<ext_ir_t *>(e.extpar);
}

ObjectMap makeMap(uint64_t base, vorn_Object *dev, vorn_MemAccessIface *mai,
                  vorn_MemoryIface *mi, unsigned flags,
                  const vorn_MemAccessCapabilities &caps, DeviceType type) {
  ObjectMap map;
  // Zeroing first also clears Reserved, which sameMap compares byte by byte; leftover stack
  // contents would make equal maps look different.
  std::memset(&map, 0, sizeof(map));
  map.Base = base;
  map.Object = dev;
  map.Iface = mai;
  map.MemIface = mi;
  map.Flags = flags;
  map.Caps = caps;
  map.Type = type;
  return map;
}

} // namespace

//===----------------------------------------------------------------------===//
// Construction
//===----------------------------------------------------------------------===//

Page::Page(int cpuCount) : Marks(0), Flag(0) {
  // A negative count gives no sets, and allocIR then refuses every processor.
  IRSets.resize(size_t(cpuCount > 0 ? cpuCount : 0));
}

Page::Page(Page &&other) : Marks(0), Flag(0) { *this = std::move(other); }

Page &Page::operator=(Page &&other) {
  if (this == &other)
    return *this;
  PhysicalAddress = other.PhysicalAddress;
  Word32 = other.Word32;
  AttributeCount = other.AttributeCount;
  Marks = other.Marks;
  Flag = other.Flag;
  // An atomic cannot be moved, so this is a load and a separate store. No lock is taken either, so
  // no other thread may be using the two pages.
  Dirty.store(other.Dirty.load());
  IRPresentMask.store(other.IRPresentMask.load());
  Word64 = other.Word64;
  Attributes = std::move(other.Attributes);
  UniformAttr = other.UniformAttr;
  IRSets = std::move(other.IRSets);
  other.IRSets.clear();
  Fragments = std::move(other.Fragments);
  other.Fragments.clear();
  Covers = std::move(other.Covers);
  other.Covers.clear();
  // The arrays have gone to the new page, so the old one must not go on announcing them.
  other.IRPresentMask = 0;
  other.AttributeCount = 0;
  other.UniformAttr = 0;
  return *this;
}

Page::~Page() = default;

//===----------------------------------------------------------------------===//
// Device mapping
//===----------------------------------------------------------------------===//

void Page::mapDevice(uint64_t base, uint16_t offset, uint16_t length,
                     vorn_Object *dev, vorn_MemAccessIface *mai,
                     vorn_MemoryIface *mi, unsigned flags, DeviceType type,
                     vorn_Object *absentObj,
                     vorn_MemAccessIface *absentIface) {
  std::lock_guard<std::recursive_mutex> guard(PageLock);
  // The capabilities are copied into the map now, so a later change in what the device publishes
  // is not seen here. A device that publishes none gets defaultCaps.
  const vorn_MemAccessCapabilities *published =
      mai && mai->getCapabilities ? mai->getCapabilities(dev) : nullptr;
  vorn_MemAccessCapabilities caps =
      published ? *published : memory::defaultCaps;
  ObjectMap mapping = makeMap(base, dev, mai, mi, flags, caps, type);

  // Mapping the whole page also discards a table of words that was there before.
  if (offset == 0 && length >= Size) {
    DeviceMap = mapping;
    return;
  }
  if (offset >= Size || length == 0)
    return;

  // The first partial mapping spreads the present state over all words, so those outside the range
  // keep their device. Later ones reuse the table.
  if (!std::holds_alternative<std::unique_ptr<SubPageMap>>(DeviceMap)) {
    auto table = std::make_unique<SubPageMap>();
    ObjectMap filler;
    if (const ObjectMap *whole = std::get_if<ObjectMap>(&DeviceMap)) {
      filler = *whole;
    } else {
      vorn_MemAccessCapabilities none;
      std::memset(&none, 0, sizeof(none));
      filler = makeMap(0, absentObj, absentIface, nullptr, 0, none, type);
    }
    for (ObjectMap &word : table->Words)
      word = filler;
    DeviceMap = std::move(table);
  }
  SubPageMap &table = *std::get<std::unique_ptr<SubPageMap>>(DeviceMap);
  unsigned first = offset / 4;
  // A length that ends inside a word takes the whole word: offset 8 and length 6 give first 2 and
  // end 4, so words 2 and 3 are mapped. The loop's second bound cuts off what would run past the
  // page.
  unsigned end = first + (unsigned(length) + 3) / 4;
  for (unsigned w = first; w < end && w < Words; ++w)
    table.Words[w] = mapping;
}

void Page::unmapDevice(uint16_t offset, uint16_t length,
                       vorn_Object *absentObj,
                       vorn_MemAccessIface *absentIface) {
  std::lock_guard<std::recursive_mutex> guard(PageLock);
  if (offset == 0 && length >= Size) {
    DeviceMap = std::monostate();
    return;
  }
  if (isUnmapped() || offset >= Size || length == 0)
    return;
  // A single whole-page entry cannot express a hole, so it is first copied into each word. The
  // table then stays, even when its last mapped word is taken away.
  if (const ObjectMap *whole = std::get_if<ObjectMap>(&DeviceMap)) {
    auto table = std::make_unique<SubPageMap>();
    for (ObjectMap &word : table->Words)
      word = *whole;
    DeviceMap = std::move(table);
  }
  SubPageMap &table = *std::get<std::unique_ptr<SubPageMap>>(DeviceMap);
  vorn_MemAccessCapabilities none;
  std::memset(&none, 0, sizeof(none));
  ObjectMap absent = makeMap(0, absentObj, absentIface, nullptr, 0, none,
                             DeviceType::Unmapped);
  unsigned first = offset / 4;
  unsigned end = first + (unsigned(length) + 3) / 4;
  for (unsigned w = first; w < end && w < Words; ++w)
    table.Words[w] = absent;
}

//===----------------------------------------------------------------------===//
// Pre-decode arrays
//===----------------------------------------------------------------------===//

uint32_t Page::handler(int cpu, PseudoOpKind kind) const {
  // The handler is cut to the 32 bits that an entry's target holds. The same value serves to
  // recognise what kind of operation a slot contains.
  return Owner ? uint32_t(Owner->pseudoOpHandler(cpu, kind)) : 0;
}

ext_ir_t *Page::irArray(int cpu, unsigned flags) const {
  if (cpu < 0 || size_t(cpu) >= IRSets.size() || !IRSets[size_t(cpu)])
    return nullptr;
  // The flags choose one of four arrays: two sets, each in a four-byte and a two-byte form. The
  // acquire load pairs with the release store in allocIR, so a reader that sees the array also
  // sees its initial entries.
  const IR &set = (*IRSets[size_t(cpu)])[(flags & Set1) ? 1 : 0];
  return ((flags & Form2) ? set.IR2 : set.IR4).load(std::memory_order_acquire);
}

ext_ir_t *Page::entry(int cpu, unsigned flags, uint16_t slot) const {
  ext_ir_t *array = irArray(cpu, flags);
  unsigned entries = (flags & Form2) ? Entries2 : Entries4;
  return array && slot < entries ? &array[slot] : nullptr;
}

DisplacedEntries &Page::displaced(int cpu, unsigned flags, uint16_t slot) {
  // Only slots of existing arrays reach here, so the set exists.
  IR &set = (*IRSets[size_t(cpu)])[(flags & Set1) ? 1 : 0];
  // Both forms share one table and their slot numbers overlap, so the top bit tells them apart:
  // slot 5 has key 5 in the four-byte form and 0x8005 in the two-byte form.
  uint16_t key = uint16_t(slot | ((flags & Form2) ? FormKeyBit : 0));
  auto found = set.Displaced.find(key);
  if (found != set.Displaced.end())
    return found->second;
  DisplacedEntries empty;
  // Slots and checks hold raw addresses into this record, so it has to stay in place while any
  // entry points at it.
  std::memset(&empty, 0, sizeof(empty));
  return set.Displaced.emplace(key, empty).first->second;
}

void Page::unregisterArray(int cpu, const ext_ir_t *array) {
  if (!array || !Owner || cpu < 0 || size_t(cpu) >= Owner->irToPage.size())
    return;
  auto &index = Owner->irToPage[size_t(cpu)];
  auto found = index.find(reinterpret_cast<uintptr_t>(array));
  // Only an index entry that still names this page is erased.
  if (found != index.end() && found->second == this)
    index.erase(found);
}

ext_ir_t *Page::allocIR(int cpu, unsigned flags) {
  if (cpu < 0 || size_t(cpu) >= IRSets.size())
    return nullptr;
  // Another thread may be making the processor's set under the lock: the
  // set is looked at without it only once its bit shows it published.
  if (hasIR(cpu))
    if (ext_ir_t *made = irArray(cpu, flags))
      return made;
  std::lock_guard<std::recursive_mutex> guard(PageLock);
  // A second look under the lock finds an array that another thread made since the first look,
  // which would otherwise be replaced and lost.
  if (ext_ir_t *made = irArray(cpu, flags))
    return made;
  bool form2 = flags & Form2;
  unsigned slots = form2 ? Slots2 : Slots4;
  unsigned entries = form2 ? Entries2 : Entries4;
  std::unique_ptr<std::array<IR, 2>> &sets = IRSets[size_t(cpu)];
  if (!sets)
    sets = std::make_unique<std::array<IR, 2>>();
  // Every processor's fragment table and granules come with the page's
  // first array, so that no processor's thread grows the tables while
  // another translates.
  if (Fragments.size() < IRSets.size())
    Fragments.resize(IRSets.size());
  if (Covers.size() < IRSets.size())
    Covers.resize(IRSets.size());
  if (BackOffs.size() < IRSets.size())
    BackOffs.resize(IRSets.size());
  IR &set = (*sets)[(flags & Set1) ? 1 : 0];

  // Each usable slot starts as PseudoUnknown, so nothing is decoded before it is needed.
  std::unique_ptr<ext_ir_t[]> array(memory::takePredecodedArray(
      entries, slots, makeEntry(handler(cpu, PseudoUnknown), 0, 0),
      makeEntry(handler(cpu, PseudoEop), 0, 0)));
  // Attributes set before this array existed have to show in it too. A mark on byte 6 puts a check
  // in slot 1 of the four-byte form, or slot 3 of the two-byte form. This happens before the array
  // is published, so no processor can run past a missing check.
  if (AttributeCount) {
    unsigned width = form2 ? 2 : 4;
    for (unsigned s = 0; s < slots; ++s) {
      bool marked = false;
      for (unsigned b = 0; b < width; ++b)
        marked |= attrAt(s * width + b) != 0;
      if (marked)
        putAttribCheck(cpu, flags, uint16_t(s), &array[s]);
    }
  }

  ext_ir_t *made = array.release();
  (form2 ? set.IR2 : set.IR4).store(made, std::memory_order_release);
  // The bit comes after the set and array are in place, as the look without the lock relies on
  // that order. Processors from 64 up have no bit, and shifting by their number would be
  // undefined.
  if (cpu < 64)
    IRPresentMask.fetch_or(uint64_t(1) << cpu, std::memory_order_release);
  if (Owner && size_t(cpu) < Owner->irToPage.size())
    Owner->irToPage[size_t(cpu)].emplace(reinterpret_cast<uintptr_t>(made),
                                         this);
  return made;
}

namespace {

/// Makes the entry one to decode again; true when it held anything else.
bool resetEntry(ext_ir_t &e, uint32_t unknown) {
  // An entry that is already undecoded reports false, which lets callers tell a store into decoded
  // code from one into plain data.
  if (e.inst.target == unknown)
    return false;
  e.inst.target = unknown;
  e.inst.params = 0;
  return true;
}

} // namespace

bool Page::invalidateIR(int cpu, unsigned flags, uint16_t slot) {
  ext_ir_t *e = entry(cpu, flags, slot);
  return e && resetEntry(*e, handler(cpu, PseudoUnknown));
}

bool Page::invalidateWord(int cpu, uint64_t offset) {
  if (!hasIR(cpu) || size_t(cpu) >= IRSets.size())
    return false;
  // Every self-modifying store comes here: the arrays are looked up once.
  const std::array<IR, 2> *sets = IRSets[size_t(cpu)].get();
  if (!sets)
    return false;
  // Any set and form may have decoded these bytes, so all four arrays are visited. Offset 0x1a is
  // word 6, which is slot 6 of the four-byte form and slots 12 and 13 of the two-byte form.
  unsigned word = unsigned((offset & 0xfff) >> 2);
  uint32_t unknown = handler(cpu, PseudoUnknown);
  bool decoded = false;
  for (const IR &set : *sets) {
    if (ext_ir_t *four = set.IR4.load(std::memory_order_acquire))
      decoded |= resetEntry(four[word], unknown);
    if (ext_ir_t *two = set.IR2.load(std::memory_order_acquire)) {
      decoded |= resetEntry(two[word * 2], unknown);
      decoded |= resetEntry(two[word * 2 + 1], unknown);
    }
  }
  return decoded;
}

void Page::dropOwnRewrite(vorn_MemSpace &ms, int cpu, uint64_t first,
                          uint64_t last, int64_t steps) {
  bool rewrote = false;
  // The last offset is inclusive: 0x106 to 0x109 resets the words at 0x104 and 0x108. Only the low
  // 12 bits select a word, so a range running past the page would reset words at its start.
  for (uint64_t w = first & ~uint64_t(3); w <= last; w += 4)
    rewrote |= invalidateWord(cpu, w);
  memory::CodeFragmentManager *cfm = ms.CodeFragments;
  // A store beside the code, the common case, takes no lock.
  if (!cfm || (!rewrote && !fragmentsMayCover(cpu, first, last)))
    return;
  std::lock_guard<std::recursive_mutex> guard(PageLock);
  uint64_t dropped = dropFragmentsOver(cpu, *cfm, first, last);
  // A rewrite is noted only when decoded entries were really lost, not when the store merely
  // touched bytes covered by a fragment.
  if (rewrote)
    dropped += noteCodeRewrite(cpu, *cfm, steps);
  cfm->uncountCodeBytes(dropped);
}

bool Page::markDirty(vorn_MemSpace &ms) {
  // Without synchronising processors the mark is only kept: a page that
  // has it is not written again, as stores into a page of code keep coming.
  if (!ms.ProcessorHasSync) {
    if (Dirty.load(std::memory_order_relaxed) != 0xff)
      Dirty.store(0xff);
    return false;
  }
  // The exchange lets just one thread see the old 0, so the page is listed once for as long as its
  // mark stays set. The result true tells the caller to leave the decoded entries alone for now.
  uint8_t was = Dirty.exchange(0xff);
  if (!was) {
    std::lock_guard<std::mutex> guard(ms.DirtyPagesLock);
    ms.DirtyPages.push_back(this);
  }
  return true;
}

void Page::rewrittenInPlace(vorn_MemSpace &ms, int cpu, uint64_t first,
                            uint64_t last, int64_t steps) {
  // The order matters: a page this processor has not decoded is not marked dirty at all. Its own
  // entries are dropped at once only when markDirty does not put the page on the list.
  if (!hasIR(cpu) || markDirty(ms))
    return;
  dropOwnRewrite(ms, cpu, first, last, steps);
}

void Page::flushAllIR(int cpu) {
  if (cpu < 0 || size_t(cpu) >= IRSets.size())
    return;
  std::lock_guard<std::recursive_mutex> guard(PageLock);
  if (std::array<IR, 2> *sets = IRSets[size_t(cpu)].get())
    for (IR &set : *sets)
      for (std::atomic<ext_ir_t *> *held : {&set.IR4, &set.IR2}) {
        // The pointer is taken away first, so new lookups find nothing. Entry pointers fetched
        // earlier lose their array here and must not be used afterwards.
        ext_ir_t *array = held->exchange(nullptr, std::memory_order_acq_rel);
        // The index forgets the array before it is given back, so it never names an array the page
        // has already parted with.
        unregisterArray(cpu, array);
        memory::givePredecodedArray(array, held == &set.IR4 ? Entries4
                                                            : Entries2);
      }
  // Until the bit is cleared the page may look decoded while its arrays are null; allocIR copes by
  // falling through to its look under the lock.
  if (cpu < 64)
    IRPresentMask.fetch_and(~(uint64_t(1) << cpu), std::memory_order_release);
}

//===----------------------------------------------------------------------===//
// Pseudo-operation marks
//===----------------------------------------------------------------------===//

void Page::addChained(PseudoOpKind kind, int cpu, unsigned flags,
                      uint16_t slot, uint32_t param) {
  ext_ir_t *e = entry(cpu, flags, slot);
  if (!e)
    return;
  uint32_t h = handler(cpu, kind);
  // Adding the same mark twice would save the mark over the instruction's entry and lose the
  // instruction.
  if (e->inst.target == h)
    return;
  // A slot with a trampoline takes no profile mark.
  if (kind == PseudoProfile && e->inst.target == handler(cpu, PseudoTrampoline))
    return;
  DisplacedEntries &t = displaced(cpu, flags, slot);
  if (e->inst.target == handler(cpu, PseudoAttribCheck)) {
    // Behind a check the mark is spliced in: the check points to Chain, and Chain to what the
    // check pointed to before. When Chain is in use already, the earlier mark stays and the new
    // one is ignored.
    if (e->extpar != addressOf(t.Chain)) {
      t.Chain = makeEntry(h, param, e->extpar);
      e->extpar = addressOf(t.Chain);
    }
    return;
  }
  // Without a check the mark takes the slot itself, and its extpar leads to the saved entry.
  t.Saved = *e;
  *e = makeEntry(h, param, addressOf(t.Saved));
}

void Page::removeChained(PseudoOpKind kind, int cpu, unsigned flags,
                         uint16_t slot) {
  ext_ir_t *e = entry(cpu, flags, slot);
  if (!e)
    return;
  // With the mark in the slot, the entry it forwards to is copied back over it.
  if (e->inst.target == handler(cpu, kind)) {
    if (ext_ir_t *next = pointee(*e))
      *e = *next;
    return;
  }
  DisplacedEntries &t = displaced(cpu, flags, slot);
  // Behind a check, the check is made to point past Chain, at whatever Chain led to.
  if (e->extpar == addressOf(t.Chain))
    e->extpar = t.Chain.extpar;
}

void Page::addTrampolineKind(PseudoOpKind kind, int cpu, unsigned flags,
                             uint16_t slot, uint64_t address) {
  ext_ir_t *e = entry(cpu, flags, slot);
  if (!e)
    return;
  uint32_t h = handler(cpu, kind);
  // A pre-trampoline gives way to a profile mark that is in the slot.
  if (kind == PseudoPreTrampoline && e->inst.target == handler(cpu, PseudoProfile))
    return;
  if (kind == PseudoTrampoline) {
    if (e->inst.target == h)
      return;
    // The trampoline replaces the profile without saving it. Saved still holds the instruction
    // from when the profile was added, so removing the trampoline brings back the instruction and
    // not the profile.
    if (e->inst.target == handler(cpu, PseudoProfile)) {
      *e = makeEntry(h, 0, address);
      return;
    }
  }
  DisplacedEntries &t = displaced(cpu, flags, slot);
  if (e->inst.target == handler(cpu, PseudoAttribCheck)) {
    // A trampoline's extpar holds the address to go to and not a link to another entry. The
    // instruction therefore stays reachable only through Saved, which is left untouched.
    if (e->extpar != addressOf(t.Tramp)) {
      t.Tramp = makeEntry(h, 0, address);
      e->extpar = addressOf(t.Tramp);
    }
    return;
  }
  t.Saved = *e;
  *e = makeEntry(h, 0, address);
}

void Page::removeTrampolineKind(PseudoOpKind kind, int cpu, unsigned flags,
                                uint16_t slot) {
  ext_ir_t *e = entry(cpu, flags, slot);
  if (!e)
    return;
  DisplacedEntries &t = displaced(cpu, flags, slot);
  if (e->inst.target == handler(cpu, PseudoAttribCheck)) {
    // The check stays in the slot and leads straight to the instruction again.
    e->extpar = addressOf(t.Saved);
    return;
  }
  if (e->inst.target == handler(cpu, kind))
    *e = t.Saved;
}

// Profile marks have no parameter, so theirs is 0; the other chained kinds store theirs in params.
void Page::addProfile(int cpu, unsigned flags, uint16_t slot) {
  addChained(PseudoProfile, cpu, flags, slot, 0);
}
void Page::addIdle(int cpu, unsigned flags, uint16_t slot, uint32_t param) {
  addChained(PseudoIdle, cpu, flags, slot, param);
}
void Page::addSkip(int cpu, unsigned flags, uint16_t slot, uint32_t param) {
  addChained(PseudoSkip, cpu, flags, slot, param);
}
void Page::addCall(int cpu, unsigned flags, uint16_t slot, uint32_t param) {
  addChained(PseudoCall, cpu, flags, slot, param);
}
// For both trampoline kinds the given address ends up in extpar, the field where chained marks
// keep their link.
void Page::addPreTrampoline(int cpu, unsigned flags, uint16_t slot,
                            uint64_t fn) {
  addTrampolineKind(PseudoPreTrampoline, cpu, flags, slot, fn);
}
void Page::addTrampoline(int cpu, unsigned flags, uint16_t slot,
                         uint64_t code) {
  addTrampolineKind(PseudoTrampoline, cpu, flags, slot, code);
}
void Page::removeProfile(int cpu, unsigned flags, uint16_t slot) {
  removeChained(PseudoProfile, cpu, flags, slot);
}
void Page::removeIdle(int cpu, unsigned flags, uint16_t slot) {
  removeChained(PseudoIdle, cpu, flags, slot);
}
void Page::removeSkip(int cpu, unsigned flags, uint16_t slot) {
  removeChained(PseudoSkip, cpu, flags, slot);
}
void Page::removeCall(int cpu, unsigned flags, uint16_t slot) {
  removeChained(PseudoCall, cpu, flags, slot);
}
void Page::removePreTrampoline(int cpu, unsigned flags, uint16_t slot) {
  removeTrampolineKind(PseudoPreTrampoline, cpu, flags, slot);
}
void Page::removeTrampoline(int cpu, unsigned flags, uint16_t slot) {
  removeTrampolineKind(PseudoTrampoline, cpu, flags, slot);
}

void Page::addAttribCheck(memory::CodeFragmentManager *cfm, int cpu,
                          unsigned flags, uint16_t slot) {
  ext_ir_t *e = entry(cpu, flags, slot);
  uint32_t check = handler(cpu, PseudoAttribCheck);
  // A check in front of a check would save the first one over the instruction's entry.
  if (!e || e->inst.target == check)
    return;
  // Translated code of the page would bypass the check.
  if (cfm) {
    cfm->uncountCodeBytes(clearPageFragments(cpu, *cfm));
    // The slot is looked up again, so that nothing read before the fragments were dropped is
    // relied on.
    e = entry(cpu, flags, slot);
    if (!e || e->inst.target == check)
      return;
  }
  putAttribCheck(cpu, flags, slot, e);
}

// The slot must not hold a check yet. The entry is passed in because allocIR calls this on an
// array not yet published, which a lookup by slot would not find. For example, a profile that
// leads to Saved becomes a check that leads to Chain, whose copy still leads to Saved.
void Page::putAttribCheck(int cpu, unsigned flags, uint16_t slot,
                          ext_ir_t *e) {
  uint32_t check = handler(cpu, PseudoAttribCheck);
  // Each group keeps its own place behind the check, so that the
  // instruction's entry in Saved, which a chained mark forwards to, is
  // never overwritten by the mark itself.
  DisplacedEntries &t = displaced(cpu, flags, slot);
  uint32_t target = e->inst.target;
  ext_ir_t *kept;
  if (target == handler(cpu, PseudoProfile) || target == handler(cpu, PseudoIdle) ||
      target == handler(cpu, PseudoSkip) || target == handler(cpu, PseudoCall))
    kept = &t.Chain;
  else if (target == handler(cpu, PseudoTrampoline) ||
           target == handler(cpu, PseudoPreTrampoline))
    kept = &t.Tramp;
  else
    kept = &t.Saved;
  *kept = *e;
  *e = makeEntry(check, 0, addressOf(*kept));
}

void Page::removeAttribCheck(int cpu, unsigned flags, uint16_t slot) {
  ext_ir_t *e = entry(cpu, flags, slot);
  // The copy brings back the entry directly behind the check, so a mark or trampoline placed there
  // takes effect again.
  if (e && e->inst.target == handler(cpu, PseudoAttribCheck) && e->extpar)
    *e = *pointee(*e);
}

//===----------------------------------------------------------------------===//
// Attributes
//===----------------------------------------------------------------------===//

void Page::invalidateOwnerAtcs() {
  if (!Owner)
    return;
  for (uint32_t i = 0; i < Owner->Cpus.Size; ++i)
    memory::cpu::invalidateAtc(Owner->Cpus.Ifaces[i], 0, 0, 0);
}

void Page::forEachCoveringSlot(
    unsigned begin, unsigned end,
    const std::function<void(int, unsigned, uint16_t)> &fn) {
  // The end is exclusive, and an end of 0 would wrap around in the subtraction below.
  if (begin >= end)
    return;
  for (size_t cpu = 0; cpu < IRSets.size(); ++cpu) {
    if (!IRSets[cpu])
      continue;
    for (unsigned set : {0u, Set1})
      for (unsigned form : {0u, Form2}) {
        if (!irArray(int(cpu), set | form))
          continue;
        unsigned width = form ? 2 : 4;
        // Slots that are only partly covered count too: bytes 5 to 8, given as begin 5 and end 9,
        // touch slots 1 and 2 of the four-byte form and slots 2 to 4 of the two-byte form.
        for (unsigned slot = begin / width; slot <= (end - 1) / width; ++slot)
          fn(int(cpu), set | form, uint16_t(slot));
      }
  }
}

// Switches from one value for all bytes to one per byte. UniformAttr returns to 0 because only one
// of the two may hold the attributes; AttributeCount stays, as no byte changes.
void Page::materialiseAttributes() {
  Attributes.reset(new uint8_t[Size]);
  std::fill_n(Attributes.get(), Size, UniformAttr);
  UniformAttr = 0;
}

void Page::setAttr(memory::CodeFragmentManager *cfm, uint16_t offset,
                   uint16_t length, vorn_MemoryAttr attr) {
  std::lock_guard<std::recursive_mutex> guard(PageLock);
  unsigned end = unsigned(offset) + length;
  if (end > Size)
    end = Size;
  // Translated code would bypass the checks, also that of a processor
  // whose arrays are gone while its fragments stay.
  if (cfm && offset < end)
    for (size_t cpu = 0; cpu < Fragments.size(); ++cpu)
      cfm->uncountCodeBytes(clearPageFragments(int(cpu), *cfm));
  // A byte that carries a bit of attr already is left as it is, so a page
  // whose bytes all carry one stays as it is.
  bool changed = false;
  bool carried = !Attributes && (UniformAttr & attr);
  if (!Attributes && !carried && offset == 0 && end == Size) {
    UniformAttr |= uint8_t(attr);
    // The count rises once per byte for each attribute added, so a page given two different ones
    // in turn stands at 8192, not 4096.
    AttributeCount += Size;
    changed = true;
  } else if (offset < end && !carried) {
    if (!Attributes)
      materialiseAttributes();
    for (unsigned b = offset; b < end; ++b) {
      // Counting only bytes that change keeps repeated calls from raising the count beyond what
      // clearAttr can take back.
      if (!(Attributes[b] & attr)) {
        Attributes[b] |= uint8_t(attr);
        ++AttributeCount;
        changed = true;
      }
    }
  }
  // This runs even when no byte changed; slots that have their check already are left alone by
  // addAttribCheck.
  forEachCoveringSlot(offset, end, [&](int cpu, unsigned flags, uint16_t slot) {
    addAttribCheck(cfm, cpu, flags, slot);
  });
  if (changed)
    invalidateOwnerAtcs();
}

void Page::clearAttr(uint16_t offset, uint16_t length, vorn_MemoryAttr attr) {
  std::lock_guard<std::recursive_mutex> guard(PageLock);
  if (AttributeCount == 0)
    return;
  unsigned end = unsigned(offset) + length;
  if (end > Size)
    end = Size;
  // A page whose bytes all carry the same attributes clears whole or not
  // at all.
  bool changed = false;
  bool absent = !Attributes && !(UniformAttr & attr);
  if (!Attributes && !absent && offset == 0 && end == Size) {
    UniformAttr &= uint8_t(~unsigned(attr));
    // The minimum keeps the unsigned count from wrapping below 0.
    AttributeCount -= std::min<uint64_t>(AttributeCount, Size);
    changed = true;
  } else if (offset < end && !absent) {
    // Clearing part of a uniform page first needs a value per byte, so that the rest keeps its
    // attributes.
    if (!Attributes)
      materialiseAttributes();
    for (unsigned b = offset; b < end; ++b) {
      if (Attributes[b] & attr) {
        Attributes[b] &= uint8_t(~unsigned(attr));
        if (AttributeCount)
          --AttributeCount;
        changed = true;
      }
    }
  }
  forEachCoveringSlot(offset, end, [&](int cpu, unsigned flags, uint16_t slot) {
    unsigned width = (flags & Form2) ? 2 : 4;
    bool clear = true;
    // A check may go only when no byte of its slot carries any attribute. If byte 6 is still
    // marked after bytes 4 and 5 are cleared, four-byte slot 1 keeps its check while two-byte slot
    // 2 loses its own.
    for (unsigned b = slot * width; b < (slot + 1u) * width; ++b)
      clear &= !attrAt(b);
    if (clear)
      removeAttribCheck(cpu, flags, slot);
  });
  if (changed)
    invalidateOwnerAtcs();
  // With the last attribute gone the page returns to the uniform state and frees its per-byte
  // array.
  if (AttributeCount == 0) {
    Attributes.reset();
    UniformAttr = 0;
  }
}

//===----------------------------------------------------------------------===//
// Page tables
//===----------------------------------------------------------------------===//

namespace {

// Fields are compared one by one, since padding between them could differ in maps that are
// otherwise equal.
bool sameMap(const ObjectMap &a, const ObjectMap &b) {
  return a.Base == b.Base && a.Object == b.Object && a.Iface == b.Iface &&
         a.MemIface == b.MemIface &&
         std::memcmp(a.Reserved, b.Reserved, sizeof a.Reserved) == 0 &&
         a.Flags == b.Flags &&
         a.Caps.TransactionBaseSizes == b.Caps.TransactionBaseSizes &&
         a.Caps.LargeTransactions == b.Caps.LargeTransactions &&
         a.Caps.Kind == b.Caps.Kind && a.Caps.Endianness == b.Caps.Endianness &&
         a.Type == b.Type;
}

} // namespace

PageTable::PageTable(uint64_t base, vorn_MemSpace *owner,
                     const ObjectMap *everyPage)
    : Base(base), Owner(owner) {
  for (std::atomic<Page *> &page : Pages)
    page.store(nullptr, std::memory_order_relaxed);
  // Untouched holds 0 for nothing mapped and otherwise a position in WholeMaps plus one, so the
  // shared first map is number 1.
  if (everyPage)
    WholeMaps.push_back(*everyPage);
  std::fill(std::begin(Untouched), std::end(Untouched),
            uint16_t(everyPage ? 1 : 0));
}

PageTable::~PageTable() {
  // No thread may still hold a page of this table, since the pages are deleted with it.
  for (std::atomic<Page *> &page : Pages)
    delete page.load(std::memory_order_relaxed);
}

Page *PageTable::page(unsigned index) {
  if (Page *made = madePage(index))
    return made;
  std::lock_guard<std::mutex> guard(MakeLock);
  // Another thread may have made the page while this one waited; a second one would replace it and
  // strand its users.
  if (Page *made = madePage(index))
    return made;
  auto *page = new Page(Owner ? int(Owner->ProcessorCount) : 0);
  page->PhysicalAddress = Base + uint64_t(index) * Page::Size;
  page->Owner = Owner;
  if (const ObjectMap *whole = untouchedMap(index))
    page->DeviceMap = *whole;
  // The page is stored last, with release order, so a thread that finds it without the lock sees
  // its address, owner and map filled in.
  Pages[index].store(page, std::memory_order_release);
  return page;
}

bool PageTable::setUntouchedMap(unsigned index, const ObjectMap *map) {
  std::lock_guard<std::mutex> guard(MakeLock);
  // Once the page is made this record no longer counts, and false tells the caller that nothing
  // was set.
  if (madePage(index))
    return false;
  if (!map) {
    Untouched[index] = 0;
    return true;
  }
  size_t which = 0;
  // Equal maps share one entry, so a large region mapped page by page to equal maps adds just one.
  while (which < WholeMaps.size() && !sameMap(WholeMaps[which], *map))
    ++which;
  if (which == WholeMaps.size()) {
    // The stored number is one above the position and has to fit 16 bits: position 65534 gives
    // 65535, the highest possible. Entries are never removed, as other pages may still refer to
    // them.
    if (which >= UINT16_MAX)
      return false;
    WholeMaps.push_back(*map);
  }
  Untouched[index] = uint16_t(which + 1);
  return true;
}
