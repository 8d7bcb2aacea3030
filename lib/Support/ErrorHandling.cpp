//===- ErrorHandling.cpp - The fatal stop for impossible states -----------===//
//
// The report must survive the abort: standard output may be a fully
// buffered pipe or file, so everything pending there is pushed out first
// (it then precedes the report, as it was written earlier), and every
// stream is flushed again before std::abort(), which runs no exit handlers
// and flushes nothing itself.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/ErrorHandling.h"
#include "vorn/Support/OutStream.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace vorn {

namespace {

void flushConsole() {
  try {
    outs().flush();
    errs().flush();
    std::cout.flush();
    std::clog.flush();
    std::cerr.flush();
  } catch (...) {
  }
  std::fflush(nullptr);
}

} // namespace

void unreachable(const char *message, const char *file, unsigned line) {
  flushConsole();
  try {
    OutStream &os = errs();
    // Settings left pending by an interrupted caller must not garble the
    // report.
    os.width = 0;
    os.fill = ' ';
    os.base = OutStream::Decimal;
    os.hideBasePrefix = 0;
    os.prefix = OutStream::None;
    os.changeColor(OutStream::Red, false);
    os << "fatal";
    os.changeStyle(OutStream::Reset);
    os << ": " << message << "\n\tunreachable";
    if (file)
      os << " at " << file << ':' << line;
    os << '\n';
  } catch (...) {
  }
  flushConsole();
  std::abort();
}

} // namespace vorn
