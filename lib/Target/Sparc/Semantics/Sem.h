//===- Sem.h - The semantics of one SPARC instruction form ------*- C++ -*-===//
//
// Every instruction form that is not a control transfer has its meaning in a
// specialisation of Sem, written with SPARC_SEM in the header of its class
// of instructions. The interpreter instantiates one handler per form of its
// variant: a form with semantics runs Sem<F>::run, a form without them takes
// the illegal-instruction trap.
//
// run(c, w) gets a context and the instruction word. It returns 0 when the
// instruction completed, or the trap type to raise; an instruction that
// returns a trap type has changed nothing. runOn(c, w) is the same body
// over another type of word: the interpreter passes its slot, whose
// register numbers and simm13 were cut out when it was decoded.
//
// Handler context. What the interpreter passes (and the tests and benches
// that run one form):
//   cpu_t *c.cpu      the processor record (registers: SparcRegisters.h)
//   vorn_ATC *c.atc   the ATC set of the current mode (SparcAtc.h)
//   c.sync()          stores Steps, i_pc and i_npc in the record; called
//                     before anything that may leave by long jump or read
//                     the program counter (slow memory paths, alternate
//                     spaces, ASR handlers, emu__raiseTrap)
//   c.reload()        re-reads Steps, i_npc and the ATC set afterwards, and
//                     after a change of PSR.S
//   uint32_t c.pc()   the instruction's address (derived; slow paths only)
//   c.map             optional: gpr_map_win as the context keeps it; the
//                     value context reads and writes registers through it
//                     when present (reload takes it again)
//
// Value context. The integer arithmetic, logic and shift forms, sethi and
// the integer loads and stores are written once, as templates over a value
// context, so that the interpreter and the translator run the same meaning
// and cannot drift. Such a body takes `auto &&x = valuesOf(c)`: a handler
// context becomes a PlainContext (PlainContext.h), whose values are plain
// numbers computed at once; a context that declares a Value type is used
// as it is. A value context supplies:
//   Value, Pair, Icc          a 32-bit and a 64-bit value, a copy of icc;
//                             all passed by value
//   constant(k)               a value known when the body runs (a field)
//   gpr(n), setGpr(n, v)      integer register n; %g0 reads 0, ignores writes
//   gprPair(n), setGprPair    registers n and n + 1, n in the upper half
//   add sub addCarry subBorrow, bitAnd bitOr bitXor bitNot,
//   shiftLeft shiftRight shiftRightArith (count's low 5 bits)
//                             one operation each, a new value as result
//   iccFromAdd(a, b, r), iccFromSub(a, b, r), iccFromLogic(r)
//                             icc as the operation that made r sets it; it
//                             follows that operation directly
//   saveIcc(), setOverflowIf(v), trapIfOverflow(saved, tt)
//                             icc as it is; V also set when v is not 0;
//                             trap tt with icc back at saved when V is set
//   load<Size, Signed>(a, v), loadPair(a, v), store<Size>(a, v),
//   storePair(a, v)           the aligned access of 2^Size bytes at a;
//                             0, or the trap type (misaligned, access)
// Field values (register numbers, simm13) are read from the word with the
// getters of Operands.h while the body runs, so a body may choose its case
// by them; only the values above depend on the processor state.
//
// The translator's context has this shape: a Value is a handle of the
// register allocator's table (a virtual register at a colour, or a
// constant that becomes an immediate), each operation allocates its result
// and emits the two-address host instruction, gpr and setGpr load and
// store the guest register through the target's register access, an icc
// operation captures the host flags of the operation before it, a memory
// operation emits the access with its fast and slow path (whose trap does
// not return, so it yields 0), and the translator resets the table when
// run returns. A run of the body emits the instruction's code.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_SEMANTICS_SEM_H
#define VORN_TARGET_SPARC_SEMANTICS_SEM_H

#include "Target/Sparc/InstructionForms.h"

#include <cstdint>

namespace vorn {
namespace sparc {
namespace sem {

template <FormId F> struct Sem {
  static constexpr bool Defined = false;
};

} // namespace sem
} // namespace sparc
} // namespace vorn

/// Opens the definition of form Form's semantics: the body follows, with
/// the context `c` and the word `w` in scope. Use inside no namespace.
/// runOn takes the word as any type whose field getters (Operands.h, or
/// found beside the type) give its fields and that converts to the word
/// itself; run takes the plain word.
#define SPARC_SEM(Form) SPARC_SEM_DEFINE(Form, inline)
/// The same for a form whose body is always inline where it runs, whatever
/// the compiler would choose (a slow path makes it keep bodies out of line).
#define SPARC_SEM_INLINE(Form)                                                 \
  SPARC_SEM_DEFINE(Form, inline __attribute__((always_inline)))
#define SPARC_SEM_DEFINE(Form, Inline)                                         \
  template <>                                                                  \
  struct vorn::sparc::sem::Sem<vorn::sparc::FormId::Form> {                     \
    static constexpr bool Defined = true;                                      \
    template <class Ctx, class W> static Inline uint32_t runOn(Ctx &c, W w);   \
    template <class Ctx> static inline uint32_t run(Ctx &c, uint32_t w) {      \
      return runOn<Ctx, uint32_t>(c, w);                                       \
    }                                                                          \
  };                                                                           \
  template <class Ctx, class W>                                                \
  Inline uint32_t vorn::sparc::sem::Sem<vorn::sparc::FormId::Form>::runOn(      \
      Ctx &c, W w)

#endif
