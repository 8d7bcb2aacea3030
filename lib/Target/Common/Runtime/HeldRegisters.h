//===- HeldRegisters.h - Guest registers in host registers ------*- C++ -*-===//
//
// A host register that an instruction loaded a guest register into, or
// made a guest register's new value in, holds that value until it is
// written again. The table remembers those, so that a later instruction
// of the same run reads the host register instead of the record. A value
// made in a host register may stay there, dirty, without its store: the
// record has it only once the entry is written back. Every way out of the
// code the run is in writes the dirty entries back first: an exit, a call
// out (emitCpuUpdateForCall, so that a trap, a device or the run loop sees
// the record current), an instruction that reads or writes the record
// itself, and a write of the host register that holds one. So a guest
// register that the table does not hold is current in the record.
//
// Only the instructions emitted from their semantics (and the multiply
// and branch emitters, which follow the same rules) read and make
// entries; the block loop writes back and forgets the table before any
// other instruction (BTTargetInfo::keepsHeldRegisters), and forgets it
// after one; before jmpl it only stores the dirty entries, as the jump
// reads its sources from the clean table (readsHeldRegisters). A
// conditional branch, which writes no guest register, keeps the table
// where it has decided its way, less the host registers its test wrote,
// for each of its ways out: its delay slot, which is emitted
// on both ways, starts from that table on each, and each way's exit
// writes back what its own table leaves dirty. The slow path of a memory
// access, whose call out may clobber host registers and lets a device
// write guest registers, loads every held register from the record again
// before it rejoins the fast path.
//
// A block whose taken exit is its own start (a loop) carries the table
// round: its code enters the loop with a table fixed for the loop head,
// loaded from the record before the head, and the way back moves every
// entry to the host register the head has it in.
//
// The emitters' plans fix a colour for every value, and most plans use the
// same few registers, so each instruction would write over what the one
// before it left. A holdable colour gets its host when the instruction
// first makes a value in it: one that holds no guest register read later
// in the run (nextRead) nor by the instruction itself, and preferably no
// dirty one (which costs a store); the colour's own register when it can
// be; failing those, the one whose next read is farthest. A value read in
// place takes no host. A plan's colours stay distinct, and a host register
// outside the holdable set keeps its colour. A loop may keep its step
// count in a holdable register that its code leaves alone (reserved):
// no colour takes that one, and a plan that finds no host without it
// ends the pass (OutOfHosts), to be emitted again without the reserve;
// one that finds none with every holdable register at hand (its values
// read in place take the rest) ends it too, to be emitted again with no
// guest register held.
// A spare register, which the loop's own code keeps a value in, is left
// out of the plans alike.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_COMMON_RUNTIME_HELDREGISTERS_H
#define VORN_TARGET_COMMON_RUNTIME_HELDREGISTERS_H

#include "vorn/Assert.h"

#include <emmintrin.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>

namespace emugen {

class HeldRegisters {
public:
  static constexpr unsigned GuestCount = 32;
  static constexpr int None = -1;

  /// A plan found no host register while one is reserved.
  struct OutOfHosts : std::runtime_error {
    OutOfHosts() : std::runtime_error("no host register for a colour") {}
  };
  /// The host register that no colour takes, or None.
  int reserved = None;
  /// Another one, which only the code outside the plans writes, or None.
  int spare = None;
  /// The holdable host registers (bit n for register n) that the code
  /// emitted since the last clear has given to colours or loaded for a
  /// loop head.
  uint16_t touched = 0;

  HeldRegisters() { forgetAll(); }

  /// Whether the instruction being emitted may read and make entries: set
  /// by the block loop.
  bool allowed = false;
  /// Whether an instruction emitted from its semantics is being emitted
  /// where it is allowed: only then is the table true of the code.
  bool active = false;
  /// Set by an instruction that leaves the table true at its end.
  bool kept = false;

  /// Whether host register \p id may hold a guest register: rbx and
  /// r8-r13, the emitters' own registers.
  static constexpr uint16_t HoldableHosts = 1u << 3 | 0x3f00;
  static bool holdable(unsigned id) {
    return id < 16 && (HoldableHosts >> id & 1);
  }

