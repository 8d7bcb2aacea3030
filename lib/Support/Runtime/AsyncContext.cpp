//===- AsyncContext.cpp - The I/O thread and its watched descriptors ------===//
//
// The thread waits without a timeout, so it sleeps while nothing is ready;
// it wakes for a ready descriptor, a removal (deleteFd) or the end of the
// process (terminateFd). It runs no model code: a ready descriptor becomes
// a posted eventCb on the event's time source.
//
// An event is freed by the thread (after a removal, once its posted
// callback is withdrawn), by eventCb (a one-shot timer after its expiry) or
// at exit. Withdrawing takes the queue lock that the dispatcher holds while
// callbacks run, so the thread frees an event only after every callback in
// progress on that time source has returned; eventCb looks at the dead flag
// before and after the model's callback, so a removed event's callback does
// not run and a removed descriptor is not armed again.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/AsyncContext.h"

#include "vorn/Event.h"
#include "vorn/Logging.h"
#include "vorn/Support/OutStream.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cxxabi.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace vorn {

AsyncContext *g_Ctxt = nullptr;

namespace {

/// How many eventCb calls are running the model's callback on this thread.
thread_local int callbackDepth = 0;

struct CallbackFrame {
  CallbackFrame() { ++callbackDepth; }
  ~CallbackFrame() { --callbackDepth; }
};

uint32_t readinessOf(AsyncEvent::AsyncKind kind) {
  return kind == AsyncEvent::WritableSocket ? EPOLLOUT : EPOLLIN;
}

bool signalCounter(int fd) {
  uint64_t one = 1;
  return write(fd, &one, sizeof one) == ssize_t(sizeof one);
}

bool drainCounter(int fd) {
  uint64_t count;
  return read(fd, &count, sizeof count) == ssize_t(sizeof count);
}

void postCallback(AsyncEvent *event) {
  vorn_eventPostAsync(event->timeSource, eventCb, event, voSE_Cpu);
}

} // namespace

//===----------------------------------------------------------------------===//
// AsyncEvent
//===----------------------------------------------------------------------===//

void AsyncEvent::registerWithEpoll() {
  epoll_event request{};
  request.events = readinessOf(kind) | EPOLLONESHOT;
  request.data.ptr = this;
  watched = epoll_ctl(g_Ctxt->epollFd, EPOLL_CTL_ADD, fd, &request) == 0;
  if (!watched)
    std::perror(kind == Control ? "epoll ctl terminate event" : "epoll_ctl");
}

void AsyncEvent::leaveEpoll() {
  if (!watched)
    return;
  watched = false;
  if (epoll_ctl(g_Ctxt->epollFd, EPOLL_CTL_DEL, fd, nullptr) != 0 &&
      errno != EBADF)
    std::perror("epoll_ctl(delete)");
}

AsyncEvent::AsyncEvent(AsyncKind kind, int fd)
    : kind(kind), timeSource(nullptr), fd(fd), flags(0), callback(nullptr),
      arg(nullptr) {
  std::lock_guard<std::mutex> guard(g_Ctxt->eventsLock);
  g_Ctxt->events.push_back(this);
  registerWithEpoll();
}

AsyncEvent::AsyncEvent(vorn_TimeSource *ts, double seconds, unsigned flags,
                       void (*callback)(void *), void *arg)
    : kind(Timer), timeSource(ts), fd(-1), flags(flags), callback(callback),
      arg(arg) {
  std::lock_guard<std::mutex> guard(g_Ctxt->eventsLock);
  fd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  if (fd < 0) {
    std::perror("timerfd_create");
    return;
  }
  g_Ctxt->events.push_back(this);
  registerWithEpoll();
  double whole = std::floor(seconds);
  itimerspec spec{};
  spec.it_value.tv_sec = time_t(whole);
  spec.it_value.tv_nsec = long((seconds - whole) * 1000000000.0);
  if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0)
    spec.it_value.tv_nsec = 1; // all zero would disarm the timer
  if (flags & voASF_Periodic)
    spec.it_interval = spec.it_value;
  if (timerfd_settime(fd, 0, &spec, nullptr) != 0)
    std::perror("timerfd_settime");
}

AsyncEvent::AsyncEvent(vorn_TimeSource *ts, int fd, unsigned flags,
                       void (*callback)(void *), void *arg)
    : kind((flags & voASF_Read) ? ReadableSocket : WritableSocket),
      timeSource(ts), fd(fd), flags(flags), callback(callback), arg(arg) {
  std::lock_guard<std::mutex> guard(g_Ctxt->eventsLock);
  g_Ctxt->events.push_back(this);
  registerWithEpoll();
}

AsyncEvent::~AsyncEvent() {
  leaveEpoll();
  g_Ctxt->removeEvent(this);
}

