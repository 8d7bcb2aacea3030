//===- BarrierTest.cpp - The spin barrier across real threads -------------===//
//
// Threads meet for many rounds. Every thread writes the round it arrives
// for before it arrives; the completion checks that every thread has
// arrived and whether any arrived flagged, counts in memory that every
// arrival fetches for it, and hands out words made from the round; every
// thread checks on release that the completion of its round has run, that
// no thread is still behind and that it got its round's words. Some rounds
// have a thread arrive late enough that the others park.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/Scheduler/Barrier.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

using namespace vorn;

namespace {

struct Case {
  const char *name;
  unsigned threads;
  uint32_t rounds;
  /// Every so many rounds the last thread arrives this much later; 0 never.
  uint32_t lateEvery;
  std::chrono::milliseconds late;
};

/// Whether \p thread arrives flagged in \p round: a pattern with rounds
/// where none, one or several threads are flagged.
bool flaggedIn(uint32_t round, unsigned thread) {
  return ((round * 2654435761u) >> (7 + thread * 3)) % 5 == 0;
}

class BarrierTest : public ::testing::TestWithParam<Case> {};

TEST_P(BarrierTest, NoThreadPassesBeforeAllArriveAndTheCompletionHasRun) {
  const Case &c = GetParam();
  barrier b;
  b.setThreads(c.threads);
  std::vector<std::atomic<uint32_t>> arrivedFor(c.threads);
  for (std::atomic<uint32_t> &a : arrivedFor)
    a.store(0);
  struct {
    uint32_t completions = 0;
    uint32_t missingArrivals = 0;
    uint32_t wrongFlags = 0;
  } counts;
  uint32_t &completions = counts.completions;
  uint32_t &missingArrivals = counts.missingArrivals;
  uint32_t &wrongFlags = counts.wrongFlags;
  // What the completion writes, fetched by every arrival.
  b.setCompletionMemory(&counts, sizeof counts);
  b.completion = [&] {
    const uint32_t round = completions;
    bool flagged = false;
    for (unsigned k = 0; k < c.threads; ++k) {
      if (arrivedFor[k].load() != round + 1)
        ++missingArrivals;
      flagged |= flaggedIn(round, k);
    }
    if (b.anyFlagged() != flagged)
      ++wrongFlags;
    ++completions;
    b.setReleaseWords(int64_t(round) * 3 + 1, -int64_t(round));
  };

  std::vector<uint32_t> early(c.threads, 0), wrongWords(c.threads, 0);
  auto body = [&](unsigned k) {
    for (uint32_t round = 0; round < c.rounds; ++round) {
      if (c.lateEvery != 0 && k + 1 == c.threads &&
          round % c.lateEvery == c.lateEvery - 1)
        std::this_thread::sleep_for(c.late);
      arrivedFor[k].store(round + 1);
      b.wait(static_cast<int>(k), flaggedIn(round, k));
      // Released: this round's completion has run and all have arrived.
      bool behind = completions != round + 1;
      for (unsigned j = 0; j < c.threads; ++j)
        behind |= arrivedFor[j].load() < round + 1;
      if (behind)
        ++early[k];
      if (b.releaseWord(0) != int64_t(round) * 3 + 1 ||
          b.releaseWord(1) != -int64_t(round))
        ++wrongWords[k];
    }
  };
  std::vector<std::thread> threads;
  for (unsigned k = 1; k < c.threads; ++k)
    threads.emplace_back(body, k);
  body(0);
  for (std::thread &t : threads)
    t.join();

  EXPECT_EQ(c.rounds, completions);
  EXPECT_EQ(0u, missingArrivals);
  EXPECT_EQ(0u, wrongFlags);
  for (unsigned k = 0; k < c.threads; ++k) {
    EXPECT_EQ(0u, early[k]) << "thread " << k;
    EXPECT_EQ(0u, wrongWords[k]) << "thread " << k;
  }
}

const Case Cases[] = {
    {"TwoThreads", 2, 5000, 0, std::chrono::milliseconds(0)},
    {"FourThreads", 4, 5000, 0, std::chrono::milliseconds(0)},
    {"MoreThreadsThanUsual", 9, 5000, 0, std::chrono::milliseconds(0)},
    // Long enough for the waiters to stop spinning and park.
    {"FourThreadsParking", 4, 400, 50, std::chrono::milliseconds(30)},
};

INSTANTIATE_TEST_SUITE_P(
    Rounds, BarrierTest, ::testing::ValuesIn(Cases),
    [](const ::testing::TestParamInfo<Case> &info) { return info.param.name; });

} // namespace
