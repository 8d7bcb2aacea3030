//===- EmuAggregateOps.td - Names held for aggregates and reductions ------===//
//
// Values built from parts and their reductions; the dialect holds the names
// only, with no operands, results or attributes.
//
//===----------------------------------------------------------------------===//

#ifndef EMU_AGGREGATE_OPS_TD
#define EMU_AGGREGATE_OPS_TD

include "Dialect/EmuOps/EmuBase.td"

def Emu_BuildOp : Emu_DeclaredOp<"build">;
def Emu_BuildTruncOp : Emu_DeclaredOp<"build_trunc">;
def Emu_ConcatOp : Emu_DeclaredOp<"concat">;
def Emu_ExtractOp : Emu_DeclaredOp<"extract">;
def Emu_InsertOp : Emu_DeclaredOp<"insert">;
def Emu_MergeOp : Emu_DeclaredOp<"merge">;
def Emu_UnmergeOp : Emu_DeclaredOp<"unmerge">;
def Emu_ShuffleOp : Emu_DeclaredOp<"shuffle">;
def Emu_ReduceAddOp : Emu_DeclaredOp<"reduce_add">;
def Emu_ReduceAndOp : Emu_DeclaredOp<"reduce_and">;
def Emu_ReduceMulOp : Emu_DeclaredOp<"reduce_mul">;
def Emu_ReduceOrOp : Emu_DeclaredOp<"reduce_or">;
def Emu_ReduceSMaxOp : Emu_DeclaredOp<"reduce_smax">;
def Emu_ReduceSMinOp : Emu_DeclaredOp<"reduce_smin">;
def Emu_ReduceUMaxOp : Emu_DeclaredOp<"reduce_umax">;
def Emu_ReduceUMinOp : Emu_DeclaredOp<"reduce_umin">;
def Emu_ReduceXorOp : Emu_DeclaredOp<"reduce_xor">;

#endif // EMU_AGGREGATE_OPS_TD
