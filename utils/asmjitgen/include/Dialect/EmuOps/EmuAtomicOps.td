//===- EmuAtomicOps.td - Locked accesses, exchanges and fences ------------===//
//
// A locking load opens an atomic read-modify-write of the target's memory
// and an unlocking store closes it; nothing checks that they pair up. The
// exchanges take a 64-bit address; the values and result need not agree in
// width.
//
//===----------------------------------------------------------------------===//

#ifndef EMU_ATOMIC_OPS_TD
#define EMU_ATOMIC_OPS_TD

include "Dialect/EmuOps/EmuBase.td"

def Emu_LockingLoadMemOp : Emu_BodyOp<"locking_loadmem"> {
  let arguments = (ins Emu_Int:$address);
  let results = (outs Emu_Int:$res);
}
def Emu_UnlockingStoreMemOp : Emu_BodyOp<"unlocking_storemem"> {
  let arguments = (ins Emu_Int:$address, Emu_Int:$value);
}
def Emu_AtomicRmwXchgOp : Emu_BodyOp<"atomic_rmw_xchg"> {
  let arguments = (ins Emu_I64:$ptr, Emu_Int:$value);
  let results = (outs Emu_Int:$res);
}
def Emu_AtomicCmpxchgOp : Emu_BodyOp<"atomic_cmpxchg"> {
  let arguments = (ins Emu_I64:$ptr, Emu_Int:$expected, Emu_Int:$value);
  let results = (outs Emu_Int:$res);
}

def Emu_AtomicRmwAddOp : Emu_WideBinaryOp<"atomic_rmw_add">;
def Emu_AtomicRmwSubOp : Emu_WideBinaryOp<"atomic_rmw_sub">;
def Emu_AtomicRmwAndOp : Emu_WideBinaryOp<"atomic_rmw_and">;
def Emu_AtomicRmwOrOp : Emu_WideBinaryOp<"atomic_rmw_or">;
def Emu_AtomicRmwXorOp : Emu_WideBinaryOp<"atomic_rmw_xor">;
def Emu_AtomicRmwNandOp : Emu_WideBinaryOp<"atomic_rmw_nand">;

def Emu_FenceOp : Emu_DeclaredOp<"fence">;
def Emu_AtomicRmwSmaxOp : Emu_DeclaredOp<"atomic_rmw_smax">;
def Emu_AtomicRmwSminOp : Emu_DeclaredOp<"atomic_rmw_smin">;
def Emu_AtomicRmwUmaxOp : Emu_DeclaredOp<"atomic_rmw_umax">;
def Emu_AtomicRmwUminOp : Emu_DeclaredOp<"atomic_rmw_umin">;
def Emu_AtomicRmwFAddOp : Emu_DeclaredOp<"atomic_rmw_fadd">;
def Emu_AtomicRmwFSubOp : Emu_DeclaredOp<"atomic_rmw_fsub">;

#endif // EMU_ATOMIC_OPS_TD
