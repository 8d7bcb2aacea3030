//===- Barrier.cpp - The spin barrier and the standard barrier ------------===//
//
// The spin barrier's waiters poll one round count on a line of its own,
// which only the releaser writes: a release is one store, whose line all
// waiters then read at once, and with it the words the completion handed
// out, written before the count moves. The arrival counter has a line of
// its own too, so arrivals do not disturb the pollers. An arrival asks for
// the lines of the completion's memory for writing before its locked add,
// which later loads cannot pass: the last arrival then runs the completion
// on lines it already holds, rather than reading them from the previous
// completer and taking them over afterwards. The parking fallback keeps
// the barrier sound when spinning cannot work: with more threads than host
// cores a spinning waiter may hold the core that the last thread needs to
// arrive. The cores counted are those the process may run on, not all the
// machine has. Spin budgets are chosen once per thread set.
//
// A round cannot overtake a waiter: the arrival counter is reset before the
// round count moves on, and no thread arrives for the next round before it
// has seen the round count move; each waiter reads the count before it
// arrives, so it cannot miss the move either.
//
// Lost wake-ups are excluded by ordering: a parking waiter counts itself in
// Parked (sequentially consistent) before it reads the round count under the
// park mutex, and the releasing thread moves the count on, then passes a
// sequentially consistent fence, before it reads Parked; so either the
// waiter sees the move, or the releaser sees the waiter and notifies under
// the mutex.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/Scheduler/Barrier.h"

#include "vorn/Time.h"

#include <sched.h>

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

/// The host cores this process may run on: fewer than the machine has
/// when its affinity is restricted (taskset, a container's CPU set).
unsigned usableCores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0)
    return static_cast<unsigned>(CPU_COUNT(&set));
  return std::thread::hardware_concurrency();
}

/// Polls before parking: a few milliseconds when every thread has a core,
/// next to nothing when they share cores.
uint32_t spinBudget(size_t threads) {
  unsigned cores = usableCores();
  if (cores != 0 && threads > cores)
    return 64;
  return 1u << 16;
}

/// Polls before a waiter starts to yield its core now and then.
constexpr uint32_t YieldAfter = 1u << 12;

/// Arrivals count in the low half of the arrival counter, flagged ones
/// also in the high half.
constexpr uint32_t FlaggedArrival = 1u << 16;
constexpr uint32_t ArrivalMask = FlaggedArrival - 1;

} // namespace

barrier::barrier() : SpinLimit(spinBudget(1)) {}

void barrier::setThreads(unsigned threads) {
  count = threads == 0 ? 1u : threads;
  Arrived.store(0);
  waitTimes.assign(threads, 0);
  syncTimes.assign(threads, 0);
  SpinLimit = spinBudget(threads);
}

void barrier::release(uint32_t round) {
  Arrived.store(0, std::memory_order_relaxed);
  Release.Rounds.store(round + 1, std::memory_order_release);
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (Release.Parked.load(std::memory_order_relaxed) != 0) {
    { std::lock_guard<std::mutex> guard(ParkMutex); }
    ParkCond.notify_all();
  }
}

void barrier::wait(int thread, bool flagged) {
  const bool timed = measure != 0;
  uint64_t t0 = timed ? vorn_timeGetMonotonicWct() : 0;
  const uint32_t round = Release.Rounds.load(std::memory_order_acquire);
  // Issued before the arrival, whose locked add they overlap.
  if (CompletionBytes != 0) {
    const uintptr_t first = reinterpret_cast<uintptr_t>(CompletionMemory);
    const uintptr_t last = first + CompletionBytes - 1;
    for (uintptr_t line = first & ~uintptr_t(63); line <= last; line += 64)
      __builtin_prefetch(reinterpret_cast<const void *>(line), 1);
  }
  const uint32_t arrival = flagged ? FlaggedArrival + 1 : 1;
  const uint32_t arrived =
      Arrived.fetch_add(arrival, std::memory_order_acq_rel) + arrival;

  if ((arrived & ArrivalMask) == count) {
    uint64_t t1 = timed ? vorn_timeGetMonotonicWct() : 0;
    AnyFlagged = arrived >= FlaggedArrival;
    if (completion)
      completion();
    if (timed)
      syncTimes[static_cast<size_t>(thread)] += vorn_timeGetMonotonicWct() - t1;
    release(round);
  } else {
    auto released = [&] {
      return Release.Rounds.load(std::memory_order_acquire) != round;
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
      Release.Parked.fetch_add(1);
      {
        std::unique_lock<std::mutex> lock(ParkMutex);
        ParkCond.wait(lock, [&] { return Release.Rounds.load() != round; });
      }
      Release.Parked.fetch_sub(1);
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
