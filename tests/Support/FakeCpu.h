//===- FakeCpu.h - A processor that records the calls it gets --*- C++ -*-===//
//
// RecordingCpu is the tests' one fake processor: every slot of the
// vorn_CpuIface from recordingCpuIface() appends the call (slot name,
// integer arguments, text argument) to Calls and answers with what the test
// set. Slots named in Quiet answer without being traced, for state a test
// reads rather than checks. A test may replace single slots of the table to
// give a fake behaviour of its own and still record through record().
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_SUPPORT_FAKECPU_H
#define VORN_TESTS_SUPPORT_FAKECPU_H

#include "vorn/Cpu.h"
#include "vorn/CpuIface.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vorn {
namespace test {

/// One call a fake processor received.
struct CpuCall {
  std::string Slot;
  std::vector<uint64_t> Args;
  std::string Text = {}; ///< the name or text argument, if any

  bool operator==(const CpuCall &O) const {
    return Slot == O.Slot && Args == O.Args && Text == O.Text;
  }
  /// "slot a b ..." with the arguments in decimal, then the text.
  std::string str() const;
};

/// A processor record that traces its calls. Head comes first, as in every
/// processor record.
struct RecordingCpu {
  vorn_Cpu Head;
  std::vector<CpuCall> Calls;
  /// What every slot with a result answers, unless OnCall is set.
  uint64_t Answer = 0;
  /// Computes the answer from the call when set.
  std::function<uint64_t(RecordingCpu &, const CpuCall &)> OnCall;
  /// Slots answered without a trace entry.
  std::set<std::string> Quiet;
  /// Answers of getRegName, by register number (nullptr when absent).
  std::map<int, std::string> RegNames;
  /// Answers of the pointer-valued slots.
  void *Machine = nullptr;
  const vorn_CpuInfo *Info = nullptr;
  /// A processor with state of its own when set: run and step advance by
  /// their count (advance()) before they answer, and getFreq, getCycles,
  /// getSteps, getPc, setPc, getPowerState and setPowerState use the fields
  /// below; the calls are still recorded.
  bool KeepsState = false;
  uint64_t Freq = 0;
  int64_t Cycles = 0;
  uint64_t Pc = 0;
  vorn_PowerState Power = voPS_On;

  RecordingCpu();
  RecordingCpu(const RecordingCpu &) = delete;
  RecordingCpu &operator=(const RecordingCpu &) = delete;

  vorn_Object *obj() { return &Head.Super.Super; }
  vorn_TimeSource *ts() { return &Head.Super; }
  static RecordingCpu *of(void *Obj) {
    return static_cast<RecordingCpu *>(Obj);
  }

  /// Traces the call (unless its slot is quiet) and returns the answer.
  uint64_t record(const char *Slot, std::vector<uint64_t> Args = {},
                  std::string Text = {});
  /// The trace as str() lines.
  std::vector<std::string> trace() const;
  /// Executes \p Steps instructions: one cycle and four bytes each.
  void advance(uint64_t Steps);
};

/// A processor interface whose every slot records on a RecordingCpu.
vorn_CpuIface recordingCpuIface();

} // namespace test
} // namespace vorn

#endif
