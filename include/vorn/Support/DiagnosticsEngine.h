//===- DiagnosticsEngine.h - Reporter of line diagnostics ------*- C++ -*-===//
//
// The lexer, the parser, the interpreter and the object-file readers report
// errors and warnings that belong to a line of some input through an engine
// that lives inside them. The engine formats nothing itself: it hands the
// file name, the line, the format and the arguments to each of its clients
// (vorn/Support/Diagnostics.h) in the order they were added.
//
// An engine starts with one standard-error client. Owners that want the
// text instead replace it, for example:
//
//   Diags.Clients.clear();
//   Diags.Clients.push_back(std::make_unique<vorn::StringDiagClient>());
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_DIAGNOSTICSENGINE_H
#define VORN_SUPPORT_DIAGNOSTICSENGINE_H

#include "vorn/Compiler.h"
#include "vorn/Support/Diagnostics.h"

#include <memory>
#include <string>
#include <vector>

namespace vorn {

class VORN_API DiagnosticsEngine {
public:
  /// The engine's clients, owned, in reporting order.
  std::vector<std::unique_ptr<DiagnosticsClient>> Clients;
  /// Printed in front of each message; empty when the engine belongs to no
  /// file.
  std::string FileName;

  /// No file name, one standard-error client.
  DiagnosticsEngine();
  /// A null file name means none; one standard-error client.
  explicit DiagnosticsEngine(const char *fileName);
  /// Destroys the clients, the last added first.
  ~DiagnosticsEngine();

  DiagnosticsEngine(DiagnosticsEngine &&) = default;
  DiagnosticsEngine &operator=(DiagnosticsEngine &&) = default;

  /// Reports an error at \p line to every client.
  void error(unsigned line, const char *format, ...) VORN_PRINTF(3, 4);
  /// Reports a warning at \p line to every client.
  void warn(unsigned line, const char *format, ...) VORN_PRINTF(3, 4);
};

} // namespace vorn

#endif
