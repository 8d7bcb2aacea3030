//===- ScheduleLoader.h - Tasks and events of a schedule --------*- C++ -*-===//
//
// Reads a schedule document: creates one task per Task element in the
// simulator and schedules the task's entry point for each Event element.
// All work happens in the constructor.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SMP2RUNTIME_SUPPORT_SCHEDULELOADER_H
#define VORN_SMP2RUNTIME_SUPPORT_SCHEDULELOADER_H

#include "Smp/Platform.h"

#include <pugixml.hpp>

#include <cstdint>
#include <exception>
#include <string>

namespace vorn {
namespace smp2 {
class Simulator;

class SMP2_API ScheduleLoader {
public:
  class OpenError : public std::exception {
  public:
    const char *what() const noexcept override {
      return "Could not not open file";
    }
  };

  /// Throws OpenError for an unreadable document, or for an event that
  /// repeats without a cycle time.
  ScheduleLoader(Simulator *simulator, const char *fileName);

  /// A Repeat text read with base 0, kept as a signed 32-bit value.
  static int32_t readRepeat(const char *text);
  /// A duration text in nanoseconds, truncated towards zero.
  static int64_t readNanoseconds(const char *text);

private:
  Simulator *simulator;
  pugi::xml_document document;
};

} // namespace smp2
} // namespace vorn

#endif
