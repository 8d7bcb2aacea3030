//===- AssertTest.cpp - Contract checks stay on in release builds ---------===//

// The checks must not depend on NDEBUG; this file is built as a release
// build would be.
#ifndef NDEBUG
#define NDEBUG
#endif

#include "vorn/Assert.h"

#include <gtest/gtest.h>

namespace {

int checked(int Value) {
  VORN_ASSERT(Value > 0, "value must be positive");
  return Value;
}

int checkedWithoutMessage(int *Ptr) {
  VORN_ASSERT(Ptr, "");
  return *Ptr;
}

TEST(AssertTest, PassingCheckReturns) {
  int Value = 3;
  EXPECT_EQ(checked(3), 3);
  EXPECT_EQ(checkedWithoutMessage(&Value), 3);
}

TEST(AssertDeathTest, ReportNamesConditionMessageFunctionFileAndLine) {
  EXPECT_DEATH(checked(0),
               "^Assertion failed: Value > 0 && \"value must be positive\", "
               "function int [^,]*checked\\(int\\), file "
               "tests/Support/AssertTest\\.cpp, line [0-9]+\\.\n$");
}

TEST(AssertDeathTest, ReportWithoutMessage) {
  EXPECT_DEATH(checkedWithoutMessage(nullptr),
               "^Assertion failed: Ptr, function [^,]*checkedWithoutMessage"
               "[^,]*, file tests/Support/AssertTest\\.cpp, line [0-9]+\\.\n$");
}

} // namespace
