//===- DwarfBench.cpp - Opening DWARF and answering address queries -------===//
//
// A debugger opens the DWARF information of an image once and then turns
// addresses into source lines many times (every stop, every trace line).
// The image here is a 1 MiB SPARC ELF with debug information compiled at
// start from generated C (42 units of 60 functions) by the cross compiler;
// without it the bench says so and does nothing. One iteration opens the
// image, builds its container and answers 100 000 address-to-line queries
// spread over the code: the time per iteration is the figure (the target is
// under 100 ms). The second bench times the queries alone.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/Debugging/DWARF/DebugInfo.h"
#include "vorn/Support/Debugging/ObjectFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace vorn;

namespace {

constexpr int Units = 42;
constexpr int FunctionsPerUnit = 60;
constexpr int Queries = 100000;

/// Path of the generated image, or empty when it cannot be built.
const std::string &image() {
  static const std::string path = []() -> std::string {
    std::string dir = "/tmp/vorn-dwarf-bench-" + std::to_string(::getpid());
    if (std::system(("mkdir -p " + dir).c_str()) != 0)
      return "";
    std::string sources;
    for (int u = 0; u < Units; ++u) {
      std::string file = dir + "/unit" + std::to_string(u) + ".c";
      std::ofstream out(file);
      out << "struct pair { int a; int b; };\n";
      for (int f = 0; f < FunctionsPerUnit; ++f) {
        out << "int fn_" << u << "_" << f << "(struct pair *p, int n) {\n"
            << "  int sum = 0;\n"
            << "  for (int i = 0; i < n; ++i) {\n"
            << "    sum += p[i].a * " << f + 1 << ";\n"
            << "    if (sum > " << 1000 + f << ")\n"
            << "      sum -= p[i].b;\n"
            << "  }\n"
            << "  return sum + n;\n"
            << "}\n";
      }
      sources += " " + file;
    }
    std::string elf = dir + "/image.elf";
    std::string command =
        "sparc64-linux-gnu-gcc -m32 -mcpu=v8 -O0 -g -gdwarf-4 -nostdlib "
        "-static -fno-asynchronous-unwind-tables -Wl,-Ttext=0x40000000 "
        "-Wl,-e,0x40000000 -o " +
        elf + sources + " 2>/dev/null";
    if (std::system(command.c_str()) != 0)
      return "";
    static std::string remove = "rm -rf " + dir;
    std::atexit([] { (void)std::system(remove.c_str()); });
    return elf;
  }();
  return path;
}

uint64_t fileSize(const std::string &path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
}

/// The code's address range, from the units.
std::pair<uint64_t, uint64_t> codeRange(dwarf::DebugInfo &info) {
  uint64_t low = ~uint64_t(0), high = 0;
  for (const auto &entry : info.CompUnits)
    for (const auto &range : entry.second->getRanges()) {
      low = std::min(low, range.first);
      high = std::max(high, range.second);
    }
  return {low, high};
}

void openAndQuery(benchmark::State &state) {
  const std::string &path = image();
  if (path.empty()) {
    state.SkipWithError("sparc64-linux-gnu-gcc could not build the image");
    return;
  }
  int64_t found = 0;
  for (auto _ : state) {
    auto object =
        ObjectFile::createELFObjectFile(MemoryBuffer::mapFile(path.c_str()), path);
    dwarf::DebugInfo *info = object->getDebugInfo();
    auto range = codeRange(*info);
    uint64_t step = (range.second - range.first) / Queries & ~uint64_t(3);
    for (int i = 0; i < Queries; ++i)
      found += info->getLine(range.first + uint64_t(i) * step) > 0;
  }
  benchmark::DoNotOptimize(found);
  state.counters["image_bytes"] = double(fileSize(path));
  state.counters["queries"] = Queries;
}
BENCHMARK(openAndQuery)->Unit(benchmark::kMillisecond);

void queriesOnly(benchmark::State &state) {
  const std::string &path = image();
  if (path.empty()) {
    state.SkipWithError("sparc64-linux-gnu-gcc could not build the image");
    return;
  }
  auto object =
      ObjectFile::createELFObjectFile(MemoryBuffer::mapFile(path.c_str()), path);
  dwarf::DebugInfo *info = object->getDebugInfo();
  auto range = codeRange(*info);
  uint64_t step = (range.second - range.first) / Queries & ~uint64_t(3);
  int64_t found = 0;
  for (auto _ : state)
    for (int i = 0; i < Queries; ++i)
      found += info->getLine(range.first + uint64_t(i) * step) > 0;
  benchmark::DoNotOptimize(found);
  state.counters["queries_per_second"] = benchmark::Counter(
      double(Queries) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(queriesOnly)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
