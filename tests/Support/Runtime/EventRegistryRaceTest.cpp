//===- EventRegistryRaceTest.cpp - Publishing while another thread posts --===//
//
// One thread publishes thousands of events, enough to fill several chunks of
// the id table, while a processor thread posts and dispatches its own event
// and looks up every id the publisher has announced. Run under
// ThreadSanitizer (VORN_SANITIZE=thread) this is the registry's race check;
// in every build it checks that a lookup finds each record under its id.
//
//===----------------------------------------------------------------------===//

#include "../EventTestSupport.h"

#include "vorn/Event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

using namespace vorn::eventtest;

namespace event_registry_race_test {
namespace {

std::atomic<uint64_t> Runs{0};
void countRun(vorn_Event *) { Runs.fetch_add(1, std::memory_order_relaxed); }
void never(vorn_Event *) {}

TEST(EventRegistryRaceTest, LookupsAndPostsStaySoundWhileAnotherThreadPublishes) {
  constexpr int Published = 20000;
  Owner publisher("publisher");
  Owner device("device");
  TimeSource clock;
  vorn_TimeSource *ts = clock.get();
  int64_t own = vorn_eventPublish("device.tick", &device.Obj, countRun);
  Runs = 0;

  std::atomic<int64_t> lastId{0};
  std::atomic<bool> done{false};
  std::thread publishing([&] {
    for (int i = 0; i < Published; ++i)
      lastId.store(vorn_eventPublish("publisher.adhoc", &publisher.Obj, never),
                   std::memory_order_release);
    done.store(true, std::memory_order_release);
  });

  uint64_t posted = 0;
  int64_t mismatches = 0, missing = 0, checked = 0;
  while (!done.load(std::memory_order_acquire) || posted < 1000) {
    vorn_eventPostSteps(ts, own, 1, voSE_Cpu);
    ++ts->Steps;
    ts->NextEvent = vorn_eventTrigger(ts, ts->Steps);
    ++posted;
    int64_t id = lastId.load(std::memory_order_acquire);
    if (id == 0)
      continue;
    ++checked;
    vorn_Event *ev = vorn_eventPtrNS(id);
    if (!ev)
      ++missing;
    else if (ev->EventId != id || ev->Obj != &publisher.Obj)
      ++mismatches;
  }
  publishing.join();

  EXPECT_EQ(posted, Runs.load());
  EXPECT_EQ(0, missing);
  EXPECT_EQ(0, mismatches);
  EXPECT_GT(checked, 0);
  // Every id handed out on the other thread is there afterwards, in order.
  int64_t last = lastId.load();
  for (int64_t id = last - Published + 1; id <= last; ++id) {
    vorn_Event *ev = vorn_eventPtrNS(id);
    ASSERT_NE(nullptr, ev) << id;
    EXPECT_EQ(id, ev->EventId);
  }
  EXPECT_EQ(own, vorn_eventPtrNS(own)->EventId);
}

} // namespace
} // namespace event_registry_race_test
