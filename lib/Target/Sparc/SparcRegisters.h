//===- SparcRegisters.h - Register helpers of the instruction semantics ---===//
//
// Integer registers go through the current window's row of the window map,
// floating-point registers are 32-bit cells paired for doubles (high word
// in the even register), and the PSR is kept apart from its condition
// codes, which live in the header's HostFlags in the host's flag positions.
// The helpers only move the window; overflow and underflow checks belong to
// SAVE and RESTORE.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_SPARCREGISTERS_H
#define VORN_TARGET_SPARC_SPARCREGISTERS_H

#include "Target/Sparc/SparcCpu.h"
#include "Target/Sparc/SparcStateRegisters.h"

#include <cstddef>
#include <cstdint>

// Condition-code bits in HostFlags.
constexpr uint64_t HostFlagC = 1u << 0;
constexpr uint64_t HostFlagZ = 1u << 6;
constexpr uint64_t HostFlagN = 1u << 7;
constexpr uint64_t HostFlagV = 1u << 11;

// PSR fields.
constexpr uint32_t PsrCwpMask = 0x1f;
constexpr uint32_t PsrEt = 1u << 5;
constexpr uint32_t PsrPs = 1u << 6;
constexpr uint32_t PsrS = 1u << 7;
constexpr uint32_t PsrEf = 1u << 12;
constexpr uint32_t PsrIccMask = 0x00f00000;
/// What a PSR write takes from the value: CWP 2..0, ET, PS, S, PIL, EF.
constexpr uint32_t PsrWritable = 0x00001fe7;
/// What a PSR write keeps of the stored word (icc excluded).
constexpr uint32_t PsrKept = 0xff0fe018;

// FSR fields: shift and width.
struct FsrField {
  unsigned Shift, Width;
  constexpr uint32_t mask() const { return ((1u << Width) - 1) << Shift; }
};
constexpr FsrField FsrRD{30, 2}, FsrTEM{23, 5}, FsrNS{22, 1}, FsrVer{17, 3},
    FsrFtt{14, 3}, FsrQne{13, 1}, FsrFcc{10, 2}, FsrAexc{5, 5}, FsrCexc{0, 5};

namespace vorn {
namespace sparc {

/// The HostFlags form of the icc bits of a PSR value.
inline uint64_t iccToHostFlags(uint32_t psr) {
  return (psr & (1u << 23) ? HostFlagN : 0) | (psr & (1u << 22) ? HostFlagZ : 0) |
         (psr & (1u << 21) ? HostFlagV : 0) | (psr & (1u << 20) ? HostFlagC : 0);
}

/// The icc bits (23..20) of HostFlags.
inline uint32_t hostFlagsToIcc(uint64_t flags) {
  return (flags & HostFlagN ? 1u << 23 : 0) | (flags & HostFlagZ ? 1u << 22 : 0) |
         (flags & HostFlagV ? 1u << 21 : 0) | (flags & HostFlagC ? 1u << 20 : 0);
}

/// Builds the window map and points gpr_map_win at window 0.
void buildWindowMap(cpu_t *cpu);
/// The CRC-32 of the window map's bytes.
uint32_t windowMapCrc(const cpu_t *cpu);

/// Points gpr_map_win at window \p cwp, which PSR.CWP holds.
inline void selectWindow(cpu_t *cpu, uint32_t cwp) {
  cpu->gpr_map_win = cpu->gpr_map[cwp & (SparcWindows - 1)];
}
inline void selectWindow(cpu_t *cpu) {
  selectWindow(cpu, cpu->psr);
}

/// The write twin of window-map row \p row (gpr_write_map's row of the same
/// window), addressed from the row itself.
inline uint32_t *const *writeRowOf(uint32_t *const *row) {
  return reinterpret_cast<uint32_t *const *>(
      reinterpret_cast<const char *>(row) +
      (offsetof(cpu_t, gpr_write_map) - offsetof(cpu_t, gpr_map)));
}

/// The full PSR, condition codes included.
inline uint32_t getPsr(const cpu_t *cpu) {
  return cpu->psr | hostFlagsToIcc(cpu->Super.HostFlags);
}

} // namespace sparc
} // namespace vorn

// --- Integer registers

