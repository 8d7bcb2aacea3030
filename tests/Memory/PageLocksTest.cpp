//===- PageLocksTest.cpp - The page lock entry points ---------------------===//
//
// Lives with the memory tests because the page record is built here.
//
//===----------------------------------------------------------------------===//

#include "vorn/Memory/Page.h"
#include "vorn/PageLocks.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(PageLocksTest, RecursiveForTheHolderExclusiveForOthers) {
  vorn::Page page(1);
  auto otherThreadTakes = [&page] {
    int taken = 0;
    std::thread t([&] {
      taken = vorn_pageTryLock(&page);
      if (taken)
        vorn_pageUnlock(&page);
    });
    t.join();
    return taken;
  };

  vorn_pageLock(&page);
  EXPECT_NE(vorn_pageTryLock(&page), 0);
  EXPECT_EQ(otherThreadTakes(), 0);
  vorn_pageUnlock(&page);
  EXPECT_EQ(otherThreadTakes(), 0) << "still held once";
  vorn_pageUnlock(&page);
  EXPECT_NE(otherThreadTakes(), 0);
}

} // namespace
