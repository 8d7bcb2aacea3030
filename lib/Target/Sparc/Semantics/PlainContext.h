//===- PlainContext.h - The value context that computes at once -*- C++ -*-===//
//
// The interpreter's instantiation of the value-context semantics (Sem.h):
// a Value is the 32-bit number itself, a Pair the 64-bit one, and every
// operation computes its result on the spot against the processor record
// of the handler context it wraps. Everything is inline, so a form written
// in the value vocabulary compiles to the code a handler would hold if it
// were written on the record directly.
//
// The wrapped handler context is referenced, not copied: the memory slow
// paths sync and reload the caller's own working registers. A handler
// context may carry the current window's row of the window map as `map`
// (the interpreter keeps it in a host register); registers are then read
// and written through it, else through the record's gpr_map_win.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_SEMANTICS_PLAINCONTEXT_H
#define VORN_TARGET_SPARC_SEMANTICS_PLAINCONTEXT_H

#include "Target/Sparc/Semantics/Access.h"
#include "Target/Sparc/SparcRegisters.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#define VORN_SEM_INLINE inline __attribute__((always_inline))

namespace vorn {
namespace sparc {
namespace sem {

// The host flags of x86-64 hold icc in the places HostFlags keeps it (CF
// bit 0, ZF bit 6, SF bit 7, OF bit 11), for additions and subtractions
// with carry alike: there the host does the operation, its result
// replaces the one computed before, so that the operation is done once,
// and its flags are taken as they are. lahf copies flags bits 7..0 into
// AH and seto gives OF, shifted to bit 3 of AL; swapping the two bytes
// puts OF at bit 11, and the mask keeps the four (pushf would cost
// several cycles more). The 32-bit and clears RAX's upper half, so the
// asm gives the 64-bit word and its store needs no zero extension.
#if defined(__x86_64__) && defined(__GNUC__)
#define VORN_SEM_HOST_FLAGS 1
#endif

#define VORN_SEM_FLAGS_OF(op)                                                  \
  op "\n\tlahf\n\tseto %%al\n\tshlb $3, %%al\n\trolw $8, %%ax\n\t"           \
     "andl $0x8c1, %%eax"
static_assert((HostFlagN | HostFlagZ | HostFlagC | HostFlagV) == 0x8c1,
              "the mask of VORN_SEM_FLAGS_OF keeps icc");
/// Sets HostFlags to the icc of the host's \p Op of b into a, or of its
/// carry form \p OpWithCarry when cin may be 1.
#define VORN_SEM_HOST_ICC(Op, OpWithCarry)                                     \
  do {                                                                         \
    uint64_t f;                                                                \
    if (__builtin_constant_p(cin) && cin == 0)                                 \
      asm(VORN_SEM_FLAGS_OF(Op " %[b], %[a]")                                  \
          : [a] "+r"(a), "=a"(f)                                               \
          : [b] "r"(b)                                                         \
          : "cc");                                                             \
    else                                                                       \
      asm(VORN_SEM_FLAGS_OF("btl $0, %[c]\n\t" OpWithCarry " %[b], %[a]")      \
          : [a] "+r"(a), "=a"(f)                                               \
          : [b] "r"(b), [c] "r"(cin)                                           \
          : "cc");                                                             \
    if (f & ~uint64_t(HostFlagN | HostFlagZ | HostFlagV | HostFlagC))          \
      __builtin_unreachable();                                                 \
    cpu->Super.HostFlags = f;                                                  \
    r = a;                                                                     \
  } while (0)

/// icc of r = a + b + cin; r may take the same sum as the host made it.
VORN_SEM_INLINE void setIccAdd(cpu_t *cpu, uint32_t a, uint32_t b, uint32_t cin,
                               uint32_t &r) {
#ifdef VORN_SEM_HOST_FLAGS
  VORN_SEM_HOST_ICC("addl", "adcl");
#else
  emu__sparcSetPsrIcc(cpu, r >> 31, r == 0, ((a ^ r) & (b ^ r)) >> 31,
                      uint32_t((uint64_t(a) + b + cin) >> 32));
#endif
}
/// icc of r = a - b - cin, C the borrow; r as for setIccAdd.
VORN_SEM_INLINE void setIccSub(cpu_t *cpu, uint32_t a, uint32_t b, uint32_t cin,
                               uint32_t &r) {
#ifdef VORN_SEM_HOST_FLAGS
  VORN_SEM_HOST_ICC("subl", "sbbl");
#else
  emu__sparcSetPsrIcc(cpu, r >> 31, r == 0, ((a ^ b) & (a ^ r)) >> 31,
                      uint64_t(a) < uint64_t(b) + cin);
#endif
}
#undef VORN_SEM_HOST_ICC
#undef VORN_SEM_FLAGS_OF
/// icc of a logical, multiply or divide result: N and Z, the V given, C 0.
/// With V 0 on x86-64 the host's test of r makes them: its SF and ZF lie
/// where HostFlags keeps N and Z, lahf copies them, and the mask drops the
/// other flags of the byte.
VORN_SEM_INLINE void setIccLogic(cpu_t *cpu, uint32_t r, uint32_t v = 0) {
#ifdef VORN_SEM_HOST_FLAGS
  static_assert(HostFlagN == 0x80 && HostFlagZ == 0x40,
                "N and Z at the host's SF and ZF");
  if (__builtin_constant_p(v) && v == 0) {
    uint64_t f;
    asm("testl %[r], %[r]\n\tlahf\n\tmovzbl %%ah, %%eax\n\tandl $0xc0, %%eax"
        : "=a"(f)
        : [r] "r"(r)
        : "cc");
    if (f & ~uint64_t(HostFlagN | HostFlagZ))
      __builtin_unreachable();
    cpu->Super.HostFlags = f;
    return;
  }
#endif
  cpu->Super.HostFlags = ((r >> 31) ? HostFlagN : 0) |
                         (r == 0 ? HostFlagZ : 0) | (v ? HostFlagV : 0);
}

/// Whether a handler context carries the window row as `map`.
template <class Ctx, class = void> struct HasWindowRow : std::false_type {};
template <class Ctx>
struct HasWindowRow<Ctx, std::void_t<decltype(std::declval<Ctx &>().map)>>
    : std::true_type {};

template <class Handler> class PlainContext {
public:
  using Value = uint32_t;
  using Pair = uint64_t;
  using Icc = uint64_t; ///< the host-flags word that holds icc

  explicit PlainContext(Handler &h) : h(h) {}

  VORN_SEM_INLINE Value constant(uint32_t k) const { return k; }

  /// A register number known to be 0 where the body runs reads as the
  /// constant, without a load.
  VORN_SEM_INLINE Value gpr(unsigned n) const {
    if (__builtin_constant_p(n) && n == 0)
      return 0;
    return *row()[n];
  }
  /// %g0 ignores the write: through the loop's window row the write goes
  /// to the row's write twin, whose %g0 is a sink, else it is skipped.
  VORN_SEM_INLINE void setGpr(unsigned n, Value v) {
    if constexpr (HasWindowRow<Handler>::value)
      *writeRow()[n] = v;
    else if (n != 0)
      *row()[n] = v;
  }
  VORN_SEM_INLINE void setGpr(NonZeroGpr n, Value v) { *row()[n] = v; }
  VORN_SEM_INLINE Pair gprPair(unsigned n) const {
    return Pair(gpr(n)) << 32 | gpr(n + 1);
  }
  /// n 0 changes only %g1.
  VORN_SEM_INLINE void setGprPair(unsigned n, Pair v) {
    setGpr(n, Value(v >> 32));
    setGpr(n + 1, Value(v));
  }

  VORN_SEM_INLINE Value add(Value a, Value b) const { return a + b; }
  VORN_SEM_INLINE Value addCarry(Value a, Value b) {
    carryIn = carry();
    return a + b + carryIn;
  }
  VORN_SEM_INLINE Value sub(Value a, Value b) const { return a - b; }
  VORN_SEM_INLINE Value subBorrow(Value a, Value b) {
    carryIn = carry();
    return a - b - carryIn;
  }
  VORN_SEM_INLINE Value bitAnd(Value a, Value b) const { return a & b; }
  VORN_SEM_INLINE Value bitOr(Value a, Value b) const { return a | b; }
  VORN_SEM_INLINE Value bitXor(Value a, Value b) const { return a ^ b; }
  VORN_SEM_INLINE Value bitNot(Value a) const { return ~a; }
  VORN_SEM_INLINE Value shiftLeft(Value a, Value n) const {
    return a << (n & 31);
  }
  VORN_SEM_INLINE Value shiftRight(Value a, Value n) const {
    return a >> (n & 31);
  }
  VORN_SEM_INLINE Value shiftRightArith(Value a, Value n) const {
    return Value(int32_t(a) >> (n & 31));
  }

  VORN_SEM_INLINE void iccFromAdd(Value a, Value b, Value &r) {
    setIccAdd(h.cpu, a, b, carryIn, r);
  }
  VORN_SEM_INLINE void iccFromSub(Value a, Value b, Value &r) {
    setIccSub(h.cpu, a, b, carryIn, r);
  }
  VORN_SEM_INLINE void iccFromLogic(Value r) { setIccLogic(h.cpu, r); }
  VORN_SEM_INLINE Icc saveIcc() const { return h.cpu->Super.HostFlags; }
  VORN_SEM_INLINE void setOverflowIf(Value v) {
    if (v)
      h.cpu->Super.HostFlags |= HostFlagV;
  }
  VORN_SEM_INLINE uint32_t trapIfOverflow(Icc saved, uint32_t tt) {
    if (!(h.cpu->Super.HostFlags & HostFlagV))
      return 0;
    h.cpu->Super.HostFlags = saved;
    return tt;
  }

  template <unsigned Size, bool Signed = false>
  VORN_SEM_INLINE uint32_t load(Value a, Value &v) {
    return loadUnit<Value, Size, Signed>(h, a, v);
  }
  VORN_SEM_INLINE uint32_t loadPair(Value a, Pair &v) {
    return loadUnit<uint64_t, 3>(h, a, v);
  }
  template <unsigned Size> VORN_SEM_INLINE uint32_t store(Value a, Value v) {
    using Unit = typename AccessUnit<Size>::Type;
    return storeUnit<Unit, Size>(h, a, Unit(v));
  }
  VORN_SEM_INLINE uint32_t storePair(Value a, Pair v) {
    return storeUnit<uint64_t, 3>(h, a, v);
  }

private:
  VORN_SEM_INLINE uint32_t *const *row() const {
    if constexpr (HasWindowRow<Handler>::value)
      return h.map;
    else
      return h.cpu->gpr_map_win;
  }
  /// gpr_write_map's row of the window whose gpr_map row is row().
  VORN_SEM_INLINE uint32_t *const *writeRow() const {
    return writeRowOf(row());
  }
  VORN_SEM_INLINE Value carry() const {
    return (h.cpu->Super.HostFlags & HostFlagC) ? 1 : 0;
  }

  Handler &h;
  /// The carry the last addCarry or subBorrow took, for the icc after it;
  /// 0 for plain add and sub, a constant the compiler folds.
  Value carryIn = 0;
};

/// A context that declares a Value type is a value context already.
template <class Ctx, class = void> struct IsValueContext : std::false_type {};
template <class Ctx>
struct IsValueContext<Ctx, std::void_t<typename Ctx::Value>> : std::true_type {
};

/// The value context of \p c: \p c itself, or the plain context over a
/// handler context.
template <class Ctx> VORN_SEM_INLINE decltype(auto) valuesOf(Ctx &c) {
  if constexpr (IsValueContext<Ctx>::value)
    return (c);
  else
    return PlainContext<Ctx>(c);
}

} // namespace sem
} // namespace sparc
} // namespace vorn

#endif
