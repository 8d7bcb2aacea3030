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
// instruction ends the run, and so does a transfer with its delay slot,
// which is emitted on two paths: the block loop forgets the table around
// them. The slow path of a memory access, whose call out may clobber host
// registers and lets a device write guest registers, loads every held
// register from the record again before it rejoins the fast path.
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
  /// r8-r14, the emitters' own registers.
  static bool holdable(unsigned id) { return id == 3 || (id >= 8 && id <= 14); }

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
  int8_t host[GuestCount];
};

} // namespace emugen

#endif // VORN_TARGET_COMMON_RUNTIME_HELDREGISTERS_H
