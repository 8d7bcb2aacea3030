//===- EmuDivisionOps.td - Division, wide products and overflow names -----===//
//
// The wide forms (emu.sdivh, emu.udivh, emu.smulh, emu.umulh) give each
// operand and the result a width of its own; the result type is always
// written. The overflow, carry and saturation forms are names only.
//
//===----------------------------------------------------------------------===//

#ifndef EMU_DIVISION_OPS_TD
#define EMU_DIVISION_OPS_TD

include "Dialect/EmuOps/EmuBase.td"

def Emu_SDivOp : Emu_SameTypeBinaryOp<"sdiv", [Emu_BinaryOpInterface]>;
def Emu_UDivOp : Emu_SameTypeBinaryOp<"udiv", [Emu_BinaryOpInterface]>;
def Emu_SRemOp : Emu_SameTypeBinaryOp<"srem", [Emu_BinaryOpInterface]>;
def Emu_URemOp : Emu_SameTypeBinaryOp<"urem", [Emu_BinaryOpInterface]>;

def Emu_SDivHOp : Emu_WideBinaryOp<"sdivh", [Emu_BinaryOpInterface]>;
def Emu_UDivHOp : Emu_WideBinaryOp<"udivh", [Emu_BinaryOpInterface]>;

class Emu_WideMulOp<string mnemonic>
    : Emu_WideBinaryOp<mnemonic, [Commutative, Emu_BinaryOpInterface]> {
  let assemblyFormat = [{
    $lhs `:` type($lhs) `,` $rhs `:` type($rhs) attr-dict `:` type($res)
  }];
}
def Emu_SMulHOp : Emu_WideMulOp<"smulh">;
def Emu_UMulHOp : Emu_WideMulOp<"umulh">;

def Emu_SDivRemOp : Emu_DeclaredOp<"sdivrem">;
def Emu_UDivRemOp : Emu_DeclaredOp<"udivrem">;
def Emu_SMulOOp : Emu_DeclaredOp<"smulo">;
def Emu_UMulOOp : Emu_DeclaredOp<"umulo">;
def Emu_SAddOOp : Emu_DeclaredOp<"saddo">;
def Emu_UAddOOp : Emu_DeclaredOp<"uaddo">;
def Emu_SSubOOp : Emu_DeclaredOp<"ssubo">;
def Emu_USubOOp : Emu_DeclaredOp<"usubo">;
def Emu_SAddEOp : Emu_DeclaredOp<"sadde">;
def Emu_UAddEOp : Emu_DeclaredOp<"uadde">;
def Emu_SSubEOp : Emu_DeclaredOp<"ssube">;
def Emu_USubEOp : Emu_DeclaredOp<"usube">;
def Emu_SAddSatOp : Emu_DeclaredOp<"saddsat">;
def Emu_UAddSatOp : Emu_DeclaredOp<"uaddsat">;
def Emu_SSubSatOp : Emu_DeclaredOp<"ssubsat">;
def Emu_USubSatOp : Emu_DeclaredOp<"usubsat">;

#endif // EMU_DIVISION_OPS_TD
