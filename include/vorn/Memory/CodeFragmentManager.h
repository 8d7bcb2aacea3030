//===- CodeFragmentManager.h - Executable memory for translated code -*- C++ -*-===//
//
// One manager per memory space hands out blocks of executable host memory
// from free lists of power-of-two size classes (8 bytes to 64 KiB). Each
// class grows by whole 8 MiB regions, mapped readable, writable and
// executable when the class first needs one, so that a memory space that
// never translates code maps none; blocks never change class and regions
// are unmapped with the manager. Allocation and release take the manager's
// lock and cost O(1). Fragment records live on the pages of their
// addresses; the manager finds the page through its memory space.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MEMORY_CODEFRAGMENTMANAGER_H
#define VORN_MEMORY_CODEFRAGMENTMANAGER_H

#include "vorn/Compiler.h"
#include "vorn/Memory/CodeFragment.h"
#include "vorn/Memory/PDCIface.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

struct vorn_MemSpace;

namespace vorn {
namespace memory {

constexpr unsigned kFragmentLists = 17;
constexpr unsigned kSmallestFragmentClass = 3;
constexpr uint64_t kFragmentRegionSize = 0x800000;

/// The size class of a block of \p size bytes: 3 up to 8 bytes, else
/// ceil(log2(size)). \p size must not be 0.
VORN_API unsigned sizeToIndex(uint64_t size);

class VORN_API CodeFragmentManager {
public:
  explicit CodeFragmentManager(vorn_MemSpace *ms);
  ~CodeFragmentManager();
  CodeFragmentManager(const CodeFragmentManager &) = delete;
  CodeFragmentManager &operator=(const CodeFragmentManager &) = delete;

  /// An anonymous shared mapping, executable when \p exec; null (after an
  /// error naming the reason) when the kernel refuses it.
  static uint8_t *allocRaw(uint64_t len, bool exec);
  static void freeRaw(uint64_t len, uint8_t *block);

  /// A block of at least \p size bytes whose first \p size bytes are zero;
  /// null above 64 KiB or when no memory could be mapped.
  uint8_t *allocTextFragment(int cpu, uint64_t size);
  void freeTextFragment(int cpu, uint8_t *block, uint64_t size);
  /// Frees the block of a dropped fragment of processor \p cpu, which may
  /// be running it still, when that processor next asks for a block: the
  /// processors of other threads do not get it before.
  void retireTextFragment(int cpu, uint8_t *block, uint64_t size);
  /// Frees every retired block; only while no processor runs.
  void releaseRetired();

  /// The fragment of \p pa, made empty when there is none; the memory
  /// space must have a page there.
  CodeFragment *reserveFragment(int cpu, uint64_t pa);
  CodeFragment *findFragment(int cpu, uint64_t pa);
  /// True when a byte from \p pa to \p pa + \p bytes - 1, on one page,
  /// carries a breakpoint.
  bool hasBreakpoint(uint64_t pa, uint64_t bytes);
  /// True when the processor's translation of the page of \p pa backs off
  /// (its code keeps being rewritten): the request for the block at \p pa
  /// is declined, its profile counter counting again (Page.h tells when).
  bool translationHeldBack(int cpu, uint64_t pa);
  /// Tells the fragment's page the guest bytes of its code, set last.
  void coverFragment(int cpu, const CodeFragment &fragment);
  void removeFragment(int cpu, uint64_t pa);
  /// Drops the processor's fragments on the page of \p pa; the code bytes
  /// they held.
  uint64_t clearPageFragments(int cpu, uint64_t pa);
  /// Lists the fragment's host code; false when there is no fragment.
  bool disassemble(int cpu, uint64_t pa, std::ostream &os);

  void setAlternateAsmSyntax() { ListingFlags |= 1; }
  void setDefaultAsmSyntax() { ListingFlags &= uint8_t(~1u); }
  void enableAsmLatency() { ListingFlags |= 2; }
  void disableAsmLatency() { ListingFlags &= uint8_t(~2u); }

  std::mutex Lock;
  /// The host address an exit without a target jumps to.
  uint64_t DefaultExit = 0;
  /// Statistics: bytes handed out (the first also counts reserved code).
  /// Processors on several host threads translate and drop code at once:
  /// CodeBytes changes through the two operations below only.
  uint64_t CodeBytes = 0;
  void countCodeBytes(uint64_t bytes) {
    __atomic_fetch_add(&CodeBytes, bytes, __ATOMIC_RELAXED);
  }
  /// Takes \p bytes off CodeBytes, stopping at 0.
  void uncountCodeBytes(uint64_t bytes) {
    uint64_t held = __atomic_load_n(&CodeBytes, __ATOMIC_RELAXED);
    while (!__atomic_compare_exchange_n(&CodeBytes, &held,
                                        held - std::min(held, bytes), true,
                                        __ATOMIC_RELAXED, __ATOMIC_RELAXED)) {
    }
  }
  uint64_t codeBytes() const {
    return __atomic_load_n(&CodeBytes, __ATOMIC_RELAXED);
  }
  uint64_t BlockBytes = 0;
  /// Goes up each time fragments of any processor are dropped, so that
  /// code which saw no change knows that its own block is still there.
  std::atomic<uint64_t> Drops{0};
  vorn_PDCIfaceRef Trampolines = {nullptr, nullptr};
  std::vector<uint8_t *> Regions;
  uint8_t *FreeLists[kFragmentLists] = {};
  uint8_t ListingFlags = 0;
  vorn_MemSpace *MemSpace;

private:
  /// The not yet handed out part of each class's newest region.
  uint8_t *Cursor[kFragmentLists] = {};
  uint8_t *RegionEnd[kFragmentLists] = {};
  bool ReportedMapFailure = false;
  struct RetiredBlock {
    uint8_t *Block;
    uint64_t Size;
  };
  /// The retired blocks of each processor.
  std::vector<std::vector<RetiredBlock>> Retired;

  /// freeTextFragment with the lock held.
  void freeLocked(uint8_t *block, uint64_t size);
  /// Frees the retired blocks of \p cpu, or of all when \p cpu is -1; with
  /// the lock held.
  void releaseRetiredLocked(int cpu);
};

/// Binds the host disassembler, once: the plug-in, else the built-in one;
/// without either it warns and listings are empty.
VORN_API void initDisassembler();
/// The listing of \p size bytes of host code (flags of
/// vorn_HostDisassembleIface); empty without a disassembler. The first
/// listing binds the disassembler.
VORN_API std::string disassemble(const uint8_t *code, uint64_t size,
                                 uint64_t flags);

} // namespace memory
} // namespace vorn

#endif
