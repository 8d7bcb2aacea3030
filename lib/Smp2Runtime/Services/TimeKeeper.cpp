//===- TimeKeeper.cpp - SMP2 times from the core's simulated time ---------===//

#include "Smp2Runtime/Services/TimeKeeper.h"

#include "vorn/Logging.h"
#include "vorn/Time.h"

namespace vorn {
namespace smp2 {

// Derives every time from the core's simulated time and two offsets: epoch time adds epochTime,
// and mission time then subtracts missionStart. The GetSimFrom methods invert these sums.
TimeKeeper::TimeKeeper(Smp::IComposite *parent, vorn_TimeSource *timeSource,
                       std::string_view name, std::string_view description)
    : ServiceIdentity(parent, name, description), timeSource(timeSource) {}

Smp::Duration TimeKeeper::GetSimulationTime() const {
  return timeSource ? Smp::Duration(vorn_timeGetCurrentSrtNanos(timeSource))
                    : 0;
}

Smp::DateTime TimeKeeper::GetEpochTime() const {
  return GetSimulationTime() + epochTime;
}

Smp::Duration TimeKeeper::GetMissionTime() const {
  return GetSimulationTime() + epochTime - missionStart;
}

Smp::DateTime TimeKeeper::GetZuluTime() const {
  static const char message[] =
      "GetZuluTime not supported, do not query wall clock time in your models";
  vorn_logError(nullptr, "%s", message);
  throw NotSupported(message);
}

// Changes the epoch at simulation time zero, not the current one; mission time shifts with it,
// since missionStart stays.
void TimeKeeper::SetEpochTime(Smp::DateTime t) { epochTime = t; }

void TimeKeeper::SetMissionStart(Smp::DateTime t) { missionStart = t; }

// Solves for missionStart: at simulation time 100 with epochTime 1000, setting 30 stores 1070.
// GetMissionTime then gives 30, and GetSimFromMissionTime(30) gives 100.
void TimeKeeper::SetMissionTime(Smp::Duration t) {
  missionStart = GetEpochTime() - t;
}

Smp::Duration TimeKeeper::GetSimFromEpochTime(Smp::DateTime e) const {
  return e - epochTime;
}

Smp::Duration TimeKeeper::GetSimFromMissionTime(Smp::Duration m) const {
  return m + missionStart - epochTime;
}

} // namespace smp2
} // namespace vorn
