//===- ComparisonConversion.cpp - Comparisons folded into their users -----===//
//
// emu has no comparison value: llvm.icmp is erased and a conditional branch
// or select on it carries its predicate and operands instead. Any other
// condition is compared not equal to a 1-bit zero.
//
//===----------------------------------------------------------------------===//

#include "LoweringPatterns.h"

using namespace mlir;

namespace emu {
namespace lowering {

namespace {

/// The condition and operands that decide a branch or select.
struct Decision {
  ConditionEnum condition;
  Value lhs;
  Value rhs;
};

} // namespace

/// The comparison behind condition, folded, or condition != 0. Builds the
/// zero at the rewriter's point; none for an unknown predicate.
static llvm::Optional<Decision> decide(Value condition, Value remapped,
                                       ConversionPatternRewriter &rewriter,
                                       Location loc) {
  if (auto compare =
          dyn_cast_or_null<LLVM::ICmpOp>(condition.getDefiningOp())) {
    llvm::Optional<ConditionEnum> mapped = conditionOf(compare.predicate());
    if (!mapped)
      return llvm::None;
    return Decision{*mapped, rewriter.getRemappedValue(compare.lhs()),
                    rewriter.getRemappedValue(compare.rhs())};
  }
  Value zero = rewriter.create<ConstantOp>(loc, rewriter.getI1Type(), 0);
  return Decision{ConditionEnum::Ne, remapped, zero};
}

LogicalResult
ICmpConversionPattern::matchAndRewrite(Operation *op, ArrayRef<Value>,
                                       ConversionPatternRewriter &rewriter) const {
  rewriter.eraseOp(op);
  return success();
}

LogicalResult CondBranchConversionPattern::matchAndRewrite(
    Operation *op, ArrayRef<Value> operands,
    ConversionPatternRewriter &rewriter) const {
  auto branch = dyn_cast<LLVM::CondBrOp>(op);
  if (!branch)
    return failure();
  size_t onTrue = branch.trueDestOperands().size();
  size_t onFalse = branch.falseDestOperands().size();
  if (operands.size() != 1 + onTrue + onFalse)
    return decline("'llvm.cond_br' whose operands do not match its targets");
  llvm::Optional<Decision> decision =
      decide(branch.condition(), operands[0], rewriter, branch.getLoc());
  if (!decision)
    return decline("'llvm.cond_br' on a comparison without a condition");
  rewriter.create<BrCondOp>(branch.getLoc(), decision->condition,
                            decision->lhs, decision->rhs,
                            operands.slice(1, onTrue),
                            operands.slice(1 + onTrue, onFalse),
                            branch.trueDest(), branch.falseDest());
  rewriter.eraseOp(op);
  return success();
}

LogicalResult
SelectConversionPattern::matchAndRewrite(Operation *op, ArrayRef<Value> operands,
                                         ConversionPatternRewriter &rewriter) const {
  auto select = dyn_cast<LLVM::SelectOp>(op);
  if (!select || operands.size() != 3)
    return decline("'llvm.select' without a condition and two values");
  Type type = getTypeConverter()->convertType(select.trueValue().getType());
  if (!type)
    return decline("'llvm.select' of a type without conversion");
  llvm::Optional<Decision> decision =
      decide(select.condition(), operands[0], rewriter, select.getLoc());
  if (!decision)
    return decline("'llvm.select' on a comparison without a condition");
  rewriter.replaceOpWithNewOp<SelectOp>(op, type, decision->condition,
                                        decision->lhs, decision->rhs,
                                        operands[1], operands[2]);
  return success();
}

} // namespace lowering
} // namespace emu
