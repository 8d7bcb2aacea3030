//===- EmuOpt.cpp - Parse, verify, lower and print emu modules ------------===//
//
// MLIR's optimiser driver with the builtin, LLVM and emu dialects; no
// unregistered operation is accepted. --lower-llvm-to-emu runs the lowering
// from the LLVM dialect, which needs the host's native target.
//
//===----------------------------------------------------------------------===//

#include "Dialect/EmuOps/EmuOps.h"
#include "Dialect/LowerLLVMToEmu/LowerLLVMToEmu.h"

#include "mlir/Dialect/LLVMIR/LLVMDialect.h"
#include "mlir/IR/Dialect.h"
#include "mlir/Pass/PassManager.h"
#include "mlir/Pass/PassRegistry.h"
#include "mlir/Support/MlirOptMain.h"

#include "llvm/Support/TargetSelect.h"

int main(int argc, char **argv) {
  llvm::InitializeNativeTarget();
  mlir::PassPipelineRegistration<> lowering(
      "lower-llvm-to-emu", "Lower instruction semantics from LLVM to emu",
      [](mlir::OpPassManager &pm) {
        pm.addPass(emu::createLowerLLVMToEmuPass());
      });
  mlir::DialectRegistry registry;
  registry.insert<mlir::LLVM::LLVMDialect, emu::EmuOpsDialect>();
  return mlir::asMainReturnCode(
      mlir::MlirOptMain(argc, argv, "emu dialect driver\n", registry));
}
