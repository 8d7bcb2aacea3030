//===- EmuFloatMathOps.td - Floating-point status commit and math names ---===//
//
// emu.fsync commits the status of an instruction that raises nothing;
// emu.fsynce commits the exceptions the preceding operations collected, or
// takes the floating-point trap. The math functions are names only.
//
//===----------------------------------------------------------------------===//

#ifndef EMU_FLOAT_MATH_OPS_TD
#define EMU_FLOAT_MATH_OPS_TD

include "Dialect/EmuOps/EmuBase.td"

def Emu_FSync : Emu_DeclaredOp<"fsync">;
def Emu_FSyncE : Emu_DeclaredOp<"fsynce">;

def Emu_FSinOp : Emu_DeclaredOp<"fsin">;
def Emu_FCosOp : Emu_DeclaredOp<"fcos">;
def Emu_FExpOp : Emu_DeclaredOp<"fexp">;
def Emu_FExp2Op : Emu_DeclaredOp<"fexp2">;
// The class is named for the power of ten, the operation for the logarithm.
def Emu_FExp10Op : Emu_DeclaredOp<"flog">;
def Emu_FLog2Op : Emu_DeclaredOp<"flog2">;
def Emu_FLog10Op : Emu_DeclaredOp<"flog10">;
def Emu_FPowOp : Emu_DeclaredOp<"fpow">;
def Emu_FCeilOp : Emu_DeclaredOp<"fceil">;
def Emu_FFloorOp : Emu_DeclaredOp<"ffloor">;
def Emu_FRIntOp : Emu_DeclaredOp<"frint">;
def Emu_FNearbyIntOp : Emu_DeclaredOp<"fnearbyint">;
def Emu_ReduceFAddOp : Emu_DeclaredOp<"reduce_fadd">;
def Emu_ReduceFMulOp : Emu_DeclaredOp<"reduce_fmul">;

#endif // EMU_FLOAT_MATH_OPS_TD
