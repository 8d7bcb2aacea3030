//===- LoggerTest.cpp - Model messages through the core log ---------------===//

#include "Logger.h"

#include "Support/EventTestSupport.h"

#include <gtest/gtest.h>

namespace {

using vorn::smp::Logger;

// An unknown name answers 0, a kind that Log treats as information. The size is checked after that
// lookup, so a lookup that inserted the missing name would fail here.
TEST(SmpLogger, KindNamesAndUnknownNames) {
  Logger logger;
  EXPECT_EQ(2, logger.QueryLogMessageKind("Warning"));
  EXPECT_EQ(4, logger.QueryLogMessageKind("Debug"));
  EXPECT_EQ(0, logger.QueryLogMessageKind("Trace"));
  EXPECT_EQ(5u, logger.kindByName.size());
}

TEST(SmpLogger, KindsMapToCoreLevels) {
  vorn::eventtest::LogCapture log;
  Logger logger;
  struct Case {
    Smp::LogMessageKind kind;
    vorn_LogLevel level;
  } cases[] = {{0, voLL_Info},  {1, voLL_Info},  {2, voLL_Warning},
               {3, voLL_Error}, {4, voLL_Debug}, {7, voLL_Fatal}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.kind);
    // Kinds 0 and 1 give the same level and text, so without this the second row would count two
    // messages.
    log.clear();
    logger.Log(&logger, "text", c.kind);
    EXPECT_EQ(1u, log.count(c.level, "logger: text"));
  }
  EXPECT_EQ(voLL_Fatal, logger.levelByKind.at(7));
}

} // namespace
