//===- EmuIntegerOps.td - Integer arithmetic, logic and shifts ------------===//
//
// Every operation works at one width: operands and result share a type,
// shift amounts included. emu.addc and emu.subc also read the processor's
// carry flag. emu.add and emu.addc may stand anywhere.
//
//===----------------------------------------------------------------------===//

#ifndef EMU_INTEGER_OPS_TD
#define EMU_INTEGER_OPS_TD

include "Dialect/EmuOps/EmuBase.td"

class Emu_ArithOp<string mnemonic, list<OpTrait> traits = []>
    : Emu_Op<mnemonic, !listconcat([SameOperandsAndResultType], traits)> {
  let arguments = (ins Emu_Int:$lhs, Emu_Int:$rhs);
  let results = (outs Emu_Int:$res);
  let assemblyFormat = "$lhs `,` $rhs attr-dict `:` type($res)";
}

class Emu_BodyArithOp<string mnemonic, list<OpTrait> traits = []>
    : Emu_ArithOp<mnemonic, !listconcat(traits, [Emu_InBody])>;

def Emu_AddOp : Emu_ArithOp<"add", [Commutative, Emu_BinaryOpInterface]> {
  let summary = "Wrap-around addition";
}
def Emu_SubOp : Emu_BodyArithOp<"sub", [Emu_BinaryOpInterface]> {
  let summary = "Wrap-around subtraction";
}
def Emu_AddCOp : Emu_ArithOp<"addc", [Emu_NeedsCFlag, Commutative,
    Emu_BinaryOpInterface]> {
  let summary = "Addition with the carry flag as carry-in";
}
def Emu_SubCOp : Emu_BodyArithOp<"subc", [Emu_NeedsCFlag,
    Emu_BinaryOpInterface]> {
  let summary = "Subtraction with the carry flag as borrow-in";
}
def Emu_MulOp : Emu_BodyArithOp<"mul", [Commutative, Emu_BinaryOpInterface]> {
  let summary = "The low half of the product";
}
def Emu_AndOp : Emu_BodyArithOp<"and", [Commutative, Emu_BinaryOpInterface]>;
def Emu_OrOp : Emu_BodyArithOp<"or", [Commutative, Emu_BinaryOpInterface]>;
def Emu_XorOp : Emu_BodyArithOp<"xor", [Commutative, Emu_BinaryOpInterface]>;

def Emu_NotOp : Emu_BodyOp<"not", [SameOperandsAndResultType,
    Emu_UnaryOpInterface]> {
  let arguments = (ins Emu_Int:$lhs);
  let results = (outs Emu_Int:$res);
}
def Emu_NegOp : Emu_BodyOp<"neg", [SameOperandsAndResultType,
    Emu_UnaryOpInterface]> {
  let arguments = (ins Emu_Int:$lhs);
  let results = (outs Emu_Int:$res);
}
def Emu_AbsOp : Emu_BodyOp<"abs", [SameOperandsAndResultType]> {
  let arguments = (ins Emu_Int:$val);
  let results = (outs Emu_Int:$res);
}

def Emu_ShlOp : Emu_SameTypeBinaryOp<"shl", [Emu_BinaryOpInterface]>;
def Emu_LShrOp : Emu_SameTypeBinaryOp<"lshr", [Emu_BinaryOpInterface]>;
def Emu_AShrOp : Emu_SameTypeBinaryOp<"ashr", [Emu_BinaryOpInterface]>;
def Emu_RotLOp : Emu_SameTypeBinaryOp<"rotl", [Emu_BinaryOpInterface]>;
def Emu_RotROp : Emu_SameTypeBinaryOp<"rotr", [Emu_BinaryOpInterface]>;

#endif // EMU_INTEGER_OPS_TD
