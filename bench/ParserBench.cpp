//===- ParserBench.cpp - Speed of lexing and parsing script files ---------===//
//
// A set-up script of a thousand lines must parse in well under 20 ms, since
// every script file is parsed whole before it runs. The script mixes what
// real set-up files hold: commands with key=value arguments, property
// assignments, comments, continued lines, if statements and command
// definitions. The time per iteration of BM_ParseScript1000Lines is the
// figure to watch; BM_LexScript1000Lines shows the lexer's share.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/CommandLine/Lexer.h"
#include "vorn/Support/CommandLine/Parser.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace vorn::cl;

/// Ten lines per block, a hundred blocks.
std::string makeScript() {
  std::string script;
  for (int i = 0; i < 100; ++i) {
    std::string n = std::to_string(i);
    script += "# block " + n + ": processor, memory and devices\n";
    script += "cpu" + n + ".freq = 50_000_000\n";
    script += "sched0.bind-to-group group=" + n + " cpu=cpu" + n + "\n";
    script += "mem" + n + ".map base=0x4000_0000 size=0x0100_0000 \\\n";
    script += "    name=\"ram" + n + "\" latency=" + n + ".5e-9\n";
    script += "if $verbose == 1 & cpu" + n + ".pc != 0 { echo \"cpu" + n + "\" $x }\n";
    script += "defcmd setup" + n + "(cpu: obj, n: int) { $cpu.reset; x = ($n + 1) * 2 }\n";
    script += "elf-load file=./images/app" + n + ".elf entry=0x40000000 // boot image\n";
    script += "ok = (try uart" + n + ".connect port=" + n + ") + f(a, b[1, 2])\n";
    script += "log-level level=3 object=uart" + n + "\n";
  }
  return script;
}

const std::string &script() {
  static const std::string Script = makeScript();
  return Script;
}

void BM_ParseScript1000Lines(benchmark::State &state) {
  const std::string &text = script();
  size_t commands = 0;
  for (auto _ : state) {
    Parser parser(text.c_str(), SourceLoc(1, 1));
    std::unique_ptr<CmdSequence> sequence = parser.parseCommandSeq();
    commands = sequence->Items.size();
    benchmark::DoNotOptimize(sequence.get());
  }
  if (commands != 800)
    state.SkipWithError("the script did not parse whole");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
  state.counters["lines"] = 1000;
}
BENCHMARK(BM_ParseScript1000Lines)->Unit(benchmark::kMillisecond);

void BM_LexScript1000Lines(benchmark::State &state) {
  const std::string &text = script();
  size_t tokens = 0;
  for (auto _ : state) {
    Lexer lexer(text.data(), text.data() + text.size());
    tokens = 0;
    while (lexer.lex().Kind != Token::Eof)
      ++tokens;
    benchmark::DoNotOptimize(tokens);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
  state.counters["tokens"] = double(tokens);
}
BENCHMARK(BM_LexScript1000Lines)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
