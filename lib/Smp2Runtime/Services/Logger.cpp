//===- Logger.cpp - SMP2 log messages as core log messages ----------------===//

#include "Smp2Runtime/Services/Logger.h"

namespace vorn {
namespace smp2 {

// Turns SMP2 log calls into core log calls through two tables filled here: kind name to kind
// number, and kind number to core level. Callers get a number from GetLogMessageKind and hand it
// to Log, which picks the level and puts the sender's name before the text.
Logger::Logger(Smp::IComposite *parent, std::string_view name,
               std::string_view description)
    : ServiceIdentity(parent, name, description),
      kindByName{{"Information", 0},
                 {"Event", 1},
                 {"Warning", 2},
                 {"Error", 3},
                 {"Debug", 4}},
      levelByKind{{0, voLL_Info},
                  {1, voLL_Info},
                  {2, voLL_Warning},
                  {3, voLL_Error},
                  {4, voLL_Debug}} {}

Smp::Services::LogMessageKind
Logger::GetLogMessageKind(Smp::String8 messageKindName) {
  // A null name gives 0, the Information kind, as an unknown name does.
  if (!messageKindName)
    return 0;
  auto it = kindByName.find(messageKindName);
  return it == kindByName.end() ? 0 : it->second;
}

void Logger::Log(const Smp::IObject *sender, Smp::String8 message,
                 Smp::Services::LogMessageKind kind) {
  vorn_Object *host = hostObjectOf(GetParent());
  auto it = levelByKind.find(kind);
  // An unknown kind joins the table at voLL_Fatal, so later messages of that kind find it there.
  if (it == levelByKind.end())
    it = levelByKind.emplace(kind, voLL_Fatal).first;
  const char *text = message ? message : "";
  if (sender)
    vorn_logToCategory(host, 0, it->second, "%s: %s", sender->GetName(), text);
  else
    vorn_logToCategory(host, 0, it->second, ": %s", text);
}

} // namespace smp2
} // namespace vorn
