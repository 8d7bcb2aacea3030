//===- EmuInterfaces.td - The operation interfaces of the emu dialect -----===//
//
// Operand and result access without knowing the operation, and the name of
// the subroutine that implements an operation. Each model calls the
// operation's own accessor of the same name.
//
//===----------------------------------------------------------------------===//

#ifndef EMU_INTERFACES_TD
#define EMU_INTERFACES_TD

include "mlir/IR/OpBase.td"

def Emu_BinaryOpInterface : OpInterface<"BinaryOpInterface"> {
  let description = "Two operands and one result.";
  let cppNamespace = "::emu";
  let methods = [
    InterfaceMethod<"The first operand.", "::mlir::Value", "lhs">,
    InterfaceMethod<"The second operand.", "::mlir::Value", "rhs">,
    InterfaceMethod<"The result.", "::mlir::Value", "res">,
  ];
}

def Emu_BinaryResultLessOpInterface : OpInterface<"BinaryResultLessOpInterface"> {
  let description = "Two operands and no result.";
  let cppNamespace = "::emu";
  let methods = [
    InterfaceMethod<"The first operand.", "::mlir::Value", "lhs">,
    InterfaceMethod<"The second operand.", "::mlir::Value", "rhs">,
  ];
}

def Emu_UnaryOpInterface : OpInterface<"UnaryOpInterface"> {
  let description = "One operand and one result.";
  let cppNamespace = "::emu";
  let methods = [
    InterfaceMethod<"The operand.", "::mlir::Value", "lhs">,
    InterfaceMethod<"The result.", "::mlir::Value", "res">,
  ];
}

def Emu_FuncImplOpInterface : OpInterface<"FuncImplOpInterface"> {
  let description = "An operation implemented by a subroutine of its own.";
  let cppNamespace = "::emu";
  let methods = [
    InterfaceMethod<"The name of the implementing subroutine.",
                    "::llvm::StringRef", "getFuncImplName">,
  ];
}

#endif // EMU_INTERFACES_TD
