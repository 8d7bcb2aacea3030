//===- Stepping.cpp - Stepping one time source on the command thread ------===//
//
// The scheduler step advances one time source by a number of steps without
// the group threads, keeping the rest of the system in time: every work
// item is taken to the end of the current quantum in work-item order, the
// stepped one included, and the quantum moves on only when all have reached
// it. Work items before the stepped one are brought to the quantum end
// first, so a step never lets one processor see another one's future.
//
// The state of a half-done quantum stays in the scheduler object
// (`currentProcessor`, `syncBits`) and in `stepCounters`, the quantum start
// of each item in its own steps, so that the next step, or a run, picks the
// quantum up where this call left it.
//
// Items past the 64th have no bit in `syncBits`: a step leaves them where
// they are and they catch up in the next run.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/Scheduler/Scheduler.h"

#include "vorn/Support/ErrorHandling.h"
#include "vorn/Support/OutStream.h"
#include "vorn/Time.h"

#include <climits>

namespace vorn {

namespace {

uint64_t bitOf(size_t item) { return item < 64 ? uint64_t(1) << item : 0; }

bool goesOn(vorn_ClockStopReason result) {
  return result == voCSR_Normal || result == voCSR_Sync;
}

/// Steps \p ref towards step \p limit; stops early on anything but a normal
/// or synchronising result, and when the source does not move (once more
/// after a synchronisation, whose purge is what lets it move again).
vorn_ClockStopReason stepTowards(const vorn_ClockIfaceRef &ref, int64_t limit,
                                 int64_t &remaining, bool &moved) {
  vorn_TimeSource *ts = timeSourceOf(ref);
  vorn_ClockStopReason result = voCSR_Normal;
  int64_t before = ts->Steps;
  bool retried = false;
  while (limit > before) {
    result = ref.Iface->step(ref.Obj, static_cast<uint64_t>(limit - before));
    int64_t now = ts->Steps;
    remaining -= now - before;
    if (result == voCSR_Sync)
      purgeDirtyPagesOf(ref.Obj);
    if (!goesOn(result))
      break;
    if (now == before) {
      if (result != voCSR_Sync || retried)
        break;
      retried = true;
      continue;
    }
    retried = false;
    moved = true;
    before = now;
  }
  return result;
}

} // namespace

void Scheduler::step(vorn_TimeSource *src, int n) {
  {
    std::lock_guard<std::mutex> guard(mutex);
    if (state.load() != 0) {
      errs() << "stopped: stepping running system\n";
      errs().flush();
      return;
    }
    state.store(2);
  }

  ParallelScheduler *P = owner;
  const size_t k = workItems.size();
  if (P->currentProcessor == 0 && P->syncBits == 0) {
    initQuantas(static_cast<uint64_t>(INT64_MAX));
    runEnd = INT64_MAX;
    for (size_t i = 0; i < k; ++i)
      stepCounters[i] = timeSourceOf(workItems[i])->Steps;
    P->syncBits = k >= 64 ? ~uint64_t(0) : (uint64_t(1) << k) - 1;
  }

  if (n > 0) {
    int64_t remaining = n;
    const int64_t goal = src->Steps + n;
    for (bool finished = false; !finished;) {
      const uint64_t q =
          vorn_stepsToCycles(&P->Super, static_cast<uint64_t>(P->quanta));
      bool moved = false;
      for (size_t i = static_cast<size_t>(P->currentProcessor); i < k; ++i) {
        P->currentProcessor = static_cast<int32_t>(i);
        const vorn_ClockIfaceRef &ref = workItems[i];
        vorn_TimeSource *ts = timeSourceOf(ref);
        const int64_t L = static_cast<int64_t>(vorn_cyclesToStepsRoundedUp(
            ts, vorn_cyclesToOtherFreqRoundedUp(
                    q, static_cast<uint64_t>(P->Super.Frequency),
                    static_cast<uint64_t>(ts->Frequency))));
        const int64_t E = stepCounters[i] + L;
        const uint64_t bit = bitOf(i);
        vorn_ClockStopReason result = voCSR_Normal;

        if (ts == src) {
          const int64_t B = ts->Steps;
          const int64_t limit = remaining >= E - B ? E : B + remaining;
          result = stepTowards(ref, limit, remaining, moved);
          if (src->Steps < E) {
            P->syncBits |= bit;
          } else {
            P->syncBits &= ~bit;
            stepCounters[i] += L;
          }
          if (remaining <= 0) {
            // The next call resumes at this item.
            finished = true;
            break;
          }
        } else if (P->syncBits & bit) {
          int64_t unused = INT64_MAX;
          bool ignored = false;
          result = stepTowards(ref, E, unused, ignored);
          P->syncBits &= ~bit;
          stepCounters[i] += L;
        }

        if (goesOn(result))
          continue;
        if (result == voCSR_Halt || result == voCSR_BreakWatch ||
            result == voCSR_Early || result == voCSR_Panic) {
          finished = true;
          break;
        }
        VORN_UNREACHABLE("unhandled return from clock or processor");
      }
      if (finished)
        break;

      P->currentProcessor = 0;
      if (P->syncBits == 0)
        cutNextQuantum();
      // A source that is not a work item, or one that does not move, would
      // keep the passes going for ever.
      finished = src->Steps >= goal || !moved;
    }
  }

  {
    std::lock_guard<std::mutex> guard(mutex);
    stopRequested.store(0);
    stopping = 0;
    state.store(0);
  }
  stoppedCond.notify_all();
}

} // namespace vorn
