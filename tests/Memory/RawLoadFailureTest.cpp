//===- RawLoadFailureTest.cpp - A raw load lands whole or fails -----------===//
//
// "memory-load" of a raw file at an address writes every byte into mapped
// memory, or says so and fails: a file longer than the memory left, or one
// that starts or runs over unmapped addresses, is not reported as loaded.
//
//===----------------------------------------------------------------------===//

#include "GlobalCommandTestSupport.h"
#include "MemoryTestSupport.h"

#include "vorn/ImageLoading.h"
#include "vorn/MemoryAccess.h"

#include "../Support/Debugging/ElfTestImage.h"
#include "../Support/TempDir.h"

#include <list>
#include <string>

using namespace vorn;
using namespace vorn::memtest;

namespace {

class RawLoadFailureTest : public MemoryTest {
protected:
  void SetUp() override {
    MemoryTest::SetUp();
    Ms = space();
    ASSERT_EQ(map(Ms, 0x40000000, 0x1000, memory("Ram", "ram0", 0x1000)), 0);
    ASSERT_EQ(map(Ms, 0x40002000, 0x1000, memory("Ram", "ram1", 0x1000)), 0);
  }

  vorn_CmdArg pathArg(const std::string &path) {
    Paths.push_back(path);
    vorn_CmdArg arg = {};
    arg.Name = "file";
    arg.Type = voCOK_Path;
    arg.String = Paths.back().c_str();
    return arg;
  }

  vorn_MemSpace *Ms = nullptr;
  test::TempDir Dir;
  std::list<std::string> Paths;
};

TEST_F(RawLoadFailureTest, BytesThatDoNotAllLandFailTheLoad) {
  struct Case {
    const char *Name;
    uint64_t Addr;
    size_t Size;
    bool Fails;
  } cases[] = {
      {"fits exactly", 0x40000000, 0x1000, false},
      {"one byte too many", 0x40000001, 0x1000, true},
      {"over the unmapped gap", 0x40000f00, 0x200, true},
      {"at an unmapped address", 0x30000000, 0x10, true},
      {"at the end of the second RAM", 0x40002ff0, 0x10, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    std::string path = Dir.write("image.bin", std::string(c.Size, '\x5c'));
    Log.clear();
    cl::Interpreter interp;
    CommandResult r = runGlobalCommand(
        &interp, "memory-load",
        {objArg("obj", &Ms->Super), pathArg(path),
         intArg("addr", int64_t(c.Addr))});
    EXPECT_EQ(r.Status != 0, c.Fails);
    EXPECT_EQ(logged("when loading '" + path + "' could not write its " +
                     std::to_string(c.Size) + " bytes"),
              c.Fails);
    EXPECT_EQ(vorn_loadBinaryImage(Ms, path.c_str(), c.Addr) != 0, c.Fails);
  }
}

TEST_F(RawLoadFailureTest, APhysicalElfLoadClearsTheTailAtThePhysicalAddress) {
  // Linked at 0x40000000, loaded at 0x40002000: 4 bytes in the file, 0x40
  // in memory.
  test::ElfTestImage elf;
  elf.Segments.push_back({1, 0x40000000, 0x40002000, "\x01\x02\x03\x04", 0x40});
  elf.WithSymtab = false;
  std::string path = Dir.write("phys.elf", elf.build());
  std::string fill(0x80, '\xaa');
  for (uint64_t at : {0x40000000ull, 0x40002000ull})
    ASSERT_EQ(vorn_memoryWrite(Ms, at, fill.data(), 0x80, 0), 0x80);

  uint64_t start = 0;
  ASSERT_EQ(vorn_loadElfImagePhys(Ms, path.c_str(), &start), 0);
  std::string bytes(0x80, '\0');
  ASSERT_EQ(vorn_memoryRead(Ms, &bytes[0], 0x40002000, 0x80, 0), 0x80);
  EXPECT_EQ(bytes.substr(0, 4), "\x01\x02\x03\x04");
  EXPECT_EQ(bytes.substr(4, 0x3c), std::string(0x3c, '\0'));
  EXPECT_EQ(bytes.substr(0x40), fill.substr(0x40));
  // The virtual range is left alone.
  ASSERT_EQ(vorn_memoryRead(Ms, &bytes[0], 0x40000000, 0x80, 0), 0x80);
  EXPECT_EQ(bytes, fill);
}

} // namespace
