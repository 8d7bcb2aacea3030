//===- IsolatedRun.h - A check run in a child process -----------*- C++ -*-===//
//
// A check that may crash the process (an assertion in the translator, a
// fault in translated code) runs in a forked child, so that the tester
// survives it, names what died and can shrink the program that kills.
// The run's name that the child last set is kept in memory shared with
// the parent.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_TARGET_SPARC_DIFFERENTIAL_ISOLATEDRUN_H
#define VORN_TESTS_TARGET_SPARC_DIFFERENTIAL_ISOLATEDRUN_H

#include <functional>
#include <string>

namespace vorn {
namespace difftest {

struct ChildEnd {
  enum Kind { Held, Failed, Died } kind;
  std::string runName; ///< the run under way when it died
  std::string signal;  ///< what killed it
};

/// Runs \p check in a child: Held when it returns true, Failed when it
/// returns false, Died when the child ends any other way. A \p quiet
/// child's standard error goes nowhere.
ChildEnd runIsolated(const std::function<bool()> &check, bool quiet = false);

/// Names the run under way (in the child, for the parent), and for a
/// fatal signal, which prints the name before the process dies.
void nameRun(const std::string &name);

} // namespace difftest
} // namespace vorn

#endif
