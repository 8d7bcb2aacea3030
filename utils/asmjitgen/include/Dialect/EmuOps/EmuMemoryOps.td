//===- EmuMemoryOps.td - Loads and stores ---------------------------------===//
//
// emu.load and emu.store reach the simulator's own memory, emu.loadmem,
// emu.storemem and emu.probe_mem the simulated target's. The address is
// operand 0 and a store's value operand 1; widths are in the types only.
//
//===----------------------------------------------------------------------===//

#ifndef EMU_MEMORY_OPS_TD
#define EMU_MEMORY_OPS_TD

include "Dialect/EmuOps/EmuBase.td"

class Emu_LoadLikeOp<string mnemonic, TypeConstraint result = Emu_Int>
    : Emu_BodyOp<mnemonic> {
  let arguments = (ins Emu_Int:$address);
  let results = (outs result:$res);
}
class Emu_StoreLikeOp<string mnemonic> : Emu_BodyOp<mnemonic> {
  let arguments = (ins Emu_Int:$address, Emu_Int:$value);
}

def Emu_LoadOp : Emu_LoadLikeOp<"load">;
def Emu_StoreOp : Emu_StoreLikeOp<"store">;
def Emu_LoadMemOp : Emu_LoadLikeOp<"loadmem">;
def Emu_StoreMemOp : Emu_StoreLikeOp<"storemem">;
def Emu_ProbeMemOp : Emu_LoadLikeOp<"probe_mem", Emu_I64>;

def Emu_PtrtointOp : Emu_BodyOp<"ptrtoint", [Emu_UnaryOpInterface]> {
  let arguments = (ins Emu_Int:$lhs);
  let results = (outs Emu_Int:$res);
}
def Emu_InttoptrOp : Emu_BodyOp<"inttoptr", [Emu_UnaryOpInterface]> {
  let arguments = (ins Emu_Int:$lhs);
  let results = (outs Emu_Int:$res);
}

def Emu_SextLoadOp : Emu_DeclaredOp<"sextload">;
def Emu_ZextLoadOp : Emu_DeclaredOp<"zextload">;
def Emu_IndexedLoadOp : Emu_DeclaredOp<"indexed_load">;
def Emu_IndexedSextLoadOp : Emu_DeclaredOp<"indexed_sextload">;
def Emu_IndexedZextLoadOp : Emu_DeclaredOp<"indexed_zextload">;
def Emu_IndexedStoreOp : Emu_DeclaredOp<"indexed_store">;
def Emu_MemcpyOp : Emu_DeclaredOp<"memcpy">;
def Emu_MemmoveOp : Emu_DeclaredOp<"memmove">;
def Emu_MemsetOp : Emu_DeclaredOp<"memset">;
def Emu_BzeroOp : Emu_DeclaredOp<"bzero">;
def Emu_StackallocOp : Emu_DeclaredOp<"stackalloc">;

#endif // EMU_MEMORY_OPS_TD
