//===- EmuStateOps.td - Registers, processor state and instruction fields -===//
//
// Registers are named by an i32 value; a 64-bit access covers the pair reg,
// reg+1 with reg the more significant word. No operation carries a width:
// it is the width of the result or of the stored value. The register and Y
// accesses and emu.instfield may stand anywhere.
//
//===----------------------------------------------------------------------===//

#ifndef EMU_STATE_OPS_TD
#define EMU_STATE_OPS_TD

include "Dialect/EmuOps/EmuBase.td"

def Emu_LoadGPROp : Emu_Op<"loadgpr", [Emu_FuncImpl]> {
  let summary = "Read a general-purpose register";
  let arguments = (ins Emu_I32:$reg);
  let results = (outs Emu_Int:$res);
}
def Emu_StoreGPROp : Emu_Op<"storegpr", [Emu_FuncImpl]> {
  let summary = "Write a general-purpose register";
  let arguments = (ins Emu_I32:$reg, Emu_Int:$value);
}
def Emu_LoadFPROp : Emu_BodyOp<"loadfpr"> {
  let summary = "Read the bits of a floating-point register";
  let arguments = (ins Emu_I32:$reg);
  let results = (outs Emu_Int:$res);
}
def Emu_StoreFPROp : Emu_BodyOp<"storefpr"> {
  let summary = "Write the bits of a floating-point register";
  let arguments = (ins Emu_I32:$reg, Emu_Int:$value);
}
def Emu_LoadPCOp : Emu_BodyOp<"loadpc"> {
  let summary = "Read the program counter";
  let results = (outs Emu_Int:$res);
}
def Emu_LoadSPROp : Emu_BodyOp<"loadspr"> {
  let summary = "Read a special register";
  let arguments = (ins Emu_I32:$reg);
  let results = (outs Emu_Int:$res);
}
def Emu_StoreSPROp : Emu_BodyOp<"storespr"> {
  let summary = "Write a special register";
  let arguments = (ins Emu_I32:$reg, Emu_Int:$value);
}
def Emu_LoadYOp : Emu_Op<"loady", [Emu_FuncImpl]> {
  let summary = "Read the Y register";
  let results = (outs Emu_Int:$res);
}
def Emu_StoreYOp : Emu_Op<"storey", [Emu_FuncImpl]> {
  let summary = "Write the Y register";
  let arguments = (ins Emu_Int:$value);
}
def Emu_CpuLoadOp : Emu_BodyOp<"cpuload"> {
  let summary = "Read a field of the processor-state record";
  let arguments = (ins Emu_Int:$offset);
  let results = (outs Emu_Int:$res);
}
def Emu_CpuStoreOp : Emu_BodyOp<"cpustore"> {
  let summary = "Write a field of the processor-state record";
  let arguments = (ins Emu_Int:$offset, Emu_Int:$value);
}
def Emu_CpuPtrOp : Emu_BodyOp<"cpuptr"> {
  let summary = "The address of the processor-state record";
  let results = (outs Emu_I64:$res);
}
def Emu_ReadFlagsOp : Emu_BodyOp<"readflags"> {
  let summary = "Read the condition flags";
  let results = (outs Emu_I64:$res);
}
def Emu_WriteFlagsOp : Emu_BodyOp<"writeflags"> {
  let summary = "Set the condition flags";
  let arguments = (ins Emu_I64:$flags);
}

// The field is the OR over k of (instruction >> shift[k]) & mask[k],
// sign-extended from its highest mask bit when isSigned is set.
def Emu_InstFieldOp : Emu_Op<"instfield", [SameOperandsAndResultType]> {
  let summary = "A field of the instruction word";
  let arguments = (ins Emu_I32:$instruction, I64ArrayAttr:$shift,
                   I64ArrayAttr:$mask, BoolAttr:$isSigned);
  let results = (outs Emu_Int:$res);
}

def Emu_SaveFlagsOp : Emu_DeclaredOp<"saveflags">;
def Emu_RestoreFlagsOp : Emu_DeclaredOp<"restoreflags">;
def Emu_StorePCOp : Emu_DeclaredOp<"storepc">;
def Emu_LoadNPCOp : Emu_DeclaredOp<"loadnpc">;
def Emu_StoreNPCOp : Emu_DeclaredOp<"storenpc">;
def Emu_LoadSPRFieldOp : Emu_DeclaredOp<"loadfield">;
def Emu_StoreSPRFieldOp : Emu_DeclaredOp<"storefield">;

#endif // EMU_STATE_OPS_TD
