//===- Shrinking.h - A diverging program made small -------------*- C++ -*-===//
//
// Whole pieces first, then random instructions (removed, or made nops
// where they fill a delay slot), are taken out of a program while it
// still diverges, in runs from half of them down to one, until no more
// can go or the tries are spent.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_TARGET_SPARC_DIFFERENTIAL_SHRINKING_H
#define VORN_TESTS_TARGET_SPARC_DIFFERENTIAL_SHRINKING_H

#include "RandomProgram.h"

#include <functional>

namespace vorn {
namespace difftest {

/// The smallest program found from \p program for which \p diverges holds
/// (it holds for \p program), trying at most \p tries smaller ones.
Program shrink(Program program,
               const std::function<bool(const Program &)> &diverges,
               unsigned tries = 400);

} // namespace difftest
} // namespace vorn

#endif