  /// For each guest register, how many instructions after the one being
  /// emitted the next one that reads it comes, in the run that the table
  /// lasts for: Far when none reads it before one writes it. Set by the
  /// block loop.
  static constexpr uint8_t Far = 0xff;
  using Distances = std::array<uint8_t, GuestCount>;
  Distances nextRead = farDistances();
  static Distances farDistances() {
    Distances d;
    d.fill(Far);
    return d;
  }
  /// The guest registers (bit n for register n) that a later instruction
  /// of the run reads.
  uint32_t readSoon() const {
    uint32_t soon = 0;
    for (unsigned g = 1; g < GuestCount; ++g)
      if (nextRead[g] != Far)
        soon |= 1u << g;
    return soon;
  }

  /// Whether a value made in a host register may stay there dirty: set by
  /// the block loop.
  bool deferring = false;

  /// The table at one point of the code.
  struct Table {
    Table() {
      for (int8_t &h : host)
        h = None;
    }
    int8_t host[GuestCount];
    uint32_t dirty = 0;
  };
  Table table() const {
    Table t;
    for (unsigned g = 0; g < GuestCount; ++g)
      t.host[g] = host[g];
    t.dirty = dirty;
    return t;
  }
  void setTable(const Table &t) {
    for (unsigned g = 0; g < GuestCount; ++g)
      host[g] = t.host[g];
    dirty = t.dirty;
  }

  /// Where the code ahead wants the guest registers (a loop head's table,
  /// on the way back to it): a value that becomes one goes there when it
  /// can, as does a value of the instruction that writes only guest
  /// register writtenAlone (set by the block loop).
  Table preferred;
  int writtenAlone = None;

  /// The table kept for the ways of a transfer, if any.
  struct BranchTable {
    Table table;
    bool kept = false;
  };
  BranchTable branchTable() const { return {atBranch, haveAtBranch}; }
  void setBranchTable(const BranchTable &b) {
    atBranch = b.table;
    haveAtBranch = b.kept;
  }

  /// Keeps the table for the ways out of the transfer being emitted.
  void keepForDelaySlot() {
    atBranch = table();
    haveAtBranch = true;
  }
  void dropForDelaySlot() { haveAtBranch = false; }
  /// On a way out of a transfer: the table it kept, if any.
  void enterPath() {
    if (haveAtBranch)
      setTable(atBranch);
  }
  /// Before a delay slot is emitted: the table its transfer kept, if any,
  /// with entries allowed, and \p after read after it; else none.
  void enterDelaySlot(const Distances &after) {
    nextRead = after;
    kept = false;
    allowed = haveAtBranch;
    if (haveAtBranch)
      setTable(atBranch);
    else
      forgetAll();
  }
  /// After a delay slot: the table stays, for its exit to write back.
  void leaveDelaySlot() { allowed = false; }

