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
#include "vorn/Support/Debugging/DebuggingManager.h"

#include "../Support/TempDir.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace vorn;
using namespace vorn::memtest;

namespace {

class ImageLoadCommandTest : public MemoryTest {
protected:
  void SetUp() override {
    MemoryTest::SetUp();
    debugging::Manager *manager = debugging::Manager::getDebuggingManager();
    ASSERT_TRUE(manager->Contexts.empty());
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

  void TearDown() override {
    // Contexts outlive objects; none may reach the next test.
    debugging::Manager *manager = debugging::Manager::getDebuggingManager();
    while (!manager->Contexts.empty())
      debugging::Manager::disposeCtxt(manager->Contexts.begin()->first.c_str());
    MemoryTest::TearDown();
  }

  vorn_MemSpace *Ms = nullptr;
  test::TempDir Dir;
};

TEST_F(ImageLoadCommandTest, RawFileAtAnAddress) {
  std::string path = Dir.write("image.srec", "S0 is no S-record here");
  CommandResult r =
      load({file(path), intArg("addr", 0x40000010),
            textArg("start-addr-var", "start"), intArg("use-pa", 1)});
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
    uint64_t printed =
        std::stoull(std::string(c.Printed).substr(16), nullptr, 16);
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
  std::string bad = Dir.write("bad.elf", std::string("\x7f"
                                                     "ELF\x01\x02",
                                                     6));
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

TEST_F(ImageLoadCommandTest, RawZeroRefusesWhatIsNoImageSayingWhatItIs) {
  std::filesystem::create_directory(Dir / "images");
  std::string fifo = Dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string Path;
    const char *What;
  };
  const Case cases[] = {
      {Dir / "images", "is a directory"},
      {Dir.write("empty", ""), "is empty"},
      {Dir.write("notes.txt", "a note\n\tindented, caf\xc3\xa9\r\n"),
       "is a text file"},
      // Its first byte makes it S-records to look at, but no line is one.
      {Dir.write("Summary", "Summary of the run\n"), "is a text file"},
      {Dir.write("data", std::string("ab\0cd", 5)), "holds raw data"},
      {Dir.write("image.bin", "bytes"), "is a text file"},
      {fifo, "is a device, FIFO or socket"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Path);
    Interp.clearError();
    CommandResult r = load({file(c.Path), intArg("raw", 0),
                            textArg("start-addr-var", "v")});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(Interp.getErrorMessage(),
              "'" + c.Path + "' " + c.What + ", not an ELF or S-record image");
    EXPECT_EQ(bytesAt(0, 8), std::string(8, '\0'));
    EXPECT_EQ(Interp.getVar("v"), nullptr);
  }
  Interp.clearError();
  CommandResult r = load({file(Dir / "missing"), intArg("raw", 0)});
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(Interp.getErrorMessage(),
            "'" + (Dir / "missing") + "' cannot be read: No such file or "
                                      "directory");
}

TEST_F(ImageLoadCommandTest, RawZeroStillLoadsImagesAndRawFilesAtAnAddress) {
  std::string srec =
      Dir.write("image", "S3094000020001020304AA\nS70540000204B4\n");
  CommandResult r = load({file(srec), intArg("raw", 0)});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Out, "start address = 0x40000204\n");
  EXPECT_EQ(bytesAt(0x40000200, 4), "\x01\x02\x03\x04");

  // With an address the file is raw bytes by request.
  std::string text = Dir.write("notes.txt", "a note");
  r = load({file(text), intArg("raw", 0), intArg("addr", 0x40000010)});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(bytesAt(0x40000010, 6), "a note");

  // An ELF file is the ELF loader's to judge.
  Log.clear();
  r = load({file(Dir.write("notes.elf", "a note")), intArg("raw", 0)});
  EXPECT_EQ(r.Status, 1);
  EXPECT_TRUE(logged("is not a readable elf-file"));

  // Without raw=0 a text file is still raw bytes at 0.
  r = load({file(text)});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Out, "start address = 0x00000000\n");
  EXPECT_EQ(bytesAt(0, 6), "a note");
}

#ifdef VORN_SPARC_IMAGE
/// A memory that passes every write on to a memory space and, at the first
/// one, puts another file in place of the image being loaded: the loader
/// keeps reading the image it opened, the debugging context reads the new
/// file.
struct Replacing {
  vorn_Object Super;
};
struct Replacement {
  void *Target = nullptr;
  std::string Image, Substitute;
} TheReplacement;

