//===- LowerLLVMToEmuTest.cpp - Running the lowering pass from C++ --------===//
//
// What lit cannot show: the pass without a registered host target, and one
// pass object run on two modules, each from a fresh state.
//
//===----------------------------------------------------------------------===//

#include "Dialect/EmuOps/EmuOps.h"
#include "Dialect/LowerLLVMToEmu/LowerLLVMToEmu.h"

#include "mlir/Dialect/LLVMIR/LLVMDialect.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Parser.h"
#include "mlir/Pass/PassManager.h"

#include "llvm/Support/TargetSelect.h"

#include <gtest/gtest.h>

#include <string>

using namespace mlir;

namespace {

// Runs the pass that lowers LLVM dialect functions to emu operations on one small instruction, and
// checks both the module it leaves and the text it writes. Tests parse a fresh module, add the
// pass to a PassManager and go through run, which captures stderr around the pass. The target
// registration made in the second test is global to the process, and the first test depends on its
// absence.
const char *const instruction = R"(
llvm.func @__emu_instr_nop(%cpu: !llvm.ptr<struct<"struct.cpu_t", (i8, i32)>>, %insn: i32) {
  %0 = llvm.mlir.constant(0 : i64) : i64
  %1 = llvm.mlir.constant(1 : i32) : i32
  %2 = llvm.getelementptr %cpu[%0, %1] : (!llvm.ptr<struct<"struct.cpu_t", (i8, i32)>>, i64, i32) -> !llvm.ptr<i32>
  llvm.store %insn, %2 : !llvm.ptr<i32>
  llvm.return
}
)";

class LowerLLVMToEmuTest : public ::testing::Test {
protected:
  LowerLLVMToEmuTest() {
    context.getOrLoadDialect<LLVM::LLVMDialect>();
    context.getOrLoadDialect<emu::EmuOpsDialect>();
  }

  // Gives a new module on each call, since the pass rewrites its module in place. The result is
  // null if parsing fails, so callers assert it first.
  OwningModuleRef parse() { return parseSourceString(instruction, &context); }

  /// Runs pm on module; the pass's error stream in output.
  LogicalResult run(PassManager &pm, ModuleOp module, std::string &output) {
    ::testing::internal::CaptureStderr();
    LogicalResult result = pm.run(module);
    // Capturing has to end on failure as well, so the result is kept and returned only after the
    // stream is restored.
    output = ::testing::internal::GetCapturedStderr();
    return result;
  }

  MLIRContext context;
};

// Each test runs in its own process, so this one sees no target registered.
TEST_F(LowerLLVMToEmuTest, WithoutTheHostTargetItSaysWhyAndFails) {
  OwningModuleRef module = parse();
  ASSERT_TRUE(module);
  PassManager pm(&context);
  pm.addPass(emu::createLowerLLVMToEmuPass());
  std::string output;
  EXPECT_TRUE(failed(run(pm, *module, output)));
  EXPECT_NE(output.find("no target for the host triple"), std::string::npos)
      << output;
  EXPECT_NE(output.find("signalling pass failure\n"), std::string::npos);
  EXPECT_EQ(output.find("conversion succeeded"), std::string::npos);
  // Nothing was converted.
  EXPECT_NE(module->lookupSymbol("__emu_instr_nop"), nullptr);
}

TEST_F(LowerLLVMToEmuTest, OnePassRunsOnTwoModules) {
  llvm::InitializeNativeTarget();
  PassManager pm(&context);
  pm.addPass(emu::createLowerLLVMToEmuPass());
  // The pass manager is kept and the module is new, so state left over from round 0 would show in
  // round 1.
  for (int round = 0; round < 2; ++round) {
    OwningModuleRef module = parse();
    ASSERT_TRUE(module);
    std::string output;
    ASSERT_TRUE(succeeded(run(pm, *module, output))) << output;
    // An exact match, so any extra warning fails the test too.
    EXPECT_EQ(output, "conversion succeeded\n");
    auto instr = dyn_cast_or_null<emu::InstrOp>(module->lookupSymbol("nop"));
    ASSERT_TRUE(instr);
    unsigned stores = 0;
    instr.walk([&](emu::CpuStoreOp store) {
      ++stores;
      auto offset = store.offset().getDefiningOp<emu::ConstantOp>();
      // Inside the lambda a failed ASSERT leaves only this callback, and the walk goes on.
      ASSERT_TRUE(offset);
      // The store goes to the second field of (i8, i32). The i32 is aligned to 4 bytes, so it lies
      // at offset 4, not 1.
      EXPECT_EQ(offset.value(), 4u);
    });
    // Without this count, a walk that met no store would pass unnoticed.
    EXPECT_EQ(stores, 1u);
  }
}

TEST_F(LowerLLVMToEmuTest, ThePassHasNoArgumentAndLoadsItsDialects) {
  std::unique_ptr<Pass> pass = emu::createLowerLLVMToEmuPass();
  EXPECT_EQ(pass->getArgument(), "");
  EXPECT_EQ(pass->getDescription(), "");
  DialectRegistry registry;
  // Only records the dialects the pass asks for; nothing is loaded into a context.
  pass->getDependentDialects(registry);
  std::vector<std::string> names;
  for (StringRef name : registry.getDialectNames())
    names.push_back(name.str());
  EXPECT_EQ(names, (std::vector<std::string>{"emu", "llvm"}));
}

} // namespace
