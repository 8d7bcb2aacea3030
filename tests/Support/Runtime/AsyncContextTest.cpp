//===- AsyncContextTest.cpp - Descriptors and timers of the I/O thread ----===//
//
// The tests play the simulation thread: they dispatch a hand-made time
// source's thread-safe callbacks and wait, never longer than a few seconds,
// for the I/O thread to post them. Descriptors are socket pairs and host
// timers of a few milliseconds.
//
//===----------------------------------------------------------------------===//

#include "../EventTestSupport.h"

#include "vorn/AsyncIO.h"
#include "vorn/Event.h"
#include "vorn/Support/AsyncContext.h"
#include "vorn/Support/EventQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace vorn;
using namespace vorn::eventtest;

namespace {

using Clock = std::chrono::steady_clock;

size_t liveEvents() {
  std::lock_guard<std::mutex> guard(g_Ctxt->eventsLock);
  return g_Ctxt->events.size();
}

/// Waits up to five seconds for \p done, dispatching when asked to.
bool waitFor(const std::function<bool()> &done,
             vorn_TimeSource *dispatch = nullptr) {
  auto deadline = Clock::now() + std::chrono::seconds(5);
  while (Clock::now() < deadline) {
    if (dispatch)
      vorn_eventTriggerThreadSafeCallbacks(dispatch);
    if (done())
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

/// What the callbacks saw, in order.
struct Recorder {
  std::vector<std::string> Calls;
  std::vector<std::thread::id> Threads;
  std::function<void(const std::string &)> OnCall;
};

struct Watch {
  Recorder *Rec;
  std::string Name;
};

void record(void *arg) {
  auto *watch = static_cast<Watch *>(arg);
  watch->Rec->Calls.push_back(watch->Name);
  watch->Rec->Threads.push_back(std::this_thread::get_id());
  if (watch->Rec->OnCall)
    watch->Rec->OnCall(watch->Name);
}

class AsyncContextTest : public ::testing::Test {
protected:
  AsyncContextTest() : Baseline(liveEvents()) {
    EXPECT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, Pair));
    EXPECT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, Other));
  }
  ~AsyncContextTest() override {
    for (int fd : {Pair[0], Pair[1], Other[0], Other[1]})
      close(fd);
    EXPECT_EQ(Baseline, liveEvents());
  }

  size_t pending() { return TS.get()->Queue->AsyncPending.load(); }
  void send(int fd) { ASSERT_EQ(1, write(fd, "x", 1)); }
  void drain(int fd) {
    char buffer[64];
    while (recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }
  }
  /// No new report arrives within 50 ms.
  void expectQuiet(size_t calls) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    vorn_eventTriggerThreadSafeCallbacks(TS.get());
    EXPECT_EQ(calls, Rec.Calls.size());
  }

  LogCapture Log;
  TimeSource TS;
  size_t Baseline;
  int Pair[2] = {-1, -1};
  int Other[2] = {-1, -1};
  Recorder Rec;
  Watch SocketWatch{&Rec, "socket"};
  Watch OtherWatch{&Rec, "other"};
  Watch TimerWatch{&Rec, "timer"};
};

TEST_F(AsyncContextTest, AReadableSocketIsReportedOnceUntilItsHandlerRan) {
  ASSERT_EQ(Pair[0], vorn_asyncSocketAdd(TS.get(), Pair[0], voASF_Read, record,
                                         &SocketWatch));
  send(Pair[1]);
  ASSERT_TRUE(waitFor([&] { return pending() == 1; }));
  send(Pair[1]);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(1u, pending());
  EXPECT_TRUE(Rec.Calls.empty()); // nothing runs before the dispatch

  vorn_eventTriggerThreadSafeCallbacks(TS.get());
  ASSERT_EQ(1u, Rec.Calls.size());
  EXPECT_EQ(std::this_thread::get_id(), Rec.Threads[0]);
  // The data is still there: armed again, the socket is reported again.
  ASSERT_TRUE(waitFor([&] { return pending() == 1; }));
  Rec.OnCall = [&](const std::string &) { drain(Pair[0]); };
  vorn_eventTriggerThreadSafeCallbacks(TS.get());
  EXPECT_EQ(2u, Rec.Calls.size());
  expectQuiet(2);
  vorn_asyncSocketRemove(Pair[0], voASF_Read);
}

TEST_F(AsyncContextTest, APipeWhoseWriterWentAwayIsReported) {
  int fds[2];
  ASSERT_EQ(0, pipe2(fds, O_CLOEXEC));
  ASSERT_EQ(fds[0], vorn_asyncSocketAdd(TS.get(), fds[0], voASF_Read, record,
                                        &SocketWatch));
  close(fds[1]); // only a hang-up, no data
  ASSERT_TRUE(waitFor([&] { return pending() == 1; }));
  vorn_eventTriggerThreadSafeCallbacks(TS.get());
  EXPECT_EQ(1u, Rec.Calls.size());
  vorn_asyncSocketRemove(fds[0], voASF_Read);
  close(fds[0]);
}

