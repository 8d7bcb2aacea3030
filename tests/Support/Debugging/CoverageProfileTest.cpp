//===- CoverageProfileTest.cpp - Branch counters and the cov-write command ===//
//
// The process-wide counters are written as a YAML profile, arcs ordered by
// source and then target, which a YAML reader takes as it is.
//
//===----------------------------------------------------------------------===//

#include "../TextLines.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/Interpreter.h"
#include "vorn/Support/Debugging/BranchCounters.h"
#include "vorn/Support/OutStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace vorn;

namespace {

using testtext::linesOf;

std::string tmpPath(const std::string &name) {
  const char *dir = std::getenv("VORN_TEST_TMP");
  return std::string(dir ? dir : "/tmp") + "/" + name;
}

std::string readFile(const std::string &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

/// The lines of the profile that name a source in [lo, hi).
std::vector<std::string> arcLines(const std::string &text, uint64_t lo,
                                  uint64_t hi) {
  std::vector<std::string> out;
  for (const std::string &line : linesOf(text)) {
    auto at = line.find("src: 0x");
    if (at == std::string::npos)
      continue;
    uint64_t src = std::stoull(line.substr(at + 7), nullptr, 16);
    if (src >= lo && src < hi)
      out.push_back(line);
  }
  return out;
}

int covWrite(cl::Interpreter &interp, const char *file) {
  vorn_CmdArg arg{};
  arg.Type = voCOK_Path;
  arg.String = file;
  std::map<std::string, vorn_CmdArg> named;
  if (file)
    named["file"] = arg;
  return cl::Command::findCommand("cov-write")->invoke(&interp, named, {});
}

} // namespace

TEST(CoverageProfileTest, OneCellPerOrderedArc) {
  uint64_t *a = kvorn_getBranchCounter(0x1000, 0x2000);
  EXPECT_EQ(kvorn_getBranchCounter(0x1000, 0x2000), a);
  EXPECT_NE(kvorn_getBranchCounter(0x2000, 0x1000), a) << "reversed is another";
  EXPECT_EQ(*kvorn_getBranchCounter(0x2000, 0x1000), 0u);
  *a += 3;
  EXPECT_EQ(*kvorn_getBranchCounter(0x1000, 0x2000), 3u);
}

TEST(CoverageProfileTest, ProfileListsArcsBySourceThenTarget) {
  const uint64_t base = 0x7000000000ull;
  *kvorn_getBranchCounter(base + 0x200, base + 0x10) += 7;
  *kvorn_getBranchCounter(base + 0x100, base + 0x300) += 5;
  kvorn_getBranchCounter(base + 0x100, base + 0x20);
  std::string path = tmpPath("cov-order.yaml");
  ASSERT_EQ(kvorn_writeBranchCounters(path.c_str()), 0);
  std::string text = readFile(path);
  std::vector<std::string> all = linesOf(text);
  ASSERT_GE(all.size(), 3u);
  EXPECT_EQ(all[0], "%TAG !prof! tag:vorn.org,2021:vorn/profile");
  EXPECT_EQ(all[1], "---");
  EXPECT_EQ(all[2], "branch-arcs:");
  std::vector<std::string> expected = {
      "  - {src: 0x7000000100, tgt: 0x7000000020, count: 0}",
      "  - {src: 0x7000000100, tgt: 0x7000000300, count: 5}",
      "  - {src: 0x7000000200, tgt: 0x7000000010, count: 7}"};
  EXPECT_EQ(arcLines(text, base, base + 0x1000), expected);
}

TEST(CoverageProfileTest, WritingChangesNothingAndRewritesTheFile) {
  uint64_t *c = kvorn_getBranchCounter(0x6000000000ull, 0x6000000004ull);
  *c += 2;
  std::string path = tmpPath("cov-twice.yaml");
  {
    std::ofstream old(path);
    old << "stale text that is longer than the profile line by a lot ...\n";
  }
  ASSERT_EQ(kvorn_writeBranchCounters(path.c_str()), 0);
  std::string first = readFile(path);
  EXPECT_EQ(first.find("stale"), std::string::npos) << "truncated";
  EXPECT_EQ(*c, 2u);
  *c += 1;
  ASSERT_EQ(kvorn_writeBranchCounters(path.c_str()), 0);
  EXPECT_EQ(arcLines(readFile(path), 0x6000000000ull, 0x6000001000ull),
            std::vector<std::string>{
                "  - {src: 0x6000000000, tgt: 0x6000000004, count: 3}"});
}

TEST(CoverageProfileTest, PythonYamlReadsTheProfile) {
  if (std::system("python3 -c 'import yaml' 2>/dev/null") != 0)
    GTEST_SKIP() << "python3 with yaml is not installed";
  *kvorn_getBranchCounter(0x40001008, 0x40001000) += 41;
  std::string path = tmpPath("cov-python.yaml");
  ASSERT_EQ(kvorn_writeBranchCounters(path.c_str()), 0);
  std::string check =
      "python3 -c \"import yaml,sys; d=yaml.safe_load(open(sys.argv[1])); "
      "a=[x for x in d['branch-arcs'] if x['src']==0x40001008]; "
      "sys.exit(0 if a==[{'src':0x40001008,'tgt':0x40001000,'count':41}] "
      "else 1)\" " +
      path;
  EXPECT_EQ(std::system(check.c_str()), 0);
}

TEST(CoverageProfileTest, DashWritesToTheConsoleAndTwoDashesAreAFile) {
  *kvorn_getBranchCounter(0x5000000000ull, 0x5000000008ull) += 1;
  outs().flush();
  testing::internal::CaptureStdout();
  cl::Interpreter interp;
  EXPECT_EQ(covWrite(interp, "-"), 0);
  outs().flush();
  std::string shown = testing::internal::GetCapturedStdout();
  EXPECT_EQ(shown.rfind("%TAG !prof! ", 0), 0u) << shown;
  EXPECT_NE(shown.find("  - {src: 0x5000000000, tgt: 0x5000000008, count: 1}\n"),
            std::string::npos);
  std::string dashes = tmpPath("--");
  std::remove(dashes.c_str());
  ASSERT_EQ(kvorn_writeBranchCounters(dashes.c_str()), 0);
  EXPECT_NE(readFile(dashes).find("branch-arcs:"), std::string::npos);
}

TEST(CoverageProfileTest, CommandNeedsAFileAndReportsOneItCannotWrite) {
  cl::Command *cmd = cl::Command::findCommand("cov-write");
  ASSERT_NE(cmd, nullptr);
  EXPECT_EQ(cmd->getName(), "cov-write");
  {
    cl::Interpreter interp;
    errs().flush();
    testing::internal::CaptureStderr();
    EXPECT_EQ(covWrite(interp, nullptr), -1) << "file is required";
    errs().flush();
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "required option file not set"),
              std::string::npos);
  }
  {
    cl::Interpreter interp;
    std::string path = tmpPath("no-such-dir/cov.yaml");
    EXPECT_NE(covWrite(interp, path.c_str()), 0);
    EXPECT_TRUE(interp.isErrorPending());
    EXPECT_NE(interp.getErrorMessage().find("no-such-dir/cov.yaml"),
              std::string::npos);
    EXPECT_EQ(kvorn_writeBranchCounters(path.c_str()), -1);
  }
  {
    cl::Interpreter interp;
    std::string path = tmpPath("cov-command.yaml");
    EXPECT_EQ(covWrite(interp, path.c_str()), 0);
    EXPECT_FALSE(interp.isErrorPending());
    EXPECT_EQ(readFile(path).rfind("%TAG !prof! ", 0), 0u);
  }
}
