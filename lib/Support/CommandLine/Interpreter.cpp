//===- Interpreter.cpp - Command interpreter state ------------------------===//
//
// The error channel keeps a bounded copy of the message so a runaway format
// cannot grow it without limit.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/CommandLine/Interpreter.h"

#include <cstdio>

namespace vorn {
namespace cl {

void Interpreter::raiseErrorVargs(const char *format, va_list args) {
  char buffer[MaxErrorLength + 1];
  buffer[0] = '\0';
  // vsnprintf terminates the text it cuts; after an encoding error the
  // buffer is undefined, so the message is left empty but still pending.
  if (!format || std::vsnprintf(buffer, sizeof(buffer), format, args) < 0)
    buffer[0] = '\0';
  ErrorMessage = buffer;
  ErrorPending = true;
}

void Interpreter::setGlobal(const std::string &name, const std::string &text) {
  Globals[name] = text;
}

const std::string *Interpreter::getGlobal(const std::string &name) const {
  auto found = Globals.find(name);
  return found == Globals.end() ? nullptr : &found->second;
}

} // namespace cl
} // namespace vorn
