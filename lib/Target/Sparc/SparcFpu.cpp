//===- SparcFpu.cpp - The SPARC floating-point operations -----------------===//

#include "Target/Sparc/SparcFpu.h"

#include "Target/Sparc/SparcRegisters.h"
#include "Target/Sparc/SparcTraps.h"

#include "vorn/Target/SoftFloat.h"

#include <array>
#include <cstring>

namespace sf = vorn::softfloat;

namespace {

// cexc bit -> host (SSE MXCSR) exception bit.
constexpr uint32_t CexcToHost[5] = {
    0x20, // nx: precision
    0x04, // dz: zero divide
    0x10, // uf: underflow
    0x08, // of: overflow
    0x01, // nv: invalid
};

// The index is a 5-bit cexc value and the entry the OR of the host bits of its flags: index 0x11
// (nv and nx) gives 0x01 | 0x20 = 0x21.
constexpr std::array<uint32_t, 32> makeFsrHostMap() {
  std::array<uint32_t, 32> t{};
  for (uint32_t cexc = 0; cexc < 32; ++cexc)
    for (unsigned bit = 0; bit < 5; ++bit)
      if (cexc & (1u << bit))
        t[cexc] |= CexcToHost[bit];
  return t;
}

// The opposite direction, over six host flag bits. Host 0x04 (zero divide) gives cexc bit 1 and
// aexc bit 6, so 0x42. Host bit 0x02 matches no entry of CexcToHost and adds nothing.
constexpr std::array<uint32_t, 64> makeHostFsrMap() {
  std::array<uint32_t, 64> t{};
  for (uint32_t host = 0; host < 64; ++host)
    for (unsigned bit = 0; bit < 5; ++bit)
      if (host & CexcToHost[bit])
        t[host] |= (1u << bit) | (1u << (bit + 5)); // cexc and aexc
  return t;
}

constexpr uint32_t HostControlInit = 0x1F80; // all masked, nearest

sf::RoundingMode roundingOf(const cpu_t *cpu) {
  return sf::RoundingMode(fsrField(cpu, FsrRD));
}

/// Runs \p op with a cleared flag byte and keeps its flags in CExc.
template <class Op> auto flagged(cpu_t *cpu, Op op) {
  uint8_t flags = 0;
  auto result = op(&flags);
  // CExc is overwritten, not accumulated: it describes the last operation alone, and
  // foldFpExceptions does the accumulating into aexc. Readers cast it back to uint8_t before
  // masking.
  cpu->CExc = int8_t(flags);
  return result;
}

/// The same, and the host form of the flags into HostFSRSpill.
template <class Op> auto spilled(cpu_t *cpu, Op op) {
  auto result = flagged(cpu, op);
  // The mask keeps the index within the 32 entries. Overflow with inexact leaves CExc at 0x09,
  // which spills 0x08 | 0x20 = 0x28.
  cpu->HostFSRSpill = cpu->FSRHostMap[uint8_t(cpu->CExc) & 31];
  return result;
}

} // namespace

namespace vorn {
namespace sparc {

// Both tables come from constexpr functions and are constant-initialised, so they are ready before
// a processor can be created from any other static initialiser.
const std::array<uint32_t, 64> HostFSRMap = makeHostFsrMap();
const std::array<uint32_t, 32> FSRHostMap = makeFsrHostMap();

void initFpuState(cpu_t *cpu) {
  cpu->HostFSRInit = HostControlInit;
  // Each processor carries its own copy. The length is that of the destination, so the member
  // arrays must not be larger than the global tables.
  std::memcpy(cpu->HostFSRMap, HostFSRMap.data(), sizeof cpu->HostFSRMap);
  std::memcpy(cpu->FSRHostMap, FSRHostMap.data(), sizeof cpu->FSRHostMap);
  // Bit patterns with exponent field 1 and fraction 0: 0x00800000 is 2^-126 as a single and
  // 0x0010000000000000 is 2^-1022 as a double. The NN forms add the sign bit.
  cpu->HostPNmin32 = 0x00800000;
  cpu->HostNNmin32 = 0x80800000;
  cpu->HostPNmin64 = 0x0010000000000000ull;
  cpu->HostNNmin64 = 0x8010000000000000ull;
}

uint32_t compareSingle(cpu_t *cpu, uint32_t a, uint32_t b, bool signaling) {
  return flagged(cpu, [&](uint8_t *f) { return sf::f32Compare(a, b, signaling, f); });
}

uint32_t compareDouble(cpu_t *cpu, uint64_t a, uint64_t b, bool signaling) {
  return flagged(cpu, [&](uint8_t *f) { return sf::f64Compare(a, b, signaling, f); });
}

} // namespace sparc
} // namespace vorn