  /// Prepares the hosts of the holdable colours of \p colours (bit c for
  /// colour c) for the instruction about to be emitted, which reads the
  /// guest registers of \p reads and writes those of \p writes (whose
  /// values it leaves dead unless it reads them); all others keep their
  /// own register. A colour gets its host when the instruction first asks
  /// for it (hostFor), so that a value read in place takes none. Without
  /// \c allowed every colour keeps its register.
  void chooseHosts(uint16_t colours, uint32_t reads, uint32_t writes) {
    for (unsigned c = 0; c < ColourCount; ++c)
      hostOfColour[c] = uint8_t(c);
    plannedHosts = 0xffff;
    if (!allowed) {
      VORN_ASSERT(reserved == None || !(colours >> reserved & 1),
                  "a colour of the reserved host register");
      VORN_ASSERT(spare == None || !(colours >> spare & 1),
                  "a colour of the spare host register");
      touched = uint16_t(touched | colours);
      return;
    }
    dirtyHosts = 0;
    for (unsigned id = 0; id < ColourCount; ++id)
      nearest[id] = Far;
    for (uint32_t left = heldGuests(); left; left &= left - 1) {
      unsigned g = unsigned(__builtin_ctz(left));
      uint8_t d = (reads >> g & 1)    ? 0
                  : (writes >> g & 1) ? Far
                                      : nextRead[g];
      if (d < nearest[host[g]])
        nearest[host[g]] = d;
      if (dirty >> g & 1)
        dirtyHosts = uint16_t(dirtyHosts | 1u << host[g]);
    }
    holdableSet =
        uint16_t(HoldableHosts & ~(reserved == None ? 0u : 1u << reserved) &
                 ~(spare == None ? 0u : 1u << spare));
    for (uint32_t left = colours & HoldableHosts; left; left &= left - 1)
      hostOfColour[__builtin_ctz(left)] = Unassigned;
    plannedHosts = uint16_t(colours & ~holdableSet);
  }
  /// Whether host register \p id is one the instruction has written or
  /// may write; one that is not keeps what it holds through the
  /// instruction.
  bool planned(unsigned id) const { return plannedHosts >> id & 1; }
  /// A value of the instruction is read in place in host register \p id,
  /// which no colour of it may take then.
  void readInPlace(unsigned id) {
    plannedHosts = uint16_t(plannedHosts | 1u << id);
  }
  /// The host register of colour \p colour for this instruction, chosen
  /// now if it has none yet; a stack colour is itself. A value that
  /// becomes guest register \p becomes takes the host that holds only
  /// that, if one does.
  unsigned hostFor(unsigned colour, int becomes = None) {
    if (colour >= ColourCount)
      return colour;
    // The reserve that hostForUnused lent the colour is no place for code.
    if (reserved != None && hostOfColour[colour] == uint8_t(reserved))
      throw OutOfHosts();
    if (hostOfColour[colour] == Unassigned && becomes != None &&
        host[becomes] != None && !planned(unsigned(host[becomes])) &&
        guestsIn(unsigned(host[becomes])) == 1u << becomes) {
      hostOfColour[colour] = uint8_t(host[becomes]);
      plannedHosts = uint16_t(plannedHosts | 1u << host[becomes]);
    }
    // Else the host that the code ahead wants it in, when that holds no
    // value the instruction reads nor one the code ahead wants held.
    int wants = becomes != None ? becomes : writtenAlone;
    if (hostOfColour[colour] == Unassigned && wants != None &&
        preferred.host[wants] != None) {
      unsigned p = unsigned(preferred.host[wants]);
      bool wanted = false;
      for (uint32_t in = guestsIn(p); in; in &= in - 1)
        wanted = wanted || preferred.host[__builtin_ctz(in)] != None;
      if ((holdableSet & ~plannedHosts) >> p & 1 && nearest[p] != 0 &&
          !wanted) {
        hostOfColour[colour] = uint8_t(p);
        plannedHosts = uint16_t(plannedHosts | 1u << p);
      }
    }
    if (hostOfColour[colour] == Unassigned) {
      // A host that holds nothing read later, and nothing dirty: the
      // colour's own first. Else one whose dirty value is read no more (a
      // store), else the one whose next read is farthest (a load then).
      uint32_t free = uint32_t(holdableSet & ~plannedHosts);
      uint32_t dead = 0;
      for (uint32_t left = free; left; left &= left - 1)
        if (nearest[__builtin_ctz(left)] == Far)
          dead |= left & -left;
      int chosen = None;
      if ((free & dead & ~uint32_t(dirtyHosts)) >> colour & 1)
        chosen = int(colour);
      for (uint32_t wanted :
           {free & dead & ~uint32_t(dirtyHosts), free & dead, free})
        if (chosen == None && wanted)
          chosen = __builtin_ctz(wanted);
      for (uint32_t left = free; left; left &= left - 1)
        if (nearest[__builtin_ctz(left)] > nearest[chosen])
          chosen = __builtin_ctz(left);
      // The pass ends, to be emitted again without the reserve, or else
      // holding nothing.
      if (chosen == None)
        throw OutOfHosts();
      hostOfColour[colour] = uint8_t(chosen);
      plannedHosts = uint16_t(plannedHosts | 1u << chosen);
    }
    touched = uint16_t(touched | 1u << hostOfColour[colour]);
    return hostOfColour[colour];
  }
  /// The host register of colour \p colour for a value that code may never
  /// use (an operation's result still in its operand's register): the
  /// reserved register when there is one, else one chosen as hostFor
  /// chooses; it counts as touched only once claimHost says code uses it.
  unsigned hostForUnused(unsigned colour) {
    if (colour < ColourCount && reserved != None &&
        hostOfColour[colour] == Unassigned) {
      hostOfColour[colour] = uint8_t(reserved);
      plannedHosts = uint16_t(plannedHosts | 1u << reserved);
      return unsigned(reserved);
    }
    uint16_t before = touched;
    unsigned id = hostFor(colour);
    touched = before;
    return id;
  }
  /// Code is about to use host register \p id, which hostForUnused gave:
  /// the reserved one has no room for it, and the pass ends.
  void claimHost(unsigned id) {
    if (id >= 16)
      return;
    if (int(id) == reserved)
      throw OutOfHosts();
    touched = uint16_t(touched | 1u << id);
  }
  /// Colour \p colour, which has no host yet, takes host register \p id,
  /// whatever holds it.
  void useHost(unsigned colour, unsigned id) {
    VORN_ASSERT(colour < ColourCount && hostOfColour[colour] == Unassigned,
                "");
    hostOfColour[colour] = uint8_t(id);
    plannedHosts = uint16_t(plannedHosts | 1u << id);
    touched = uint16_t(touched | 1u << id);
  }
  /// A mask of colours as the mask of their hosts; a colour without one
  /// yet holds no value.
  uint64_t hostMask(uint64_t colours) const {
    uint64_t hosts = colours & ~uint64_t(0xffff);
    for (unsigned c = 0; c < ColourCount; ++c)
      if ((colours >> c & 1) && hostOfColour[c] != Unassigned)
        hosts |= uint64_t(1) << hostOfColour[c];
    return hosts;
  }

