//===- ILogger.h - Log messages of models -----------------------*- C++ -*-===//

#ifndef SMPECSS_SMP_SERVICES_ILOGGER_H
#define SMPECSS_SMP_SERVICES_ILOGGER_H

#include "Smp/Export.h"
#include "Smp/IService.h"

namespace Smp {
namespace Services {

// Takes messages from simulation objects, each tagged with a numeric kind. QueryLogMessageKind
// maps a kind's name to the number that Log expects.
class SMP_EXPORT ILogger : public virtual IService {
public:
  static constexpr LogMessageKind LMK_Information = 0;
  static constexpr LogMessageKind LMK_Event = 1;
  static constexpr LogMessageKind LMK_Warning = 2;
  static constexpr LogMessageKind LMK_Error = 3;
  // The numbers do not rank severity: Debug is 4 and Error 3, so a test such as kind >=
  // LMK_Warning also lets debug messages through.
  static constexpr LogMessageKind LMK_Debug = 4;
  static constexpr const char *LMK_InformationName = "Information";
  static constexpr const char *LMK_EventName = "Event";
  static constexpr const char *LMK_WarningName = "Warning";
  static constexpr const char *LMK_ErrorName = "Error";
  static constexpr const char *LMK_DebugName = "Debug";

  virtual LogMessageKind QueryLogMessageKind(String8 messageKindName) = 0;
  // Leaving out kind logs the message as Information.
  virtual void Log(const IObject *sender, String8 message,
                   LogMessageKind kind = LMK_Information) = 0;
};

} // namespace Services
} // namespace Smp

#endif
