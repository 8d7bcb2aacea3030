//===- DiagnosticsEngine.cpp - Reporter of line diagnostics ---------------===//
//
// Each client consumes the argument list it is given, so every client gets
// a copy of its own.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/DiagnosticsEngine.h"

#include <cstdarg>

namespace vorn {

DiagnosticsEngine::DiagnosticsEngine() : DiagnosticsEngine(nullptr) {}

DiagnosticsEngine::DiagnosticsEngine(const char *fileName)
    : FileName(fileName ? fileName : "") {
  Clients.push_back(DiagnosticsClient::createStderrClient());
}

DiagnosticsEngine::~DiagnosticsEngine() {
  while (!Clients.empty())
    Clients.pop_back();
}

namespace {

/// Hands one report to every client through \p report, each with its own
/// copy of the arguments.
void tellClients(
    const std::vector<std::unique_ptr<DiagnosticsClient>> &clients,
    void (DiagnosticsClient::*report)(const char *, unsigned, const char *,
                                      va_list),
    const char *file, unsigned line, const char *format, va_list args) {
  for (const std::unique_ptr<DiagnosticsClient> &client : clients) {
    if (!client)
      continue;
    va_list copy;
    va_copy(copy, args);
    (client.get()->*report)(file, line, format, copy);
    va_end(copy);
  }
}

} // namespace

void DiagnosticsEngine::error(unsigned line, const char *format, ...) {
  va_list args;
  va_start(args, format);
  tellClients(Clients, &DiagnosticsClient::error, FileName.c_str(), line,
              format, args);
  va_end(args);
}

void DiagnosticsEngine::warn(unsigned line, const char *format, ...) {
  va_list args;
  va_start(args, format);
  tellClients(Clients, &DiagnosticsClient::warning, FileName.c_str(), line,
              format, args);
  va_end(args);
}

} // namespace vorn