uint32_t __emu_fadds(cpu_t *cpu, uint32_t a, uint32_t b) {
  return flagged(cpu, [&](uint8_t *f) { return sf::f32Add(a, b, roundingOf(cpu), f); });
}
uint64_t __emu_faddd(cpu_t *cpu, uint64_t a, uint64_t b) {
  return flagged(cpu, [&](uint8_t *f) { return sf::f64Add(a, b, roundingOf(cpu), f); });
}
uint32_t __emu_fsubs(cpu_t *cpu, uint32_t a, uint32_t b) {
  return flagged(cpu, [&](uint8_t *f) { return sf::f32Sub(a, b, roundingOf(cpu), f); });
}
uint64_t __emu_fsubd(cpu_t *cpu, uint64_t a, uint64_t b) {
  return flagged(cpu, [&](uint8_t *f) { return sf::f64Sub(a, b, roundingOf(cpu), f); });
}
uint32_t __emu_fmuls(cpu_t *cpu, uint32_t a, uint32_t b) {
  return flagged(cpu, [&](uint8_t *f) { return sf::f32Mul(a, b, roundingOf(cpu), f); });
}
uint64_t __emu_fmuld(cpu_t *cpu, uint64_t a, uint64_t b) {
  return spilled(cpu, [&](uint8_t *f) { return sf::f64Mul(a, b, roundingOf(cpu), f); });
}
uint32_t __emu_fdivs(cpu_t *cpu, uint32_t a, uint32_t b) {
  return flagged(cpu, [&](uint8_t *f) { return sf::f32Div(a, b, roundingOf(cpu), f); });
}
uint64_t __emu_fdivd(cpu_t *cpu, uint64_t a, uint64_t b) {
  return spilled(cpu, [&](uint8_t *f) { return sf::f64Div(a, b, roundingOf(cpu), f); });
}
uint64_t __emu_fsmuld(cpu_t *cpu, uint32_t a, uint32_t b) {
  return spilled(cpu, [&](uint8_t *f) {
    // Two 24-bit significands multiply to at most 48 bits, which fit the 53 of a double, so finite
    // operands give an exact product. The widening gets no flag pointer; a signaling NaN stays
    // signaling and is flagged by the multiply.
    return sf::f64Mul(sf::f32WidenKeepNaN(a), sf::f32WidenKeepNaN(b),
                      roundingOf(cpu), f);
  });
}
uint32_t __emu_fsqrts(cpu_t *cpu, uint32_t a) {
  return spilled(cpu, [&](uint8_t *f) { return sf::f32Sqrt(a, roundingOf(cpu), f); });
}
uint64_t __emu_fsqrtd(cpu_t *cpu, uint64_t a) {
  return spilled(cpu, [&](uint8_t *f) { return sf::f64Sqrt(a, roundingOf(cpu), f); });
}
uint32_t __emu_i32tofs(cpu_t *cpu, int32_t a) {
  return spilled(cpu, [&](uint8_t *f) { return sf::i32ToF32(a, roundingOf(cpu), f); });
}
uint64_t __emu_i32tofd(cpu_t *cpu, int32_t a) {
  // Every 32-bit integer is exact in a double, so there is no rounding mode and the flag pointer
  // goes unused; CExc and HostFSRSpill both become 0.
  return spilled(cpu, [&](uint8_t *) { return sf::i32ToF64(a); });
}
int32_t __emu_fstoi32(cpu_t *cpu, uint32_t a) {
  // RD is not consulted: 2.75 gives 2 and -2.75 gives -2 in every rounding mode.
  return spilled(cpu, [&](uint8_t *f) { return sf::f32ToI32RoundToZero(a, f); });
}
int32_t __emu_fdtoi32(cpu_t *cpu, uint64_t a) {
  return spilled(cpu, [&](uint8_t *f) { return sf::f64ToI32RoundToZero(a, f); });
}
uint64_t __emu_fstofd(cpu_t *cpu, uint32_t a) {
  return spilled(cpu, [&](uint8_t *f) { return sf::f32ToF64(a, f); });
}
uint32_t __emu_fdtofs(cpu_t *cpu, uint64_t a) {
  return spilled(cpu, [&](uint8_t *f) { return sf::f64ToF32(a, roundingOf(cpu), f); });
}

namespace {

// Expects CExc to hold the flags of the compare, which has run by then because its result is the
// argument. The compare helpers use flagged, which leaves HostFSRSpill alone, so the spill is
// refreshed here.
void setFcc(cpu_t *cpu, uint32_t fcc) {
  setFsrField(cpu, FsrFcc, fcc);
  cpu->HostFSRSpill = cpu->FSRHostMap[uint8_t(cpu->CExc) & 31];
}

} // namespace

void __emu_fcmps(cpu_t *cpu, uint32_t a, uint32_t b) {
  setFcc(cpu, vorn::sparc::compareSingle(cpu, a, b, false));
}
void __emu_fcmpd(cpu_t *cpu, uint64_t a, uint64_t b) {
  setFcc(cpu, vorn::sparc::compareDouble(cpu, a, b, false));
}
void __emu_fcmpes(cpu_t *cpu, uint32_t a, uint32_t b) {
  setFcc(cpu, vorn::sparc::compareSingle(cpu, a, b, true));
}
void __emu_fcmped(cpu_t *cpu, uint64_t a, uint64_t b) {
  setFcc(cpu, vorn::sparc::compareDouble(cpu, a, b, true));
}

void __emu_fupdateExcept(cpu_t *cpu) {
  // By the time a nonzero trap number comes back, ftt and cexc are already written, so the trap
  // handler finds the cause in the FSR.
  if (uint32_t tt = vorn::sparc::foldFpExceptions(cpu))
    emu__raiseTrap(cpu, tt);
}

void __emu_fupdateNoExcept(cpu_t *cpu) { setFsrField(cpu, FsrCexc, 0); }

void emu__setFpuRoundingMode(uint32_t) {}
