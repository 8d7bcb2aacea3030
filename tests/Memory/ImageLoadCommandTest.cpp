//===- ImageLoadCommandTest.cpp - memory-load into a memory space ---------===//
//
// Images go into a real memory space with RAM at 0 and at 0x40000000; the
// SPARC guest image is compared with what objcopy makes of it.
//
//===----------------------------------------------------------------------===//

#include "GlobalCommandTestSupport.h"
#include "MemoryTestSupport.h"

#include "vorn/MemoryAccess.h"
#include "vorn/Support/CommandLine/CLIVariable.h"

#include "../Support/TempDir.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::memtest;

namespace {

class ImageLoadCommandTest : public MemoryTest {
protected:
  void SetUp() override {
    MemoryTest::SetUp();
    Ms = space();
    ASSERT_EQ(map(Ms, 0, 0x1000, memory("Ram", "low", 0x1000)), 0);
    ASSERT_EQ(map(Ms, 0x40000000, 0x100000, memory("Ram", "ram0", 0x100000)),
              0);
  }

  CommandResult load(std::vector<vorn_CmdArg> args) {
    args.insert(args.begin(), objArg("obj", &Ms->Super));
    return runGlobalCommand(&Interp, "memory-load", args);
  }

  static vorn_CmdArg file(const std::string &path) {
    vorn_CmdArg arg = {};
    arg.Name = "file";
    arg.Type = voCOK_Path;
    arg.String = path.c_str();
    return arg;
  }

  std::string bytesAt(uint64_t at, size_t count) {
    std::string bytes(count, '\0');
    EXPECT_EQ(vorn_memoryRead(Ms, bytes.data(), at, uint32_t(count), 0),
              int(count));
    return bytes;
  }

  /// The value of the variable, or -1 when there is none.
  int64_t variable(const char *name) {
    cl::CLIVariable *var = Interp.getVar(name);
    return var ? var->Value.getIntegerValue() : -1;
  }

  vorn_MemSpace *Ms = nullptr;
  test::TempDir Dir;
};

TEST_F(ImageLoadCommandTest, RawFileAtAnAddress) {
  std::string path = Dir.write("image.srec", "S0 is no S-record here");
  CommandResult r = load({file(path), intArg("addr", 0x40000010),
                          textArg("start-addr-var", "start"),
                          intArg("use-pa", 1)});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(r.Err, "");
  EXPECT_EQ(bytesAt(0x40000010, 22), "S0 is no S-record here");
  EXPECT_EQ(Interp.getVar("start"), nullptr);

  r = load({file(Dir / "missing"), intArg("addr", 0x40000000)});
  EXPECT_EQ(r.Status, -1);
  EXPECT_EQ(r.Out, "");
}

TEST_F(ImageLoadCommandTest, RecognisedImagesReportTheirStartAddress) {
  struct Case {
    const char *Name;
    std::string Content;
    uint64_t At;
    std::string Bytes;
    const char *Printed;
  };
  const Case cases[] = {
      {"S-record", "S3094000020001020304AA\nS70540000204B4\n", 0x40000200,
       "\x01\x02\x03\x04", "start address = 0x40000204\n"},
      {"raw", "raw bytes", 0, "raw bytes", "start address = 0x00000000\n"},
  };
  Interp.addScopedVar("start", 7L);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    std::string path = Dir.write(std::string("image-") + c.Name, c.Content);
    CommandResult r = load({file(path), textArg("start-addr-var", "start")});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, c.Printed);
    EXPECT_EQ(bytesAt(c.At, c.Bytes.size()), c.Bytes);
    uint64_t printed = std::stoull(std::string(c.Printed).substr(16), nullptr,
                                   16);
    EXPECT_EQ(variable("start"), int64_t(printed));
  }
}

TEST_F(ImageLoadCommandTest, VariableGoesToTheInnermostScope) {
  std::string path = Dir.write("image.s19", "S1070200AABBCCDDE8\nS9030200FA\n");
  Interp.pushScope();
  CommandResult r = load({file(path), textArg("start-addr-var", "entry")});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Out, "start address = 0x00000200\n");
  ASSERT_NE(Interp.getScopedVar("entry"), nullptr);
  EXPECT_EQ(Interp.getScopedVar("entry")->Value.getIntegerValue(), 0x200);
  Interp.popScope();
  EXPECT_EQ(Interp.getVar("entry"), nullptr);
}

TEST_F(ImageLoadCommandTest, FailedLoads) {
  struct Case {
    const char *Name;
    std::string Path;
    const char *Logged;
  };
  std::string bad = Dir.write("bad.elf", std::string("\x7f" "ELF\x01\x02", 6));
  const Case cases[] = {
      {"a missing ELF", Dir / "missing.elf", "is not a readable elf-file"},
      {"a truncated ELF", bad, "is not a readable elf-file"},
      {"a missing raw file", Dir / "missing", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    Log.clear();
    CommandResult r = load({file(c.Path), textArg("start-addr-var", "v")});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "");
    if (c.Logged) {
      EXPECT_TRUE(logged(c.Logged));
    }
    EXPECT_EQ(Interp.getVar("v"), nullptr);
  }
}

#ifdef VORN_SPARC_IMAGE
/// The entry point that readelf gives for \p image.
uint64_t readelfEntry(const std::string &image) {
  std::string dump =
      test::readWhole(image.substr(0, image.size() - 4) + ".readelf.txt");
  size_t at = dump.find("Entry point address:");
  if (at == std::string::npos)
    return 0;
  return std::stoull(dump.substr(dump.find("0x", at)), nullptr, 16);
}

TEST_F(ImageLoadCommandTest, SparcGuestImage) {
  std::string image = VORN_SPARC_IMAGE;
  std::string bin =
      test::readWhole(image.substr(0, image.size() - 4) + ".bin");
  ASSERT_GT(bin.size(), 20u);
  uint64_t entry = readelfEntry(image);
  ASSERT_NE(entry, 0u);
  char printed[48];
  std::snprintf(printed, sizeof printed, "start address = 0x%08llx\n",
                (unsigned long long)entry);
  for (int usePa : {0, 1}) {
    SCOPED_TRACE(usePa);
    std::vector<vorn_CmdArg> args = {file(image),
                                     textArg("start-addr-var", "entry")};
    if (usePa)
      args.push_back(intArg("use-pa", 1));
    CommandResult r = load(args);
    EXPECT_EQ(r.Status, 0);
    // The reader's own traces may come; the command adds no warning.
    EXPECT_EQ(r.Err.find("warning"), std::string::npos) << r.Err;
    EXPECT_EQ(r.Out, printed);
    EXPECT_EQ(variable("entry"), int64_t(entry));
    EXPECT_TRUE(bytesAt(0x40000000, bin.size()) == bin);
  }
}
#endif

} // namespace
