//===- FakeProcessor.h - A processor whose interpreter only counts steps --===//
//
// The run loop of this processor advances Steps to its target (or to a
// chosen stop) and returns a chosen exit reason, so that the shared run,
// step and clock code can be checked against what it handed the
// interpreter.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_TARGET_COMMON_FAKEPROCESSOR_H
#define VORN_TESTS_TARGET_COMMON_FAKEPROCESSOR_H

#include "Target/Common/CpuOperations.h"

#include "vorn/Cpu.h"
#include "vorn/Event.h"

#include <cstdint>
#include <limits>
#include <string>

namespace vorn {
namespace cputest {

struct FakeProcessor {
  vorn_Cpu Cpu{};
  std::string Name;

  // What the run loop does.
  int64_t StopAt = std::numeric_limits<int64_t>::max();
  vorn_CpuExitReason Reason = voCER_Normal;
  bool HaltInRun = false; ///< runs "cpu.enterHaltedEvent" inside the run

  // What the run loop saw.
  int Runs = 0;
  int IrqChecks = 0;
  int64_t SeenEnd = -1, SeenStart = -1, SeenTarget = -1, SeenNextEvent = -1;
  bool NullEventPosted = false;

  explicit FakeProcessor(uint64_t freq = 1000000, const char *name = "cpu0")
      : Name(name) {
    vorn_initTimeSource(&Cpu.Super, freq, voSE_Cpu);
    Cpu.Super.Super.Name = &Name[0];
    Cpu.Super.Super.IsTimeSource = 1;
    Cpu.Super.Super.LoggingFlags = 0x5555555555555555ull; // every level
    Cpu.PowerState = voPS_On;
    Cpu.NullEventID = vorn_eventPublish("cpu.nullEvent", this, cpu::nullEvent);
    Cpu.EnterHaltedEventID =
        vorn_eventPublish("cpu.enterHaltedEvent", this, cpu::enterHaltedEvent);
  }
  ~FakeProcessor() {
    vorn_eventEraseAssociatedEvents(&Cpu.Super.Super);
    vorn_deinitTimeSource(&Cpu.Super);
  }
  FakeProcessor(const FakeProcessor &) = delete;
  FakeProcessor &operator=(const FakeProcessor &) = delete;

  int64_t steps() const { return Cpu.Super.Steps; }
  /// Steps the last run executed.
  int64_t ran(int64_t before) const { return steps() - before; }
};

} // namespace cputest
} // namespace vorn

#endif
