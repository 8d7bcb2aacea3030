//===- ErrorHandlingTest.cpp - The fatal stop -----------------------------===//

#include "vorn/Support/CommandLine/SupportOptions.h"
#include "vorn/Support/ErrorHandling.h"
#include "vorn/Support/OutStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace {

// Each death statement runs in a child process: the colour setting made
// there does not reach the other tests.
void withoutColours() { static_cast<bool &>(vorn::NoColor) = true; }

TEST(UnreachableDeathTest, MessageWithPlace) {
  EXPECT_DEATH(
      {
        withoutColours();
        vorn::unreachable("msg", "f.c", 12);
      },
      "^fatal: msg\n\tunreachable at f.c:12\n$");
}

TEST(UnreachableDeathTest, MessageWithoutPlace) {
  EXPECT_DEATH(
      {
        withoutColours();
        vorn::unreachable("msg", nullptr, 12);
      },
      "^fatal: msg\n\tunreachable\n$");
}

TEST(UnreachableDeathTest, FatalInRed) {
  EXPECT_DEATH(
      {
        static_cast<bool &>(vorn::NoColor) = false;
        vorn::unreachable("msg", "f.c", 3);
      },
      "^\33\\[31mfatal\33\\[0m: msg\n\tunreachable at f.c:3\n$");
}

TEST(UnreachableDeathTest, MacroNamesThisFile) {
  EXPECT_DEATH(
      {
        withoutColours();
        VORN_UNREACHABLE("bad state");
      },
      "fatal: bad state\n\tunreachable at .*ErrorHandlingTest.cpp:[0-9]+\n");
}

TEST(UnreachableDeathTest, PendingSettingsDoNotGarbleReport) {
  EXPECT_DEATH(
      {
        withoutColours();
        vorn::OutStream &os = vorn::errs();
        os.width = 20;
        os.fill = '#';
        os.base = vorn::OutStream::Hexadecimal;
        os.prefix = vorn::OutStream::Kilo;
        vorn::unreachable("msg", "f.c", 12);
      },
      "^fatal: msg\n\tunreachable at f.c:12\n$");
}

TEST(UnreachableDeathTest, BufferedOutputIsNotLost) {
  // Standard output goes to the captured error stream through a full
  // buffer, as it does when a program's output is a pipe or a file; abort
  // alone would drop whatever is still in that buffer. The error stream is
  // untied so that writing the report does not flush standard output as a
  // side effect.
  EXPECT_DEATH(
      {
        withoutColours();
        std::fflush(stdout);
        static char buffer[4096];
        std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
        dup2(2, 1);
        std::cerr.tie(nullptr);
        std::printf("pending-c ");
        std::cout << "pending-cpp ";
        vorn::outs() << "pending-outs\n";
        vorn::unreachable("last words", nullptr, 0);
      },
      "pending-c pending-cpp pending-outs\nfatal: last words\n");
}

} // namespace
