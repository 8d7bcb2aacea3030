//===- LoweringPatterns.h - The patterns of the LLVM-to-emu lowering ------===//
//
// One conversion pattern per LLVM-dialect operation. Every pattern is built
// with the type converter, the context, an LLVM-IR type translator and the
// host data layout. A pattern that cannot express its operation says why on
// LLVM's error stream and declines it, which fails the whole conversion; it
// checks before it builds, so a declined operation leaves nothing behind.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_ASMJITGEN_LOWERLLVMTOEMU_LOWERINGPATTERNS_H
#define VORN_ASMJITGEN_LOWERLLVMTOEMU_LOWERINGPATTERNS_H

#include "Dialect/EmuOps/EmuOps.h"

#include "mlir/Dialect/LLVMIR/LLVMDialect.h"
#include "mlir/Target/LLVMIR/TypeToLLVM.h"
#include "mlir/Transforms/DialectConversion.h"

#include "llvm/ADT/Optional.h"
#include "llvm/IR/DataLayout.h"

#include <cstdint>

namespace emu {
namespace lowering {

/// What every pattern of the lowering holds besides its type converter.
class LoweringPattern : public mlir::ConversionPattern {
public:
  LoweringPattern(llvm::StringRef rootName, mlir::TypeConverter &converter,
                  mlir::MLIRContext *context,
                  mlir::LLVM::TypeToLLVMIRTranslator &translator,
                  const llvm::DataLayout &dataLayout,
                  mlir::PatternBenefit benefit)
      : mlir::ConversionPattern(converter, rootName, benefit, context),
        translator(translator), dataLayout(dataLayout) {}

protected:
  mlir::LLVM::TypeToLLVMIRTranslator &translator;
  const llvm::DataLayout &dataLayout;
};

/// A pattern rooted at the LLVM-dialect operation RootOp.
template <typename RootOp>
class LoweringPatternFor : public LoweringPattern {
public:
  LoweringPatternFor(mlir::TypeConverter &converter, mlir::MLIRContext *context,
                     mlir::LLVM::TypeToLLVMIRTranslator &translator,
                     const llvm::DataLayout &dataLayout,
                     mlir::PatternBenefit benefit = 1)
      : LoweringPattern(RootOp::getOperationName(), converter, context,
                        translator, dataLayout, benefit) {}
};

#define VORN_EMU_LOWERING_PATTERN(Name, RootOp)                                \
  class Name : public LoweringPatternFor<RootOp> {                             \
  public:                                                                      \
    using LoweringPatternFor::LoweringPatternFor;                              \
    mlir::LogicalResult                                                        \
    matchAndRewrite(mlir::Operation *op, llvm::ArrayRef<mlir::Value> operands, \
                    mlir::ConversionPatternRewriter &rewriter) const override; \
  };

VORN_EMU_LOWERING_PATTERN(FuncConversionPattern, mlir::LLVM::LLVMFuncOp)
VORN_EMU_LOWERING_PATTERN(ShlConversionPattern, mlir::LLVM::ShlOp)
VORN_EMU_LOWERING_PATTERN(XorConversionPattern, mlir::LLVM::XOrOp)
VORN_EMU_LOWERING_PATTERN(BranchConversionPattern, mlir::LLVM::BrOp)
VORN_EMU_LOWERING_PATTERN(CondBranchConversionPattern, mlir::LLVM::CondBrOp)
VORN_EMU_LOWERING_PATTERN(CallConversionPattern, mlir::LLVM::CallOp)
VORN_EMU_LOWERING_PATTERN(ConstConversionPattern, mlir::LLVM::ConstantOp)
VORN_EMU_LOWERING_PATTERN(GepConversionPattern, mlir::LLVM::GEPOp)
VORN_EMU_LOWERING_PATTERN(StoreConversionPattern, mlir::LLVM::StoreOp)
VORN_EMU_LOWERING_PATTERN(LoadConversionPattern, mlir::LLVM::LoadOp)
VORN_EMU_LOWERING_PATTERN(ICmpConversionPattern, mlir::LLVM::ICmpOp)
VORN_EMU_LOWERING_PATTERN(ReturnConversionPattern, mlir::LLVM::ReturnOp)
VORN_EMU_LOWERING_PATTERN(SelectConversionPattern, mlir::LLVM::SelectOp)
VORN_EMU_LOWERING_PATTERN(NullConversionPattern, mlir::LLVM::NullOp)

#undef VORN_EMU_LOWERING_PATTERN

/// Writes message and a newline to LLVM's error stream.
void report(const llvm::Twine &message);
/// Reports message and declines the operation.
mlir::LogicalResult decline(const llvm::Twine &message);

/// Two operands in, one emu operation of their type out.
template <typename EmuOp, typename LLVMOp>
class SimpleConversionPattern : public LoweringPatternFor<LLVMOp> {
public:
  using LoweringPatternFor<LLVMOp>::LoweringPatternFor;
  mlir::LogicalResult
  matchAndRewrite(mlir::Operation *op, llvm::ArrayRef<mlir::Value> operands,
                  mlir::ConversionPatternRewriter &rewriter) const override {
    if (!llvm::isa<LLVMOp>(op) || operands.size() != 2)
      return decline("'" + op->getName().getStringRef() +
                     "' without two operands");
    rewriter.replaceOpWithNewOp<EmuOp>(op, operands[0], operands[1]);
    return mlir::success();
  }
};

/// One operand in, one emu operation of the converted result type out.
template <typename EmuOp, typename LLVMOp>
class UnaryConversionPattern : public LoweringPatternFor<LLVMOp> {
public:
  using LoweringPatternFor<LLVMOp>::LoweringPatternFor;
  mlir::LogicalResult
  matchAndRewrite(mlir::Operation *op, llvm::ArrayRef<mlir::Value> operands,
                  mlir::ConversionPatternRewriter &rewriter) const override {
    if (!llvm::isa<LLVMOp>(op) || operands.size() != 1 ||
        op->getNumResults() != 1)
      return decline("'" + op->getName().getStringRef() +
                     "' without one operand and one result");
    mlir::Type type =
        this->getTypeConverter()->convertType(op->getResult(0).getType());
    if (!type)
      return decline("'" + op->getName().getStringRef() +
                     "' has a result type without conversion");
    rewriter.replaceOpWithNewOp<EmuOp>(op, type, operands[0]);
    return mlir::success();
  }
};

//===----------------------------------------------------------------------===//
// Shared helpers
//===----------------------------------------------------------------------===//

/// The value of the integer constant that produces value, as a signed
/// number; none for anything else (block arguments included).
llvm::Optional<int64_t> signedConstant(mlir::Value value);
/// The same, read as an unsigned number.
llvm::Optional<uint64_t> unsignedConstant(mlir::Value value);

/// The condition of an integer-comparison predicate.
llvm::Optional<ConditionEnum> conditionOf(mlir::LLVM::ICmpPredicate predicate);

/// Fills conversion with the converted parameter types of type and returns
/// the function type with them and the converted return type (none for
/// void); a null type when one of them has no conversion.
mlir::FunctionType
convertFunctionSignature(mlir::MLIRContext *context,
                         mlir::TypeConverter &converter,
                         mlir::LLVM::LLVMFunctionType type,
                         mlir::TypeConverter::SignatureConversion &conversion);

/// The generator's storage size of type in bytes; none (after printing the
/// type) for a type it does not size.
llvm::Optional<uint64_t> determineStorageSize(mlir::Type type);
/// The packed offset of field index of type: the storage sizes of the
/// fields before it.
llvm::Optional<uint64_t> determineOffsetInStruct(mlir::LLVM::LLVMStructType type,
                                                 unsigned index);

} // namespace lowering
} // namespace emu

#endif // VORN_ASMJITGEN_LOWERLLVMTOEMU_LOWERINGPATTERNS_H
