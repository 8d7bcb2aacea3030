//===- EmuOpt.cpp - Parse, verify and print emu modules -------------------===//
//
// MLIR's optimiser driver with the builtin, LLVM and emu dialects; no
// unregistered operation is accepted.
//
//===----------------------------------------------------------------------===//

#include "Dialect/EmuOps/EmuOps.h"

#include "mlir/Dialect/LLVMIR/LLVMDialect.h"
#include "mlir/IR/Dialect.h"
#include "mlir/Support/MlirOptMain.h"

int main(int argc, char **argv) {
  mlir::DialectRegistry registry;
  registry.insert<mlir::LLVM::LLVMDialect, emu::EmuOpsDialect>();
  return mlir::asMainReturnCode(
      mlir::MlirOptMain(argc, argv, "emu dialect driver\n", registry));
}
