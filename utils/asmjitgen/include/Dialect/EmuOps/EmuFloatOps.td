//===- EmuFloatOps.td - Floating-point arithmetic and conversion ----------===//
//
// A floating-point value is the bit pattern of its IEEE 754 encoding in a
// signless integer: 32 bits for single and 64 for double precision. The
// conversions fix their operand's width, so their form writes only the
// result type.
//
//===----------------------------------------------------------------------===//

#ifndef EMU_FLOAT_OPS_TD
#define EMU_FLOAT_OPS_TD

include "Dialect/EmuOps/EmuBase.td"

class Emu_FloatArithOp<string mnemonic, list<OpTrait> traits = []>
    : Emu_SameTypeBinaryOp<mnemonic, traits> {
  let assemblyFormat = "$lhs `,` $rhs attr-dict `:` type($res)";
}
def Emu_FAddOp : Emu_FloatArithOp<"fadd", [Commutative, Emu_BinaryOpInterface]>;
def Emu_FSubOp : Emu_FloatArithOp<"fsub", [Emu_BinaryOpInterface]>;
def Emu_FMulOp : Emu_FloatArithOp<"fmul", [Emu_BinaryOpInterface]>;
def Emu_FDivOp : Emu_FloatArithOp<"fdiv", [Emu_BinaryOpInterface]>;

def Emu_FSMulDOp : Emu_WideBinaryOp<"fsmuld", [Emu_BinaryOpInterface]> {
  let assemblyFormat = [{
    $lhs `:` type($lhs) `,` $rhs `:` type($rhs) attr-dict `:` type($res)
  }];
}

def Emu_FSqrtOp : Emu_BodyOp<"fsqrt", [SameOperandsAndResultType,
    Emu_UnaryOpInterface]> {
  let arguments = (ins Emu_Int:$lhs);
  let results = (outs Emu_Int:$res);
  let assemblyFormat = "$lhs attr-dict `:` type($res)";
}

def Emu_FCmpOp : Emu_BodyOp<"fcmp", [Emu_BinaryResultLessOpInterface]> {
  let arguments = (ins Emu_Int:$lhs, Emu_Int:$rhs);
}
def Emu_FCmpEOp : Emu_BodyOp<"fcmpe", [Emu_BinaryResultLessOpInterface]> {
  let arguments = (ins Emu_Int:$lhs, Emu_Int:$rhs);
}

class Emu_FloatConversionOp<string mnemonic, TypeConstraint from,
                            TypeConstraint to>
    : Emu_BodyOp<mnemonic, [Emu_UnaryOpInterface]> {
  let arguments = (ins from:$lhs);
  let results = (outs to:$res);
  let assemblyFormat = "$lhs attr-dict `:` type($res)";
}
def Emu_FSToDOp : Emu_FloatConversionOp<"fstod", Emu_I32, Emu_I64>;
def Emu_FDToSOp : Emu_FloatConversionOp<"fdtos", Emu_I64, Emu_I32>;
def Emu_FSToI32Op : Emu_FloatConversionOp<"fstoi32", Emu_I32, Emu_I32>;
def Emu_FDToI32Op : Emu_FloatConversionOp<"fdtoi32", Emu_I64, Emu_I32>;
def Emu_FI32ToSOp : Emu_FloatConversionOp<"fi32tos", Emu_I32, Emu_I32>;
def Emu_FI32ToDOp : Emu_FloatConversionOp<"fi32tod", Emu_I32, Emu_I64>;

def Emu_FAbsOp : Emu_DeclaredOp<"fabs">;
def Emu_FNegOp : Emu_DeclaredOp<"fneg">;
def Emu_FCopysignOp : Emu_DeclaredOp<"fcopysign">;
def Emu_FMinOp : Emu_DeclaredOp<"fmin">;
def Emu_FMaxOp : Emu_DeclaredOp<"fmax">;
def Emu_FMaOp : Emu_DeclaredOp<"fma">;
def Emu_FMadOp : Emu_DeclaredOp<"fmad">;
def Emu_FRemOp : Emu_DeclaredOp<"frem">;
def Emu_FConstantOp : Emu_Op<"fconstant", [Emu_InBodyOrModule]>;
def Emu_FpExtOp : Emu_DeclaredOp<"fpext">;
def Emu_FpTruncOp : Emu_DeclaredOp<"fptrunc">;
def Emu_FpToSiOp : Emu_DeclaredOp<"fptosi">;
def Emu_FpToUiOp : Emu_DeclaredOp<"fptoui">;
def Emu_SiToFpOp : Emu_DeclaredOp<"sitofp">;
def Emu_UiToFpOp : Emu_DeclaredOp<"uitofp">;

#endif // EMU_FLOAT_OPS_TD