TEST_F(AsyncContextTest, SocketAndTimerRunInTheOrderTheyBecameReady) {
  ASSERT_EQ(Pair[0], vorn_asyncSocketAdd(TS.get(), Pair[0], voASF_Read, record,
                                         &SocketWatch));
  send(Pair[1]);
  ASSERT_TRUE(waitFor([&] { return pending() == 1; }));
  int timer = vorn_asyncTimerAdd(TS.get(), 0.02, 0, record, &TimerWatch);
  ASSERT_GE(timer, 0);
  ASSERT_TRUE(waitFor([&] { return pending() == 2; }));
  Rec.OnCall = [&](const std::string &) { drain(Pair[0]); };
  vorn_eventTriggerThreadSafeCallbacks(TS.get());
  EXPECT_EQ(std::vector<std::string>({"socket", "timer"}), Rec.Calls);
  // The one-shot timer is gone and its descriptor closed.
  EXPECT_EQ(Baseline + 1, liveEvents());
  EXPECT_EQ(-1, fcntl(timer, F_GETFD));
  expectQuiet(2);
  vorn_asyncSocketRemove(Pair[0], voASF_Read);
}

TEST_F(AsyncContextTest, APeriodicTimerRunsUntilRemoved) {
  int timer =
      vorn_asyncTimerAdd(TS.get(), 0.005, voASF_Periodic, record, &TimerWatch);
  ASSERT_GE(timer, 0);
  ASSERT_TRUE(waitFor([&] { return Rec.Calls.size() >= 3; }, TS.get()));
  vorn_asyncTimerRemove(timer);
  EXPECT_EQ(0u, pending());
  expectQuiet(Rec.Calls.size());
  EXPECT_EQ(0, close(timer)); // removal leaves the descriptor to the caller
}

TEST_F(AsyncContextTest, RemovalWithdrawsAPostedCallback) {
  ASSERT_EQ(Pair[0], vorn_asyncSocketAdd(TS.get(), Pair[0], voASF_Read, record,
                                         &SocketWatch));
  send(Pair[1]);
  ASSERT_TRUE(waitFor([&] { return pending() == 1; }));
  vorn_asyncSocketRemove(Pair[0], voASF_Read);
  EXPECT_EQ(0u, pending());
  EXPECT_EQ(Baseline, liveEvents());
  vorn_eventTriggerThreadSafeCallbacks(TS.get());
  EXPECT_TRUE(Rec.Calls.empty());
}

TEST_F(AsyncContextTest, RemovalNeedsTheFlagsGivenAtCreation) {
  ASSERT_EQ(Pair[0], vorn_asyncSocketAdd(TS.get(), Pair[0], voASF_Read, record,
                                         &SocketWatch));
  vorn_asyncSocketRemove(Pair[0], voASF_Write); // finds nothing, returns
  vorn_asyncTimerRemove(Pair[0]);               // not a timer either
  EXPECT_EQ(Baseline + 1, liveEvents());
  send(Pair[1]);
  ASSERT_TRUE(waitFor([&] { return !Rec.Calls.empty(); }, TS.get()));
  vorn_asyncSocketRemove(Pair[0], voASF_Read);
}

TEST_F(AsyncContextTest, AWritableSocketIsReported) {
  ASSERT_EQ(Pair[0], vorn_asyncSocketAdd(TS.get(), Pair[0], voASF_Write, record,
                                         &SocketWatch));
  ASSERT_TRUE(waitFor([&] { return !Rec.Calls.empty(); }, TS.get()));
  vorn_asyncSocketRemove(Pair[0], voASF_Write);
  EXPECT_EQ(0u, pending());
}

TEST_F(AsyncContextTest, ACallbackMayRemoveItselfAndItsNeighbour) {
  ASSERT_EQ(Pair[0], vorn_asyncSocketAdd(TS.get(), Pair[0], voASF_Read, record,
                                         &SocketWatch));
  ASSERT_EQ(Other[0], vorn_asyncSocketAdd(TS.get(), Other[0], voASF_Read,
                                          record, &OtherWatch));
  send(Pair[1]);
  ASSERT_TRUE(waitFor([&] { return pending() == 1; }));
  send(Other[1]);
  ASSERT_TRUE(waitFor([&] { return pending() == 2; }));
  // The first callback removes both events; the second, already handed to
  // the dispatcher in the same batch, must not run.
  Rec.OnCall = [&](const std::string &) {
    vorn_asyncSocketRemove(Pair[0], voASF_Read);
    vorn_asyncSocketRemove(Other[0], voASF_Read);
  };
  vorn_eventTriggerThreadSafeCallbacks(TS.get());
  EXPECT_EQ(std::vector<std::string>({"socket"}), Rec.Calls);
  ASSERT_TRUE(waitFor([&] { return liveEvents() == Baseline; }));
  send(Pair[1]);
  send(Other[1]);
  expectQuiet(1);
}

