//===- Interpreter.h - Command interpreter state ----------------*- C++ -*-===//
//
// What commands and the object system need of an interpreter: the channel
// through which a failing command leaves its message for the caller, and the
// global variables that argument expansion and option defaults read.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_COMMANDLINE_INTERPRETER_H
#define VORN_SUPPORT_COMMANDLINE_INTERPRETER_H

#include "vorn/Support/Compiler.h"

#include <cstdarg>
#include <map>
#include <string>

namespace vorn {
namespace cl {

class VORN_API Interpreter {
public:
  /// The longest pending message; longer ones are cut.
  static constexpr size_t MaxErrorLength = 2055;

  Interpreter() = default;
  Interpreter(const Interpreter &) = delete;
  Interpreter &operator=(const Interpreter &) = delete;
  ~Interpreter() = default;

  /// Formats the message, makes it the pending one (replacing any) and sets
  /// the error-pending flag.
  void raiseErrorVargs(const char *format, va_list args) VORN_PRINTF(2, 0);

  bool isErrorPending() const { return ErrorPending; }
  const std::string &getErrorMessage() const { return ErrorMessage; }
  /// Drops the pending message once the caller has reported it.
  void clearError() {
    ErrorMessage.clear();
    ErrorPending = false;
  }

  /// Sets the global variable `name` to `text`, creating it when needed.
  void setGlobal(const std::string &name, const std::string &text);
  /// The text of the global variable `name`, or null when there is none.
  const std::string *getGlobal(const std::string &name) const;

private:
  std::string ErrorMessage;
  bool ErrorPending = false;
  std::map<std::string, std::string> Globals;
};

} // namespace cl
} // namespace vorn

#endif
