//===- TranslationGuardTest.cpp - A throwing translation is logged --------===//

#include "Target/Common/Runtime/TranslationGuard.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::vector<std::string> lines;
void captureLine(const char *line) { lines.emplace_back(line); }

class TranslationGuardTest : public ::testing::Test {
protected:
  void SetUp() override {
    lines.clear();
    vorn_logSetColour(0);
    vorn_logSetFunc(captureLine);
  }
  void TearDown() override { vorn_logSetFunc(nullptr); }

  emugen::Runtime Rt;
};

TEST_F(TranslationGuardTest, ThrowingWorkIsLoggedAsAnError) {
  struct Case {
    const char *failure;
    void (*work)();
  };
  const Case cases[] = {
      {emugen::blockTranslationFailure, [] { throw std::bad_alloc(); }},
      {emugen::functionTranslationFailure,
       [] { throw std::length_error("list"); }},
      {emugen::blockTranslationFailure, [] { throw 7; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.failure);
    lines.clear();
    EXPECT_FALSE(emugen::runGuarded(Rt, c.failure, c.work));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("error"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(c.failure), std::string::npos) << lines[0];
  }
}

TEST_F(TranslationGuardTest, WorkThatReturnsLogsNothing) {
  int runs = 0;
  EXPECT_TRUE(emugen::runGuarded(Rt, emugen::blockTranslationFailure,
                                 [&] { ++runs; }));
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(lines.empty());
}

} // namespace
