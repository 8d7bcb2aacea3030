//===- SourceListingTest.cpp - Break strings, listings and path remaps ----===//

#include "DwarfTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace vorn;
using namespace vorn::dwarf;
using vorn::test::FakeImage;
using vorn::test::SmallProgram;

namespace {

TEST(DwarfBreakStrings, ParsesEveryForm) {
  struct Case {
    const char *text;
    int32_t kind;
    int64_t first;
    std::string file;
    int64_t line;
  };
  const Case cases[] = {
      {"42", BK_Line, 42, "", 0},
      {"42a", BK_Invalid, 0, "", 0},
      {"0x4000", BK_Address, 0x4000, "", 0},
      {"7X10", BK_Address, 0x10, "", 0},
      {"0x", BK_Address, 0, "", 0},
      {"-3", BK_RelativeLine, -3, "", 0},
      {"+3", BK_RelativeLine, 3, "", 0},
      {"+", BK_Invalid, 0, "", 0},
      {"main.c:12", BK_FileLine, 0, "main.c", 12},
      {"main.c:010", BK_FileLine, 0, "main.c", 8},
      {"main.c:0x10", BK_FileLine, 0, "main.c", 16},
      {"main.c:", BK_Invalid, 0, "", 0},
      {":12", BK_Invalid, 0, "", 0},
      {"main.c:12x", BK_Invalid, 0, "", 0},
      {"a:b:c", BK_Invalid, 0, "", 0},
      {"main", BK_Function, 0, "", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    vorn_DebugBreakLoc loc = vorn_debugParseBreakStr(c.text);
    EXPECT_EQ(loc.Kind, c.kind);
    switch (loc.Kind) {
    case BK_Line:
    case BK_RelativeLine:
    case BK_Address:
      EXPECT_EQ(int64_t(loc.Words[0]), c.first);
      break;
    case BK_FileLine: {
      const char *first = reinterpret_cast<const char *>(loc.Words[0]);
      const char *last = reinterpret_cast<const char *>(loc.Words[1]);
      // Both pointers are inclusive, hence the + 1: in "main.c:12" they are 5 apart while the name
      // has 6 characters.
      EXPECT_EQ(std::string(first, size_t(last - first + 1)), c.file);
      EXPECT_EQ(int64_t(loc.Words[2]), c.line);
      break;
    }
    case BK_Function:
      // This compares addresses, not characters. The function name is a pointer into the text that
      // was passed in, so that text has to outlive the location.
      EXPECT_EQ(reinterpret_cast<const char *>(loc.Words[0]), c.text);
      break;
    default:
      break;
    }
  }
  EXPECT_EQ(vorn_debugParseBreakStr(nullptr).Kind, BK_Invalid);
}

TEST(DwarfSourceListing, RemapsReplaceTheFirstMatchingPrefix) {
  FakeImage image(SmallProgram().sections());
  DebugInfo info(image);
  EXPECT_EQ(test::captureErrs([&] { info.addSourcePrefixRemap("rel", "/x"); }),
            "added non absolute dwarf remap prefix, ignoring!\n");
  EXPECT_TRUE(info.SourcePrefixRemaps.empty());
  info.addSourcePrefixRemap("/build", "/opt/src");
  // The prefix is cut as plain text, with no look at path components, and the replacement is kept
  // with a trailing slash. "/build" is cut from "/build/app/main.c", leaving "/app/main.c" and so
  // a double slash; "/buildx/main.c" matches as well and leaves "x/main.c".
  EXPECT_EQ(info.remapPath("/build/app/main.c"), "/opt/src//app/main.c");
  EXPECT_EQ(info.remapPath("/buildx/main.c"), "/opt/src/x/main.c");
  EXPECT_EQ(info.remapPath("/other/main.c"), "/other/main.c");
  // One directory is there before any is added, so the one added below lands at index 1.
  ASSERT_EQ(info.SourceDirs.size(), 1u);
  EXPECT_EQ(info.SourceDirs[0], "./");
  info.addSourceDir("/usr/src");
  EXPECT_EQ(info.SourceDirs[1], "/usr/src/");
}

TEST(DwarfSourceListing, LinesAroundALocation) {
  const char *tmp = std::getenv("VORN_TEST_TMP");
  std::string dir = std::string(tmp ? tmp : "/tmp") + "/dwarf-listing-" +
                    std::to_string(::getpid());
  ASSERT_EQ(std::system(("mkdir -p " + dir).c_str()), 0);
  std::string path = dir + "/list.c";
  std::FILE *out = std::fopen(path.c_str(), "w");
  ASSERT_NE(out, nullptr);
  // The lines end in a carriage return and a newline, while the expected listings hold just the
  // newline, so the listing has to drop the carriage return.
  for (int i = 1; i <= 20; ++i)
    std::fprintf(out, "line %d\r\n", i);
  std::fclose(out);

  FakeImage image(SmallProgram().sections());
  DebugInfo info(image);
  vorn_SourceLoc absolute = {path.c_str(), 10, 0};
  const char *text = info.getSourceLinesAroundLoc(&absolute, 2);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "line 8\nline 9\nline 10\nline 11\nline 12\n");
  vorn_SourceLoc nearTop = {path.c_str(), 2, 0};
  EXPECT_EQ(info.getSourceLinesAroundLoc(&nearTop, 2), nullptr);
  vorn_SourceLoc pastEnd = {path.c_str(), 40, 0};
  EXPECT_EQ(info.getSourceLinesAroundLoc(&pastEnd, 2), nullptr);

  // A relative name is looked for in the source directories in order.
  info.addSourceDir(dir.c_str());
  vorn_SourceLoc relative = {"list.c", 19, 0};
  text = info.getSourceLinesAroundLoc(&relative, 1);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "line 18\nline 19\nline 20\n");
  vorn_SourceLoc missing = {"absent.c", 5, 0};
  EXPECT_EQ(info.getSourceLinesAroundLoc(&missing, 1), nullptr);

  // An absolute path goes through the remaps.
  info.addSourcePrefixRemap("/nowhere", dir.c_str());
  vorn_SourceLoc remapped = {"/nowhere/list.c", 5, 0};
  text = info.getSourceLinesAroundLoc(&remapped, 0);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "line 5\n");
  // The file goes first because rmdir removes just empty directories.
  std::remove(path.c_str());
  std::system(("rmdir " + dir).c_str());
}

} // namespace
