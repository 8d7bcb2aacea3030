//===- FuncConversion.cpp - Functions to instructions and subroutines -----===//
//
// __emu_instr_<name>(cpu, instruction) becomes emu.instr <name>,
// __emu_cpu_<name> becomes emu.func <name> with the converted signature,
// and every other function (the run-time declarations among them) goes.
//
//===----------------------------------------------------------------------===//

#include "LoweringPatterns.h"

using namespace mlir;

namespace emu {
namespace lowering {

static constexpr llvm::StringLiteral instructionPrefix = "__emu_instr_";
static constexpr llvm::StringLiteral subroutinePrefix = "__emu_cpu_";

FunctionType
convertFunctionSignature(MLIRContext *context, TypeConverter &converter,
                         LLVM::LLVMFunctionType type,
                         TypeConverter::SignatureConversion &conversion) {
  llvm::SmallVector<Type, 4> inputs;
  for (unsigned i = 0, e = type.getNumParams(); i != e; ++i) {
    Type converted = converter.convertType(type.getParamType(i));
    if (!converted)
      return {};
    conversion.addInputs(i, converted);
    inputs.push_back(converted);
  }
  Type result = converter.convertType(type.getReturnType());
  if (!result)
    return {};
  return FunctionType::get(context, inputs, result);
}

/// Whether every block argument of region has a converted type.
static bool argumentsConvert(Region &region, TypeConverter &converter) {
  for (Block &block : region)
    for (BlockArgument argument : block.getArguments())
      if (!converter.convertType(argument.getType()))
        return false;
  return true;
}

LogicalResult
FuncConversionPattern::matchAndRewrite(Operation *op, ArrayRef<Value>,
                                       ConversionPatternRewriter &rewriter) const {
  auto function = dyn_cast<LLVM::LLVMFuncOp>(op);
  if (!function)
    return failure();
  StringRef name = function.getName();
  bool instruction = name.startswith(instructionPrefix);
  if (!instruction && !name.startswith(subroutinePrefix)) {
    rewriter.eraseOp(op);
    return success();
  }

  LLVM::LLVMFunctionType type = function.getType();
  if (instruction && type.getNumParams() != 2)
    return decline("function '" + name + "' has " +
                   llvm::Twine(type.getNumParams()) +
                   " parameters; an instruction has two");
  TypeConverter &converter = *getTypeConverter();
  TypeConverter::SignatureConversion conversion(type.getNumParams());
  FunctionType signature =
      convertFunctionSignature(getContext(), converter, type, conversion);
  if (!signature || !argumentsConvert(function.getBody(), converter))
    return decline("function '" + name + "' has a type without conversion");

  Region *body;
  if (instruction) {
    auto instr = rewriter.create<InstrOp>(
        function.getLoc(), name.drop_front(instructionPrefix.size()));
    body = &instr.semantics();
  } else {
    auto func = rewriter.create<FuncOp>(
        function.getLoc(), name.drop_front(subroutinePrefix.size()), signature);
    body = &func.body();
  }
  rewriter.inlineRegionBefore(function.getBody(), *body, body->end());
  if (failed(rewriter.convertRegionTypes(body, converter, &conversion)))
    return failure();
  rewriter.eraseOp(op);
  return success();
}

} // namespace lowering
} // namespace emu
