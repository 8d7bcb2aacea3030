//===- EmuLower.cpp - Lower a large LLVM-dialect module to emu ------------===//
//
// Generates a module of 500 instruction functions of 40 LLVM-dialect
// operations each (run-time calls, extractors, arithmetic, a comparison and
// a conditional branch, processor-state and ordinary memory accesses), then
// times parsing it and lowering it to emu, each the best of a few runs.
//
// Usage: emu_lower [instructions] [runs]
//
//===----------------------------------------------------------------------===//

#include "Dialect/EmuOps/EmuOps.h"
#include "Dialect/LowerLLVMToEmu/LowerLLVMToEmu.h"

#include "mlir/Dialect/LLVMIR/LLVMDialect.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Parser.h"
#include "mlir/Pass/PassManager.h"

#include "llvm/Support/TargetSelect.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The field order matters to the generated code: index 1 selects the second field, an i32, and
// index 3 the array of 32 registers that a further index reaches into.
const char *const cpu =
    "!llvm.ptr<struct<\"struct.cpu_t\", (i8, i32, i32, array<32 x i32>)>>";

// The signatures must agree with the calls in appendInstruction, types included, or the module is
// rejected when it is parsed.
std::string declarations() {
  // A std::string is needed because two C strings cannot be joined with +.
  std::string c = cpu;
  return "llvm.func @__emu_getgpr(" + c + ", i32) -> i32\n"
         "llvm.func @__emu_setgpr(" + c + ", i32, i32)\n"
         "llvm.func @__emu_unpack_u_s14m1f(i32) -> i32\n"
         "llvm.func @__emu_unpack_i_s0m1fff(i32) -> i32\n"
         "llvm.func @__emu_loadmem32(" + c + ", i64) -> i32\n"
         "llvm.func @__emu_seticc_z(" + c + ")\n"
         "llvm.func @__emu_branchrel(" + c + ", i32, i32)\n";
}

// Forty operations with the function itself: 32 in the entry block, which
// ends in a conditional branch, three and four in the two blocks after it.
void appendInstruction(std::string &text, unsigned index) {
  std::string c = cpu;
  std::string n = std::to_string(index);
  // The function name must be unique in the module, so it carries the index, which also becomes
  // the constant %k. Value and block names are local to a function and can repeat. What ^bb1 and
  // ^bb2 use from the entry block, such as %c1, %t and %rs1, is valid there because the entry
  // block dominates both. ^bb2 receives %u when entered directly and %m when entered through ^bb1.
  text += "llvm.func @__emu_instr_i" + n + "(%cpu: " + c + ", %insn: i32) {\n"
          "  %c0 = llvm.mlir.constant(0 : i64) : i64\n"
          "  %c1 = llvm.mlir.constant(1 : i32) : i32\n"
          "  %c3 = llvm.mlir.constant(3 : i32) : i32\n"
          "  %m1 = llvm.mlir.constant(-1 : i32) : i32\n"
          "  %k = llvm.mlir.constant(" + n + " : i32) : i32\n"
          "  %rs1 = llvm.call @__emu_unpack_u_s14m1f(%insn) : (i32) -> i32\n"
          "  %imm = llvm.call @__emu_unpack_i_s0m1fff(%insn) : (i32) -> i32\n"
          "  %a = llvm.call @__emu_getgpr(%cpu, %rs1) : (" + c + ", i32) -> i32\n"
          "  %s = llvm.add %a, %imm : i32\n"
          "  %d = llvm.sub %s, %k : i32\n"
          "  %e = llvm.and %d, %a : i32\n"
          "  %f = llvm.or %e, %imm : i32\n"
          "  %g = llvm.xor %f, %m1 : i32\n"
          "  %h = llvm.shl %c1, %rs1 : i32\n"
          "  %i = llvm.lshr %g, %h : i32\n"
          "  %j = llvm.mul %i, %s : i32\n"
          "  %wp = llvm.getelementptr %cpu[%c0, %c1] : (" + c +
          ", i64, i32) -> !llvm.ptr<i32>\n"
          "  %w = llvm.load %wp : !llvm.ptr<i32>\n"
          "  %x = llvm.zext %rs1 : i32 to i64\n"
          "  %ap = llvm.getelementptr %cpu[%c0, %c3, %x] : (" + c +
          ", i64, i32, i64) -> !llvm.ptr<i32>\n"
          "  %av = llvm.load %ap : !llvm.ptr<i32>\n"
          "  %y = llvm.add %av, %w : i32\n"
          "  llvm.store %y, %ap : !llvm.ptr<i32>\n"
          "  %addr = llvm.zext %j : i32 to i64\n"
          "  %m = llvm.call @__emu_loadmem32(%cpu, %addr) : (" + c +
          ", i64) -> i32\n"
          "  %p = llvm.bitcast %ap : !llvm.ptr<i32> to !llvm.ptr<i32>\n"
          "  %q = llvm.getelementptr %p[%x] : (!llvm.ptr<i32>, i64) -> "
          "!llvm.ptr<i32>\n"
          "  %r = llvm.load %q : !llvm.ptr<i32>\n"
          "  %t = llvm.ashr %r, %c1 : i32\n"
          "  %u = llvm.trunc %x : i64 to i32\n"
          "  %cmp = llvm.icmp \"ult\" %m, %t : i32\n"
          "  llvm.cond_br %cmp, ^bb1, ^bb2(%u : i32)\n"
          "^bb1:\n"
          "  llvm.call @__emu_seticc_z(%cpu) : (" + c + ") -> ()\n"
          "  llvm.call @__emu_branchrel(%cpu, %t, %c1) : (" + c +
          ", i32, i32) -> ()\n"
          "  llvm.br ^bb2(%m : i32)\n"
          "^bb2(%v: i32):\n"
          "  %z = llvm.udiv %v, %c3 : i32\n"
          "  llvm.call @__emu_setgpr(%cpu, %rs1, %z) : (" + c +
          ", i32, i32) -> ()\n"
          "  %o = llvm.sext %z : i32 to i64\n"
          "  llvm.return\n"
          "}\n";
}

double seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

} // namespace

int main(int argc, char **argv) {
  // atoi gives 0 for text that is not a number, so such an argument ends in the usage message
  // below, as an explicit 0 does.
  unsigned instructions = argc > 1 ? unsigned(std::atoi(argv[1])) : 500;
  unsigned runs = argc > 2 ? unsigned(std::atoi(argv[2])) : 5;
  if (instructions == 0 || runs == 0) {
    std::fprintf(stderr, "usage: emu_lower [instructions] [runs]\n");
    return 2;
  }
  llvm::InitializeNativeTarget();
  // The text is built once, outside the timed part, and every run parses the same string.
  std::string text = declarations();
  for (unsigned i = 0; i < instructions; ++i)
    appendInstruction(text, i);

  // Times are in seconds; the start value is far above any real run, so the first run always
  // replaces it.
  double parseBest = 1e9, lowerBest = 1e9;
  size_t lowered = 0;
  for (unsigned run = 0; run < runs; ++run) {
    // A new context for each run keeps types and attributes uniqued by an earlier run from making
    // the next parse cheaper. It is declared before the module because the module's operations
    // live in it and must be destroyed first.
    mlir::MLIRContext context;
    // Both dialects are loaded before the clock starts: the parser needs the LLVM dialect, and the
    // pass produces emu operations.
    context.getOrLoadDialect<mlir::LLVM::LLVMDialect>();
    context.getOrLoadDialect<emu::EmuOpsDialect>();
    auto start = std::chrono::steady_clock::now();
    // The result is null if the text has a syntax error or fails verification.
    mlir::OwningModuleRef module = mlir::parseSourceString(text, &context);
    auto parsed = std::chrono::steady_clock::now();
    if (!module) {
      std::fprintf(stderr, "emu_lower: the generated module does not parse\n");
      return 1;
    }
    // Building the pass manager falls within the lowering time, as the interval begins at the end
    // of the parse.
    mlir::PassManager pm(&context);
    pm.addPass(emu::createLowerLLVMToEmuPass());
    // The pass rewrites the module in place, so a run cannot reuse the module of the one before
    // and has to parse again. By default the pass manager also verifies the result.
    if (mlir::failed(pm.run(*module))) {
      std::fprintf(stderr, "emu_lower: the lowering failed\n");
      return 1;
    }
    auto done = std::chrono::steady_clock::now();
    // Reset for each run, so that the report shows the operations of one module and not a sum over
    // the runs. The walk comes after the last time stamp, and it counts the module operation
    // itself too.
    lowered = 0;
    module->walk([&](mlir::Operation *) { ++lowered; });
    // The two minima are taken separately and may come from different runs: 12 and 30 ms followed
    // by 10 and 35 ms are reported as 10 and 30.
    parseBest = std::min(parseBest, seconds(parsed - start));
    lowerBest = std::min(lowerBest, seconds(done - parsed));
  }
  std::printf("emu_lower: %u instructions of 40 LLVM operations, %zu bytes "
              "in, %zu operations out\n",
              instructions, text.size(), lowered);
  // The factor 1e3 turns seconds into milliseconds.
  std::printf("parse   %8.3f ms\nlower   %8.3f ms (best of %u, verification "
              "included)\n",
              parseBest * 1e3, lowerBest * 1e3, runs);
  return 0;
}
