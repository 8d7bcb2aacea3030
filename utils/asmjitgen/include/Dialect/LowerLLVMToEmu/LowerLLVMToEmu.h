//===- LowerLLVMToEmu.h - Lowering from the LLVM dialect to emu -----------===//
//
// The pass that rewrites instruction semantics compiled from C (functions
// __emu_instr_<name> and __emu_cpu_<name> calling the __emu_ run-time
// functions) into emu.instr and emu.func. The conversion is all or nothing.
// The host's target must be registered (llvm::InitializeNativeTarget)
// before the pass runs: processor-state offsets follow its data layout.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_ASMJITGEN_DIALECT_LOWERLLVMTOEMU_LOWERLLVMTOEMU_H
#define VORN_ASMJITGEN_DIALECT_LOWERLLVMTOEMU_LOWERLLVMTOEMU_H

#include "mlir/Pass/Pass.h"
#include "mlir/Transforms/DialectConversion.h"

#include <memory>

namespace emu {

/// Legal: the emu dialect and the builtin dialect; everything else must be
/// rewritten.
class EmuConversionTarget : public mlir::ConversionTarget {
public:
  explicit EmuConversionTarget(mlir::MLIRContext &context);
};

std::unique_ptr<mlir::Pass> createLowerLLVMToEmuPass();

} // namespace emu

#endif // VORN_ASMJITGEN_DIALECT_LOWERLLVMTOEMU_LOWERLLVMTOEMU_H
