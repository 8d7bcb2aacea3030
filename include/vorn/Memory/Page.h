//===- Page.h - One 4 KiB page of a memory space ----------------*- C++ -*-===//
//
// A memory space keeps, per 4 KiB page of its physical address space,
// everything that it and the processors attach to that page: which device
// answers each word, the per-byte memory attributes (breakpoints,
// watchpoints, error injection), one set of pre-decoded instruction
// arrays per processor together with the entries that pseudo-operations
// displaced from them, and the translated-code fragments of every
// processor whose entry points lie on the page. The record itself is made
// when something first looks at the page (vorn/Memory/PageTable.h), and
// its per-processor parts when a processor first uses it. The record is
// shared by the memory space and the processor models, which reach the
// arrays by pointer arithmetic, so its layout is fixed here and the class
// is plain (no virtual functions).
//
// The device and attribute maps change only under the page's recursive
// lock. The slot operations take no lock: the pre-decode interface of the
// memory space and the processor's own thread serialise them.
//
// Processors on other host threads share the page, so its arrays follow
// three rules; the hot path (one instruction, one access) reads none of
// this and takes no lock:
// - Creation is once per array: the creator fills the array under the page
//   lock and then publishes it (release store of the pointer, then the
//   processor's bit in IRPresentMask); a second creator finds it under the
//   lock and uses it. Readers load the pointer with acquire, and another
//   thread looks at a processor's set only after seeing its bit.
// - A processor's arrays are written, replaced and freed only on the thread
//   that runs it, or while it is not running: stopped, or waiting at the
//   scheduler's quantum end. A writer on another thread that has to drop
//   them marks the page dirty and leaves the drop to the quantum end,
//   where every processor has left its run and is made to rebind.
// - IRPresentMask and Dirty are atomic, since any thread tests them.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MEMORY_PAGE_H
#define VORN_MEMORY_PAGE_H

#include "vorn/Compiler.h"
#include "vorn/MemAccess.h"
#include "vorn/Memory/CodeFragment.h"
#include "vorn/Memory/ObjectMap.h"
#include "vorn/Object.h"
#include "vorn/PredecodedSlot.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <variant>
#include <vector>

struct vorn_MemSpace;

namespace vorn {

namespace memory {
class CodeFragmentManager;
} // namespace memory

/// One entry per word of a partly mapped page.
struct SubPageMap {
  ObjectMap Words[1024];
};

/// The entries a slot's pseudo-operations displaced: a profile, idle, skip
/// or call operation behind an attribute check (Chain), a trampoline behind
/// one (Tramp), and the instruction's own entry (Saved).
struct DisplacedEntries {
  ext_ir_t Chain;
  ext_ir_t Tramp;
  ext_ir_t Saved;
};

/// One array set of one processor; it owns the arrays, which are published
/// with release stores and read with acquire loads.
struct IR {
  IR() = default;
  IR(const IR &) = delete;
  IR &operator=(const IR &) = delete;
  ~IR() {
    delete[] IR4.load(std::memory_order_relaxed);
    delete[] IR2.load(std::memory_order_relaxed);
  }

  std::atomic<ext_ir_t *> IR4{nullptr}; ///< 1026 entries, or null
  std::atomic<ext_ir_t *> IR2{nullptr}; ///< 2052 entries, or null
  /// Keyed by slot number, with bit 15 set for the 2-byte form so that the
  /// two forms never share a triple. Node-based: live entries point into
  /// it.
  std::unordered_map<uint16_t, DisplacedEntries> Displaced;
};

class VORN_API Page {
public:
  static constexpr unsigned Size = 4096;
  static constexpr unsigned Words = 1024;
  static constexpr unsigned Slots4 = 1024, Entries4 = 1026;
  static constexpr unsigned Slots2 = 2048, Entries2 = 2052;
  /// Flags argument of the slot operations.
  static constexpr unsigned Form2 = 1; ///< the 2-byte array
  static constexpr unsigned Set1 = 2;  ///< array set 1
  /// The mark (in Marks) of a page whose data are never byte-swapped.
  static constexpr unsigned NoSwapMark = 4;

  using DeviceMapT =
      std::variant<std::monostate, ObjectMap, std::unique_ptr<SubPageMap>>;

