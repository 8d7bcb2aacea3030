//===- EmuBase.td - The emu dialect, its constraints and traits -----------===//
//
// What every operation of the dialect shares: the dialect record, the six
// operand and result constraints, the condition enumeration, the carry-flag
// marker, the parent rules and the operation classes the families derive
// from.
//
//===----------------------------------------------------------------------===//

#ifndef EMU_BASE_TD
#define EMU_BASE_TD

include "mlir/IR/OpBase.td"
include "mlir/IR/SymbolInterfaces.td"
include "Dialect/EmuOps/EmuInterfaces.td"

def EmuOps_Dialect : Dialect {
  let name = "emu";
  let cppNamespace = "::emu";
  let summary = "The semantics of target instructions";
}

//===----------------------------------------------------------------------===//
// Type constraints
//===----------------------------------------------------------------------===//

// Any signedness; the width is the one the value travels in.
def Emu_Int : AnyIntOfWidths<[1, 8, 16, 32, 64]>;
def Emu_I64 : I<64>;
def Emu_I32 : I<32>;
def Emu_I8 : I<8>;
def Emu_I1 : I<1>;
def Emu_AnyInt : Type<AnyInteger.predicate, AnyInteger.summary,
                      "::mlir::IntegerType">;

//===----------------------------------------------------------------------===//
// Conditions
//===----------------------------------------------------------------------===//

def Emu_CondEq : I32EnumAttrCase<"Eq", 0>;
def Emu_CondNe : I32EnumAttrCase<"Ne", 1>;
def Emu_CondUgt : I32EnumAttrCase<"Ugt", 2>;
def Emu_CondUge : I32EnumAttrCase<"Uge", 3>;
def Emu_CondUlt : I32EnumAttrCase<"Ult", 4>;
def Emu_CondUle : I32EnumAttrCase<"Ule", 5>;
def Emu_CondSgt : I32EnumAttrCase<"Sgt", 6>;
def Emu_CondSge : I32EnumAttrCase<"Sge", 7>;
def Emu_CondSlt : I32EnumAttrCase<"Slt", 8>;
def Emu_CondSle : I32EnumAttrCase<"Sle", 9>;

def Emu_ConditionEnum : I32EnumAttr<"ConditionEnum", "Condition", [
    Emu_CondEq, Emu_CondNe, Emu_CondUgt, Emu_CondUge, Emu_CondUlt,
    Emu_CondUle, Emu_CondSgt, Emu_CondSge, Emu_CondSlt, Emu_CondSle]> {
  let cppNamespace = "::emu";
}

//===----------------------------------------------------------------------===//
// Traits
//===----------------------------------------------------------------------===//

// The operation reads the processor's carry flag, an input that is not
// among its operands.
def Emu_NeedsCFlag : NativeOpTrait<"NeedsCFlagTrait"> {
  let cppNamespace = "::emu";
}

// Directly inside an instruction or a subroutine.
def Emu_InBody : ParentOneOf<["InstrOp", "FuncOp"]>;
// Also at module level and inside builtin functions.
def Emu_InBodyOrModule
    : ParentOneOf<["::mlir::ModuleOp", "InstrOp", "FuncOp", "::mlir::FuncOp"]>;

// The interfaces of operand and result access dispatch to the accessors
// the definitions generate; the subroutine name is written by hand.
def Emu_FuncImpl : DeclareOpInterfaceMethods<Emu_FuncImplOpInterface>;

//===----------------------------------------------------------------------===//
// Operation classes
//===----------------------------------------------------------------------===//

// An operation that may stand anywhere.
class Emu_Op<string mnemonic, list<OpTrait> traits = []>
    : Op<EmuOps_Dialect, mnemonic, traits>;

// An operation of an instruction's or a subroutine's body.
class Emu_BodyOp<string mnemonic, list<OpTrait> traits = []>
    : Emu_Op<mnemonic, !listconcat(traits, [Emu_InBody])>;

// A name the dialect holds with no operands, results or attributes.
class Emu_DeclaredOp<string mnemonic, list<OpTrait> traits = []>
    : Emu_BodyOp<mnemonic, traits>;

// Two operands and a result, all of one type.
class Emu_SameTypeBinaryOp<string mnemonic, list<OpTrait> traits = []>
    : Emu_BodyOp<mnemonic, !listconcat([SameOperandsAndResultType], traits)> {
  let arguments = (ins Emu_Int:$lhs, Emu_Int:$rhs);
  let results = (outs Emu_Int:$res);
}

// Two operands and a result, each of its own width.
class Emu_WideBinaryOp<string mnemonic, list<OpTrait> traits = []>
    : Emu_BodyOp<mnemonic, traits> {
  let arguments = (ins Emu_Int:$lhs, Emu_Int:$rhs);
  let results = (outs Emu_Int:$res);
}

#endif // EMU_BASE_TD
