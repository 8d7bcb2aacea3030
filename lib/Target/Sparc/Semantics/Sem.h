//===- Sem.h - The semantics of one SPARC instruction form ------*- C++ -*-===//
//
// Every instruction form that is not a control transfer has its meaning in a
// specialisation of Sem, written with SPARC_SEM in the header of its class
// of instructions. The interpreter instantiates one handler per form of its
// variant: a form with semantics runs Sem<F>::run, a form without them takes
// the illegal-instruction trap.
//
// run(c, w) gets the handler context and the instruction word. It returns 0
// when the instruction completed, or the trap type to raise; an instruction
// that returns a trap type has changed nothing. The context gives:
//   cpu_t *c.cpu      the processor record (registers: SparcRegisters.h)
//   vorn_ATC *c.atc   the ATC set of the current mode (SparcAtc.h)
//   c.sync()          stores Steps, i_pc and i_npc in the record; called
//                     before anything that may leave by long jump or read
//                     the program counter (slow memory paths, alternate
//                     spaces, ASR handlers, emu__raiseTrap)
//   c.reload()        re-reads Steps, i_npc and the ATC set afterwards, and
//                     after a change of PSR.S
//   uint32_t c.pc()   the instruction's address (derived; slow paths only)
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
#define SPARC_SEM(Form)                                                        \
  template <>                                                                  \
  struct vorn::sparc::sem::Sem<vorn::sparc::FormId::Form> {                     \
    static constexpr bool Defined = true;                                      \
    template <class Ctx> static inline uint32_t run(Ctx &c, uint32_t w);       \
  };                                                                           \
  template <class Ctx>                                                         \
  inline uint32_t vorn::sparc::sem::Sem<vorn::sparc::FormId::Form>::run(        \
      Ctx &c, uint32_t w)

#endif
