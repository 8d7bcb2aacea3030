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

void DiagnosticsEngine::error(unsigned line, const char *format, ...) {
  va_list args;
  va_start(args, format);
  for (const std::unique_ptr<DiagnosticsClient> &client : Clients) {
    if (!client)
      continue;
    va_list copy;
    va_copy(copy, args);
    client->error(FileName.c_str(), line, format, copy);
    va_end(copy);
  }
  va_end(args);
}

void DiagnosticsEngine::warn(unsigned line, const char *format, ...) {
  va_list args;
  va_start(args, format);
  for (const std::unique_ptr<DiagnosticsClient> &client : Clients) {
    if (!client)
      continue;
    va_list copy;
    va_copy(copy, args);
    client->warning(FileName.c_str(), line, format, copy);
    va_end(copy);
  }
  va_end(args);
}

} // namespace vorn
