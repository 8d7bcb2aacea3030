//===- ControlFlowConversion.cpp - Branches and returns -------------------===//

#include "LoweringPatterns.h"

using namespace mlir;

namespace emu {
namespace lowering {

LogicalResult
BranchConversionPattern::matchAndRewrite(Operation *op, ArrayRef<Value> operands,
                                         ConversionPatternRewriter &rewriter) const {
  auto branch = dyn_cast<LLVM::BrOp>(op);
  if (!branch)
    return failure();
  rewriter.create<BrOp>(branch.getLoc(), operands, branch.dest());
  rewriter.eraseOp(op);
  return success();
}

LogicalResult
ReturnConversionPattern::matchAndRewrite(Operation *op, ArrayRef<Value> operands,
                                         ConversionPatternRewriter &rewriter) const {
  if (operands.empty())
    rewriter.create<ReturnOp>(op->getLoc());
  else
    rewriter.create<ReturnOp>(op->getLoc(), operands.front());
  rewriter.eraseOp(op);
  return success();
}

} // namespace lowering
} // namespace emu
