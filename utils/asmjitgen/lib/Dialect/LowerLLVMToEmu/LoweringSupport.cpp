//===- LoweringSupport.cpp - Helpers shared by the lowering patterns ------===//

#include "LoweringPatterns.h"

#include "llvm/Support/raw_ostream.h"

using namespace mlir;

namespace emu {
namespace lowering {

void report(const llvm::Twine &message) { llvm::errs() << message << "\n"; }

LogicalResult decline(const llvm::Twine &message) {
  report(message);
  return failure();
}

/// The integer attribute of the constant that produces value, if any.
static IntegerAttr constantAttribute(Value value) {
  auto constant = dyn_cast_or_null<LLVM::ConstantOp>(value.getDefiningOp());
  if (!constant)
    return {};
  auto attribute = constant.value().dyn_cast<IntegerAttr>();
  if (!attribute || !attribute.getType().isIntOrIndex())
    return {};
  return attribute;
}

llvm::Optional<int64_t> signedConstant(Value value) {
  IntegerAttr attribute = constantAttribute(value);
  if (!attribute || attribute.getValue().getMinSignedBits() > 64)
    return llvm::None;
  return attribute.getValue().getSExtValue();
}

llvm::Optional<uint64_t> unsignedConstant(Value value) {
  IntegerAttr attribute = constantAttribute(value);
  if (!attribute || attribute.getValue().getActiveBits() > 64)
    return llvm::None;
  return attribute.getValue().getZExtValue();
}

llvm::Optional<ConditionEnum> conditionOf(LLVM::ICmpPredicate predicate) {
  switch (predicate) {
  case LLVM::ICmpPredicate::eq: return ConditionEnum::Eq;
  case LLVM::ICmpPredicate::ne: return ConditionEnum::Ne;
  case LLVM::ICmpPredicate::slt: return ConditionEnum::Slt;
  case LLVM::ICmpPredicate::sle: return ConditionEnum::Sle;
  case LLVM::ICmpPredicate::sgt: return ConditionEnum::Sgt;
  case LLVM::ICmpPredicate::sge: return ConditionEnum::Sge;
  case LLVM::ICmpPredicate::ult: return ConditionEnum::Ult;
  case LLVM::ICmpPredicate::ule: return ConditionEnum::Ule;
  case LLVM::ICmpPredicate::ugt: return ConditionEnum::Ugt;
  case LLVM::ICmpPredicate::uge: return ConditionEnum::Uge;
  }
  return llvm::None;
}

} // namespace lowering
} // namespace emu
