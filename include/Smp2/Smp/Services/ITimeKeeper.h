//===- ITimeKeeper.h - Time service --------------------------------*- C++ -*-===//

#ifndef SMP2_SMP_SERVICES_ITIMEKEEPER_H
#define SMP2_SMP_SERVICES_ITIMEKEEPER_H

#include "Smp/IService.h"

namespace Smp {
namespace Services {

// Reports time in four forms, two as a Duration and two as a DateTime; epoch time, mission start
// and mission time can be set, while simulation and Zulu time have no setter here.
class SMP2_API ITimeKeeper : public virtual IService {
public:
  virtual Duration GetSimulationTime() const = 0;
  virtual DateTime GetEpochTime() const = 0;
  virtual Duration GetMissionTime() const = 0;
  virtual DateTime GetZuluTime() const = 0;
  virtual void SetEpochTime(DateTime epochTime) = 0;
  virtual void SetMissionStart(DateTime missionStart) = 0;
  virtual void SetMissionTime(Duration missionTime) = 0;
};

} // namespace Services
} // namespace Smp

#endif
