//===- AsyncContext.h - The I/O thread and its descriptors ------*- C++ -*-===//
//
// One AsyncContext per process, vorn::g_Ctxt, made when the support library
// is loaded and destroyed at exit. Its thread waits on an epoll instance in
// which every descriptor is registered one-shot: after a report the
// descriptor stays disarmed until eventCb has run the model's callback on
// the simulation thread and armed it again.
//
// Locks: a removal takes deletionLock, then eventsLock to find the event.
// The thread never holds deletionLock while it withdraws a posted callback
// (that takes the time source's queue lock, which the dispatcher holds
// while callbacks run), so a callback may remove events.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_ASYNCCONTEXT_H
#define VORN_SUPPORT_ASYNCCONTEXT_H

#include "vorn/AsyncIO.h"
#include "vorn/Compiler.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace vorn {

struct VORN_API AsyncEvent {
  enum AsyncKind : uint32_t {
    ReadableSocket = 0,
    WritableSocket = 1,
    Timer = 2,
    Control = 3
  };

  /// A control event of the context.
  AsyncEvent(AsyncKind kind, int fd);
  /// A host timer; fd is -1 when the timer could not be made.
  AsyncEvent(vorn_TimeSource *ts, double seconds, unsigned flags,
             void (*callback)(void *), void *arg);
  /// A watched socket; flags must hold voASF_Read or voASF_Write.
  AsyncEvent(vorn_TimeSource *ts, int fd, unsigned flags,
             void (*callback)(void *), void *arg);
  AsyncEvent(const AsyncEvent &) = delete;
  AsyncEvent &operator=(const AsyncEvent &) = delete;
  /// Leaves epoll and the context's list.
  ~AsyncEvent();

  /// Arms the descriptor again with its kind's readiness.
  void rearm();
  /// Takes the descriptor out of epoll, once. A removal does so at once,
  /// while its caller still has the descriptor open: freed later, the
  /// event would take out whatever has been given its number meanwhile.
  void leaveEpoll();

  AsyncKind kind;
  vorn_TimeSource *timeSource;
  int fd;
  uint32_t flags;
  void (*callback)(void *);
  void *arg;
  /// Set once a removal or expiry has taken the event; guarded by the
  /// context's deletionLock.
  bool dead = false;

private:
  void registerWithEpoll();
  bool watched = false; ///< the descriptor is in the epoll set
};

/// Runs on the dispatching thread: the model's callback, then re-arming.
VORN_API void eventCb(void *event);

class VORN_API AsyncContext {
public:
  AsyncContext();
  AsyncContext(const AsyncContext &) = delete;
  AsyncContext &operator=(const AsyncContext &) = delete;
  ~AsyncContext();

  void signalSocketDeletion(int fd, unsigned flags);
  void signalTimerDeletion(int fd);
  /// Frees the events whose removal has been signalled.
  void clearDeadEvents();
  void removeEvent(AsyncEvent *event);
  void rearmDeleteNotifications();
  /// Waits until no removed event still refers to TS, whose queue is about
  /// to go. Removals made inside a callback are freed by the thread later,
  /// and freeing withdraws the event's callback from its time source.
  void awaitRemovalsOn(vorn_TimeSource *ts);

  std::mutex eventsLock;
  std::mutex deletionLock;
  std::condition_variable deletionDone;
  std::thread thread;
  std::vector<AsyncEvent *> events;
  std::vector<AsyncEvent *> deadEvents;
  int epollFd = -1;
  int terminateFd = -1;
  AsyncEvent *terminateEvent = nullptr;
  int deleteFd = -1;
  AsyncEvent *deleteEvent = nullptr;
  /// Set when the thread has ended; removals then free what they take.
  bool loopEnded = false;

private:
  template <typename Match> void signalDeletion(Match match, const char *what);
  int creatorPid;
};

extern VORN_API AsyncContext *g_Ctxt;

} // namespace vorn

#endif
