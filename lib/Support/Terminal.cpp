//===- Terminal.cpp - Size of the terminal on standard output -------------===//
//
// Output redirected to a file or a pipe has no size; the classic 80 by 24 is
// given then, so that callers laying out tables never divide by or fit into
// zero columns.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/Terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace vorn {
namespace term {

namespace {

constexpr unsigned DefaultCols = 80;
constexpr unsigned DefaultRows = 24;

bool querySize(struct winsize &size) {
  return ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0;
}

} // namespace

unsigned getTermCols() {
  struct winsize size = {};
  if (!querySize(size) || size.ws_col == 0)
    return DefaultCols;
  return unsigned(size.ws_col);
}

unsigned getTermRows() {
  struct winsize size = {};
  if (!querySize(size) || size.ws_row == 0)
    return DefaultRows;
  return unsigned(size.ws_row);
}

} // namespace term
} // namespace vorn
