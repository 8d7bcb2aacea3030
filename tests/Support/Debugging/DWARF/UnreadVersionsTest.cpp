//===- UnreadVersionsTest.cpp - The warning about DWARF versions not read -===//
//
// Only the initial length and the version of each unit and line-program
// header count: the units below are headers padded to their length.
//
//===----------------------------------------------------------------------===//

#include "../../ContainerTestSupport.h"
#include "DwarfTestSupport.h"

#include "vorn/Support/Debugging/DWARF/DebugInfo.h"

using namespace vorn;
using vorn::test::Bytes;
using vorn::test::FakeImage;

namespace unread_versions_test {
namespace {

/// A unit of \p version, 32-bit (or 64-bit) DWARF, whose length covers the
/// version and \p padding bytes.
void unit(Bytes &out, unsigned version, bool dwarf64 = false,
          unsigned padding = 6) {
  if (dwarf64)
    out.u32(0xffffffff).u64(2 + padding);
  else
    out.u32(2 + padding);
  out.u16(version);
  for (unsigned i = 0; i < padding; ++i)
    out.u8(0);
}

struct Case {
  const char *name;
  std::vector<unsigned> info, line;
  bool infoDwarf64;
  const char *expected; // null: no warning
};

TEST(DwarfUnreadVersions, OneWarningNamesTheVersionsNotRead) {
  const Case cases[] = {
      {"versions 2 to 4", {2, 3, 4}, {2, 3, 4}, false, nullptr},
      {"GCC 12's default",
       {5},
       {5},
       false,
       "'img.elf': DWARF version 5 is not read, only versions 2 to 4 are: its "
       "units give no source lines, functions or variables"},
      {"one unit of five among fours",
       {4, 5, 4},
       {4},
       false,
       "'img.elf': DWARF version 5 is not read, only versions 2 to 4 are: its "
       "units give no source lines, functions or variables"},
      {"a line program only",
       {4},
       {5},
       false,
       "'img.elf': DWARF version 5 is not read, only versions 2 to 4 are: its "
       "units give no source lines, functions or variables"},
      {"several versions, each named once",
       {5, 1, 5},
       {1},
       false,
       "'img.elf': DWARF versions 1, 5 are not read, only versions 2 to 4 "
       "are: its units give no source lines, functions or variables"},
      {"64-bit DWARF",
       {5, 4},
       {},
       true,
       "'img.elf': DWARF version 5 is not read, only versions 2 to 4 are: its "
       "units give no source lines, functions or variables"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Bytes info, line;
    for (unsigned version : c.info)
      unit(info, version, c.infoDwarf64);
    for (unsigned version : c.line)
      unit(line, version);
    FakeImage image({{".debug_info", info.data}, {".debug_line", line.data}});
    vorn_test::LogCapture log;
    dwarf::warnUnreadVersions(image, "img.elf");
    if (!c.expected) {
      EXPECT_TRUE(log.messages().empty());
      continue;
    }
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0].first, voLL_Warning);
    EXPECT_EQ(log.messages()[0].second, c.expected);
  }
}

TEST(DwarfUnreadVersions, AHeaderThatDoesNotFitEndsTheWalk) {
  // A unit that claims more than the section holds still shows its
  // version; one cut inside its version shows none, and neither throws.
  Bytes tooLong, cut;
  unit(tooLong, 4);
  tooLong.u32(1000).u16(5).u8(0);
  unit(cut, 4);
  cut.u32(8).u8(0);
  const struct {
    const char *name;
    const Bytes &info;
    size_t warnings;
  } cases[] = {{"length past the end", tooLong, 1},
               {"cut in the version", cut, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    FakeImage image({{".debug_info", c.info.data}});
    vorn_test::LogCapture log;
    dwarf::warnUnreadVersions(image, "img.elf");
    EXPECT_EQ(log.messages().size(), c.warnings);
  }
}

TEST(DwarfUnreadVersions, AnImageWithoutTheSectionsIsQuiet) {
  FakeImage image({{".text", {0, 0, 0, 0}}});
  vorn_test::LogCapture log;
  dwarf::warnUnreadVersions(image, "img.elf");
  EXPECT_TRUE(log.messages().empty());
}

} // namespace
} // namespace unread_versions_test
