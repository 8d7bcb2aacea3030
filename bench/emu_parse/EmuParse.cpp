//===- EmuParse.cpp - Parse, verify and print a large emu module ----------===//
//
// Generates a module of 1,000 emu.instr of 20 operations each (custom and
// generic forms, branches included), then times parsing it, verifying it
// and printing it, each the best of a few runs.
//
// Usage: emu_parse [instructions] [runs]
//
//===----------------------------------------------------------------------===//

#include "Dialect/EmuOps/EmuOps.h"

#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/Verifier.h"
#include "mlir/Parser.h"

#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Twenty operations: eighteen in the entry block, which ends in a
// conditional branch, then a branch and a return.
void appendInstruction(std::string &text, unsigned index) {
  // The index makes the instruction name unique and also feeds the constant, so index 7 gives "i7"
  // and emu.constant(7). Value names can repeat because each instruction has a region of its own.
  // ^bb2 takes %12 straight from the conditional branch or %14 by way of ^bb1, so both edges must
  // pass one i32.
  text += "emu.instr \"i" + std::to_string(index) +
          "\"() {type = (i32) -> none} {\n"
          "^bb0(%a: i32, %b: i32):\n"
          "  %0 = emu.add %a, %b : i32\n"
          "  %1 = emu.sub %0, %b : i32\n"
          "  %2 = emu.constant(" + std::to_string(index) + ") : i32\n"
          "  %3 = emu.and %1, %2 : i32\n"
          "  %4 = emu.xor %3, %a : i32\n"
          "  %5 = \"emu.loadgpr\"(%a) : (i32) -> i32\n"
          "  %6 = emu.select %5 : i32 Ult %4 : i32, %5 : i32, %4 : i32 : i32\n"
          "  %7 = emu.zext %6 : i32 to i64\n"
          "  %8 = emu.smulh %6 : i32, %7 : i64 : i64\n"
          "  %9 = emu.trunc %8 : i64 to i32\n"
          "  %10 = \"emu.shl\"(%9, %b) : (i32, i32) -> i32\n"
          "  \"emu.storegpr\"(%b, %10) : (i32, i32) -> ()\n"
          "  %11 = \"emu.instfield\"(%a) {isSigned = true, mask = [8191], "
          "shift = [0]} : (i32) -> i32\n"
          "  %12 = emu.addc %11, %10 : i32\n"
          "  %13 = \"emu.target_get_icc_z\"() : () -> i1\n"
          "  %14 = \"emu.loadmem\"(%7) : (i64) -> i32\n"
          "  \"emu.storemem\"(%7, %14) : (i64, i32) -> ()\n"
          "  emu.brcond %12 : i32 Eq %14 : i32, ^bb1, ^bb2(%12 : i32)\n"
          "^bb1:\n"
          "  emu.br ^bb2(%14 : i32)\n"
          "^bb2(%x: i32):\n"
          "  \"emu.return\"() : () -> ()\n"
          "}\n";
}

double seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

} // namespace

int main(int argc, char **argv) {
  unsigned instructions = argc > 1 ? unsigned(std::atoi(argv[1])) : 1000;
  unsigned runs = argc > 2 ? unsigned(std::atoi(argv[2])) : 5;
  // Zero runs would leave the start values of the minima in the report, so zero is refused, and
  // with it any argument that atoi cannot read.
  if (instructions == 0 || runs == 0) {
    std::fprintf(stderr, "usage: emu_parse [instructions] [runs]\n");
    return 2;
  }
  std::string text;
  for (unsigned i = 0; i < instructions; ++i)
    appendInstruction(text, i);

  // Larger than any real time in seconds, so the first run sets all three.
  double parseBest = 1e9, verifyBest = 1e9, printBest = 1e9;
  size_t printed = 0;
  for (unsigned run = 0; run < runs; ++run) {
    // Each run starts with an empty context, so it pays for creating its types and attributes
    // again. The context must outlive the module declared after it.
    mlir::MLIRContext context;
    context.getOrLoadDialect<emu::EmuOpsDialect>();
    // Taken after the dialect is loaded, which keeps that cost out of the parse time.
    auto start = std::chrono::steady_clock::now();
    // Parsing verifies too; the separate verification is timed below.
    mlir::OwningModuleRef module = mlir::parseSourceString(text, &context);
    auto parsed = std::chrono::steady_clock::now();
    if (!module) {
      std::fprintf(stderr, "emu_parse: the generated module does not parse\n");
      return 1;
    }
    // Checks a module that the parser has already accepted, so this measures the cost of
    // verification alone.
    if (mlir::failed(mlir::verify(*module))) {
      std::fprintf(stderr, "emu_parse: the generated module does not verify\n");
      return 1;
    }
    auto verified = std::chrono::steady_clock::now();
    // Printing goes to a string in memory, so the time includes the string's growth but no output
    // to a file or terminal.
    std::string out;
    llvm::raw_string_ostream os(out);
    module->print(os);
    // Flushed before the time stamp and before the size is read, so that both cover the complete
    // text.
    os.flush();
    auto done = std::chrono::steady_clock::now();
    printed = out.size();
    // Each phase keeps its own minimum, so the total printed below can be less than any single run
    // took. Runs of 10, 2, 5 ms and 9, 3, 6 ms last 17 and 18 ms, yet the total is 9 + 2 + 5 = 16.
    parseBest = std::min(parseBest, seconds(parsed - start));
    verifyBest = std::min(verifyBest, seconds(verified - parsed));
    printBest = std::min(printBest, seconds(done - verified));
  }
  // The output size is that of the last run; every run prints the same module.
  std::printf("emu_parse: %u instructions of 20 operations, %zu bytes in, "
              "%zu bytes out\n",
              instructions, text.size(), printed);
  std::printf("parse   %8.3f ms\nverify  %8.3f ms\nprint   %8.3f ms\n"
              "total   %8.3f ms (best of %u)\n",
              parseBest * 1e3, verifyBest * 1e3, printBest * 1e3,
              (parseBest + verifyBest + printBest) * 1e3, runs);
  return 0;
}
