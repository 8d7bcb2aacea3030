//===- Terminal.h - Size of the terminal on standard output -----*- C++ -*-===//
//
// Asked each time, so a resized window is seen by the next caller.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_TERMINAL_H
#define VORN_SUPPORT_TERMINAL_H

#include "vorn/Compiler.h"

namespace vorn {
namespace term {

/// Columns of the terminal on standard output; 80 when standard output is
/// not a terminal or the terminal reports no size.
VORN_API unsigned getTermCols();
/// Rows of the terminal on standard output; 24 when standard output is not
/// a terminal or the terminal reports no size.
VORN_API unsigned getTermRows();

} // namespace term
} // namespace vorn

#endif
