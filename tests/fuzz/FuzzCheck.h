//===- FuzzCheck.h - Broken invariants of fuzz entries ----------*- C++ -*-===//
//
// A fuzz entry aborts on the first rule it finds broken, with the rule on
// standard error: libFuzzer saves the input, the replay test fails.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_FUZZ_FUZZCHECK_H
#define VORN_TESTS_FUZZ_FUZZCHECK_H

#include <cstdio>
#include <cstdlib>

namespace vorn {
namespace fuzz {

inline void check(bool condition, const char *what) {
  if (condition)
    return;
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::abort();
}

} // namespace fuzz
} // namespace vorn

#endif
