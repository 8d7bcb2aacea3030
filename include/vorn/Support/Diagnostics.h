//===- Diagnostics.h - Sinks of file-and-line diagnostics ------*- C++ -*-===//
//
// A diagnostics engine (vorn/Support/DiagnosticsEngine.h) hands
// every warning and error to its clients; the clients decide what the
// message looks like and where it goes. StdErrDiagClient prints to standard
// error, StringDiagClient collects the same lines for its owner to read.
//
// Both write "file:line: word: message" followed by a line break, or
// "line: word: message" when the file name is empty; with colours on, the
// word is red (error) or yellow (warning) and the colour is reset after it.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_DIAGNOSTICS_H
#define VORN_SUPPORT_DIAGNOSTICS_H

#include "vorn/Compiler.h"

#include <cstdarg>
#include <memory>
#include <string>

namespace vorn {

class VORN_API DiagnosticsClient {
public:
  virtual void warning(const char *fileName, unsigned line, const char *format,
                       va_list args) = 0;
  virtual void error(const char *fileName, unsigned line, const char *format,
                     va_list args) = 0;
  virtual void setColor(bool on) = 0;
  virtual ~DiagnosticsClient();

  /// A new standard-error client with colours on.
  static std::unique_ptr<DiagnosticsClient> createStderrClient();
};

/// Prints each message to the C standard error stream, without a length
/// limit.
class VORN_API StdErrDiagClient : public DiagnosticsClient {
public:
  /// Colour sequences are written while this is set (and "no-color" is not
  /// given).
  bool useColor;

  explicit StdErrDiagClient(bool useColor = true) : useColor(useColor) {}

  void warning(const char *fileName, unsigned line, const char *format,
               va_list args) override;
  void error(const char *fileName, unsigned line, const char *format,
             va_list args) override;
  void setColor(bool on) override;
  ~StdErrDiagClient() override;
};

/// Appends each message, cut to 1023 characters, and a line break to text.
class VORN_API StringDiagClient : public DiagnosticsClient {
public:
  bool useColor;
  /// Everything collected so far; the owner reads and clears it.
  std::string text;

  explicit StringDiagClient(bool useColor = true) : useColor(useColor) {}

  void warning(const char *fileName, unsigned line, const char *format,
               va_list args) override;
  void error(const char *fileName, unsigned line, const char *format,
             va_list args) override;
  void setColor(bool on) override;
  ~StringDiagClient() override;
};

} // namespace vorn

#endif
