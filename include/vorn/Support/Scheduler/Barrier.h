//===- Barrier.h - Where the scheduler's group threads meet -----*- C++ -*-===//
//
// At every quantum end all group threads meet; the last to arrive runs the
// quantum-end step (the completion) before any thread is released, so the
// completion sees every group at rest and may touch all of their state.
//
// The spin barrier is the default: waiters poll the round count, which the
// completing thread bumps, so a round trip costs a few cache-line transfers
// instead of two kernel calls; what the completion hands the threads for
// the next round rides on the same line. A thread that arrives flagged has
// something for the completion; the completion learns from anyFlagged()
// whether any did, without reading the other threads' state. A waiter that
// has spun for a while without release (a long quantum, a debugger hold, or more threads
// than host cores, where spinning would starve the very thread it waits
// for) parks on a condition variable instead; the completing thread wakes
// parked waiters only when there are any.
//
// The standard barrier blocks its waiters at once. C++17 has no
// std::barrier, so it is built from a mutex and a condition variable with a
// generation count against spurious and late wake-ups.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_SCHEDULER_BARRIER_H
#define VORN_SUPPORT_SCHEDULER_BARRIER_H

#include "vorn/Compiler.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace vorn {

/// The spin barrier. `count` threads with numbers 0 .. count - 1 take part.
class VORN_API barrier {
public:
  barrier();
  barrier(const barrier &) = delete;
  barrier &operator=(const barrier &) = delete;

  /// Sets the number of participants. Resets the measurements and chooses
  /// how long waiters spin before they park.
  void setThreads(unsigned threads);

  /// Arrival of \p thread, \p flagged when it has work for the completion;
  /// returns when all have arrived and the completion has run.
  void wait(int thread, bool flagged = true);

  /// While the completion runs: whether any thread of the round arrived
  /// flagged.
  bool anyFlagged() const { return AnyFlagged; }

  /// Words that the completion hands every thread with the release, set
  /// while it runs and read once wait() has returned. They share the line
  /// that the waiters poll, so reading them costs no transfer of its own.
  void setReleaseWords(int64_t first, int64_t second) {
    Release.Words[0] = first;
    Release.Words[1] = second;
  }
  int64_t releaseWord(unsigned i) const { return Release.Words[i]; }

  /// Memory the completion reads and writes: every arrival asks for its
  /// lines for writing as it arrives, so that the last one, which runs the
  /// completion, has them at hand instead of first reading them from the
  /// thread that ran the completion before and then taking them over.
  void setCompletionMemory(const void *first, size_t bytes) {
    CompletionMemory = static_cast<const char *>(first);
    CompletionBytes = bytes;
  }

  uint32_t count = 1;
  std::function<void()> completion;
  std::vector<uint64_t> waitTimes; ///< ns in the barrier, by thread
  std::vector<uint64_t> syncTimes; ///< ns in the completion, by thread
  uint8_t measure = 0;

private:
  /// Ends round \p round: the waiters see the round count move on.
  void release(uint32_t round);

  /// Polls before a waiter parks.
  uint32_t SpinLimit = 1u << 16;
  const char *CompletionMemory = nullptr;
  size_t CompletionBytes = 0;
  /// Arrivals of this round in the low half, flagged ones in the high half.
  /// Every arrival writes it, so it has a line of its own, which the last
  /// arrival holds when it writes AnyFlagged.
  alignas(64) std::atomic<uint32_t> Arrived{0};
  bool AnyFlagged = true;
  /// What the waiters poll: Rounds, the rounds ended, with the release
  /// words beside it. Parked shares the line, which the releaser holds when
  /// it reads Parked just after the release.
  struct alignas(64) ReleaseLine {
    std::atomic<uint32_t> Rounds{0};
    std::atomic<uint32_t> Parked{0};
    int64_t Words[2] = {0, 0};
  } Release;
  alignas(64) std::mutex ParkMutex;
  std::condition_variable ParkCond;
};

/// A blocking barrier with a completion that runs on the last thread to
/// arrive before any thread is released.
class VORN_API StdBarrier {
public:
  StdBarrier(unsigned count, std::function<void()> completion);
  StdBarrier(const StdBarrier &) = delete;
  StdBarrier &operator=(const StdBarrier &) = delete;

  void arriveAndWait();

private:
  std::mutex Mutex;
  std::condition_variable Cond;
  unsigned Count;
  unsigned Arrived = 0;
  uint64_t Generation = 0;
  std::function<void()> Completion;
};

} // namespace vorn

#endif
