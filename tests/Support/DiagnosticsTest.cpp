//===- DiagnosticsTest.cpp - Sinks of file-and-line diagnostics -----------===//

#include "vorn/Support/CommandLine/SupportOptions.h"
#include "vorn/Support/Diagnostics.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

using namespace vorn;

namespace {

void report(DiagnosticsClient &client, bool isError, const char *file,
            unsigned line, const char *format, ...) {
  va_list args;
  va_start(args, format);
  if (isError)
    client.error(file, line, format, args);
  else
    client.warning(file, line, format, args);
  va_end(args);
}

struct FormatCase {
  bool IsError;
  const char *File;
  bool Color;
  const char *Expected;
};

const FormatCase FormatCases[] = {
    {true, "boot.vs", true, "boot.vs:12: \033[31merror\033[0m: bad 7 here\n"},
    {true, "boot.vs", false, "boot.vs:12: error: bad 7 here\n"},
    {true, "", true, "12: \033[31merror\033[0m: bad 7 here\n"},
    {true, nullptr, false, "12: error: bad 7 here\n"},
    {false, "boot.vs", true,
     "boot.vs:12: \033[33mwarning\033[0m: bad 7 here\n"},
    {false, "boot.vs", false, "boot.vs:12: warning: bad 7 here\n"},
    {false, "", true, "12: \033[33mwarning\033[0m: bad 7 here\n"},
    {false, "", false, "12: warning: bad 7 here\n"},
};

TEST(StdErrDiagClient, Formats) {
  for (const FormatCase &c : FormatCases) {
    SCOPED_TRACE(c.Expected);
    StdErrDiagClient client;
    client.setColor(c.Color);
    ::testing::internal::CaptureStderr();
    report(client, c.IsError, c.File, 12, "bad %d %s", 7, "here");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.Expected);
  }
}

TEST(StdErrDiagClient, NoColorOptionSwitchesColoursOff) {
  StdErrDiagClient client;
  static_cast<bool &>(NoColor) = true;
  ::testing::internal::CaptureStderr();
  report(client, true, "f", 1, "m");
  std::string out = ::testing::internal::GetCapturedStderr();
  static_cast<bool &>(NoColor) = false;
  EXPECT_EQ(out, "f:1: error: m\n");
}

TEST(StdErrDiagClient, CreatedWithColoursOn) {
  std::unique_ptr<DiagnosticsClient> client =
      DiagnosticsClient::createStderrClient();
  auto *stderrClient = dynamic_cast<StdErrDiagClient *>(client.get());
  ASSERT_NE(stderrClient, nullptr);
  EXPECT_TRUE(stderrClient->useColor);
}

TEST(StdErrDiagClient, NoLengthLimit) {
  StdErrDiagClient client(false);
  std::string message(3000, 'x');
  ::testing::internal::CaptureStderr();
  report(client, false, "", 1, "%s", message.c_str());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "1: warning: " + message + "\n");
}

TEST(StringDiagClient, Formats) {
  for (const FormatCase &c : FormatCases) {
    SCOPED_TRACE(c.Expected);
    StringDiagClient client;
    EXPECT_TRUE(client.useColor);
    client.setColor(c.Color);
    report(client, c.IsError, c.File, 12, "bad %d %s", 7, "here");
    EXPECT_EQ(client.text, c.Expected);
  }
}

TEST(StringDiagClient, AccumulatesLines) {
  StringDiagClient client(false);
  report(client, true, "a", 1, "one");
  report(client, false, "a", 2, "two");
  EXPECT_EQ(client.text, "a:1: error: one\na:2: warning: two\n");
  client.text.clear();
  report(client, true, "", 3, "three");
  EXPECT_EQ(client.text, "3: error: three\n");
}

TEST(StringDiagClient, CutsAt1023Characters) {
  const std::string prefix = "f:1: error: "; // 12 characters
  struct Case {
    size_t MessageLength;
    size_t Kept;
  } cases[] = {
      {1023 - 12, 1023 - 12},
      {1024 - 12, 1023 - 12},
      {5000, 1023 - 12},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.MessageLength);
    StringDiagClient client(false);
    std::string message(c.MessageLength, 'm');
    report(client, true, "f", 1, "%s", message.c_str());
    EXPECT_EQ(client.text, prefix + std::string(c.Kept, 'm') + "\n");
  }
}

TEST(StringDiagClient, OverlongFileNameLeavesNoRoomForMessage) {
  StringDiagClient client(false);
  std::string file(2000, 'f');
  report(client, true, file.c_str(), 1, "message");
  EXPECT_EQ(client.text, std::string(1023, 'f') + "\n");
}

} // namespace
