//===- EmuTargetOps.td - Condition codes and the target's control flow ----===//
//
// These operations say how the target program goes on after the
// instruction; none is a terminator of the IR. annul is the annul bit of a
// delayed control transfer.
//
//===----------------------------------------------------------------------===//

#ifndef EMU_TARGET_OPS_TD
#define EMU_TARGET_OPS_TD

include "Dialect/EmuOps/EmuBase.td"

class Emu_GetIccOp<string mnemonic, TypeConstraint type>
    : Emu_BodyOp<mnemonic, [Emu_FuncImpl]> {
  let results = (outs type:$icc);
}
def Emu_TargetGetIccCOp : Emu_GetIccOp<"target_get_icc_c", Emu_I1>;
def Emu_TargetGetIccNOp : Emu_GetIccOp<"target_get_icc_n", Emu_I1>;
def Emu_TargetGetIccVOp : Emu_GetIccOp<"target_get_icc_v", Emu_I1>;
def Emu_TargetGetIccZOp : Emu_GetIccOp<"target_get_icc_z", Emu_I1>;
def Emu_TargetGetIccNZOp : Emu_GetIccOp<"target_get_icc_nz", Emu_I8>;

def Emu_TargetBrOp : Emu_BodyOp<"target_br"> {
  let summary = "Branch by a displacement from the branching instruction";
  let arguments = (ins Emu_Int:$target, BoolAttr:$annul);
}
def Emu_TargetJmpOp : Emu_BodyOp<"target_jump"> {
  let summary = "Jump to an address";
  let arguments = (ins Emu_Int:$target, BoolAttr:$annul);
}
def Emu_RaiseTrapOp : Emu_BodyOp<"raisetrap"> {
  let summary = "Raise a trap of the target processor";
  let arguments = (ins Emu_I32:$trapId);
}

def Emu_TargetSetIccCOp : Emu_DeclaredOp<"target_set_icc_c">;
def Emu_TargetSetIccNOp : Emu_DeclaredOp<"target_set_icc_n">;
def Emu_TargetSetIccVOp : Emu_DeclaredOp<"target_set_icc_v">;
def Emu_TargetSetIccZOp : Emu_DeclaredOp<"target_set_icc_z">;
def Emu_TargetFallthroughOp : Emu_DeclaredOp<"target_fallthrough">;
def Emu_TargetBrOnPageOp : Emu_DeclaredOp<"target_br_on_page">;
def Emu_TargetBrOffPageOp : Emu_DeclaredOp<"target_br_off_page">;
def Emu_TargetJmpOnPageOp : Emu_DeclaredOp<"target_jmp_on_page">;
def Emu_TargetJmpOffPageOp : Emu_DeclaredOp<"target_jmp_off_page">;

#endif // EMU_TARGET_OPS_TD
