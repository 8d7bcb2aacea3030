//===- ILogger.h - Logging service --------------------------------*- C++ -*-===//

#ifndef SMP2_SMP_SERVICES_ILOGGER_H
#define SMP2_SMP_SERVICES_ILOGGER_H

#include "Smp/IService.h"

namespace Smp {
namespace Services {

typedef Int32 LogMessageKind;

class SMP2_API ILogger : public virtual IService {
public:
  static const LogMessageKind LMK_Information = 0;
  static const LogMessageKind LMK_Event = 1;
  static const LogMessageKind LMK_Warning = 2;
  static const LogMessageKind LMK_Error = 3;
  static const LogMessageKind LMK_Debug = 4;

  /// The kind of that name; 0 for an unknown name.
  virtual LogMessageKind GetLogMessageKind(String8 messageKindName) = 0;
  virtual void Log(const IObject *sender, String8 message,
                   LogMessageKind kind) = 0;
};

} // namespace Services
} // namespace Smp

#endif