int replacingWrite(void *, uint64_t addr, uint32_t size, const void *src,
                   int swap) {
  if (!TheReplacement.Substitute.empty()) {
    std::error_code ignored;
    std::filesystem::rename(TheReplacement.Substitute, TheReplacement.Image,
                            ignored);
    TheReplacement.Substitute.clear();
  }
  return vorn_memoryWrite(TheReplacement.Target, addr, src, size, swap);
}
int replacingRead(void *, void *dst, uint64_t addr, uint32_t size, int swap) {
  return vorn_memoryRead(TheReplacement.Target, dst, addr, size, swap);
}
vorn_MemoryIface ReplacingBytes = {replacingRead, replacingWrite};

vorn_Object *createReplacing(const char *, int32_t, const vorn_CreateArg *) {
  return &(new Replacing())->Super;
}
void disposeReplacing(void *obj) { delete static_cast<Replacing *>(obj); }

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
  std::string bin = test::readWhole(image.substr(0, image.size() - 4) + ".bin");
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
    if (usePa) {
      // The second load also asks for DWARF and replaces the first context.
      args.push_back(intArg("use-pa", 1));
      args.push_back(intArg("dwarf", 1));
    }
    CommandResult r = load(args);
    EXPECT_EQ(r.Status, 0);
    // The reader's own traces may come; the command adds no warning.
    EXPECT_EQ(r.Err.find("warning"), std::string::npos) << r.Err;
    EXPECT_EQ(r.Out, printed);
    EXPECT_EQ(variable("entry"), int64_t(entry));
    EXPECT_TRUE(bytesAt(0x40000000, bin.size()) == bin);

    // The image is the current debugging context, bound to the space.
    debugging::Manager *manager = debugging::Manager::getDebuggingManager();
    ASSERT_NE(manager->Current, nullptr);
    EXPECT_EQ(manager->Current, debugging::Manager::getCtxt(image.c_str()));
    EXPECT_EQ(manager->Current->Mem, static_cast<void *>(Ms));
    EXPECT_EQ(manager->Contexts.size(), 1u);
  }
}

TEST_F(ImageLoadCommandTest, ImageWhoseSymbolsCannotBeReadStillLoads) {
  static vorn_Class *cls = [] {
    vorn_Class *c = vorn_registerClass("ReplacingMemory", createReplacing,
                                       disposeReplacing);
    vorn_addInterface(c, "MemoryIface", "MemoryIface", &ReplacingBytes, 0, "");
    return c;
  }();
  ASSERT_NE(cls, nullptr);
  vorn_Object *mem = vorn_createObject("ReplacingMemory", "mem0", nullptr);
  ASSERT_NE(mem, nullptr);

  std::string image = VORN_SPARC_IMAGE;
  std::string bin = test::readWhole(image.substr(0, image.size() - 4) + ".bin");
  uint64_t entry = readelfEntry(image);
  char printed[48];
  std::snprintf(printed, sizeof printed, "start address = 0x%08llx\n",
                (unsigned long long)entry);
  std::string copy = Dir / "image.elf";
  for (int dwarf : {0, 1}) {
    SCOPED_TRACE(dwarf);
    std::filesystem::copy_file(
        image, copy, std::filesystem::copy_options::overwrite_existing);
    TheReplacement.Target = Ms;
    TheReplacement.Image = copy;
    TheReplacement.Substitute =
        Dir.write("cut.elf", test::readWhole(image).substr(0, 52));
    vorn_memoryWrite(Ms, 0x40000000, std::string(bin.size(), '\0').data(),
                     uint32_t(bin.size()), 0);

    CommandResult r = runGlobalCommand(&Interp, "load",
                                       {objArg("obj", mem), file(copy),
                                        intArg("dwarf", dwarf),
                                        textArg("start-addr-var", "entry")});
    EXPECT_EQ(r.Status, 0);
    EXPECT_NE(r.Err.find("warning: can't read symtabs or dwarf in '" + copy +
                         "'\nnote: the file otherwise loaded successfully\n"),
              std::string::npos)
        << r.Err;
    EXPECT_EQ(r.Out, printed);
    EXPECT_EQ(variable("entry"), int64_t(entry));
    EXPECT_TRUE(bytesAt(0x40000000, bin.size()) == bin);
    EXPECT_EQ(debugging::Manager::getDebuggingManager()->Current, nullptr);
    EXPECT_EQ(debugging::Manager::getCtxt(copy.c_str()), nullptr);
  }
}
#endif

} // namespace
