//===- Barrier.cpp - The spin barrier and the standard barrier ------------===//
//
// The spin barrier's waiters poll their own flag, each on its own cache line
// (the flag lives in its group), so a release is one write per thread. The
// parking fallback keeps the barrier sound when spinning cannot work: with
// more threads than host cores a spinning waiter may hold the core that the
// last thread needs to arrive. Spin budgets are chosen once per thread set.
//
// Lost wake-ups are excluded by ordering: a parking waiter counts itself in
// Parked (sequentially consistent) before it reads its flag under the park
// mutex, and the releasing thread flips the flags, then passes a
// sequentially consistent fence, before it reads Parked; so either the
// waiter sees the flip, or the releaser sees the waiter and notifies under
// the mutex.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/Scheduler/Barrier.h"

#include "vorn/Time.h"

#include <thread>
#include <utility>

namespace vorn {

namespace {

inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

/// Polls before parking: a few milliseconds when every thread has a core,
/// next to nothing when they share cores.
uint32_t spinBudget(size_t threads) {
  unsigned cores = std::thread::hardware_concurrency();
  if (cores != 0 && threads > cores)
    return 64;
  return 1u << 16;
}

/// Polls before a waiter starts to yield its core now and then.
constexpr uint32_t YieldAfter = 1u << 12;

} // namespace

barrier::barrier() : SpinLimit(spinBudget(1)) {}

void barrier::setThreads(const std::vector<std::atomic<uint8_t> *> &flags) {
  senses = flags;
  count = flags.empty() ? 1u : static_cast<uint32_t>(flags.size());
  arrived.store(0);
  waitTimes.assign(flags.size(), 0);
  syncTimes.assign(flags.size(), 0);
  SpinLimit = spinBudget(flags.size());
}

void barrier::release() {
  // Only the releaser writes the flags now: plain stores, whose cache-line
  // transfers overlap, and one fence before Parked is read.
  for (std::atomic<uint8_t> *flag : senses)
    flag->store(flag->load(std::memory_order_relaxed) ^ 1u,
                std::memory_order_release);
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (Parked.load() != 0) {
    { std::lock_guard<std::mutex> guard(ParkMutex); }
    ParkCond.notify_all();
  }
}

void barrier::wait(int thread) {
  const bool timed = measure != 0;
  uint64_t t0 = timed ? vorn_timeGetMonotonicWct() : 0;
  std::atomic<uint8_t> &flag = *senses[static_cast<size_t>(thread)];
  const uint8_t sense = flag.load(std::memory_order_acquire) & 1u;

  if (arrived.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
    uint64_t t1 = timed ? vorn_timeGetMonotonicWct() : 0;
    if (completion)
      completion();
    if (timed)
      syncTimes[static_cast<size_t>(thread)] += vorn_timeGetMonotonicWct() - t1;
    arrived.exchange(0, std::memory_order_acq_rel);
    release();
  } else {
    auto released = [&] {
      return (flag.load(std::memory_order_acquire) & 1u) != sense;
    };
    uint32_t spins = 0;
    while (!released()) {
      if (++spins < SpinLimit) {
        cpuRelax();
        // A quantum's wait is usually shorter than a system call's round
        // trip: offer the core to others only once the wait is long.
        if (spins >= YieldAfter && (spins & 255u) == 0)
          std::this_thread::yield();
        continue;
      }
      Parked.fetch_add(1);
      {
        std::unique_lock<std::mutex> lock(ParkMutex);
        ParkCond.wait(lock, [&] { return (flag.load() & 1u) != sense; });
      }
      Parked.fetch_sub(1);
      break;
    }
  }
  if (timed)
    waitTimes[static_cast<size_t>(thread)] += vorn_timeGetMonotonicWct() - t0;
}

StdBarrier::StdBarrier(unsigned count, std::function<void()> completion)
    : Count(count), Completion(std::move(completion)) {}

void StdBarrier::arriveAndWait() {
  std::unique_lock<std::mutex> lock(Mutex);
  const uint64_t generation = Generation;
  if (++Arrived == Count) {
    // Every participant is here, so nobody arrives while the completion
    // runs without the lock.
    lock.unlock();
    if (Completion)
      Completion();
    lock.lock();
    Arrived = 0;
    ++Generation;
    lock.unlock();
    Cond.notify_all();
    return;
  }
  Cond.wait(lock, [&] { return Generation != generation; });
}

} // namespace vorn
