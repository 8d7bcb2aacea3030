//===- InterpTestSupport.h - A model and commands for interpreter tests ---===//
//
// TObj is a small model class with a property of each kind the interpreter
// converts and a few class commands; the "it-*" global commands print what
// they receive. Both write what they were given on standard output, so a
// script's output shows exactly which typed arguments arrived.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_COMMANDLINE_INTERPTESTSUPPORT_H
#define VORN_TESTS_COMMANDLINE_INTERPTESTSUPPORT_H

#include "vorn/Object.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace interp_test {

struct TObj {
  vorn_Object Super;
  uint32_t Freq;
  uint8_t Small;
  int32_t Offset;
  double Ratio;
  char *Label;
  vorn_Object *Peer;
  uint32_t Regs[4];
  uint32_t Timeout;
};

/// The interface table TObj publishes as "TIface".
struct TIface {
  int (*ping)(vorn_Object *);
};

/// Registers class "TObj"; call after the registry was cleared.
vorn_Class *registerTObj();

/// Stdout and stderr of \p body, ANSI colour sequences removed.
struct Captured {
  std::string Out;
  std::string Err;
  int Status = 0;
};
Captured capture(const std::function<int()> &body);

/// Leaves the object registry empty with TObj registered, and the global
/// interpreter without variables or pending error, before and after each
/// test.
class InterpTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  static void resetGlobalInterpreter();
};

} // namespace interp_test

#endif
