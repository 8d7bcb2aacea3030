//===- CodeFragment.h - One translated block of one processor ---*- C++ -*-===//
//
// A fragment is the translated host code of the guest block that starts at
// one physical address, for one processor. The page of that address keeps
// it (in a node-based map, so its address is stable until it is erased).
// Fragments link to each other by patching the jump targets stored at their
// exits' patch sites: a patched exit jumps straight into the target's code,
// an unpatched one to the manager's default exit. Links join fragments of
// one page only, so clearing a page never leaves a jump into freed code.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MEMORY_CODEFRAGMENT_H
#define VORN_MEMORY_CODEFRAGMENT_H

#include "vorn/Compiler.h"

#include <cstdint>
#include <ostream>
#include <vector>

namespace vorn {
namespace memory {

class CodeFragmentManager;

class VORN_API CodeFragment {
public:
  struct CodeBlock {
    uint8_t *Data;
    uint64_t Size; ///< the bytes requested
  };

  explicit CodeFragment(uint64_t pa = 0) : PA(pa) {}
  CodeFragment(const CodeFragment &) = delete;
  CodeFragment &operator=(const CodeFragment &) = delete;

  /// Takes a code block of \p size bytes from \p cfm; null when the
  /// manager could not map memory for it.
  uint8_t *reserveCode(int cpu, CodeFragmentManager &cfm, uint64_t size);

  void calculateCRC() { CRC = doCRC(); }
  uint32_t doCRC() const;
  bool validateCRC() const { return doCRC() == CRC; }

  void setTakenTargetFrag(CodeFragment *target);
  void setNotTakenTargetFrag(CodeFragment *target);
  void setCallRetFrag(CodeFragment *target) { CallRet = target; }

  /// Enters \p source in the incoming list; both lie on one page.
  void addLink(CodeFragment *source);
  /// Removes the first occurrence of \p source.
  void removeLink(CodeFragment *source);

  /// With a target (which must have code): the exit jumps into it. With
  /// null: the exit jumps to the default exit.
  void patchTaken(CodeFragmentManager &cfm, CodeFragment *target);
  void patchTaken(CodeFragmentManager *cfm, CodeFragment *target) {
    patchTaken(*cfm, target);
  }
  void patchNotTaken(CodeFragmentManager &cfm, CodeFragment *target);
  void patchNotTaken(CodeFragmentManager *cfm, CodeFragment *target) {
    patchNotTaken(*cfm, target);
  }
  /// Resets the exit to its unlinked way out when \p target is null or is the
  /// exit's target.
  void unpatchTaken(CodeFragmentManager &cfm, CodeFragment *target);
  void unpatchNotTaken(CodeFragmentManager &cfm, CodeFragment *target);

  /// Every fragment that branches here falls back to the default exit.
  void unlinkFragments(CodeFragmentManager &cfm);

  /// Makes the interpreter enter the code at PA, or stop doing so.
  void linkTrampoline(int cpu, CodeFragmentManager &cfm);
  void unlinkTrampoline(int cpu, CodeFragmentManager &cfm);

  /// Writes the host listing of the code and a newline; the data bytes
  /// (DataOffset) as 8-byte words.
  void disassemble(std::ostream &os, uint64_t flags) const;

  uint64_t PA;
  CodeBlock Code = {nullptr, 0};
  CodeFragment *TakenTarget = nullptr;
  CodeFragment *NotTakenTarget = nullptr;
  CodeFragment *CallRet = nullptr;
  uint8_t TakenPatched = 0;
  uint8_t NotTakenPatched = 0;
  std::vector<CodeFragment *> Incoming;
  uint64_t *TakenPatchSite = nullptr;
  uint64_t *NotTakenPatchSite = nullptr;
  /// What each patch site holds unlinked: the exit's own way out of the
  /// code; 0 stands for the manager's DefaultExit.
  uint64_t TakenUnlinked = 0;
  uint64_t NotTakenUnlinked = 0;
  /// The DataSize bytes of Code from DataOffset on hold data (the exit
  /// slots), no instructions.
  uint32_t DataOffset = 0;
  uint32_t DataSize = 0;
  uint64_t CRCLength = 0;
  uint32_t CRC = 0;
  /// The bytes of guest code from PA that the fragment translates; 0 when
  /// it has no code yet.
  uint64_t GuestBytes = 0;
  /// The bytes of guest code just below PA that it translates too.
  uint64_t GuestBytesBefore = 0;
  /// Where in Code an exit of the fragment to itself enters: past what
  /// only an entry from elsewhere needs.
  uint32_t LoopEntry = 0;
  /// Where in Code an exit of another fragment enters: past what only an
  /// entry from outside translated code needs.
  uint32_t LinkedEntry = 0;

  /// Values in host registers by guest register number: the host register
  /// that holds each, current in the record too, or None.
  struct HeldValues {
    static constexpr int8_t None = -1;
    static constexpr unsigned Count = 32;
    HeldValues() {
      for (int8_t &h : Host)
        h = None;
    }
    /// Whether these hold every value that \p wanted holds, where it does.
    bool cover(const HeldValues &wanted) const;
    int8_t Host[Count];
  };
  /// Where in Code an exit that hands over HeldRequired enters, past the
  /// loads of those values; 0 when there is no such entry.
  uint32_t HeldEntry = 0;
  HeldValues HeldRequired;
  /// What each exit slot's exits leave in host registers.
  HeldValues TakenHeld;
  HeldValues NotTakenHeld;

private:
  /// The code address an exit of this fragment to \p target links to,
  /// one that leaves \p held in host registers.
  uint64_t entryFrom(const CodeFragment *target, const HeldValues &held) const;
};

} // namespace memory
} // namespace vorn

#endif
