//===- CallConversion.cpp - Calls to run-time functions and others --------===//
//
// A call to an __emu_ run-time function becomes the one emu operation that
// means the same; argument 0, the processor state, is dropped. Extractors
// (__emu_unpack_<marker>_<field>...) spell their fields into their names.
// The funnel shift left is expanded; other calls stay calls.
//
//===----------------------------------------------------------------------===//

#include "LoweringPatterns.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringMap.h"

#include <array>

using namespace mlir;

namespace emu {
namespace lowering {

namespace {

/// Where the result of a run-time operation takes its type from.
enum class ResultKind {
  None,          // no result; the call is erased
  Fixed,         // an integer of the row's width
  CallConverted, // the call's result type, converted
  CallAsIs,      // the call's result type as it is
  FirstOperand,  // the type of the row's first operand
};

/// One run-time function: the operation built, the call arguments that
/// become its operands, in order, and its result.
struct RuntimeFunction {
  llvm::StringLiteral name;
  llvm::StringLiteral operation;
  unsigned operandCount;
  std::array<unsigned, 3> arguments;
  ResultKind result;
  unsigned width;
};

#define ROW(name, Op, count, args, result, width)                              \
  RuntimeFunction{name, Op::getOperationName(), count, args, result, width}
#define A0 std::array<unsigned, 3>{{0, 0, 0}}
#define A1 std::array<unsigned, 3>{{1, 0, 0}}
#define A12 std::array<unsigned, 3>{{1, 2, 0}}
#define A123 std::array<unsigned, 3>{{1, 2, 3}}
using RK = ResultKind;

const RuntimeFunction runtimeFunctions[] = {
    ROW("__emu_getgpr", LoadGPROp, 1, A1, RK::Fixed, 32),
    ROW("__emu_getgpr64", LoadGPROp, 1, A1, RK::Fixed, 64),
    ROW("__emu_setgpr", StoreGPROp, 2, A12, RK::None, 0),
    ROW("__emu_setgpr64", StoreGPROp, 2, A12, RK::None, 0),
    ROW("__emu_getfpr", LoadFPROp, 1, A1, RK::Fixed, 32),
    ROW("__emu_getfpr64", LoadFPROp, 1, A1, RK::Fixed, 64),
    ROW("__emu_setfpr", StoreFPROp, 2, A12, RK::None, 0),
    ROW("__emu_setfpr64", StoreFPROp, 2, A12, RK::None, 0),
    ROW("__emu_getpc", LoadPCOp, 0, A0, RK::CallConverted, 0),
    ROW("__emu_gety", LoadYOp, 0, A0, RK::Fixed, 32),
    ROW("__emu_sety", StoreYOp, 1, A1, RK::None, 0),
    ROW("__emu_raisetrap", RaiseTrapOp, 1, A1, RK::None, 0),
    ROW("__emu_fallthrough", TargetFallthroughOp, 0, A0, RK::None, 0),
    ROW("__emu_geticc_z", TargetGetIccZOp, 0, A0, RK::Fixed, 1),
    ROW("__emu_geticc_n", TargetGetIccNOp, 0, A0, RK::Fixed, 1),
    ROW("__emu_geticc_v", TargetGetIccVOp, 0, A0, RK::Fixed, 1),
    ROW("__emu_geticc_c", TargetGetIccCOp, 0, A0, RK::Fixed, 1),
    ROW("__emu_geticc_nz", TargetGetIccNZOp, 0, A0, RK::Fixed, 8),
    ROW("__emu_seticc_v", TargetSetIccVOp, 0, A0, RK::None, 0),
    ROW("__emu_seticc_n", TargetSetIccNOp, 0, A0, RK::None, 0),
    ROW("__emu_seticc_c", TargetSetIccCOp, 0, A0, RK::None, 0),
    ROW("__emu_seticc_z", TargetSetIccZOp, 0, A0, RK::None, 0),
    ROW("__emu_test32", TestOp, 1, A1, RK::None, 0),
    ROW("__emu_saveflags", SaveFlagsOp, 0, A0, RK::None, 0),
    ROW("__emu_restoreflags", RestoreFlagsOp, 0, A0, RK::None, 0),
    ROW("__emu_restoreflags_c", RestoreFlagsOp, 0, A0, RK::None, 0),
    ROW("__emu_restoreflags_v", RestoreFlagsOp, 0, A0, RK::None, 0),
    ROW("__emu_restoreflags_n", RestoreFlagsOp, 0, A0, RK::None, 0),
    ROW("__emu_restoreflags_z", RestoreFlagsOp, 0, A0, RK::None, 0),
    ROW("__emu_readflags", ReadFlagsOp, 0, A0, RK::Fixed, 64),
    ROW("__emu_writeflags", WriteFlagsOp, 1, A1, RK::None, 0),
    ROW("__emu_add32_c", AddCOp, 2, A12, RK::FirstOperand, 0),
    ROW("__emu_sub32_c", SubCOp, 2, A12, RK::FirstOperand, 0),
    ROW("__emu_umul64x32", UMulHOp, 2, A12, RK::CallConverted, 0),
    ROW("__emu_smul64x32", SMulHOp, 2, A12, RK::CallConverted, 0),
    ROW("__emu_udiv64x32", UDivHOp, 2, A12, RK::CallConverted, 0),
    ROW("__emu_sdiv64x32", SDivHOp, 2, A12, RK::CallConverted, 0),
    ROW("__emu_loadmem8", LoadMemOp, 1, A1, RK::Fixed, 8),
    ROW("__emu_loadmem16", LoadMemOp, 1, A1, RK::Fixed, 16),
    ROW("__emu_loadmem32", LoadMemOp, 1, A1, RK::Fixed, 32),
    ROW("__emu_loadmem64", LoadMemOp, 1, A1, RK::Fixed, 64),
    ROW("__emu_locking_loadmem8", LockingLoadMemOp, 1, A1, RK::Fixed, 8),
    ROW("__emu_locking_loadmem16", LockingLoadMemOp, 1, A1, RK::Fixed, 16),
    ROW("__emu_locking_loadmem32", LockingLoadMemOp, 1, A1, RK::Fixed, 32),
    ROW("__emu_locking_loadmem64", LockingLoadMemOp, 1, A1, RK::Fixed, 64),
    ROW("__emu_storemem8", StoreMemOp, 2, A12, RK::None, 0),
    ROW("__emu_storemem16", StoreMemOp, 2, A12, RK::None, 0),
    ROW("__emu_storemem32", StoreMemOp, 2, A12, RK::None, 0),
    ROW("__emu_storemem64", StoreMemOp, 2, A12, RK::None, 0),
    ROW("__emu_unlocking_storemem8", UnlockingStoreMemOp, 2, A12, RK::None, 0),
    ROW("__emu_unlocking_storemem16", UnlockingStoreMemOp, 2, A12, RK::None, 0),
    ROW("__emu_unlocking_storemem32", UnlockingStoreMemOp, 2, A12, RK::None, 0),
    ROW("__emu_unlocking_storemem64", UnlockingStoreMemOp, 2, A12, RK::None, 0),
    ROW("__emu_probe_mem", ProbeMemOp, 1, A1, RK::Fixed, 64),
    ROW("__emu_atomic_exchange8", AtomicRmwXchgOp, 2, A12, RK::Fixed, 8),
    ROW("__emu_atomic_exchange16", AtomicRmwXchgOp, 2, A12, RK::Fixed, 16),
    ROW("__emu_atomic_exchange32", AtomicRmwXchgOp, 2, A12, RK::Fixed, 32),
    ROW("__emu_atomic_exchange64", AtomicRmwXchgOp, 2, A12, RK::Fixed, 64),
    ROW("__emu_atomic_cmp_exchange8", AtomicCmpxchgOp, 3, A123, RK::Fixed, 8),
    ROW("__emu_atomic_cmp_exchange16", AtomicCmpxchgOp, 3, A123, RK::Fixed, 16),
    ROW("__emu_atomic_cmp_exchange32", AtomicCmpxchgOp, 3, A123, RK::Fixed, 32),
    ROW("__emu_atomic_cmp_exchange64", AtomicCmpxchgOp, 3, A123, RK::Fixed, 64),
    ROW("__emu_fadds", FAddOp, 2, A12, RK::FirstOperand, 0),
    ROW("__emu_faddd", FAddOp, 2, A12, RK::FirstOperand, 0),
    ROW("__emu_fsubs", FSubOp, 2, A12, RK::FirstOperand, 0),
    ROW("__emu_fsubd", FSubOp, 2, A12, RK::FirstOperand, 0),
    ROW("__emu_fmuls", FMulOp, 2, A12, RK::FirstOperand, 0),
    ROW("__emu_fmuld", FMulOp, 2, A12, RK::FirstOperand, 0),
    ROW("__emu_fsmuld", FSMulDOp, 2, A12, RK::CallAsIs, 0),
    ROW("__emu_fdivs", FDivOp, 2, A12, RK::FirstOperand, 0),
    ROW("__emu_fdivd", FDivOp, 2, A12, RK::FirstOperand, 0),
    ROW("__emu_fupdateNoExcept", FSync, 0, A0, RK::None, 0),
    ROW("__emu_fupdateExcept", FSyncE, 0, A0, RK::None, 0),
    ROW("__emu_fsqrts", FSqrtOp, 1, A1, RK::FirstOperand, 0),
    ROW("__emu_fsqrtd", FSqrtOp, 1, A1, RK::FirstOperand, 0),
    ROW("__emu_i32tofs", FI32ToSOp, 1, A1, RK::CallAsIs, 0),
    ROW("__emu_i32tofd", FI32ToDOp, 1, A1, RK::CallAsIs, 0),
    ROW("__emu_fstoi32", FSToI32Op, 1, A1, RK::CallAsIs, 0),
    ROW("__emu_fdtoi32", FDToI32Op, 1, A1, RK::CallAsIs, 0),
    ROW("__emu_fstofd", FSToDOp, 1, A1, RK::CallAsIs, 0),
    ROW("__emu_fdtofs", FDToSOp, 1, A1, RK::CallAsIs, 0),
    ROW("__emu_fcmps", FCmpOp, 2, A12, RK::None, 0),
    ROW("__emu_fcmpd", FCmpOp, 2, A12, RK::None, 0),
    ROW("__emu_fcmpes", FCmpEOp, 2, A12, RK::None, 0),
    ROW("__emu_fcmped", FCmpEOp, 2, A12, RK::None, 0),
};

#undef ROW
#undef A0
#undef A1
#undef A12
#undef A123

const llvm::StringMap<const RuntimeFunction *> &runtimeFunctionsByName() {
  static const llvm::StringMap<const RuntimeFunction *> byName = [] {
    llvm::StringMap<const RuntimeFunction *> map;
    for (const RuntimeFunction &function : runtimeFunctions)
      map[function.name] = &function;
    return map;
  }();
  return byName;
}

constexpr llvm::StringLiteral runtimePrefix = "__emu_";
constexpr llvm::StringLiteral extractorPrefix = "__emu_unpack_";
constexpr llvm::StringLiteral funnelShiftPrefix = "llvm.fshl.";

/// Whether the call returns a value; a call through a pointer to a void
/// function has a result of the void type.
bool hasResult(LLVM::CallOp call) {
  return call->getNumResults() == 1 &&
         !call->getResult(0).getType().isa<LLVM::LLVMVoidType>();
}

/// The converted type of the call's result: null without one.
Type convertedResult(TypeConverter &converter, LLVM::CallOp call) {
  if (!hasResult(call))
    return {};
  return converter.convertType(call->getResult(0).getType());
}

LogicalResult replaceOrErase(ConversionPatternRewriter &rewriter,
                             LLVM::CallOp call, Operation *built) {
  if (built->getNumResults() != call->getNumResults())
    rewriter.eraseOp(call);
  else
    rewriter.replaceOp(call, built->getResults());
  return success();
}

/// The shifts and masks of the fields an extractor name spells.
struct ExtractorFields {
  bool isSigned = false;
  llvm::SmallVector<int64_t, 4> shifts;
  llvm::SmallVector<int64_t, 4> masks;
};

ExtractorFields parseExtractor(StringRef spelling) {
  llvm::SmallVector<StringRef, 4> pieces;
  spelling.split(pieces, '_', -1, /*KeepEmpty=*/true);
  ExtractorFields fields;
  fields.isSigned = pieces.front() == "i";
  for (StringRef piece : llvm::makeArrayRef(pieces).drop_front()) {
    std::pair<StringRef, StringRef> parts = piece.trim('s').split('m');
    uint64_t shift = 0, mask = 0;
    if (parts.first.getAsInteger(10, shift))
      shift = 0;
    if (parts.second.getAsInteger(16, mask))
      mask = 0;
    fields.shifts.push_back(static_cast<int64_t>(shift));
    fields.masks.push_back(static_cast<int64_t>(mask));
  }
  return fields;
}

} // namespace

/// Builds the row's operation for call; declines a malformed call.
static LogicalResult convertRuntimeCall(const RuntimeFunction &row,
                                        LLVM::CallOp call,
                                        ArrayRef<Value> operands,
                                        TypeConverter &converter,
                                        ConversionPatternRewriter &rewriter) {
  StringRef name = row.name;
  unsigned needed = 0;
  for (unsigned i = 0; i != row.operandCount; ++i)
    needed = std::max(needed, row.arguments[i] + 1);
  if (operands.size() < needed)
    return decline("call to '" + name + "' with " +
                   llvm::Twine(operands.size()) + " arguments; it takes " +
                   llvm::Twine(needed));

  Type resultType;
  switch (row.result) {
  case ResultKind::None:
    if (hasResult(call) && !call->getResult(0).use_empty())
      return decline("call to '" + name + "' uses a result it does not have");
    break;
  case ResultKind::Fixed:
    resultType = rewriter.getIntegerType(row.width);
    break;
  case ResultKind::CallConverted:
    resultType = convertedResult(converter, call);
    break;
  case ResultKind::CallAsIs:
    if (hasResult(call))
      resultType = call->getResult(0).getType();
    break;
  case ResultKind::FirstOperand:
    resultType = operands[row.arguments[0]].getType();
    break;
  }
  if (row.result != ResultKind::None && (!resultType || !hasResult(call)))
    return decline("call to '" + name +
                   "' without a result of a convertible type");

  OperationState state(call.getLoc(), row.operation);
  for (unsigned i = 0; i != row.operandCount; ++i)
    state.addOperands(operands[row.arguments[i]]);
  if (resultType)
    state.addTypes(resultType);
  return replaceOrErase(rewriter, call, rewriter.createOperation(state));
}

/// __emu_branchrel and __emu_jumpto: argument 2 is the annul constant.
template <typename TransferOp>
static LogicalResult convertTransfer(StringRef name, LLVM::CallOp call,
                                     ArrayRef<Value> operands,
                                     ConversionPatternRewriter &rewriter) {
  if (operands.size() < 3)
    return decline("call to '" + name + "' with " +
                   llvm::Twine(operands.size()) + " arguments; it takes 3");
  auto constant =
      dyn_cast_or_null<LLVM::ConstantOp>(call->getOperand(2).getDefiningOp());
  if (!constant)
    return decline("call to '" + name + "' whose annul flag is not a constant");
  bool annul = false;
  if (auto value = constant.value().dyn_cast<IntegerAttr>())
    if (value.getType().isIntOrIndex())
      annul = !value.getValue().isNullValue();
  rewriter.create<TransferOp>(call.getLoc(), operands[1], annul);
  rewriter.eraseOp(call);
  return success();
}

static LogicalResult convertExtractor(StringRef name, LLVM::CallOp call,
                                      ArrayRef<Value> operands,
                                      ConversionPatternRewriter &rewriter) {
  if (operands.empty() || !hasResult(call))
    return decline("call to '" + name +
                   "' without an instruction argument and a result");
  ExtractorFields fields =
      parseExtractor(name.drop_front(extractorPrefix.size()));
  rewriter.replaceOpWithNewOp<InstFieldOp>(
      call, operands[0].getType(), operands[0],
      rewriter.getI64ArrayAttr(fields.shifts),
      rewriter.getI64ArrayAttr(fields.masks), fields.isSigned);
  return success();
}

/// fshl(a, b, s): a rotation when a and b are one value, else the top half
/// of ((a:b) << s) over integers of twice the width.
static LogicalResult convertFunnelShift(StringRef name, LLVM::CallOp call,
                                        ArrayRef<Value> operands,
                                        TypeConverter &converter,
                                        ConversionPatternRewriter &rewriter) {
  if (operands.size() < 3 || !hasResult(call))
    return decline("call to '" + name +
                   "' without three arguments and a result");
  Value a = operands[0], b = operands[1], s = operands[2];
  if (a == b) {
    rewriter.replaceOpWithNewOp<RotLOp>(call, a, s);
    return success();
  }
  auto type = convertedResult(converter, call).dyn_cast_or_null<IntegerType>();
  if (!type)
    return decline("call to '" + name + "' whose result is not an integer");
  unsigned width = type.getWidth();
  Type wide = rewriter.getIntegerType(2 * width);
  Location loc = call.getLoc();
  Value a2 = rewriter.create<ZExtOp>(loc, wide, a);
  Value c = rewriter.create<ConstantOp>(loc, wide, width);
  Value hi = rewriter.create<ShlOp>(loc, a2, c);
  Value b2 = rewriter.create<ZExtOp>(loc, wide, b);
  Value s2 = rewriter.create<ZExtOp>(loc, wide, s);
  Value cat = rewriter.create<OrOp>(loc, hi, b2);
  Value sh = rewriter.create<ShlOp>(loc, cat, s2);
  Value c2 = rewriter.create<ConstantOp>(loc, wide, width);
  Value r = rewriter.create<LShrOp>(loc, sh, c2);
  rewriter.replaceOpWithNewOp<TruncOp>(call, type, r);
  return success();
}

LogicalResult
CallConversionPattern::matchAndRewrite(Operation *op, ArrayRef<Value> operands,
                                       ConversionPatternRewriter &rewriter) const {
  auto call = dyn_cast<LLVM::CallOp>(op);
  if (!call)
    return failure();
  TypeConverter &converter = *getTypeConverter();
  FlatSymbolRefAttr callee = call.calleeAttr();

  if (!callee) {
    if (operands.empty())
      return decline("indirect call without a callee");
    llvm::SmallVector<Type, 1> results;
    if (hasResult(call)) {
      Type type = convertedResult(converter, call);
      if (!type)
        return decline("indirect call with a result type without conversion");
      results.push_back(type);
    }
    auto indirect = rewriter.create<IndirectCallOp>(
        call.getLoc(), results, operands.front(), operands.drop_front());
    return replaceOrErase(rewriter, call, indirect);
  }

  StringRef name = callee.getValue();
  if (name.startswith(runtimePrefix)) {
    if (name.startswith(extractorPrefix))
      return convertExtractor(name, call, operands, rewriter);
    if (name == "__emu_branchrel")
      return convertTransfer<TargetBrOp>(name, call, operands, rewriter);
    if (name == "__emu_jumpto")
      return convertTransfer<TargetJmpOp>(name, call, operands, rewriter);
    const auto &byName = runtimeFunctionsByName();
    auto row = byName.find(name);
    if (row == byName.end())
      return decline("unhandled call op to function: '" + name + "'");
    return convertRuntimeCall(*row->second, call, operands, converter,
                              rewriter);
  }

  if (name.startswith("llvm.")) {
    if (name.startswith(funnelShiftPrefix))
      return convertFunnelShift(name, call, operands, converter, rewriter);
    return failure();
  }

  llvm::SmallVector<Type, 1> results;
  if (hasResult(call)) {
    Type type = convertedResult(converter, call);
    if (!type)
      return decline("call to '" + name +
                     "' with a result type without conversion");
    results.push_back(type);
  }
  auto direct =
      rewriter.create<DirectCallOp>(call.getLoc(), results, name, operands);
  return replaceOrErase(rewriter, call, direct);
}

} // namespace lowering
} // namespace emu