  /// The host register that holds guest register \p guest, or None.
  int hostOf(unsigned guest) const { return active ? host[guest] : None; }
  /// The same whether or not an instruction is being emitted.
  int holder(unsigned guest) const { return host[guest]; }
  /// \p guest, current in the record, is in host register \p id too.
  void hold(unsigned guest, unsigned id) {
    if (active && guest != 0 && holdable(id))
      host[guest] = int8_t(id);
  }
  /// Whether a new value in host register \p id may stay there unstored.
  bool mayHoldDirty(unsigned id) const {
    return deferring && active && holdable(id);
  }
  /// \p guest's new value is in host register \p id only
  /// (mayHoldDirty(id)).
  void holdDirty(unsigned guest, unsigned id) {
    VORN_ASSERT(mayHoldDirty(id) && guest != 0, "");
    host[guest] = int8_t(id);
    dirty |= 1u << guest;
  }
  bool isDirty(unsigned guest) const { return dirty >> guest & 1; }
  /// The guest registers (bit n for register n) held in host register
  /// \p id.
  uint32_t guestsIn(unsigned id) const { return guestsWhere(int8_t(id)); }
  /// The guest registers that some host register holds.
  uint32_t heldGuests() const { return ~guestsWhere(None) & ~1u; }
  /// The guest registers whose record is stale: each is in its holder.
  uint32_t dirtyGuests() const { return dirty; }
  /// The record has every dirty value now.
  void markClean() { dirty = 0; }
  void markClean(unsigned guest) { dirty &= ~(1u << guest); }
  /// Forgets \p guest, whose value is replaced.
  void forget(unsigned guest) {
    host[guest] = None;
    dirty &= ~(1u << guest);
  }
  /// Forgets what host register \p id held, before it is written; a dirty
  /// value there must have been written back.
  void forgetHost(unsigned id) {
    uint32_t guests = guestsIn(id);
    VORN_ASSERT(!(guests & dirty), "a dirty held register is lost");
    for (; guests; guests &= guests - 1)
      host[__builtin_ctz(guests)] = None;
  }
  void forgetAll() {
    VORN_ASSERT(!dirty, "a dirty held register is lost");
    for (int8_t &h : host)
      h = None;
  }
  /// Forgets the table, dirty entries too, where no code of the way being
  /// emitted follows: after a trap that does not return, after an exit.
  void dropAll() {
    dirty = 0;
    forgetAll();
  }

private:
  static constexpr unsigned ColourCount = 16;
  /// The guest registers, %g0 aside, whose entry is \p value, all entries
  /// compared at once: the table is asked that for every value an
  /// instruction makes.
  uint32_t guestsWhere(int8_t value) const {
    static_assert(GuestCount == 32, "two rows of sixteen entries");
    __m128i wanted = _mm_set1_epi8(value);
    __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(host));
    __m128i high =
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(host + 16));
    uint32_t lowBits = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(low, wanted)));
    uint32_t highBits =
        uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(high, wanted)));
    return (lowBits | highBits << 16) & ~1u;
  }
  static constexpr uint8_t Unassigned = 0xff;
  int8_t host[GuestCount];
  uint32_t dirty = 0;
  Table atBranch;
  bool haveAtBranch = false;
  uint16_t plannedHosts = 0xffff;
  /// Of the instruction being emitted: the hosts of dirty guest registers,
  /// the holdable set, and for each host the distance to the next read of
  /// what it holds (0: the instruction reads it).
  uint16_t dirtyHosts = 0, holdableSet = 0;
  uint8_t nearest[ColourCount];
  uint8_t hostOfColour[ColourCount] = {0, 1, 2,  3,  4,  5,  6,  7,
                                       8, 9, 10, 11, 12, 13, 14, 15};
};

} // namespace emugen

#endif // VORN_TARGET_COMMON_RUNTIME_HELDREGISTERS_H