void AsyncEvent::rearm() {
  if (kind == Control) {
    errs() << "asyncevent: rearming event fd\n";
    errs() << "asyncevent: this is invalid, report this to ostrel\n";
    return;
  }
  epoll_event request{};
  request.events = readinessOf(kind) | EPOLLONESHOT;
  request.data.ptr = this;
  epoll_ctl(g_Ctxt->epollFd, EPOLL_CTL_MOD, fd, &request);
}

void eventCb(void *opaque) {
  auto *event = static_cast<AsyncEvent *>(opaque);
  AsyncContext &context = *g_Ctxt;
  {
    std::lock_guard<std::mutex> guard(context.deletionLock);
    if (event->dead)
      return;
  }
  if (event->callback) {
    CallbackFrame frame;
    try {
      event->callback(event->arg);
    } catch (abi::__forced_unwind &) {
      throw;
    } catch (...) {
      vorn_logError(nullptr, "Thread safe callback raised exception.");
    }
  }
  std::unique_lock<std::mutex> guard(context.deletionLock);
  if (event->dead)
    return;
  switch (event->kind) {
  case AsyncEvent::ReadableSocket:
  case AsyncEvent::WritableSocket:
    event->rearm();
    break;
  case AsyncEvent::Timer: {
    if (!drainCounter(event->fd))
      std::perror("timer event");
    if (event->flags & voASF_Periodic) {
      event->rearm();
      break;
    }
    int fd = event->fd;
    event->dead = true;
    delete event;
    close(fd);
    break;
  }
  case AsyncEvent::Control:
    break;
  }
}

//===----------------------------------------------------------------------===//
// AsyncContext
//===----------------------------------------------------------------------===//

AsyncContext::AsyncContext() : creatorPid(getpid()) {
  g_Ctxt = this;
  epollFd = epoll_create1(EPOLL_CLOEXEC);
  terminateFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  deleteFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  terminateEvent = new AsyncEvent(AsyncEvent::Control, terminateFd);
  deleteEvent = new AsyncEvent(AsyncEvent::Control, deleteFd);
  thread = std::thread(vorn_asyncLoop);
}

AsyncContext::~AsyncContext() {
  bool forked = getpid() != creatorPid;
  int set = epollFd;
  if (forked) {
    // A forked child has no I/O thread, and shares the epoll set with the
    // parent: the records are freed without touching the set (removal from
    // a closed descriptor is passed over).
    thread.detach();
    epollFd = -1;
  } else {
    if (!signalCounter(terminateFd))
      std::perror("epoll notify termination");
    if (thread.joinable())
      thread.join();
  }
  std::vector<AsyncEvent *> remaining;
  {
    // The parent's thread may have held the lock when the child was forked:
    // then the child's copy stays locked and its records are left.
    std::unique_lock<std::mutex> guard(eventsLock, std::defer_lock);
    if (!forked)
      guard.lock();
    if (guard.owns_lock() || guard.try_lock())
      remaining = events;
  }
  for (AsyncEvent *event : remaining)
    delete event;
  close(set);
  close(terminateFd);
  close(deleteFd);
}

void AsyncContext::removeEvent(AsyncEvent *event) {
  std::lock_guard<std::mutex> guard(eventsLock);
  auto it = std::find(events.begin(), events.end(), event);
  if (it != events.end())
    events.erase(it);
}

void AsyncContext::rearmDeleteNotifications() {
  epoll_event request{};
  request.events = EPOLLIN | EPOLLONESHOT;
  request.data.ptr = deleteEvent;
  epoll_ctl(epollFd, EPOLL_CTL_MOD, deleteFd, &request);
}

template <typename Match>
void AsyncContext::signalDeletion(Match match, const char *what) {
  std::unique_lock<std::mutex> guard(deletionLock);
  AsyncEvent *found = nullptr;
  {
    std::lock_guard<std::mutex> eventsGuard(eventsLock);
    for (AsyncEvent *event : events)
      if (!event->dead && event->kind != AsyncEvent::Control && match(event)) {
        found = event;
        break;
      }
  }
  if (found) {
    found->dead = true;
    found->leaveEpoll();
    deadEvents.push_back(found);
  }
  if (!signalCounter(deleteFd))
    std::perror(what);
  // Inside a callback the thread cannot free the event before the
  // dispatcher lets go of the queue: waiting here would never end.
  if (!found || callbackDepth > 0)
    return;
  deletionDone.wait(guard, [&] {
    return loopEnded || std::find(deadEvents.begin(), deadEvents.end(),
                                  found) == deadEvents.end();
  });
}

void AsyncContext::awaitRemovalsOn(vorn_TimeSource *ts) {
  // Within a callback the dispatcher holds the queue that the thread needs.
  if (callbackDepth > 0)
    return;
  auto onTs = [&](AsyncEvent *event) { return event->timeSource == ts; };
  std::unique_lock<std::mutex> guard(deletionLock);
  deletionDone.wait(guard, [&] {
    return loopEnded ||
           std::none_of(deadEvents.begin(), deadEvents.end(), onTs);
  });
}

