//===- LowerLLVMToEmuPass.cpp - The pass, its target and its type rules ---===//
//
// One full conversion of the module: pointers become i64, void becomes
// none, integers, structs and arrays stay; every LLVM-dialect operation is
// rewritten by the one pattern rooted at it or the conversion fails.
//
//===----------------------------------------------------------------------===//

#include "Dialect/LowerLLVMToEmu/LowerLLVMToEmu.h"
#include "LoweringPatterns.h"

#include "mlir/IR/BuiltinOps.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/Support/Host.h"
#include "llvm/Support/TargetRegistry.h"
#include "llvm/Support/raw_ostream.h"
#include "llvm/Target/TargetMachine.h"
#include "llvm/Target/TargetOptions.h"

using namespace mlir;

namespace emu {

EmuConversionTarget::EmuConversionTarget(MLIRContext &context)
    : ConversionTarget(context) {
  addLegalDialect(EmuOpsDialect::getDialectNamespace(), "");
}

namespace {

using namespace lowering;

class LLVMToEmuLoweringPass
    : public PassWrapper<LLVMToEmuLoweringPass, OperationPass<ModuleOp>> {
public:
  void getDependentDialects(DialectRegistry &registry) const override {
    registry.insert<LLVM::LLVMDialect, EmuOpsDialect>();
  }

  void runOnOperation() override;
};

/// The data layout of a target machine for the host; none, with the
/// reason on LLVM's error stream, when there is none.
llvm::Optional<llvm::DataLayout> hostDataLayout() {
  std::string triple = llvm::sys::getProcessTriple();
  std::string error;
  const llvm::Target *target = llvm::TargetRegistry::lookupTarget(triple, error);
  if (!target) {
    llvm::errs() << "no target for the host triple '" << triple
                 << "': " << error << "\n";
    return llvm::None;
  }
  std::unique_ptr<llvm::TargetMachine> machine(target->createTargetMachine(
      triple, "generic", "", llvm::TargetOptions(), llvm::None));
  if (!machine) {
    llvm::errs() << "no target machine for the host triple '" << triple
                 << "'\n";
    return llvm::None;
  }
  return machine->createDataLayout();
}

void LLVMToEmuLoweringPass::runOnOperation() {
  llvm::Optional<llvm::DataLayout> layout = hostDataLayout();
  if (!layout) {
    llvm::errs() << "signalling pass failure\n";
    return signalPassFailure();
  }
  llvm::LLVMContext llvmContext;
  LLVM::TypeToLLVMIRTranslator translator(llvmContext);
  MLIRContext &context = getContext();
  EmuConversionTarget target(context);

  OwningRewritePatternList patterns(&context);
  TypeConverter converter;
  converter.addConversion([](LLVM::LLVMPointerType type) -> Type {
    return IntegerType::get(type.getContext(), 64);
  });
  converter.addConversion([](LLVM::LLVMStructType type) -> Type { return type; });
  converter.addConversion([](LLVM::LLVMArrayType type) -> Type { return type; });
  converter.addConversion([](IntegerType type) -> Type { return type; });
  converter.addConversion([](LLVM::LLVMVoidType type) -> Type {
    return NoneType::get(type.getContext());
  });

  auto *ctx = &context;
  const llvm::DataLayout &dl = *layout;
  patterns.add<FuncConversionPattern,
               SimpleConversionPattern<AddOp, LLVM::AddOp>,
               SimpleConversionPattern<SubOp, LLVM::SubOp>,
               SimpleConversionPattern<AndOp, LLVM::AndOp>,
               SimpleConversionPattern<OrOp, LLVM::OrOp>,
               SimpleConversionPattern<LShrOp, LLVM::LShrOp>,
               SimpleConversionPattern<AShrOp, LLVM::AShrOp>,
               SimpleConversionPattern<SDivOp, LLVM::SDivOp>,
               SimpleConversionPattern<UDivOp, LLVM::UDivOp>,
               SimpleConversionPattern<MulOp, LLVM::MulOp>,
               ShlConversionPattern, XorConversionPattern,
               BranchConversionPattern, CondBranchConversionPattern,
               CallConversionPattern, ConstConversionPattern,
               GepConversionPattern, StoreConversionPattern,
               LoadConversionPattern, ICmpConversionPattern,
               ReturnConversionPattern, SelectConversionPattern,
               UnaryConversionPattern<SExtOp, LLVM::SExtOp>,
               UnaryConversionPattern<ZExtOp, LLVM::ZExtOp>,
               UnaryConversionPattern<TruncOp, LLVM::TruncOp>,
               UnaryConversionPattern<BitcastOp, LLVM::BitcastOp>>(
      converter, ctx, translator, dl);
  patterns.add<NullConversionPattern>(converter, ctx, translator, dl,
                                      PatternBenefit(0));

  if (failed(applyFullConversion(getOperation(), target, std::move(patterns)))) {
    llvm::errs() << "signalling pass failure\n";
    return signalPassFailure();
  }
  llvm::errs() << "conversion succeeded\n";
}

} // namespace

std::unique_ptr<Pass> createLowerLLVMToEmuPass() {
  return std::make_unique<LLVMToEmuLoweringPass>();
}

} // namespace emu
