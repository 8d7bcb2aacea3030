//===- ArithmeticConversion.cpp - Shifts, exclusive or and constants ------===//
//
// 1 << y becomes emu.bitset y and an exclusive or with all ones emu.not;
// constants keep their own type with the value zero-extended to 64 bits.
//
//===----------------------------------------------------------------------===//

#include "LoweringPatterns.h"

using namespace mlir;

namespace emu {
namespace lowering {

LogicalResult
ShlConversionPattern::matchAndRewrite(Operation *op, ArrayRef<Value> operands,
                                      ConversionPatternRewriter &rewriter) const {
  if (!isa<LLVM::ShlOp>(op) || operands.size() != 2)
    return decline("'llvm.shl' without two operands");
  if (signedConstant(op->getOperand(0)) == int64_t(1))
    rewriter.replaceOpWithNewOp<BitSetOp>(op, operands[1].getType(),
                                          operands[1]);
  else
    rewriter.replaceOpWithNewOp<ShlOp>(op, operands[0], operands[1]);
  return success();
}

LogicalResult
XorConversionPattern::matchAndRewrite(Operation *op, ArrayRef<Value> operands,
                                      ConversionPatternRewriter &rewriter) const {
  if (!isa<LLVM::XOrOp>(op) || operands.size() != 2)
    return decline("'llvm.xor' without two operands");
  llvm::Optional<int64_t> left = signedConstant(op->getOperand(0));
  if (left ? *left == -1 : false)
    rewriter.replaceOpWithNewOp<NotOp>(op, operands[1].getType(), operands[1]);
  else if (!left && signedConstant(op->getOperand(1)) == int64_t(-1))
    rewriter.replaceOpWithNewOp<NotOp>(op, operands[0].getType(), operands[0]);
  else
    rewriter.replaceOpWithNewOp<XorOp>(op, operands[0], operands[1]);
  return success();
}

LogicalResult
ConstConversionPattern::matchAndRewrite(Operation *op, ArrayRef<Value>,
                                        ConversionPatternRewriter &rewriter) const {
  auto constant = dyn_cast<LLVM::ConstantOp>(op);
  auto value = constant ? constant.value().dyn_cast<IntegerAttr>()
                        : IntegerAttr();
  if (!value || value.getValue().getBitWidth() > 64)
    return decline(
        "'llvm.mlir.constant' whose value is not an integer of up to 64 bits");
  rewriter.replaceOpWithNewOp<ConstantOp>(
      op, constant.res().getType(), value.getValue().zext(64).getZExtValue());
  return success();
}

LogicalResult
NullConversionPattern::matchAndRewrite(Operation *op, ArrayRef<Value>,
                                       ConversionPatternRewriter &rewriter) const {
  rewriter.replaceOpWithNewOp<ConstantOp>(op, rewriter.getI64Type(), 0);
  return success();
}

} // namespace lowering
} // namespace emu