void AsyncContext::signalSocketDeletion(int fd, unsigned flags) {
  signalDeletion(
      [&](AsyncEvent *event) {
        return event->kind != AsyncEvent::Timer && event->fd == fd &&
               event->flags == flags;
      },
      "epoll socket deletion");
}

void AsyncContext::signalTimerDeletion(int fd) {
  signalDeletion(
      [&](AsyncEvent *event) {
        return event->kind == AsyncEvent::Timer && event->fd == fd;
      },
      "epoll signal timer deletion");
}

void AsyncContext::clearDeadEvents() {
  // Drained first: a removal signalled from here on wakes the thread again.
  drainCounter(deleteFd);
  std::vector<AsyncEvent *> dead;
  {
    std::lock_guard<std::mutex> guard(deletionLock);
    dead = deadEvents;
  }
  for (AsyncEvent *event : dead)
    vorn_eventRemoveAsync(event->timeSource, eventCb, event, voSE_Cpu);
  // Freed and taken out of the list at once: a waiter reads the listed
  // events, and goes on only once each is out of epoll too.
  {
    std::lock_guard<std::mutex> guard(deletionLock);
    for (AsyncEvent *event : dead) {
      deadEvents.erase(std::find(deadEvents.begin(), deadEvents.end(), event));
      delete event;
    }
  }
  rearmDeleteNotifications();
  deletionDone.notify_all();
}

namespace {

// Made when the library is loaded; the thread is ended and every event
// freed at exit.
struct ContextLifetime {
  ContextLifetime() { new AsyncContext(); }
  ~ContextLifetime() {
    delete g_Ctxt;
    g_Ctxt = nullptr;
  }
} TheContext;

} // namespace

} // namespace vorn

using vorn::AsyncContext;
using vorn::AsyncEvent;
using vorn::g_Ctxt;

extern "C" {

void vorn_asyncLoop(void) {
  AsyncContext &context = *g_Ctxt;
  epoll_event ready[10];
  bool terminate = false;
  while (!terminate) {
    int count = epoll_wait(context.epollFd, ready, 10, -1);
    if (count < 0) {
      if (errno == EINTR)
        continue;
      break;
    }
    bool deletions = false;
    for (int i = 0; i < count; ++i) {
      auto *event = static_cast<AsyncEvent *>(ready[i].data.ptr);
      uint32_t what = ready[i].events;
      switch (event->kind) {
      case AsyncEvent::ReadableSocket:
        // A pipe whose writer has gone reports only the hang-up; its read
        // then returns end of file, which the callback must see.
        if (what & (EPOLLIN | EPOLLHUP | EPOLLERR))
          vorn::postCallback(event);
        break;
      case AsyncEvent::WritableSocket:
        if (what & EPOLLOUT)
          vorn::postCallback(event);
        break;
      case AsyncEvent::Timer:
        vorn::postCallback(event);
        break;
      case AsyncEvent::Control:
        if (event->fd == context.terminateFd) {
          if (!vorn::drainCounter(context.terminateFd))
            std::perror("async loop drain failed");
          terminate = true;
          break;
        }
        if (event->fd == context.deleteFd)
          deletions = true;
        break;
      }
      if (terminate)
        break;
    }
    if (deletions && !terminate)
      context.clearDeadEvents();
  }
  std::lock_guard<std::mutex> guard(context.deletionLock);
  context.loopEnded = true;
  context.deletionDone.notify_all();
}

int vorn_asyncSocketAdd(vorn_TimeSource *ts, int fd, unsigned flags,
                        void (*callback)(void *), void *arg) {
  if (!g_Ctxt || !ts || fd < 0 || !(flags & (voASF_Read | voASF_Write))) {
    vorn_logError(nullptr,
                  "async socket %d refused: it needs a time source "
                  "and a read or write watch",
                  fd);
    return -1;
  }
  new AsyncEvent(ts, fd, flags, callback, arg);
  return fd;
}

// After the context has gone at exit there is nothing left to remove.
void vorn_asyncSocketRemove(int fd, unsigned flags) {
  if (g_Ctxt)
    g_Ctxt->signalSocketDeletion(fd, flags);
}

int vorn_asyncTimerAdd(vorn_TimeSource *ts, double seconds, unsigned flags,
                       void (*callback)(void *), void *arg) {
  // A zero expiry would disarm the timer, so it would never fire.
  if (!g_Ctxt || !ts || !(seconds > 0.0) || !std::isfinite(seconds)) {
    vorn_logError(nullptr,
                  "async timer of %g s refused: it needs a time "
                  "source and a positive period",
                  seconds);
    return -1;
  }
  auto *event = new AsyncEvent(ts, seconds, flags, callback, arg);
  int fd = event->fd;
  if (fd < 0)
    delete event;
  return fd;
}

void vorn_asyncTimerRemove(int fd) {
  if (g_Ctxt)
    g_Ctxt->signalTimerDeletion(fd);
}

} // extern "C"
