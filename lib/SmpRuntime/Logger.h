//===- Logger.h - Model messages through the core log -----------*- C++ -*-===//
//
// A message of kind k is logged without an object in category 0 at the
// core level that k maps to, as "<sender>: <message>". A kind that is not
// in the table is entered at the fatal level, which prints without ending
// the program.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SMPRUNTIME_LOGGER_H
#define VORN_SMPRUNTIME_LOGGER_H

#include "ServiceComponent.h"
#include "Smp/Export.h"

#include "Smp/Services/ILogger.h"

#include "vorn/Logging.h"

#include <string>
#include <unordered_map>

namespace vorn {
namespace smp {

class SMP_EXPORT Logger : public ServiceComponent<Smp::Services::ILogger> {
public:
  Logger();
  ~Logger() override;

  Smp::LogMessageKind
  QueryLogMessageKind(Smp::String8 messageKindName) override;
  void Log(const Smp::IObject *sender, Smp::String8 message,
           Smp::LogMessageKind kind) override;

  std::unordered_map<std::string, Smp::LogMessageKind> kindByName;
  std::unordered_map<Smp::LogMessageKind, vorn_LogLevel> levelByKind;
};

} // namespace smp
} // namespace vorn

#endif
