//===- NotificationsTest.cpp - Named broadcasts from objects --------------===//

#include "vorn/Notifications.h"
#include "vorn/Support/OutStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The tables live for the whole process: every test uses names of its own
// and takes its subscriptions back.

struct Call {
  std::string Who;
  vorn_Object *Source;
  void *Info;
};
// One log serves the whole process because the callbacks are plain functions and cannot reach the
// fixture. Calls append in delivery order, which the order checks rely on.
std::vector<Call> &calls() {
  static std::vector<Call> log;
  return log;
}

// The subscription argument must be a C string here: it becomes the label that tells subscribers
// apart in the log.
void record(void *arg, vorn_Object *source, void *info) {
  calls().push_back({static_cast<const char *>(arg), source, info});
}
// Logs the same as record() but is a callback of its own, so unsubscribing one leaves the other's
// subscriptions in place.
void recordAgain(void *arg, vorn_Object *source, void *info) {
  record(arg, source, info);
}

class NotificationsTest : public ::testing::Test {
protected:
  void SetUp() override { calls().clear(); }
  // The tests tell sources apart by address only; the contents stay zero.
  vorn_Object Cpu0 = {};
  vorn_Object Cpu1 = {};
};

// An id belongs to a name and source together, and a null source counts as a source of its own.
TEST_F(NotificationsTest, APairIsPublishedOnce) {
  int64_t reset0 = vorn_publishNotification("nt.reset", &Cpu0);
  ASSERT_GE(reset0, 1);
  EXPECT_EQ(vorn_publishNotification("nt.reset", &Cpu0), reset0);
  int64_t reset1 = vorn_publishNotification("nt.reset", &Cpu1);
  // Being exactly one higher also shows that the repeated publish above used up no id.
  EXPECT_EQ(reset1, reset0 + 1);
  int64_t anonymous = vorn_publishNotification("nt.reset", nullptr);
  EXPECT_EQ(anonymous, reset1 + 1);
  EXPECT_EQ(vorn_publishNotification("nt.reset", nullptr), anonymous);
  // Without a name there is no id; values below 1 are the ones vorn_notify ignores.
  EXPECT_LT(vorn_publishNotification(nullptr, &Cpu0), 1);
}

TEST_F(NotificationsTest, SubscribersComeAfterThePublisher) {
  EXPECT_EQ(vorn_subscribeNotification("nt.early", &Cpu0, (void *)"a", record),
            -1);
  // Even a subscription to all sources needs the name to have been published by someone.
  EXPECT_EQ(vorn_subscribeNotification("nt.early", nullptr, (void *)"a",
                                       record),
            -1);
  vorn_publishNotification("nt.early", &Cpu1);
  // The name is known now, but not for this source.
  EXPECT_EQ(vorn_subscribeNotification("nt.early", &Cpu0, (void *)"a", record),
            -1);
  // Cpu1's publish is enough for this one, since a null source here means every source of the
  // name.
  EXPECT_EQ(vorn_subscribeNotification("nt.early", nullptr, (void *)"g",
                                       record),
            0);
  // This pair is published, so only the null callback can cause the refusal.
  EXPECT_EQ(vorn_subscribeNotification("nt.early", &Cpu1, (void *)"b",
                                       nullptr),
            -1);
  EXPECT_EQ(vorn_unsubscribeNotification("nt.early", nullptr, record), 0);
}

// Subscriptions to all sources and to one source are made alternately, so that plain subscription
// order would give a different result from the expected one.
TEST_F(NotificationsTest, GlobalSubscribersAreCalledFirstInOrder) {
  int64_t id0 = vorn_publishNotification("nt.trap", &Cpu0);
  int64_t id1 = vorn_publishNotification("nt.trap", &Cpu1);
  ASSERT_EQ(vorn_subscribeNotification("nt.trap", &Cpu0, (void *)"pair0",
                                       record),
            0);
  ASSERT_EQ(vorn_subscribeNotification("nt.trap", nullptr, (void *)"all1",
                                       record),
            0);
  ASSERT_EQ(vorn_subscribeNotification("nt.trap", &Cpu0, (void *)"pair0b",
                                       recordAgain),
            0);
  ASSERT_EQ(vorn_subscribeNotification("nt.trap", nullptr, (void *)"all2",
                                       recordAgain),
            0);
  // The same subscription twice is called twice.
  ASSERT_EQ(vorn_subscribeNotification("nt.trap", &Cpu1, (void *)"pair1",
                                       record),
            0);
  ASSERT_EQ(vorn_subscribeNotification("nt.trap", &Cpu1, (void *)"pair1",
                                       record),
            0);

  int info = 0;
  // Delivers all1, all2, pair0, pair0b: pair0 subscribed first of all but still comes after both
  // global subscribers.
  vorn_notify(id0, &info);
  vorn_notify(id1, nullptr);
  std::vector<std::string> who;
  for (const Call &c : calls())
    who.push_back(c.Who);
  EXPECT_EQ(who, (std::vector<std::string>{"all1", "all2", "pair0", "pair0b",
                                           "all1", "all2", "pair1", "pair1"}));
  // Each notify makes four calls, so entries 0 and 4 are the first of each. Both went to the
  // global subscriber all1, which is given the publishing source and not null.
  EXPECT_EQ(calls()[0].Source, &Cpu0);
  EXPECT_EQ(calls()[0].Info, &info);
  EXPECT_EQ(calls()[4].Source, &Cpu1);
  EXPECT_EQ(calls()[4].Info, nullptr);

  // Unsubscribing by callback takes every subscription of it and keeps the
  // order of the rest; by callback and argument only the matching ones.
  EXPECT_EQ(vorn_unsubscribeNotification("nt.trap", nullptr, record), 0);
  // Nothing was subscribed with this argument, so pair0b stays. The result is still 0, because the
  // pair itself is known.
  EXPECT_EQ(vorn_unsubscribeNotificationArg("nt.trap", &Cpu0, recordAgain,
                                            (void *)"other"),
            0);
  // One call takes both of the duplicate pair1 subscriptions, which leaves Cpu1 with the global
  // all2 only.
  EXPECT_EQ(vorn_unsubscribeNotificationArg("nt.trap", &Cpu1, record,
                                            (void *)"pair1"),
            0);
  calls().clear();
  vorn_notify(id0, nullptr);
  vorn_notify(id1, nullptr);
  who.clear();
  for (const Call &c : calls())
    who.push_back(c.Who);
  EXPECT_EQ(who, (std::vector<std::string>{"all2", "pair0", "pair0b", "all2"}));

  // An unknown name, or a known name with a source that never published it, gives -1, unlike a
  // known pair without a match.
  EXPECT_EQ(vorn_unsubscribeNotification("nt.never", nullptr, record), -1);
  vorn_Object unpublished = {};
  EXPECT_EQ(vorn_unsubscribeNotification("nt.trap", &unpublished, record), -1);
  // Takes back what is left, all2, pair0 and pair0b, since the fixture's objects end with this
  // test but the tables do not.
  vorn_unsubscribeNotification("nt.trap", nullptr, recordAgain);
  vorn_unsubscribeNotification("nt.trap", &Cpu0, record);
  vorn_unsubscribeNotification("nt.trap", &Cpu0, recordAgain);
}

