//===- PrintEntryPoints.cpp - Console printing for plug-ins ---------------===//
//
// The printf-style C functions that give plug-ins the console streams. Each
// formats into a fixed local buffer so that printing never allocates; text
// past 1023 characters is cut, but the caller still learns the full length
// from the result, as with snprintf.
//
// No exception may leave these functions: a plug-in written in C cannot
// handle one.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/OutStream.h"

#include <cstdarg>
#include <cstdio>

namespace {

const size_t FormatBufferSize = 1024;

/// Formats into buffer; returns the untruncated count (0 for a null format,
/// negative when the format cannot be converted) and the length kept.
int formatMessage(char (&buffer)[FormatBufferSize], size_t &kept,
                  const char *format, va_list args) {
  int count = 0;
  if (format)
    count = std::vsnprintf(buffer, FormatBufferSize, format, args);
  if (count <= 0)
    kept = 0;
  else
    kept =
        size_t(count) < FormatBufferSize ? size_t(count) : FormatBufferSize - 1;
  return count;
}

/// The message padded to the stream's pending width, which is then cleared.
void writePaddedMessage(vorn::OutStream &os, const char *text, size_t length) {
  if (os.width > 0 && length < size_t(os.width)) {
    char fills[32];
    for (char &c : fills)
      c = os.fill;
    for (size_t left = size_t(os.width) - length; left;) {
      size_t chunk = left < sizeof fills ? left : sizeof fills;
      os.write(fills, chunk);
      left -= chunk;
    }
  }
  os.write(text, length);
  os.width = 0;
  os.fill = ' ';
}

int printTo(vorn::OutStream &os, const char *format, va_list args) {
  char buffer[FormatBufferSize];
  size_t kept;
  int count = formatMessage(buffer, kept, format, args);
  try {
    writePaddedMessage(os, buffer, kept);
  } catch (...) {
  }
  return count;
}

int printDiagnostic(bool isError, const char *file, unsigned line,
                    unsigned column, const char *format, va_list args) {
  char buffer[FormatBufferSize];
  size_t kept;
  int count = formatMessage(buffer, kept, format, args);
  try {
    vorn::OutStream &os = vorn::errs();
    if (isError)
      os.error();
    else
      os.warn();
    if (file) {
      os << file;
      if (line) {
        os << ':' << line;
        if (column)
          os << ':' << column;
      }
      os << ": ";
    }
    os.write(buffer, kept);
    os.width = 0;
    os.fill = ' ';
  } catch (...) {
  }
  return count;
}

} // namespace

int vorn_printf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  int count = printTo(vorn::outs(), format, args);
  va_end(args);
  return count;
}

int vorn_printwarn(const char *format, ...) {
  va_list args;
  va_start(args, format);
  int count = printTo(vorn::errs(), format, args);
  va_end(args);
  return count;
}

int vorn_printerr(const char *format, ...) {
  va_list args;
  va_start(args, format);
  int count = printTo(vorn::errs(), format, args);
  va_end(args);
  return count;
}

int vorn_printDiagnosticWarning(const char *file, unsigned line,
                                unsigned column, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int count = printDiagnostic(false, file, line, column, format, args);
  va_end(args);
  return count;
}

int vorn_printDiagnosticError(const char *file, unsigned line,
                              unsigned column, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int count = printDiagnostic(true, file, line, column, format, args);
  va_end(args);
  return count;
}