inline uint32_t __emu_getgpr(cpu_t *cpu, unsigned r) {
  return *cpu->gpr_map_win[r];
}
inline void __emu_setgpr(cpu_t *cpu, unsigned r, uint32_t v) {
  if (r != 0)
    *cpu->gpr_map_win[r] = v;
}
inline void emu__forceSetReg(cpu_t *cpu, unsigned r, uint32_t v) {
  *cpu->gpr_map_win[r] = v;
}
inline uint64_t __emu_getgpr64(cpu_t *cpu, unsigned r) {
  return uint64_t(__emu_getgpr(cpu, r)) << 32 | __emu_getgpr(cpu, r + 1);
}
/// r 0 changes only %g1.
inline void __emu_setgpr64(cpu_t *cpu, unsigned r, uint64_t v) {
  __emu_setgpr(cpu, r, uint32_t(v >> 32));
  __emu_setgpr(cpu, r + 1, uint32_t(v));
}

// --- Floating-point registers

inline uint32_t __emu_getfpr(cpu_t *cpu, unsigned f) { return cpu->fprs[f]; }
inline void __emu_setfpr(cpu_t *cpu, unsigned f, uint32_t v) {
  cpu->fprs[f] = v;
}
inline uint64_t __emu_getfpr64(cpu_t *cpu, unsigned f) {
  return uint64_t(cpu->fprs[f]) << 32 | cpu->fprs[f + 1];
}
inline void __emu_setfpr64(cpu_t *cpu, unsigned f, uint64_t v) {
  cpu->fprs[f] = uint32_t(v >> 32);
  cpu->fprs[f + 1] = uint32_t(v);
}

// --- Ancillary state registers

inline uint32_t emu__sparcGetAsr(cpu_t *cpu, unsigned i) { return cpu->asr[i]; }
inline void emu__sparcSetAsr(cpu_t *cpu, unsigned i, uint32_t v) {
  cpu->asr[i] = v;
}
inline uint32_t emu__sparcGetY32(cpu_t *cpu) { return cpu->asr[0]; }
inline uint64_t emu__sparcGetY64(cpu_t *cpu) { return cpu->asr[0]; }
inline void emu__sparcSetY(cpu_t *cpu, uint32_t v) { cpu->asr[0] = v; }

// --- TBR and WIM

inline uint32_t emu__sparcGetTbr(cpu_t *cpu) { return cpu->tbr; }
inline void emu__sparcSetTbr(cpu_t *cpu, uint32_t v) { cpu->tbr = v; }
inline void emu__sparcSetTbrTt(cpu_t *cpu, uint32_t tt) {
  cpu->tbr = (cpu->tbr & ~0xfffu) | (tt << 4);
}
inline uint32_t emu__sparcGetWim(cpu_t *cpu) { return cpu->wim; }
inline void emu__sparcSetWim(cpu_t *cpu, uint32_t v) {
  cpu->wim = v & ((1u << SparcWindows) - 1);
}

// --- FSR

inline uint32_t fsrField(const cpu_t *cpu, FsrField f) {
  return (cpu->fsr & f.mask()) >> f.Shift;
}
/// The value must already fit the field.
inline void setFsrField(cpu_t *cpu, FsrField f, uint32_t v) {
  cpu->fsr = (cpu->fsr & ~f.mask()) | (v << f.Shift);
}

// The whole FSR and its fields are read and written through the exported
// helpers of SparcStateRegisters.h.

// --- PSR

/// Sends "vorn.modeSwitch" {old, new} when it is enabled.
void emu__callModeSwitchNotifyer(cpu_t *cpu, uint32_t oldMode, uint32_t newMode);
/// The PSR write rule with the new icc already in HostFlags' place: a
/// change of S is notified first (with the old PSR still readable), then
/// icc goes to HostFlags, the writable bits are stored and the window row
/// follows CWP. Always inline, also into the interpreter's loop, which
/// the compiler would not grow: every trap and RETT writes the PSR.
inline __attribute__((always_inline)) void
emu__sparcWritePsr(cpu_t *cpu, uint32_t value, uint64_t hostFlags) {
  uint32_t oldS = (cpu->psr & PsrS) ? 1 : 0;
  uint32_t newS = (value & PsrS) ? 1 : 0;
  if (oldS != newS)
    emu__callModeSwitchNotifyer(cpu, oldS, newS);
  cpu->Super.HostFlags = hostFlags;
  cpu->psr = (cpu->psr & PsrKept) | (value & PsrWritable);
  vorn::sparc::selectWindow(cpu);
}
/// The PSR write rule, icc taken from \p value.
inline void emu__sparcSetPsr(cpu_t *cpu, uint32_t value) {
  emu__sparcWritePsr(cpu, value, vorn::sparc::iccToHostFlags(value));
}
/// The same write with icc as it stands (as a write of getPsr's icc would
/// leave it, but without the trip through the PSR's bits): trap entry and
/// RETT change no condition code. \p value's icc bits are ignored.
inline __attribute__((always_inline)) void
emu__sparcSetPsrKeepingIcc(cpu_t *cpu, uint32_t value) {
  emu__sparcWritePsr(cpu, value,
                     cpu->Super.HostFlags &
                         (HostFlagN | HostFlagZ | HostFlagV | HostFlagC));
}