TEST_F(NotificationsTest, IdsBelowOneAndUnknownIdsSendNothing) {
  int64_t id = vorn_publishNotification("nt.quiet", &Cpu0);
  ASSERT_EQ(vorn_subscribeNotification("nt.quiet", nullptr, (void *)"g",
                                       record),
            0);
  vorn_notify(0, nullptr);
  vorn_notify(-1, nullptr);
  // Far above the ids handed out so far, to try the upper bound as well.
  vorn_notify(id + 1000000, nullptr);
  int64_t none = 0;
  // The fast form takes the address of the id, and an id of 0 behind it sends nothing either.
  vorn_notifyFast(&none, nullptr);
  EXPECT_TRUE(calls().empty());
  vorn_notifyFast(&id, nullptr);
  // Exactly one call, so the subscription works and the silence above was due to the ids.
  EXPECT_EQ(calls().size(), 1u);
  vorn_unsubscribeNotification("nt.quiet", nullptr, record);
}

// Subscribing and unsubscribing from a callback while it is delivered.
struct Reentry {
  vorn_Object *Source;
  int Calls = 0;
};
// Changes the very list that is being delivered: it adds 64 subscriptions, then removes its own,
// so it can run only once.
void addAnother(void *arg, vorn_Object *, void *) {
  Reentry *r = static_cast<Reentry *>(arg);
  ++r->Calls;
  // Enough subscriptions to move the list's storage.
  for (int i = 0; i < 64; ++i)
    vorn_subscribeNotification("nt.reenter", r->Source, (void *)"late",
                               record);
  vorn_unsubscribeNotification("nt.reenter", r->Source, addAnother);
}

TEST_F(NotificationsTest, CallbacksMaySubscribeWhileDelivered) {
  Reentry r{&Cpu0};
  int64_t id = vorn_publishNotification("nt.reenter", &Cpu0);
  ASSERT_EQ(vorn_subscribeNotification("nt.reenter", &Cpu0, &r, addAnother),
            0);
  vorn_notify(id, nullptr);
  // Whether the late subscribers already run in this first delivery is left open; the log is
  // cleared before the second, where all 64 must run.
  EXPECT_EQ(r.Calls, 1);
  calls().clear();
  vorn_notify(id, nullptr);
  EXPECT_EQ(r.Calls, 1);
  EXPECT_EQ(calls().size(), 64u);
  vorn_unsubscribeNotification("nt.reenter", &Cpu0, record);
}

// b is published before a, so the expected order is by name and not by time of publishing.
TEST_F(NotificationsTest, ListNamesEveryNameOnceInOrder) {
  vorn_publishNotification("nt.list.b", &Cpu0);
  vorn_publishNotification("nt.list.a", &Cpu0);
  vorn_publishNotification("nt.list.a", &Cpu1);
  // Text still buffered from earlier must go out before the capture starts, and the list must be
  // flushed before the capture ends.
  vorn::outs().flush();
  testing::internal::CaptureStdout();
  vorn_printNotificationList();
  vorn::outs().flush();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("List of Registered Notifications\n", 0), 0u);
  // The newlines on both sides make this match a whole line. Names from other tests may be listed
  // too, so only relative positions are checked.
  size_t a = out.find("\nnt.list.a\n");
  size_t b = out.find("\nnt.list.b\n");
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(b, std::string::npos);
  EXPECT_LT(a, b);
  // Two sources published this name, yet it may have one line only.
  EXPECT_EQ(out.find("\nnt.list.a\n", a + 1), std::string::npos);
}

} // namespace
