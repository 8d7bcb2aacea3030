//===- EmuOps.h - The emu dialect and its operation classes ---------------===//
//
// The dialect of the instruction-semantics generator: what one target
// instruction does to registers, condition codes, memory and control flow.
// Every value is a builtin integer; floating-point values travel as the
// bits of their encoding. The classes are generated from the operation
// definitions beside this header.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_ASMJITGEN_DIALECT_EMUOPS_EMUOPS_H
#define VORN_ASMJITGEN_DIALECT_EMUOPS_EMUOPS_H

#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/BuiltinTypes.h"
#include "mlir/IR/Dialect.h"
#include "mlir/IR/FunctionSupport.h"
#include "mlir/IR/OpDefinition.h"
#include "mlir/IR/OpImplementation.h"
#include "mlir/IR/SymbolTable.h"

#include "Dialect/EmuOps/EmuOpsDialect.h.inc"
#include "Dialect/EmuOps/EmuOpsEnums.h.inc"

namespace emu {

/// Marks the operations whose result depends on the processor's carry flag,
/// an input that is not among their operands. It verifies nothing.
template <typename ConcreteType>
class NeedsCFlagTrait
    : public mlir::OpTrait::TraitBase<ConcreteType, NeedsCFlagTrait> {};

} // namespace emu

#include "Dialect/EmuOps/EmuOpsInterfaces.h.inc"

#define GET_OP_CLASSES
#include "Dialect/EmuOps/EmuOps.h.inc"

#endif // VORN_ASMJITGEN_DIALECT_EMUOPS_EMUOPS_H