// A descriptor removed inside its own callback leaves epoll at once: the
// callback may close it, and a descriptor given its number is watched anew,
// not taken out when the I/O thread frees the old event later.
TEST_F(AsyncContextTest, ANumberRemovedInsideItsCallbackMayBeWatchedAnew) {
  ASSERT_EQ(Pair[0], vorn_asyncSocketAdd(TS.get(), Pair[0], voASF_Read, record,
                                         &SocketWatch));
  send(Pair[1]);
  ASSERT_TRUE(waitFor([&] { return pending() == 1; }));
  Rec.OnCall = [&](const std::string &name) {
    if (name != "socket")
      return;
    vorn_asyncSocketRemove(Pair[0], voASF_Read);
    // The number now names the socket of Other[0].
    ASSERT_EQ(Pair[0], dup2(Other[0], Pair[0]));
    ASSERT_EQ(Pair[0], vorn_asyncSocketAdd(TS.get(), Pair[0], voASF_Read,
                                           record, &OtherWatch));
  };
  vorn_eventTriggerThreadSafeCallbacks(TS.get());
  ASSERT_TRUE(waitFor([&] { return liveEvents() == Baseline + 1; }));
  send(Other[1]);
  EXPECT_TRUE(waitFor([&] { return Rec.Calls.size() == 2; }, TS.get()));
  EXPECT_EQ(std::vector<std::string>({"socket", "other"}), Rec.Calls);
  vorn_asyncSocketRemove(Pair[0], voASF_Read);
}

TEST_F(AsyncContextTest, ATimeSourceGoesOnlyAfterRemovalsMadeInItsCallbacks) {
  // The I/O thread frees an event removed inside its own callback later,
  // withdrawing it from its time source: the time source must outlive that.
  for (int round = 0; round < 20; ++round) {
    auto source = std::make_unique<TimeSource>();
    vorn_TimeSource *gone = source->get();
    ASSERT_EQ(Pair[0], vorn_asyncSocketAdd(gone, Pair[0], voASF_Read, record,
                                           &SocketWatch));
    send(Pair[1]);
    ASSERT_TRUE(waitFor([&] { return gone->Queue->AsyncPending.load() == 1; }));
    Rec.OnCall = [&](const std::string &) {
      vorn_asyncSocketRemove(Pair[0], voASF_Read);
    };
    vorn_eventTriggerThreadSafeCallbacks(gone);
    source.reset();
    std::lock_guard<std::mutex> guard(g_Ctxt->deletionLock);
    EXPECT_TRUE(std::none_of(
        g_Ctxt->deadEvents.begin(), g_Ctxt->deadEvents.end(),
        [&](AsyncEvent *event) { return event->timeSource == gone; }))
        << "round " << round;
    drain(Pair[0]);
  }
  EXPECT_EQ(20u, Rec.Calls.size());
}

TEST_F(AsyncContextTest, BadRegistrationsAreRefused) {
  EXPECT_EQ(-1, vorn_asyncSocketAdd(TS.get(), Pair[0], 0, record, nullptr));
  EXPECT_EQ(-1, vorn_asyncSocketAdd(TS.get(), Pair[0], voASF_Periodic, record,
                                    nullptr));
  EXPECT_EQ(-1,
            vorn_asyncSocketAdd(nullptr, Pair[0], voASF_Read, record, nullptr));
  EXPECT_EQ(-1, vorn_asyncTimerAdd(TS.get(), 0.0, 0, record, nullptr));
  EXPECT_EQ(-1, vorn_asyncTimerAdd(TS.get(), -1.0, 0, record, nullptr));
  EXPECT_EQ(5u, Log.entries().size());
  EXPECT_EQ(Baseline, liveEvents());
}

TEST(AsyncContextExitTest, ExitWithRegisteredEventsEndsTheThread) {
  EXPECT_EXIT(
      {
        // Outlives the I/O thread; held by a static, so not a leak.
        static TimeSource *ts = new TimeSource();
        static int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
          _exit(3);
        vorn_asyncSocketAdd(ts->get(), pair[0], voASF_Read, nullptr, nullptr);
        vorn_asyncTimerAdd(ts->get(), 0.001, voASF_Periodic, nullptr, nullptr);
        if (write(pair[1], "x", 1) != 1)
          _exit(4);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(AsyncContextExitTest, AForkedChildExitsWithoutTheParentsThread) {
  // The child has no I/O thread of its own: ending it must neither wait for
  // one nor disturb the parent's.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0)
    exit(0);
  int status = -1;
  auto deadline = Clock::now() + std::chrono::seconds(10);
  pid_t done = 0;
  while ((done = waitpid(child, &status, WNOHANG)) == 0 &&
         Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (done == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "the forked child hung at exit";
  }
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
  // The parent's thread still serves descriptors.
  TimeSource ts;
  int timer = vorn_asyncTimerAdd(ts.get(), 0.001, 0, nullptr, nullptr);
  ASSERT_GE(timer, 0);
  EXPECT_TRUE(waitFor([&] { return fcntl(timer, F_GETFD) == -1; }, ts.get()));
}

} // namespace
