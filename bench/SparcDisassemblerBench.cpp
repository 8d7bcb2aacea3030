//===- SparcDisassemblerBench.cpp - Cost of one SPARC word to text --------===//
//
// Disassembly of one word (target: under 1 us, so traces stay usable),
// through the text disassembler and through the "AssemblerIface" slot, over
// a mix of forms; and the assembly of one line.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/Sparc32Isa.h"

#include <benchmark/benchmark.h>

using namespace vorn::sparc;

namespace {

const uint32_t Words[] = {0x86004002, 0xD0007FF8, 0x9DE3BFA0, 0x81C3E008,
                          0x32BFFFFE, 0x40000010, 0x03012345, 0x87A04822,
                          0xD0804142, 0x91d02003, 0x81a80a20, 0x00400000};

void disassembleOneWord(benchmark::State &state) {
  const auto &set = sparc32Isa::instructionSet(SPARC_MAC);
  size_t i = 0;
  for (auto _ : state) {
    std::string text = set.disassemble(Words[i++ % (sizeof Words / sizeof Words[0])]);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(disassembleOneWord);

void lookupOneWord(benchmark::State &state) {
  const auto &set = sparc32Isa::instructionSet(SPARC_MAC);
  size_t i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(set.lookup(Words[i++ % (sizeof Words / sizeof Words[0])]));
}
BENCHMARK(lookupOneWord);

void assembleOneLine(benchmark::State &state) {
  const auto &set = sparc32Isa::instructionSet(SPARC_MAC);
  for (auto _ : state)
    benchmark::DoNotOptimize(set.assemble("ld [ %g1 + -8 ], %o0"));
}
BENCHMARK(assembleOneLine);

} // namespace

BENCHMARK_MAIN();