inline uint32_t emu__sparcGetPsrEt(cpu_t *cpu) { return (cpu->psr >> 5) & 1; }
inline uint32_t emu__sparcGetPsrPs(cpu_t *cpu) { return (cpu->psr >> 6) & 1; }
inline uint32_t emu__sparcGetPsrEf(cpu_t *cpu) { return (cpu->psr >> 12) & 1; }
inline uint8_t emu__sparcGetPsrCwp8(cpu_t *cpu) {
  return uint8_t(cpu->psr & PsrCwpMask);
}
inline uint32_t emu__sparcGetPsrN(cpu_t *cpu) {
  return (cpu->Super.HostFlags & HostFlagN) ? 1 : 0;
}
inline uint32_t emu__sparcGetPsrZ(cpu_t *cpu) {
  return (cpu->Super.HostFlags & HostFlagZ) ? 1 : 0;
}
inline uint32_t emu__sparcGetPsrV(cpu_t *cpu) {
  return (cpu->Super.HostFlags & HostFlagV) ? 1 : 0;
}
inline uint32_t emu__sparcGetPsrC(cpu_t *cpu) {
  return (cpu->Super.HostFlags & HostFlagC) ? 1 : 0;
}

inline void emu__sparcSetPsrIcc(cpu_t *cpu, uint32_t n, uint32_t z, uint32_t v,
                                uint32_t c) {
  cpu->Super.HostFlags = (n ? HostFlagN : 0) | (z ? HostFlagZ : 0) |
                         (v ? HostFlagV : 0) | (c ? HostFlagC : 0);
}

inline void setHostFlag(cpu_t *cpu, uint64_t flag, uint32_t on) {
  cpu->Super.HostFlags = on ? (cpu->Super.HostFlags | flag)
                            : (cpu->Super.HostFlags & ~flag);
}
inline void emu__sparcSetPsrN(cpu_t *cpu, uint32_t on) {
  setHostFlag(cpu, HostFlagN, on);
}
inline void emu__sparcSetPsrZ(cpu_t *cpu, uint32_t on) {
  setHostFlag(cpu, HostFlagZ, on);
}
inline void emu__sparcSetPsrV(cpu_t *cpu, uint32_t on) {
  setHostFlag(cpu, HostFlagV, on);
}
/// The carry.
inline void emu__sparcSetPsrO(cpu_t *cpu, uint32_t on) {
  setHostFlag(cpu, HostFlagC, on);
}

// --- Windows

inline uint32_t emu__sparcCwpInc(uint32_t cwp) {
  return (cwp + 1) & (SparcWindows - 1);
}
inline uint32_t emu__sparcCwpDec(uint32_t cwp) {
  return (cwp - 1) & (SparcWindows - 1);
}
/// The RESTORE direction.
inline void emu__sparcIncCwp(cpu_t *cpu) {
  uint32_t psr = vorn::sparc::getPsr(cpu);
  emu__sparcSetPsr(cpu, (psr & ~PsrCwpMask) | emu__sparcCwpInc(psr & PsrCwpMask));
}
/// The SAVE direction.
inline void emu__sparcDecCwp(cpu_t *cpu) {
  uint32_t psr = vorn::sparc::getPsr(cpu);
  emu__sparcSetPsr(cpu, (psr & ~PsrCwpMask) | emu__sparcCwpDec(psr & PsrCwpMask));
}

#endif
