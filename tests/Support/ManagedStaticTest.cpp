//===- ManagedStaticTest.cpp - Lazily created singletons ------------------===//

#include "vorn/Support/ManagedStatic.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Atomic because constructors running in parallel would race on a plain int, and a lost increment
// could hide a second construction.
std::atomic<int> SlowConstructions{0};

struct Slow {
  Slow() {
    ++SlowConstructions;
    // Holds the constructor open so that other threads reach the singleton while it is still being
    // made; an instant constructor would seldom give them that overlap.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
};

vorn::ManagedStatic<Slow> SlowSingleton;

TEST(ManagedStaticTest, RacingThreadsMakeOneObject) {
  std::vector<std::thread> threads;
  // Sized before the threads start and never resized, so each thread writes its own element
  // without a lock. The joins come before the reads.
  std::vector<Slow *> seen(8, nullptr);
  for (unsigned i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] { seen[i] = &*SlowSingleton; });
  for (std::thread &thread : threads)
    thread.join();
  EXPECT_EQ(SlowConstructions.load(), 1);
  for (Slow *object : seen)
    EXPECT_EQ(object, seen.front());
}

// A singleton whose constructor reaches another singleton that is not made
// yet: creation must not deadlock on the one creation lock.
struct Inner {
  int Value = 7;
};
vorn::ManagedStatic<Inner> InnerSingleton;

struct Outer {
  int Copied;
  Outer() : Copied(InnerSingleton->Value) {}
};
vorn::ManagedStatic<Outer> OuterSingleton;

TEST(ManagedStaticTest, NestedCreationDoesNotDeadlock) {
  // Holds only while nothing has dereferenced InnerSingleton earlier in the process; the Outer
  // constructor is what creates it.
  EXPECT_FALSE(InnerSingleton.isConstructed());
  EXPECT_EQ(OuterSingleton->Copied, 7);
  EXPECT_TRUE(InnerSingleton.isConstructed());
}

struct Counted {
  static int Live;
  Counted() { ++Live; }
  ~Counted() { --Live; }
};
int Counted::Live = 0;

TEST(ManagedStaticTest, HolderDeletesOnlyWhatItMade) {
  {
    vorn::ManagedStaticAnyOrder<Counted> unused;
    EXPECT_FALSE(unused.isConstructed());
  }
  EXPECT_EQ(Counted::Live, 0);
  {
    // Two dereferences leave Live at 1, so the second reuses the first object.
    vorn::ManagedStaticAnyOrder<Counted> used;
    (void)*used;
    (void)*used;
    EXPECT_EQ(Counted::Live, 1);
  }
  EXPECT_EQ(Counted::Live, 0);
}

} // namespace
