//===- EmuControlFlowOps.td - Containers, branches and calls --------------===//
//
// An instruction (emu.instr) or a subroutine (emu.func) holds a region of
// blocks joined by the dialect's own terminators. Branches do not compare
// their operands with the arguments of their destinations, and calls name
// their callee by text or by address, so neither takes part in MLIR's
// branch or call interfaces.
//
//===----------------------------------------------------------------------===//

#ifndef EMU_CONTROL_FLOW_OPS_TD
#define EMU_CONTROL_FLOW_OPS_TD

include "Dialect/EmuOps/EmuBase.td"

def Emu_FuncOp : Emu_Op<"func", [HasParent<"::mlir::ModuleOp">,
    IsolatedFromAbove, FunctionLike, Symbol]> {
  let summary = "A subroutine of the semantics";
  let arguments = (ins StrAttr:$sym_name, TypeAttr:$type);
  let regions = (region AnyRegion:$body);
  let assemblyFormat = "$sym_name `(` `)` attr-dict $body";
  let skipDefaultBuilders = 1;
  let builders = [
    OpBuilder<(ins "::llvm::StringRef":$name, "::mlir::FunctionType":$type)>
  ];
  let extraClassDeclaration = [{
    unsigned getNumFuncArguments();
    unsigned getNumFuncResults();
    ::mlir::LogicalResult verifyType();
  }];
}

def Emu_InstrOp : Emu_Op<"instr", [HasParent<"::mlir::ModuleOp">,
    IsolatedFromAbove, FunctionLike, Symbol]> {
  let summary = "The semantics of one target instruction";
  let arguments = (ins StrAttr:$sym_name);
  let regions = (region AnyRegion:$semantics);
  let assemblyFormat = "$sym_name `(` `)` attr-dict $semantics";
  let skipDefaultBuilders = 1;
  let builders = [OpBuilder<(ins "::llvm::StringRef":$name)>];
  let extraClassDeclaration = [{
    unsigned getNumFuncArguments();
    unsigned getNumFuncResults();
    ::mlir::LogicalResult verifyType();
  }];
}

def Emu_ReturnOp : Emu_BodyOp<"return", [Terminator]> {
  let summary = "Leave the instruction or subroutine";
  let arguments = (ins Optional<Emu_Int>:$res);
  let builders = [OpBuilder<(ins)>];
}

def Emu_BrOp : Emu_BodyOp<"br", [Terminator]> {
  let summary = "Jump to a block";
  let arguments = (ins Variadic<Emu_Int>:$destOperands);
  let successors = (successor AnySuccessor:$dest);
  let assemblyFormat = [{
    $dest (`(` $destOperands^ `:` type($destOperands) `)`)? attr-dict
  }];
}

def Emu_BrCondOp : Emu_BodyOp<"brcond", [AttrSizedOperandSegments,
    Emu_BinaryResultLessOpInterface, Terminator]> {
  let summary = "Compare two integers and jump to one of two blocks";
  let arguments = (ins Emu_ConditionEnum:$cond, Emu_Int:$lhs, Emu_Int:$rhs,
                   Variadic<Emu_Int>:$trueDestOperands,
                   Variadic<Emu_Int>:$falseDestOperands);
  let successors = (successor AnySuccessor:$trueDest,
                    AnySuccessor:$falseDest);
  let assemblyFormat = [{
    $lhs `:` type($lhs) $cond $rhs `:` type($rhs) `,`
    $trueDest (`(` $trueDestOperands^ `:` type($trueDestOperands) `)`)? `,`
    $falseDest (`(` $falseDestOperands^ `:` type($falseDestOperands) `)`)?
    attr-dict
  }];
}

def Emu_DirectCallOp : Emu_BodyOp<"directcall"> {
  let summary = "Call a function by name";
  let arguments = (ins StrAttr:$func, Variadic<Emu_Int>:$arguments);
  let results = (outs Optional<Emu_Int>:$res);
}

def Emu_IndirectCallOp : Emu_BodyOp<"indirectcall"> {
  let summary = "Call a function by address";
  let arguments = (ins Emu_Int:$func, Variadic<Emu_Int>:$arguments);
  let results = (outs Optional<Emu_Int>:$res);
}

def Emu_KillOp : Emu_BodyOp<"kill"> {
  let summary = "Mark a value";
  let arguments = (ins Emu_Int:$reg);
}

def Emu_BrIndirectOp : Emu_DeclaredOp<"brindirect", [Terminator]>;
def Emu_BrJtOp : Emu_DeclaredOp<"brjt", [Terminator]>;
def Emu_JumpTableOp : Emu_DeclaredOp<"jump_table">;
def Emu_BlockAddrOp : Emu_Op<"blockaddr", [Emu_InBodyOrModule]>;
def Emu_IntrinsicOp : Emu_DeclaredOp<"intrinsic">;

#endif // EMU_CONTROL_FLOW_OPS_TD
