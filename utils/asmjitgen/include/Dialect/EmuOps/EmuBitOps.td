//===- EmuBitOps.td - Minimum, maximum and single bits --------------------===//
//
// emu.bitset makes the value with only bit number lhs set; emu.test tests a
// value and yields nothing. Bit counting, parity and reversal are names
// only.
//
//===----------------------------------------------------------------------===//

#ifndef EMU_BIT_OPS_TD
#define EMU_BIT_OPS_TD

include "Dialect/EmuOps/EmuBase.td"

def Emu_SMaxOp : Emu_SameTypeBinaryOp<"smax">;
def Emu_SMinOp : Emu_SameTypeBinaryOp<"smin">;
def Emu_UMaxOp : Emu_SameTypeBinaryOp<"umax">;
def Emu_UMinOp : Emu_SameTypeBinaryOp<"umin">;

def Emu_BitSetOp : Emu_BodyOp<"bitset", [SameOperandsAndResultType,
    Emu_UnaryOpInterface]> {
  let arguments = (ins Emu_Int:$lhs);
  let results = (outs Emu_Int:$res);
  let assemblyFormat = "$lhs attr-dict `:` type($res)";
}

def Emu_TestOp : Emu_BodyOp<"test"> {
  let arguments = (ins Emu_Int:$value);
}

def Emu_CtlzOp : Emu_DeclaredOp<"ctlz">;
def Emu_CttzOp : Emu_DeclaredOp<"cttz">;
def Emu_CtpopOp : Emu_DeclaredOp<"ctpop">;
def Emu_EvenParityOp : Emu_DeclaredOp<"epar">;
def Emu_OddParityOp : Emu_DeclaredOp<"opar">;
def Emu_BswapOp : Emu_DeclaredOp<"bswap">;
def Emu_BitreverseOp : Emu_DeclaredOp<"bitreverse">;

#endif // EMU_BIT_OPS_TD