  explicit Page(int cpuCount);
  Page(Page &&other);
  /// Takes over everything but the device map, the owner and the lock.
  Page &operator=(Page &&other);
  Page(const Page &) = delete;
  Page &operator=(const Page &) = delete;
  ~Page();

  // Device mapping (under the page lock).
  void mapDevice(uint64_t base, uint16_t offset, uint16_t length,
                 vorn_Object *dev, vorn_MemAccessIface *mai,
                 vorn_MemoryIface *mi, unsigned flags, DeviceType type,
                 vorn_Object *absentObj, vorn_MemAccessIface *absentIface);
  void unmapDevice(uint16_t offset, uint16_t length, vorn_Object *absentObj,
                   vorn_MemAccessIface *absentIface);

  /// The mapping of the word at \p offset, or null when nothing is mapped.
  const ObjectMap *mapFor(uint64_t offset) const {
    if (const ObjectMap *whole = std::get_if<1>(&DeviceMap))
      return whole;
    if (const std::unique_ptr<SubPageMap> *sub = std::get_if<2>(&DeviceMap))
      return &(*sub)->Words[(offset >> 2) & 0x3ff];
    return nullptr;
  }
  bool isUnmapped() const { return DeviceMap.index() == 0; }

  // Pre-decoded instruction arrays.
  /// The selected array, made (filled and published) when there is none:
  /// one creator, the others use its result. Null for a processor beyond
  /// the page's count.
  ext_ir_t *allocIR(int cpu, unsigned flags);
  /// Resets the slot to be decoded again; true when it held anything else.
  bool invalidateIR(int cpu, unsigned flags, uint16_t slot);
  /// Unpublishes and frees every array of the processor; on its own thread
  /// or while it is not running.
  void flushAllIR(int cpu);
  /// The selected array, or null.
  ext_ir_t *irArray(int cpu, unsigned flags) const;
  bool hasIR(int cpu) const {
    return cpu >= 0 && cpu < 64 &&
           ((IRPresentMask.load(std::memory_order_acquire) >> cpu) & 1);
  }
  /// Resets the slots covering the word at \p offset in every array of
  /// \p cpu, so that they are decoded again; true when one of them held
  /// decoded code.
  bool invalidateWord(int cpu, uint64_t offset);
  /// A write of the processor, at its step \p steps, has rewritten bytes
  /// \p first to \p last (physical addresses) of its own code: their words
  /// are decoded again and its translated code over them goes, the
  /// rewrite counting towards the page's translation back-off.
  void dropOwnRewrite(vorn_MemSpace &ms, int cpu, uint64_t first,
                      uint64_t last, int64_t steps);
  /// Marks the page of \p ms written for processors that synchronise; true
  /// when they do, and the drop of decoded code waits for their next
  /// synchronisation point.
  bool markDirty(vorn_MemSpace &ms);
  /// A write that bypassed the space (an atomic on the host page) has
  /// rewritten bytes of the processor's own code, as dropOwnRewrite says;
  /// where processors synchronise, the page is marked dirty instead.
  void rewrittenInPlace(vorn_MemSpace &ms, int cpu, uint64_t first,
                        uint64_t last, int64_t steps);

  // Pseudo-operation marks (no lock).
  void addProfile(int cpu, unsigned flags, uint16_t slot);
  void addIdle(int cpu, unsigned flags, uint16_t slot, uint32_t param);
  void addSkip(int cpu, unsigned flags, uint16_t slot, uint32_t param);
  void addCall(int cpu, unsigned flags, uint16_t slot, uint32_t param);
  void addPreTrampoline(int cpu, unsigned flags, uint16_t slot, uint64_t fn);
  void addTrampoline(int cpu, unsigned flags, uint16_t slot, uint64_t code);
  void removeProfile(int cpu, unsigned flags, uint16_t slot);
  void removeIdle(int cpu, unsigned flags, uint16_t slot);
  void removeSkip(int cpu, unsigned flags, uint16_t slot);
  void removeCall(int cpu, unsigned flags, uint16_t slot);
  void removePreTrampoline(int cpu, unsigned flags, uint16_t slot);
  void removeTrampoline(int cpu, unsigned flags, uint16_t slot);
  void addAttribCheck(memory::CodeFragmentManager *cfm, int cpu,
                      unsigned flags, uint16_t slot);
  void removeAttribCheck(int cpu, unsigned flags, uint16_t slot);

