//===- PredecodedSlot.h - One slot of a pre-decoded array -------*- C++ -*-===//
//
// A page's pre-decoded arrays hold one entry per instruction slot: the
// operation that executes it and its packed operands, and for a
// pseudo-operation the extra parameter it needs. The processors keep such
// entries in their own records, so the entry types live apart from the
// page that owns the arrays.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_PREDECODEDSLOT_H
#define VORN_PREDECODEDSLOT_H

#include <stddef.h>
#include <stdint.h>

/// One pre-decoded slot as plug-ins see it.
typedef struct vorn_IRInstruction {
  uint32_t Instruction;
  uint32_t Operands;
} vorn_IRInstruction;

typedef struct vorn_ExtIRInstruction {
  vorn_IRInstruction Inst;
  uint64_t ExtParam;
} vorn_ExtIRInstruction;

typedef vorn_ExtIRInstruction vorn_ExtendedIR;

/// The interpreter's view of a slot: the operation that executes it and the
/// operand fields packed by the processor's pre-decoder.
struct ir_t {
  uint32_t target;
  uint32_t params;
};

/// A slot with its extra parameter: for the pseudo-operations of the page a
/// pointer to the entry it forwards to, or a host code address.
struct ext_ir_t {
  ir_t inst;
  uint64_t extpar;
};

/// Lets an entry be copied as one 128-bit unit.
union ext_ir_u128_t {
  ext_ir_t ir;
  unsigned __int128 u128;
};

static_assert(sizeof(ext_ir_t) == 16, "ext_ir_t layout");
static_assert(sizeof(vorn_ExtendedIR) == sizeof(ext_ir_t) &&
                  offsetof(vorn_ExtIRInstruction, ExtParam) ==
                      offsetof(ext_ir_t, extpar),
              "vorn_ExtendedIR and ext_ir_t share one layout");

namespace vorn {

/// The pseudo-operation kinds in the memory space's numbering; the memory
/// space keeps, per processor, the interpreter's handler number of each
/// (PseudoOpHandlers).
enum PseudoOpKind : unsigned {
  PseudoUnknown = 0, ///< slot not decoded yet
  PseudoEop = 1,     ///< end of page
  PseudoTrampoline = 2,
  PseudoRebindPc = 3,
  PseudoRebindNpc = 4,
  PseudoAttribCheck = 5,
  PseudoProfile = 6,
  PseudoPreTrampoline = 7,
  PseudoIdle = 8,
  PseudoSkip = 9,
  PseudoCall = 10,
  PseudoSkipAndCall = 11,
  PseudoMultiPage = 12,
  PseudoOpCount = 13
};

} // namespace vorn

#endif
