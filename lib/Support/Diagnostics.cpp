//===- Diagnostics.cpp - Sinks of file-and-line diagnostics ---------------===//
//
// The two clients share the prefix format so that collected text reads the
// same as what would have been printed. The collecting client formats into
// a fixed buffer: a runaway message costs at most one buffer per line.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/Diagnostics.h"

#include "vorn/Support/CommandLine/SupportOptions.h"

#include <cstdio>

namespace vorn {

namespace {

const char *const RedCode = "\033[31m";
const char *const YellowCode = "\033[33m";
const char *const ResetCode = "\033[0m";

// Writes the location and the coloured word; returns what snprintf returns.
int formatPrefix(char *buffer, size_t size, const char *fileName,
                 unsigned line, const char *word, const char *colorCode,
                 bool useColor) {
  const char *start = useColor ? colorCode : "";
  const char *end = useColor ? ResetCode : "";
  if (fileName && *fileName)
    return std::snprintf(buffer, size, "%s:%u: %s%s%s: ", fileName, line,
                         start, word, end);
  return std::snprintf(buffer, size, "%u: %s%s%s: ", line, start, word, end);
}

void printToStderr(const char *fileName, unsigned line, const char *word,
                   const char *colorCode, bool useColor, const char *format,
                   va_list args) {
  const char *start = useColor ? colorCode : "";
  const char *end = useColor ? ResetCode : "";
  if (fileName && *fileName)
    std::fprintf(stderr, "%s:%u: %s%s%s: ", fileName, line, start, word, end);
  else
    std::fprintf(stderr, "%u: %s%s%s: ", line, start, word, end);
  if (format)
    std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

void appendToString(std::string &text, const char *fileName, unsigned line,
                    const char *word, const char *colorCode, bool useColor,
                    const char *format, va_list args) {
  char buffer[1024];
  int prefix =
      formatPrefix(buffer, sizeof buffer, fileName, line, word, colorCode,
                   useColor);
  if (prefix < 0)
    buffer[0] = '\0';
  else if (static_cast<size_t>(prefix) < sizeof buffer - 1 && format)
    std::vsnprintf(buffer + prefix, sizeof buffer - prefix, format, args);
  text += buffer;
  text += '\n';
}

} // namespace

DiagnosticsClient::~DiagnosticsClient() = default;

std::unique_ptr<DiagnosticsClient> DiagnosticsClient::createStderrClient() {
  return std::unique_ptr<DiagnosticsClient>(new StdErrDiagClient(true));
}

// Standard error is a console stream, so "no-color" switches its colours
// off like those of every other console output.
void StdErrDiagClient::warning(const char *fileName, unsigned line,
                               const char *format, va_list args) {
  printToStderr(fileName, line, "warning", YellowCode, useColor && !NoColor,
                format, args);
}

void StdErrDiagClient::error(const char *fileName, unsigned line,
                             const char *format, va_list args) {
  printToStderr(fileName, line, "error", RedCode, useColor && !NoColor, format,
                args);
}

void StdErrDiagClient::setColor(bool on) { useColor = on; }

StdErrDiagClient::~StdErrDiagClient() = default;

void StringDiagClient::warning(const char *fileName, unsigned line,
                               const char *format, va_list args) {
  appendToString(text, fileName, line, "warning", YellowCode, useColor, format,
                 args);
}

void StringDiagClient::error(const char *fileName, unsigned line,
                             const char *format, va_list args) {
  appendToString(text, fileName, line, "error", RedCode, useColor, format,
                 args);
}

void StringDiagClient::setColor(bool on) { useColor = on; }

StringDiagClient::~StringDiagClient() = default;

} // namespace vorn
