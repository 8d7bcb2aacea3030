//===- QueueLockTest.cpp - The lock of one event queue --------------------===//

#include "vorn/Support/EventQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using vorn::event::QueueLock;

namespace {

// The holder's own try_lock() succeeds, so only another thread can tell whether the lock is free.
// That thread releases what it took, and join() makes its result visible before it is read.
bool tryFromAnotherThread(QueueLock &lock) {
  bool taken = false;
  std::thread other([&] {
    taken = lock.try_lock();
    if (taken)
      lock.unlock();
  });
  other.join();
  return taken;
}

TEST(QueueLockTest, TheHolderTakesItAgainAndOthersWaitForTheLastUnlock) {
  QueueLock lock;
  lock.lock();
  // A successful try_lock() counts as a hold, so with the two lock() calls three unlocks are
  // needed.
  EXPECT_TRUE(lock.try_lock());
  lock.lock();
  EXPECT_FALSE(tryFromAnotherThread(lock));
  lock.unlock();
  lock.unlock();
  EXPECT_FALSE(tryFromAnotherThread(lock)) << "one hold is left";
  lock.unlock();
  EXPECT_TRUE(tryFromAnotherThread(lock));
}

TEST(QueueLockTest, ExcludesThreadsFromEachOther) {
  QueueLock lock;
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        std::lock_guard<QueueLock> outer(lock);
        std::lock_guard<QueueLock> inner(lock);
        // Reading and storing apart widens the window in which a missing exclusion would lose an
        // increment and leave less than 80000.
        long seen = counter;
        counter = seen + 1;
      }
    });
  for (std::thread &thread : threads)
    thread.join();
  EXPECT_EQ(4 * 20000, counter);
}

} // namespace
