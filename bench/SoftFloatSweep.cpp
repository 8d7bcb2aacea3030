//===- SoftFloatSweep.cpp - The IEEE arithmetic against MPFR, at length ---===//
//
// Runs the unit tests' MPFR comparison with a million operand pairs (or the
// count given) for every operation and rounding mode, on a few threads, and
// prints the differences per operation and mode. Exits 1 on any difference.
//   SoftFloatSweep [count-per-operation-and-mode] [threads] [seed]
//
//===----------------------------------------------------------------------===//

#include "MpfrReference.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

using namespace vorn::softfloat;
using namespace vorn::softfloat::reference;

// Checks every operation in each of four rounding modes against MPFR, spreading the work over a
// pool of threads. The operation and mode pairs are listed up front, and workers claim them
// through an atomic index until none are left. Each worker compares without holding a lock, adds
// to the shared total and then prints under a mutex. The exit status is 0 for full agreement, 1
// for differences and 2 for unusable arguments.
int main(int argc, char **argv) {
  // Base 0 also accepts hexadecimal, so "0x10" means 16. Text that is no number yields 0, which
  // the check below rejects for count and threads.
  uint64_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 0) : 1000000;
  unsigned threads = argc > 2 ? unsigned(std::strtoul(argv[2], nullptr, 0)) : 4;
  uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 0) : 0x5D1F7;
  if (count == 0 || threads == 0) {
    std::fprintf(stderr, "usage: %s [count] [threads] [seed], count and threads above 0\n",
                 argv[0]);
    return 2;
  }
  // Without thread-local storage, MPFR's exponent range is shared by all threads, so parallel
  // workers could disturb each other's settings.
  if (!mpfr_buildopt_tls_p() && threads > 1) {
    std::fprintf(stderr, "this MPFR keeps its exponent range global: one thread\n");
    threads = 1;
  }
  const RoundingMode modes[] = {RoundNearestEven, RoundTowardZero, RoundUp, RoundDown};
  struct Job {
    Op op;
    RoundingMode rm;
  };
  std::vector<Job> jobs;
  for (Op op : AllOps)
    for (RoundingMode rm : modes)
      jobs.push_back({op, rm});

  std::atomic<size_t> nextJob{0};
  std::atomic<uint64_t> totalDifferences{0};
  std::mutex printing;
  auto start = std::chrono::steady_clock::now();
  auto worker = [&] {
    // The atomic increment hands each index to one worker. A worker that draws an index past the
    // end stops.
    for (size_t j; (j = nextJob++) < jobs.size();) {
      std::vector<Mismatch> firstFew;
      // The seed depends on the job index and not on the thread: seed 1 gives jobs 0 and 1 the
      // values 131 and 132, whatever the number of threads.
      uint64_t differences =
          compareWithMpfr(jobs[j].op, jobs[j].rm, count, seed * 131 + j, &firstFew);
      totalDifferences += differences;
      // Locking only after the comparison keeps the slow part parallel, while a summary and its
      // mismatches still print as one block.
      std::lock_guard<std::mutex> lock(printing);
      std::printf("%-10s %-8s %llu operands, %llu differences\n", opName(jobs[j].op),
                  modeName(jobs[j].rm), (unsigned long long)count,
                  (unsigned long long)differences);
      for (const Mismatch &m : firstFew)
        std::printf("  %s\n", describe(m).c_str());
      std::fflush(stdout);
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t)
    pool.emplace_back(worker);
  // The workers use main's locals by reference, so they must finish before the total is read and
  // main returns.
  for (std::thread &t : pool)
    t.join();
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%zu operation/mode pairs, %llu operands each, %llu differences, %.1f s\n",
              jobs.size(), (unsigned long long)count, (unsigned long long)totalDifferences.load(),
              seconds);
  mpfr_free_cache();
  return totalDifferences ? 1 : 0;
}
