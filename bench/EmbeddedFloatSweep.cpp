//===- EmbeddedFloatSweep.cpp - The e500 float core against MPFR at length ===//
//
// Runs the unit tests' MPFR comparison of the e500 embedded floating-point
// core with a million operand pairs (or the count given) for every
// operation and rounding mode, on a few threads, and prints the differences
// per operation and mode. Exits 1 on any difference.
//   EmbeddedFloatSweep [count-per-operation-and-mode] [threads] [seed]
//
//===----------------------------------------------------------------------===//

#include "E500MpfrReference.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

using namespace vorn::powerpc::e500;
using namespace vorn::powerpc::e500::testing;

int main(int argc, char **argv) {
  uint64_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 0) : 1000000;
  unsigned threads = argc > 2 ? unsigned(std::strtoul(argv[2], nullptr, 0)) : 4;
  uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 0) : 0xE5F7;
  if (count == 0 || threads == 0) {
    std::fprintf(stderr, "usage: %s [count] [threads] [seed], count and threads above 0\n",
                 argv[0]);
    return 2;
  }
  static const char *const modeNames[] = {"nearest", "zero", "up", "down"};
  struct Job {
    Op op;
    uint8_t mode;
  };
  std::vector<Job> jobs;
  for (int op = 0; op <= int(Op::Lt64); ++op)
    for (uint8_t mode = 0; mode < 4; ++mode)
      jobs.push_back({Op(op), mode});

  std::atomic<size_t> nextJob{0};
  std::atomic<uint64_t> totalDifferences{0};
  std::mutex printing;
  auto start = std::chrono::steady_clock::now();
  auto worker = [&] {
    for (size_t j; (j = nextJob++) < jobs.size();) {
      std::vector<Mismatch> firstFew;
      uint64_t differences =
          compareWithMpfr(jobs[j].op, jobs[j].mode, count, seed * 131 + j, &firstFew);
      totalDifferences += differences;
      std::lock_guard<std::mutex> lock(printing);
      std::printf("%-16s %-8s %llu operands, %llu differences\n", opName(jobs[j].op),
                  modeNames[jobs[j].mode], (unsigned long long)count,
                  (unsigned long long)differences);
      for (const Mismatch &m : firstFew)
        std::printf("  %s\n", describe(m).c_str());
      std::fflush(stdout);
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t)
    pool.emplace_back(worker);
  for (std::thread &t : pool)
    t.join();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%zu operation/mode pairs, %llu operands each, %llu differences, %.1f s\n",
              jobs.size(), (unsigned long long)count, (unsigned long long)totalDifferences.load(),
              seconds);
  mpfr_free_cache();
  return totalDifferences ? 1 : 0;
}
