//===- EmuValueOps.td - Constants, selection and width conversion ---------===//
//
// A comparison is never a value of its own: it is the condition attribute
// of the operation that uses it (emu.select here, emu.brcond for branches).
// The conversions check no width direction.
//
//===----------------------------------------------------------------------===//

#ifndef EMU_VALUE_OPS_TD
#define EMU_VALUE_OPS_TD

include "Dialect/EmuOps/EmuBase.td"

def Emu_ConstantOp : Emu_Op<"constant", [ConstantLike, Emu_InBodyOrModule]> {
  let summary = "An integer constant";
  let arguments = (ins I64Attr:$value);
  let results = (outs Emu_AnyInt:$res);
  let assemblyFormat = "`(` $value `)` attr-dict `:` type($res)";
}

def Emu_SelectOp : Emu_BodyOp<"select", [Emu_BinaryOpInterface]> {
  let summary = "One of two values by a comparison";
  let arguments = (ins Emu_ConditionEnum:$cond, Emu_Int:$cmpLhs,
                   Emu_Int:$cmpRhs, Emu_Int:$lhs, Emu_Int:$rhs);
  let results = (outs Emu_Int:$res);
  let assemblyFormat = [{
    $cmpLhs `:` type($cmpLhs) $cond $cmpRhs `:` type($cmpRhs) `,`
    $lhs `:` type($lhs) `,` $rhs `:` type($rhs) `:` type($res) attr-dict
  }];
}

class Emu_ConversionOp<string mnemonic>
    : Emu_BodyOp<mnemonic, [Emu_UnaryOpInterface]> {
  let arguments = (ins Emu_Int:$lhs);
  let results = (outs Emu_Int:$res);
  let assemblyFormat = "$lhs attr-dict `:` type($lhs) `to` type($res)";
}

def Emu_SExtOp : Emu_ConversionOp<"sext">;
def Emu_ZExtOp : Emu_ConversionOp<"zext">;
def Emu_TruncOp : Emu_ConversionOp<"trunc">;
def Emu_BitcastOp : Emu_BodyOp<"bitcast", [Emu_UnaryOpInterface]> {
  let arguments = (ins Emu_Int:$lhs);
  let results = (outs Emu_Int:$res);
}

def Emu_ICmpOp : Emu_DeclaredOp<"icmp">;

#endif // EMU_VALUE_OPS_TD