  // Attributes (under the page lock).
  void setAttr(memory::CodeFragmentManager *cfm, uint16_t offset,
               uint16_t length, vorn_MemoryAttr attr);
  void clearAttr(uint16_t offset, uint16_t length, vorn_MemoryAttr attr);
  uint8_t attrAt(uint64_t offset) const {
    return Attributes ? Attributes[offset & 0xfff] : UniformAttr;
  }

  // Translated-code fragments (the fragment manager calls these).
  /// The processor's fragment for \p pa, made empty when there is none.
  memory::CodeFragment *reserveFragment(int cpu,
                                        memory::CodeFragmentManager &cfm,
                                        uint64_t pa);
  /// The processor's fragment for \p pa, or null.
  memory::CodeFragment *findFragment(int cpu, uint64_t pa);
  /// Unlinks, unpatches and erases the fragment, returning its code.
  void removeFragment(int cpu, memory::CodeFragmentManager &cfm, uint64_t pa);
  /// Drops all of the processor's fragments on the page, restoring the
  /// slots they were entered through; the code bytes they held.
  uint64_t clearPageFragments(int cpu, memory::CodeFragmentManager &cfm);
  /// Drops the processor's fragments whose guest code covers a byte from
  /// \p first to \p last (physical addresses), as removeFragment does and
  /// with their own exits sent back to the default exit; the code bytes
  /// they held. Their host code is left in place for a fragment that is
  /// running: it leaves by its exit.
  uint64_t dropFragmentsOver(int cpu, memory::CodeFragmentManager &cfm,
                             uint64_t first, uint64_t last);
  /// A self-modifying store of the processor, at its step \p steps, has
  /// reset decoded code of the page. The rewrite after which its
  /// translation of the page backs off drops its fragments of the page; a
  /// rewrite while the back-off lasts starts it again. The code bytes
  /// dropped.
  uint64_t noteCodeRewrite(int cpu, memory::CodeFragmentManager &cfm,
                           int64_t steps);
  /// A store from elsewhere, at the processor's step \p steps, is about to
  /// drop all of its decoded code of the page: counted as a rewrite is,
  /// also while it keeps no translation of the page. The code bytes
  /// dropped.
  uint64_t noteCodeDrop(int cpu, memory::CodeFragmentManager &cfm,
                        int64_t steps);
  /// True while the processor's translation of the page backs off: the
  /// request for the block at \p pa is declined (one fewer to decline),
  /// and its profile counter counts again while the back-off has restarts
  /// left; past them the block's slot loses its counter.
  bool declineTranslation(int cpu, uint64_t pa);
  /// False when the processor's fragments on the page are known to cover
  /// no byte from \p first to \p last (physical addresses), without the
  /// page lock: on the processor's own thread, as its stores come.
  bool fragmentsMayCover(int cpu, uint64_t first, uint64_t last) const;
  /// Adds the guest code of the processor's fragment, once its length is
  /// known, to the granules its stores are checked against.
  void coverFragment(int cpu, const memory::CodeFragment &fragment);
  /// True when every translated-code fragment of the page passes its
  /// checksum; a page without fragments passes.
  bool validateCRC() const;
  /// Lists the processor's fragments and their links on standard error.
  void printBlockGraph(int cpu) const;

