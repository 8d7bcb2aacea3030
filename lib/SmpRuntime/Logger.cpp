//===- Logger.cpp - Model messages through the core log -------------------===//

#include "Logger.h"

namespace vorn {
namespace smp {

using Smp::Services::ILogger;

Logger::Logger() : ServiceComponent("logger", "Logger service", Smp::Uuid()) {
  const struct {
    const char *name;
    Smp::LogMessageKind kind;
    vorn_LogLevel level;
  } table[] = {
      {ILogger::LMK_InformationName, ILogger::LMK_Information, voLL_Info},
      {ILogger::LMK_EventName, ILogger::LMK_Event, voLL_Info},
      {ILogger::LMK_WarningName, ILogger::LMK_Warning, voLL_Warning},
      {ILogger::LMK_ErrorName, ILogger::LMK_Error, voLL_Error},
      {ILogger::LMK_DebugName, ILogger::LMK_Debug, voLL_Debug},
  };
  for (const auto &row : table) {
    kindByName.emplace(row.name, row.kind);
    levelByKind.emplace(row.kind, row.level);
  }
}

Logger::~Logger() = default;

Smp::LogMessageKind Logger::QueryLogMessageKind(Smp::String8 messageKindName) {
  if (!messageKindName)
    return ILogger::LMK_Information;
  auto it = kindByName.find(messageKindName);
  return it == kindByName.end() ? ILogger::LMK_Information : it->second;
}

void Logger::Log(const Smp::IObject *sender, Smp::String8 message,
                 Smp::LogMessageKind kind) {
  vorn_LogLevel level = levelByKind.emplace(kind, voLL_Fatal).first->second;
  const char *senderName = sender ? sender->GetName() : nullptr;
  vorn_logToCategory(nullptr, 0, level, "%s: %s", senderName ? senderName : "",
                     message ? message : "");
}

} // namespace smp
} // namespace vorn
