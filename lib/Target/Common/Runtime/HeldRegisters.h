//===- HeldRegisters.h - Guest registers in host registers ------*- C++ -*-===//
//
// Translated code writes every guest register through to the processor
// record, so the record is always current; a host register that an
// instruction loaded a guest register into, or stored one from, still
// holds that value until it is written again. The table remembers those,
// so that a later instruction of the same straight run reads the host
// register instead of the record.
//
// Only the instructions emitted from their semantics read and make
// entries: every host register they write is a colour of their plan, and
// each colour's entries are forgotten as its value is made. Every other
// instruction ends the run. A conditional branch, which writes no guest
// register, keeps the table where it has decided its way, less the host
// registers its test wrote, for its delay slot, which is emitted on both
// ways and starts from that table on each; after it the run ends. The slow path of a memory access, whose call out may clobber host
// registers and lets a device write guest registers, loads every held
// register from the record again before it rejoins the fast path.
//
// The emitters' plans fix a colour for every value, and most plans use the
// same few registers, so each instruction would write over what the one
// before it left. Before an instruction is emitted its holdable colours are
// given hosts that hold no guest register read later in the run (readSoon)
// nor by the instruction itself: the colour's own register when it can be,
// else another holdable one. A plan's colours stay distinct, and a host
// register outside the holdable set keeps its colour.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_COMMON_RUNTIME_HELDREGISTERS_H
#define VORN_TARGET_COMMON_RUNTIME_HELDREGISTERS_H

#include <cstdint>

namespace emugen {

class HeldRegisters {
public:
  static constexpr unsigned GuestCount = 32;
  static constexpr int None = -1;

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
  static bool holdable(unsigned id) { return id == 3 || (id >= 8 && id <= 13); }

  /// Keeps the table for the delay slot of the transfer being emitted.
  void keepForDelaySlot() {
    for (unsigned g = 0; g < GuestCount; ++g)
      atBranch[g] = host[g];
    haveAtBranch = true;
  }
  void dropForDelaySlot() { haveAtBranch = false; }
  /// Before a delay slot is emitted: the table its transfer kept, if any,
  /// with entries allowed; else none.
  void enterDelaySlot() {
    readSoon = 0;
    kept = false;
    allowed = haveAtBranch;
    for (unsigned g = 0; g < GuestCount; ++g)
      host[g] = haveAtBranch ? atBranch[g] : int8_t(None);
  }
  void leaveDelaySlot() {
    forgetAll();
    allowed = false;
  }

  /// Guest registers (bit n for register n) that the instructions after
  /// the one being emitted read before the run ends: set by the block loop.
  uint32_t readSoon = 0;

  /// Gives the holdable colours of \p colours (bit c for colour c) their
  /// hosts for the instruction about to be emitted, which reads the guest
  /// registers of \p reads; all others keep their own register. Without
  /// \c allowed every colour keeps its register.
  void chooseHosts(uint16_t colours, uint32_t reads) {
    for (unsigned c = 0; c < ColourCount; ++c)
      hostOfColour[c] = uint8_t(c);
    plannedHosts = 0xffff;
    if (!allowed)
      return;
    uint16_t keep = 0, holdableSet = 0;
    for (unsigned g = 1; g < GuestCount; ++g)
      if (host[g] != None && ((readSoon | reads) >> g & 1))
        keep = uint16_t(keep | 1u << host[g]);
    for (unsigned id = 0; id < ColourCount; ++id)
      if (holdable(id))
        holdableSet = uint16_t(holdableSet | 1u << id);
    uint16_t taken = uint16_t(colours & ~holdableSet);
    for (unsigned c = 0; c < ColourCount; ++c) {
      if (!(colours >> c & 1) || !holdable(c))
        continue;
      int chosen = None;
      if (!((keep | taken) >> c & 1))
        chosen = int(c);
      for (unsigned id = 0; chosen == None && id < ColourCount; ++id)
        if ((holdableSet & ~keep & ~taken) >> id & 1)
          chosen = int(id);
      for (unsigned id = 0; chosen == None && id < ColourCount; ++id)
        if ((holdableSet & ~taken) >> id & 1)
          chosen = int(id);
      hostOfColour[c] = uint8_t(chosen);
      taken = uint16_t(taken | 1u << chosen);
    }
    plannedHosts = uint16_t(hostMask(colours));
  }
  /// Whether host register \p id is one the instruction's plan may write;
  /// one that is not keeps what it holds through the instruction.
  bool planned(unsigned id) const { return plannedHosts >> id & 1; }
  /// The host register of colour \p colour for this instruction; a stack
  /// colour is itself.
  unsigned hostFor(unsigned colour) const {
    return colour < ColourCount ? hostOfColour[colour] : colour;
  }
  /// A mask of colours as the mask of their hosts.
  uint64_t hostMask(uint64_t colours) const {
    uint64_t hosts = colours & ~uint64_t(0xffff);
    for (unsigned c = 0; c < ColourCount; ++c)
      if (colours >> c & 1)
        hosts |= uint64_t(1) << hostOfColour[c];
    return hosts;
  }

  /// The host register that holds guest register \p guest, or None.
  int hostOf(unsigned guest) const { return active ? host[guest] : None; }
  void hold(unsigned guest, unsigned id) {
    if (active && guest != 0 && holdable(id))
      host[guest] = int8_t(id);
  }
  void forget(unsigned guest) { host[guest] = None; }
  /// Forgets what host register \p id held, before it is written.
  void forgetHost(unsigned id) {
    for (int8_t &h : host)
      if (h == int(id))
        h = None;
  }
  void forgetAll() {
    for (int8_t &h : host)
      h = None;
  }

private:
  static constexpr unsigned ColourCount = 16;
  int8_t host[GuestCount];
  int8_t atBranch[GuestCount];
  bool haveAtBranch = false;
  uint16_t plannedHosts = 0xffff;
  uint8_t hostOfColour[ColourCount] = {0, 1, 2,  3,  4,  5,  6,  7,
                                       8, 9, 10, 11, 12, 13, 14, 15};
};

} // namespace emugen

#endif // VORN_TARGET_COMMON_RUNTIME_HELDREGISTERS_H
