//===- HitTracking.h - What rax and rcx hold along emitted code -*- C++ -*-===//
//
// The assembler of translated code follows, along every path of the code
// it emits, whether rcx and rax still hold what a data access's hit left
// there: the datum's offset in the page data and the page data. A later
// access of the same table and size whose address is made in the same way
// from host registers that nothing between wrote then tests rcx alone.
//
// At each point the code is in one of four states: no path arrives (after
// an unconditional jump); rcx has the upper bits set that every tag mask
// tests, so that an access testing it goes its own way (a miss path's end,
// Poisoned); an access's hit, named by its key; anything (Unknown). The
// state after an instruction is Unknown unless it is one of a few plain
// ones that name neither rax nor rcx; one of those that writes a register
// the key's address reads makes it Unknown too. A call is not one of them.
//
// A label takes the meet of the jumps to it emitted before it is bound and
// of the code falling into it; one whose address is taken (an entry from
// elsewhere, a slot), and one that nothing reaches yet, takes Unknown. A
// jump emitted after its label is bound must bring what the label took;
// where it does not, the code is marked unsound and the block is emitted
// again without the tests (hitsDisabled). Code that jumps back to a label
// it binds forgets the hit before it binds it.
//
// It also counts what it emits (instructions, labels bound, sections
// entered, padding and data), so that an emitter that has just made the
// host flags from a register's value can learn, when it would test that
// register, that nothing came between: the test is then left out.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_COMMON_RUNTIME_HITTRACKING_H
#define VORN_TARGET_COMMON_RUNTIME_HITTRACKING_H

#include <asmjit/x86.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace emugen {

/// A data access's table, size and address sum: the host registers (none
/// as 0xff) and displacement that make the address.
struct AccessKey {
  bool store = false;
  uint8_t size = 0;
  uint8_t base = 0xff;
  uint8_t index = 0xff;
  uint8_t shift = 0;
  int32_t displacement = 0;
  bool operator==(const AccessKey &o) const {
    return store == o.store && size == o.size && base == o.base &&
           index == o.index && shift == o.shift &&
           displacement == o.displacement;
  }
  bool reads(unsigned id) const { return id == base || id == index; }
};

struct HitState {
  enum Kind : uint8_t { Unreachable, Poisoned, Hit, Unknown } kind = Unknown;
  AccessKey key;
  bool operator==(const HitState &o) const {
    return kind == o.kind && (kind != Hit || key == o.key);
  }
};

/// The state of the paths that meet: \p a's and \p b's.
HitState meetHits(const HitState &a, const HitState &b);

class HitTrackingAssembler : public asmjit::x86::Assembler {
public:
  /// For a new block: Unknown at its start, no labels known, sound.
  void startTracking();
  /// Whether rcx and rax hold the hit of an access of \p key here.
  bool holdsHit(const AccessKey &key) const {
    return !hitsDisabled && state.kind == HitState::Hit && state.key == key;
  }
  /// The code that follows holds the hit of an access of \p key.
  void setHit(const AccessKey &key) { state = {HitState::Hit, key}; }
  /// rcx or rax is about to change.
  void forget() { state = HitState(); }
  /// rcx was just given its upper bits set.
  void setPoisoned() { state = {HitState::Poisoned, AccessKey()}; }
  /// \p label is entered from code the tracker does not see.
  void markEntry(const asmjit::Label &label);
  /// An instruction's code starts here, where no jump leads: as where a
  /// label is bound, code that no path reaches counts as reached from
  /// elsewhere.
  void startInstruction() {
    if (state.kind == HitState::Unreachable)
      state = HitState();
  }
  /// The instruction just emitted made the host flags from the value of
  /// host register \p reg: ZF and SF as a test of it would, and where
  /// \p clean all of the flags that a test defines. Only a 32-bit
  /// register's count.
  void flagsMadeFrom(const asmjit::x86::Gp &reg, bool clean) {
    if (reg.isGpd())
      flags = {emitted, reg.id(), clean};
  }
  /// Whether the host flags are still so made from the 32-bit register
  /// \p reg, with all the test's flags where \p clean: nothing was
  /// emitted since.
  bool flagsStillFrom(const asmjit::x86::Gp &reg, bool clean) const {
    return flags.at == emitted && reg.isGpd() && flags.reg == reg.id() &&
           (flags.clean || !clean);
  }
  /// A jump came to a label with less than the label took.
  bool unsound = false;
  /// The block is emitted with no access testing another's hit.
  bool hitsDisabled = false;
  /// The code is followed but not encoded: a pass of a block whose code
  /// is thrown away, which only decides how the next pass goes. Labels
  /// are the tracker's own, past those of the code holder, and their
  /// states are followed as when encoding.
  bool dry = false;

  /// A label of the code holder; followed dry, one of the tracker's own.
  asmjit::Label newLabel() override;
  asmjit::Error _emit(asmjit::InstId instId, const asmjit::Operand_ &o0,
                      const asmjit::Operand_ &o1, const asmjit::Operand_ &o2,
                      const asmjit::Operand_ *opExt) override;
  asmjit::Error bind(const asmjit::Label &label) override;
  asmjit::Error section(asmjit::Section *section) override;
  asmjit::Error align(asmjit::AlignMode alignMode,
                      uint32_t alignment) override;
  asmjit::Error embed(const void *data, size_t dataSize) override;
  asmjit::Error embedLabel(const asmjit::Label &label,
                           size_t dataSize = 0) override;
  asmjit::Error embedLabelDelta(const asmjit::Label &label,
                                const asmjit::Label &base,
                                size_t dataSize = 0) override;

private:
  struct LabelState {
    bool bound = false;
    bool entry = false;
    /// The meet of the jumps before the bind; the state it took after.
    HitState arriving{HitState::Unreachable, AccessKey()};
    HitState taken;
  };
  LabelState &labelState(uint32_t id);
  void jumpTo(uint32_t id);
  /// What a label or memory operand of an instruction (a jump or not)
  /// does to the state \p after it.
  void followAddress(const asmjit::Operand_ &op, bool jump, HitState &after);
  /// What the instruction being emitted does to the state.
  void follow(asmjit::InstId instId, const asmjit::Operand_ &o0,
              const asmjit::Operand_ &o1, const asmjit::Operand_ &o2,
              const asmjit::Operand_ *opExt);

  HitState state;
  /// What was emitted so far, and the flags' making at its count.
  uint64_t emitted = 0;
  struct {
    uint64_t at = ~uint64_t(0);
    unsigned reg = 0;
    bool clean = false;
  } flags;
  std::vector<LabelState> labels;
  /// The entries of labels that belong to the block being emitted.
  uint32_t labelsUsed = 0;
  /// The labels made while following dry.
  uint32_t dryLabels = 0;
  /// The state at the end of each section left, by section id: whether
  /// it was left, and what it held.
  std::vector<std::pair<bool, HitState>> sectionEnds;
};

} // namespace emugen

#endif
