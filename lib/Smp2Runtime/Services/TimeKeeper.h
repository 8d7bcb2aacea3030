//===- TimeKeeper.h - SMP2 times from the core's simulated time -*- C++ -*-===//
//
// Simulation time is the time source's simulated time in nanoseconds;
// epoch time adds the epoch offset, mission time also takes away the
// mission start. Wall-clock time is not offered.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SMP2RUNTIME_SERVICES_TIMEKEEPER_H
#define VORN_SMP2RUNTIME_SERVICES_TIMEKEEPER_H

#include "Smp2Runtime/Services/Service.h"

#include "Smp/Services/ITimeKeeper.h"
#include "vorn/TimeSource.h"

#include <stdexcept>

namespace vorn {
namespace smp2 {

/// What the time keeper and the scheduler throw for operations they do not
/// offer; nothing is made or changed.
class SMP2_API NotSupported : public std::logic_error {
public:
  using std::logic_error::logic_error;
};

class SMP2_API TimeKeeper : public virtual Smp::Services::ITimeKeeper,
                            public ServiceIdentity {
public:
  TimeKeeper(Smp::IComposite *parent, vorn_TimeSource *timeSource,
             std::string_view name, std::string_view description);
  Smp::Duration GetSimulationTime() const override;
  Smp::DateTime GetEpochTime() const override;
  Smp::Duration GetMissionTime() const override;
  /// Refused: logs why and throws NotSupported.
  Smp::DateTime GetZuluTime() const override;
  void SetEpochTime(Smp::DateTime epochTime) override;
  void SetMissionStart(Smp::DateTime missionStart) override;
  void SetMissionTime(Smp::Duration missionTime) override;

  Smp::Duration GetSimFromEpochTime(Smp::DateTime epoch) const;
  Smp::Duration GetSimFromMissionTime(Smp::Duration mission) const;

  /// The time source the keeper reads.
  vorn_TimeSource *getTimeSource() const { return timeSource; }

private:
  vorn_TimeSource *timeSource;
  Smp::DateTime missionStart = 0;
  Smp::DateTime epochTime = 0;
};

} // namespace smp2
} // namespace vorn

#endif