  // The record, in the order the memory space and processors share.
  uint64_t PhysicalAddress = 0;
  DeviceMapT DeviceMap;
  vorn_MemSpace *Owner = nullptr;
  uint32_t Word32 = 0;
  /// Attribute bits set, counted per byte and bit: nonzero while any byte
  /// of the page carries an attribute.
  uint64_t AttributeCount = 0;
  /// 4096 bytes, made only while the bytes of the page differ; null while
  /// every byte carries UniformAttr.
  std::unique_ptr<uint8_t[]> Attributes;
  /// The attributes of every byte while Attributes is null, so that marking
  /// or clearing a whole page costs the same as one byte.
  uint8_t UniformAttr = 0;
  std::recursive_mutex PageLock;
  /// Per processor: set 0 and set 1, made when the processor first gets an
  /// array on the page, so that an unused page stays small.
  std::vector<std::unique_ptr<std::array<IR, 2>>> IRSets;
  uint64_t Word64 = 0;
  uint32_t Marks : 3;
  uint32_t Flag : 1;
  std::atomic<uint64_t> IRPresentMask{0};
  std::atomic<uint8_t> Dirty{0};
  /// Per processor, grown when a processor first keeps a fragment here:
  /// physical address to fragment. Node-based: links point into it.
  std::vector<std::unordered_map<uint64_t, memory::CodeFragment>> Fragments;
  /// Per processor, the 64-byte granules of the page (bit g: bytes 64g to
  /// 64g + 63) that the guest code of its fragments may cover, so that a
  /// store to the page's data looks at no fragment. Bits may outlive their
  /// fragment; the set is worked out again from Fragments while Stale.
  struct FragmentCover {
    uint64_t Granules = 0;
    bool Stale = true;
  };
  std::vector<FragmentCover> Covers;
  /// Per processor, made with Covers: the back-off of its translation of
  /// the page while the page's code keeps being rewritten.
  struct TranslationBackOff {
    uint32_t Rewrites = 0; ///< of decoded code, close together
    int64_t LastRewrite = 0; ///< the processor's step at the last one
    uint32_t Declines = 0; ///< requests still to decline; 0: none
    uint32_t Restarts = 0; ///< declined counters still to restart
    uint32_t Level = 0;    ///< back-offs so far, capped
  };
  std::vector<TranslationBackOff> BackOffs;
  /// Set while the page waits in its memory space's DeferredDrops.
  std::atomic<uint8_t> DropQueued{0};
  /// The processors that may hold the page in the write part of their
  /// address-translation cache, whose stores there reach the host page and
  /// not the memory space: set by the memory space when it hands a
  /// processor's write the host page, cleared when it empties those
  /// entries. A bit may outlive its entries.
  std::atomic<uint64_t> WriteCachedMask{0};

private:
  /// The rewrite count of noteCodeRewrite and noteCodeDrop; a rewrite
  /// counts only while the processor keeps a translation of the page when
  /// \p onlyWhileTranslated is set.
  uint64_t countTowardBackOff(int cpu, memory::CodeFragmentManager &cfm,
                              int64_t steps, bool onlyWhileTranslated);
  /// The processor's granules, worked out again when stale.
  FragmentCover &cover(int cpu);
  /// The processor's handler number of a pseudo-operation kind (0 without
  /// an owner).
  uint32_t handler(int cpu, PseudoOpKind kind) const;
  /// The slot's entry, or null when the array or the slot does not exist.
  ext_ir_t *entry(int cpu, unsigned flags, uint16_t slot) const;
  DisplacedEntries &displaced(int cpu, unsigned flags, uint16_t slot);
  /// Puts an attribute check in front of the slot entry \p e.
  void putAttribCheck(int cpu, unsigned flags, uint16_t slot, ext_ir_t *e);
  void addChained(PseudoOpKind kind, int cpu, unsigned flags, uint16_t slot,
                  uint32_t param);
  void removeChained(PseudoOpKind kind, int cpu, unsigned flags,
                     uint16_t slot);
  void addTrampolineKind(PseudoOpKind kind, int cpu, unsigned flags,
                         uint16_t slot, uint64_t address);
  void removeTrampolineKind(PseudoOpKind kind, int cpu, unsigned flags,
                            uint16_t slot);
  /// Drops the irToPage entry of an array that is about to go.
  void unregisterArray(int cpu, const ext_ir_t *array);
  /// Makes the per-byte array from UniformAttr, for a change to part of
  /// the page.
  void materialiseAttributes();
  /// invalidateAtc(0, 0, 0) on every processor of the owner.
  void invalidateOwnerAtcs();
  /// Calls \p fn(cpu, flags, slot) for every slot of an existing array that
  /// covers a byte of [begin, end), so that attribute changes cost nothing
  /// per byte for processors without arrays on the page.
  void forEachCoveringSlot(
      unsigned begin, unsigned end,
      const std::function<void(int, unsigned, uint16_t)> &fn);
};

} // namespace vorn

#endif
