//===- Logger.h - SMP2 log messages as core log messages --------*- C++ -*-===//
//
// Messages go to the simulator's host object in category 0, at the core
// level of their kind: Information and Event at info, Warning at warning,
// Error at error, Debug at debug; any other kind at level 0.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SMP2RUNTIME_SERVICES_LOGGER_H
#define VORN_SMP2RUNTIME_SERVICES_LOGGER_H

#include "Smp2Runtime/Services/Service.h"

#include "Smp/Services/ILogger.h"
#include "vorn/Logging.h"

#include <unordered_map>

namespace vorn {
namespace smp2 {

class SMP2_API Logger : public virtual Smp::Services::ILogger,
                        public ServiceIdentity {
public:
  /// \p parent must be a vorn::smp2::Simulator.
  Logger(Smp::IComposite *parent, std::string_view name,
         std::string_view description);
  Smp::Services::LogMessageKind
  GetLogMessageKind(Smp::String8 messageKindName) override;
  void Log(const Smp::IObject *sender, Smp::String8 message,
           Smp::Services::LogMessageKind kind) override;

private:
  std::unordered_map<std::string, Smp::Services::LogMessageKind> kindByName;
  std::unordered_map<Smp::Services::LogMessageKind, vorn_LogLevel>
      levelByKind;
};

} // namespace smp2
} // namespace vorn

#endif
