//===- EmuOps.cpp - The operation classes of the emu dialect --------------===//
//
// The generated classes, their interfaces and the condition enumeration,
// compiled once, and the few members written by hand: the builders and
// arity hooks of the two containers, the return without a value and the
// names of the subroutines that implement register, Y and condition-code
// accesses.
//
//===----------------------------------------------------------------------===//

#include "Dialect/EmuOps/EmuOps.h"

#include "mlir/IR/Builders.h"
#include "mlir/IR/DialectImplementation.h"

#include "Dialect/EmuOps/EmuOpsEnums.cpp.inc"
#include "Dialect/EmuOps/EmuOpsInterfaces.cpp.inc"

#define GET_OP_CLASSES
#include "Dialect/EmuOps/EmuOps.cpp.inc"

using namespace mlir;

namespace emu {

//===----------------------------------------------------------------------===//
// Containers
//===----------------------------------------------------------------------===//

void FuncOp::build(OpBuilder &builder, OperationState &state, StringRef name,
                   FunctionType type) {
  state.addRegion();
  state.addAttribute(sym_nameAttrName(state.name), builder.getStringAttr(name));
  state.addAttribute(typeAttrName(state.name), TypeAttr::get(type));
}

// The verifier accepts any type in the type attribute; one that is not a
// function type counts as taking and returning nothing.
unsigned FuncOp::getNumFuncArguments() {
  auto function = type().dyn_cast<FunctionType>();
  return function ? function.getNumInputs() : 0;
}

unsigned FuncOp::getNumFuncResults() {
  auto function = type().dyn_cast<FunctionType>();
  return function ? function.getNumResults() : 0;
}

LogicalResult FuncOp::verifyType() { return success(); }

// An instruction's entry block takes the two arguments of the function it
// was lowered from, whatever its type attribute says.
void InstrOp::build(OpBuilder &builder, OperationState &state,
                    StringRef name) {
  state.addRegion();
  state.addAttribute(sym_nameAttrName(state.name), builder.getStringAttr(name));
  state.addAttribute(getTypeAttrName(),
                     TypeAttr::get(builder.getFunctionType(
                         {builder.getIntegerType(32)}, {builder.getNoneType()})));
}

unsigned InstrOp::getNumFuncArguments() { return 2; }

unsigned InstrOp::getNumFuncResults() { return 0; }

LogicalResult InstrOp::verifyType() { return success(); }

void ReturnOp::build(OpBuilder &, OperationState &) {}

//===----------------------------------------------------------------------===//
// Subroutines that implement an operation
//===----------------------------------------------------------------------===//

StringRef LoadGPROp::getFuncImplName() { return "gprs_load"; }
StringRef StoreGPROp::getFuncImplName() { return "gprs_store"; }
StringRef LoadYOp::getFuncImplName() { return "y_load"; }
StringRef StoreYOp::getFuncImplName() { return "y_store"; }
StringRef TargetGetIccCOp::getFuncImplName() { return "icc_c_load"; }
StringRef TargetGetIccNOp::getFuncImplName() { return "icc_n_load"; }
StringRef TargetGetIccVOp::getFuncImplName() { return "icc_v_load"; }
StringRef TargetGetIccZOp::getFuncImplName() { return "icc_z_load"; }
StringRef TargetGetIccNZOp::getFuncImplName() { return "icc_nz_load"; }

} // namespace emu
