//===- ScheduleLoader.h - Tasks and events of a schedule --------*- C++ -*-===//
//
// Reads a schedule document: creates one task per Task element in the
// simulator and schedules the task's entry point for each Event element.
// All work happens in the constructor.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SMP2RUNTIME_SCHEDULELOADER_H
#define VORN_SMP2RUNTIME_SCHEDULELOADER_H

#include "Smp/Platform.h"

#include <pugixml.hpp>

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>

namespace vorn {
namespace smp2 {
class Simulator;

class SMP2_API ScheduleLoader {
public:
  /// An event refused at load; the text names it and says why.
  class EventError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
  };

  /// Throws helper::DocumentError for an unreadable document; EventError
  /// for an event that repeats without a positive cycle time, or whose
  /// time or cycle time is out of the range of nanoseconds.
  ScheduleLoader(Simulator *simulator, const char *fileName);

  /// A Repeat text read with base 0, kept as a signed 32-bit value.
  static int32_t readRepeat(const char *text);
  /// A duration text in nanoseconds, truncated towards zero; saturated
  /// when out of range.
  static int64_t readNanoseconds(const char *text);
  /// \p seconds in nanoseconds, truncated towards zero; false, with
  /// \p nanos saturated, when they do not fit a signed 64-bit count.
  static bool inNanoseconds(double seconds, int64_t &nanos);

private:
  Simulator *simulator;
  pugi::xml_document document;
};

} // namespace smp2
} // namespace vorn

#endif
