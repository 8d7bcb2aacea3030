//===- ProcessTest.cpp - Starting outside programs ------------------------===//

#include "vorn/Support/Process.h"

#include "vorn/Support/FileSystem.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace vorn;
using vorn::test::readWhole;
using vorn::test::TempDir;

namespace {

// Runs small real programs through os::process::exec and os::process::popen and checks the wait
// status, the arguments the child received and the text it printed. Both calls report a raw wait
// status, which exitCode turns into a plain number; a child that did not exit by itself gives -1,
// which matches none of the codes expected here.
int exitCode(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ProcessExecTest, ReturnsTheWaitStatus) {
  const char *ok[] = {"true", nullptr};
  EXPECT_EQ(os::process::exec("true", ok), 0);

  const char *three[] = {"sh", "-c", "exit 3", nullptr};
  int status = os::process::exec("sh", three);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);

  // A slash in the name means no PATH search.
  const char *bySlash[] = {"/bin/sh", "-c", "exit 4", nullptr};
  EXPECT_EQ(exitCode(os::process::exec("/bin/sh", bySlash)), 4);
}

TEST(ProcessExecTest, ArgumentsArriveUnchanged) {
  // With -c, sh takes the word after the script as $0, so "a b; c" is $1, "it's" is $2 and $# is
  // 2. Splitting a word would change $#, and the script would then exit non-zero.
  const char *argv[] = {"sh",
                        "-c",
                        "test \"$#\" = 2 && test \"$1\" = 'a b; c'"
                        " && test \"$2\" = \"it's\"",
                        "sh",
                        "a b; c",
                        "it's",
                        nullptr};
  EXPECT_EQ(os::process::exec("sh", argv), 0);
}

// The caller's code must not go on running in a child that failed to become
// the program: each copy that returns from exec appends its pid.
TEST(ProcessExecTest, MissingProgramFailsInOneProcessOnly) {
  TempDir dir;
  std::string marks = dir / "marks";
  pid_t self = ::getpid();
  const char *argv[] = {"vorn-no-such-program-anywhere", nullptr};
  int status = os::process::exec(argv[0], argv);

  // O_CREAT lets whichever process gets here first make the file, and O_APPEND keeps a second one
  // from overwriting the first line.
  int fd = ::open(marks.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  // The pid is asked for again, since self would name the parent even in a copied child.
  std::string line = std::to_string(::getpid()) + "\n";
  ASSERT_EQ(::write(fd, line.data(), line.size()), ssize_t(line.size()));
  ::close(fd);
  // A stray copy ends here, before it can run the expectations or later tests; its line stays in
  // the file for the parent to find.
  if (::getpid() != self)
    std::_Exit(0);

  EXPECT_NE(status, 0);
  EXPECT_NE(status, -1) << "a child was made; it only could not start";
  EXPECT_EQ(readWhole(marks), std::to_string(self) + "\n");
}

// Starting children while other threads run (the library has some) must
// neither hang nor lose a status.
TEST(ProcessExecTest, WorksWhileOtherThreadsRun) {
  // The two threads expect different codes, 5 and 0, so a status handed to the wrong caller shows
  // up.
  std::thread other([] {
    for (int i = 0; i < 20; ++i) {
      const char *argv[] = {"sh", "-c", "exit 5", nullptr};
      EXPECT_EQ(exitCode(os::process::exec("sh", argv)), 5);
    }
  });
  for (int i = 0; i < 20; ++i) {
    const char *argv[] = {"true", nullptr};
    EXPECT_EQ(os::process::exec("true", argv), 0);
  }
  other.join();
}

TEST(ProcessPopenTest, CollectsOutputWithoutTrailingWhiteSpace) {
  struct Case {
    const char *command;
    std::string output;
    int exit;
  } cases[] = {
      {"printf 'one\\ntwo  \\t\\n\\n'", "one\ntwo", 0},
      {"printf '\\n\\n\\n'", "", 0},
      {"printf '  lead'; exit 7", "  lead", 7},
      {"head -c 1000 /dev/zero | tr '\\000' a", std::string(1000, 'a'), 0},
      {"true", "", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.command);
    auto [status, output] = os::process::popen(c.command, nullptr);
    EXPECT_EQ(exitCode(status), c.exit);
    EXPECT_EQ(output, c.output);
  }
}

TEST(ProcessPopenTest, EachArgumentIsOneUnchangedWord) {
  TempDir dir;
  std::string victim = dir.write("victim", "still here");
  std::string remove = "a b; rm " + victim;
  // printf repeats its format for each argument, so every word gets its own bracketed line and a
  // split word would add one.
  const char *args[] = {remove.c_str(), "it's", "$HOME",       "`echo x`",
                        "\"quoted\"",   "",     "back\\slash", nullptr};
  auto [status, output] = os::process::popen("printf '[%s]\\n'", args);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(output, "[" + remove +
                        "]\n[it's]\n[$HOME]\n[`echo x`]\n[\"quoted\"]\n[]\n"
                        "[back\\slash]");
  // Had a shell acted on the semicolon in the first argument, rm would have deleted this file.
  EXPECT_TRUE(fs::exists(victim));
}

} // namespace
