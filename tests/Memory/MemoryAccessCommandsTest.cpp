//===- MemoryAccessCommandsTest.cpp - memory-read, -write and -translate --===//
//
// The global commands run on a real memory space with RAM at 0x40000000.
// memory-translate runs on the fixture's processor with a translation
// function of the test's choosing in its interface.
//
//===----------------------------------------------------------------------===//

#include "GlobalCommandTestSupport.h"
#include "MemoryTestSupport.h"

#include "vorn/CpuIface.h"
#include "vorn/MemoryAccess.h"

#include <cstddef>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::memtest;

namespace {

constexpr uint64_t RamBase = 0x40000000;

// Runs commands by name against a space with one RAM and keeps the status, output and error text
// of the last run for the test to compare. The helpers fill and read memory directly, so the
// commands are checked against something other than themselves.
class MemoryAccessCommandsTest : public MemoryTest {
protected:
  void SetUp() override {
    MemoryTest::SetUp();
    Ms = space();
    vorn_Object *ram = memory("Ram", "ram0", RamSize);
    ASSERT_EQ(map(Ms, RamBase, RamSize, ram), 0);
  }

  /// Runs the global command \p name with \p args as named arguments.
  int run(const char *name, const std::vector<vorn_CmdArg> &args,
          bool checked = true) {
    // The only test that leaves out the object, address and data passes false for checked.
    CommandResult r = runGlobalCommand(&Interp, name, args, checked);
    Out = r.Out;
    Err = r.Err;
    return r.Status;
  }

  void fill(uint64_t at, uint8_t byte, size_t count) {
    std::vector<uint8_t> bytes(count, byte);
    // ASSERT needs a function returning void and leaves only this helper; the calling test goes on
    // after a failure.
    ASSERT_EQ(vorn_memoryWrite(Ms, at, bytes.data(), uint32_t(count), 0),
              int(count));
  }

  std::vector<uint8_t> bytesAt(uint64_t at, size_t count) {
    std::vector<uint8_t> bytes(count);
    EXPECT_EQ(vorn_memoryRead(Ms, bytes.data(), at, uint32_t(count), 0),
              int(count));
    return bytes;
  }

  vorn_CmdArg obj() { return objArg("obj", &Ms->Super); }

  // 2 MiB, so that the largest permitted read of 1 MiB fits with room to spare.
  static constexpr uint64_t RamSize = 0x200000;
  vorn_MemSpace *Ms = nullptr;
  std::string Out, Err;
};

//===----------------------------------------------------------------------===//
// memory-write
//===----------------------------------------------------------------------===//

TEST_F(MemoryAccessCommandsTest, WriteTable) {
  // -2 marks an option that is not passed, since -1 is itself one of the lengths under test.
  struct Case {
    const char *Name;
    int64_t Length; ///< -2: option absent
    int64_t Elemsize; ///< -2: option absent
    uint64_t Addr;
    uint64_t Data;
    int Status;
    std::string Err;
    std::vector<uint8_t> After; ///< the 8 bytes at Addr afterwards
  };
  const uint8_t E = 0xee;
  // The data bytes are taken from the low-order end, and the element size decides how they are
  // laid out. With bytes, 0x11223344 becomes 44 33 22 11. With one 16-bit unit only 0x3344 is used
  // and stored high byte first, 33 44. With a 32-bit unit memory reads 11 22 33 44. Rejected
  // writes must leave the fill untouched.
  const Case cases[] = {
      {"4 bytes by default, low-order first", -2, -2, RamBase, 0x11223344, 0,
       "", {0x44, 0x33, 0x22, 0x11, E, E, E, E}},
      {"2 bytes are the two lowest-order ones", 2, 0, RamBase, 0x11223344, 0,
       "", {0x44, 0x33, E, E, E, E, E, E}},
      {"a 16-bit unit", 2, 1, RamBase, 0x11223344, 0, "",
       {0x33, 0x44, E, E, E, E, E, E}},
      {"a 32-bit unit", 4, 2, RamBase, 0x11223344, 0, "",
       {0x11, 0x22, 0x33, 0x44, E, E, E, E}},
      {"8 bytes", 8, 0, RamBase, 0x0102030405060708, 0, "",
       {8, 7, 6, 5, 4, 3, 2, 1}},
      {"a 64-bit unit", 8, 3, RamBase, 0x0102030405060708, 0, "",
       {1, 2, 3, 4, 5, 6, 7, 8}},
      {"0 bytes write nothing", 0, 0, RamBase, 0x11223344, 0, "",
       {E, E, E, E, E, E, E, E}},
      {"9 bytes", 9, 0, RamBase, 1, 1,
       "cannot write datablocks larger than 8 bytes\n",
       {E, E, E, E, E, E, E, E}},
      {"a negative length", -1, 0, RamBase, 1, 1,
       "cannot write datablocks larger than 8 bytes\n",
       {E, E, E, E, E, E, E, E}},
      {"unmapped memory", 4, 0, 0x1000, 1, 1, "could not write memory\n", {}},
      {"an element size beyond 64 bits", 4, 4, RamBase, 1, 1,
       "invalid element size 4 (0 = u8, 1 = u16, 2 = u32, 3 = u64)\n",
       {E, E, E, E, E, E, E, E}},
      {"a partial unit", 3, 1, RamBase, 1, 1,
       "length 3 is not a multiple of the element size (2 bytes)\n",
       {E, E, E, E, E, E, E, E}},
      {"an unaligned unit", 4, 2, RamBase + 2, 1, 1,
       "address 0x40000002 is not aligned to the element size (4 bytes)\n",
       {E, E, E, E, E, E, E, E}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    // 16 bytes are filled although 8 are compared: the unaligned case starts at RamBase + 2 and
    // reads up to RamBase + 10.
    fill(RamBase, E, 16);
    std::vector<vorn_CmdArg> args = {obj(), intArg("addr", int64_t(c.Addr)),
                                     intArg("data", int64_t(c.Data))};
    if (c.Length != -2)
      args.push_back(intArg("length", c.Length));
    if (c.Elemsize != -2)
      args.push_back(intArg("elemsize", c.Elemsize));
    EXPECT_EQ(run("memory-write", args), c.Status);
    EXPECT_EQ(Err, c.Err);
    EXPECT_EQ(Out, "");
    // The row for unmapped memory has no expected bytes, because reading them back would fail too.
    if (!c.After.empty()) {
      EXPECT_EQ(bytesAt(c.Addr, 8), c.After);
    }
  }
}

TEST_F(MemoryAccessCommandsTest, WriteRefusesLengthBeforeLookingFurther) {
  // No object, address or data: the length alone decides.
  EXPECT_EQ(run("memory-write", {intArg("length", 9)}, false), 1);
  EXPECT_EQ(Err, "cannot write datablocks larger than 8 bytes\n");
}

TEST_F(MemoryAccessCommandsTest, WriteToAnObjectWithoutByteAccess) {
  vorn_Object *dev = &testDevice("dev0")->Super;
  EXPECT_EQ(run("wr", {objArg("obj", dev), intArg("addr", 0),
                       intArg("data", 1)}),
            1);
  // The user sees the same text as for unmapped memory; the actual reason stands only in the log.
  EXPECT_EQ(Err, "could not write memory\n");
  EXPECT_TRUE(logged("could not find interface memif"));
}

//===----------------------------------------------------------------------===//
// memory-read
//===----------------------------------------------------------------------===//

TEST_F(MemoryAccessCommandsTest, ReadRows) {
  // 13 characters and three zeros fill the first row; the last four bytes lie on either side of
  // the borders of the printable range. The literal's own terminating zero is not among the 20
  // bytes written.
  const uint8_t text[] = "Hello, world!\0\0\0\x1f\x20\x7e\x7f";
  ASSERT_EQ(vorn_memoryWrite(Ms, RamBase, text, 20, 0), 20);
  const std::string row0 =
      "040000000:  48656c6c 6f2c2077 6f726c64 21000000 : Hello, world!...\n";
  // Without a length the command reads 16 bytes, exactly one row.
  EXPECT_EQ(run("memory-read", {obj(), intArg("addr", RamBase)}), 0);
  EXPECT_EQ(Out, row0);
  EXPECT_EQ(run("x", {obj(), intArg("addr", RamBase), intArg("length", 20)}),
            0);
  // 0x20 and 0x7e print as themselves, 0x1f and 0x7f as dots. The short row is not padded before
  // its text column.
  EXPECT_EQ(Out, row0 + "040000010:  1f207e7f : . ~.\n");
  EXPECT_EQ(Err, "");
}

TEST_F(MemoryAccessCommandsTest, ReadElementsInHostOrder) {
  const uint8_t bytes[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  ASSERT_EQ(vorn_memoryWrite(Ms, RamBase, bytes, 8, 0), 8);
  struct Case {
    int64_t Elemsize;
    const char *Row;
  };
  // The row shows the bytes as they lie in the host buffer after a copy in the given unit. On a
  // little-endian host the unit 0x1122 lies there as 22 11, and with 8-byte units the whole row is
  // reversed. The text column follows the same order as the digits.
  const Case cases[] = {
      {0, "11223344 55667788 : .\"3DUfw."},
      {1, "22114433 66558877 : \".D3fU.w"},
      {2, "44332211 88776655 : D3\"..wfU"},
      {3, "88776655 44332211 : .wfUD3\"."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Elemsize);
    EXPECT_EQ(run("read", {obj(), intArg("addr", RamBase), intArg("length", 8),
                           intArg("elemsize", c.Elemsize)}),
              0);
    EXPECT_EQ(Out, std::string("040000000:  ") + c.Row + "\n");
  }
}

TEST_F(MemoryAccessCommandsTest, ReadFailures) {
  struct Case {
    const char *Name;
    uint64_t Addr;
    int64_t Length;
    int64_t Elemsize;
    std::string Err;
  };
  // The read past the end starts 8 bytes before the end of the RAM and fails as a whole, although
  // half of it is mapped. The length 4294967312 would become a valid 16 if it were cut to 32 bits,
  // so the range has to be checked on the full value.
  const Case cases[] = {
      {"a zero length reads nothing", RamBase, 0, 0, "error reading memory\n"},
      {"unmapped memory", 0x1000, 16, 0, "error reading memory\n"},
      {"past the end of the mapping", RamBase + RamSize - 8, 16, 0,
       "error reading memory\n"},
      {"a negative length", RamBase, -1, 0,
       "memory-read: length -1 is outside 1 to 1048576 bytes\n"},
      {"a length beyond a megabyte", RamBase, (1 << 20) + 1, 0,
       "memory-read: length 1048577 is outside 1 to 1048576 bytes\n"},
      {"a length that is 4 GiB as a 32-bit count", RamBase, 4294967296 + 16,
       0, "memory-read: length 4294967312 is outside 1 to 1048576 bytes\n"},
      {"an element size beyond 64 bits", RamBase, 16, 7,
       "invalid element size 7 (0 = u8, 1 = u16, 2 = u32, 3 = u64)\n"},
      {"a partial unit", RamBase, 6, 2,
       "length 6 is not a multiple of the element size (4 bytes)\n"},
      {"an unaligned unit", RamBase + 4, 16, 3,
       "address 0x40000004 is not aligned to the element size (8 bytes)\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(run("memory-read", {obj(), intArg("addr", int64_t(c.Addr)),
                                  intArg("length", c.Length),
                                  intArg("elemsize", c.Elemsize)}),
              1);
    EXPECT_EQ(Err, c.Err);
    // Nothing may be printed before the read is known to have succeeded.
    EXPECT_EQ(Out, "");
  }
}

TEST_F(MemoryAccessCommandsTest, ReadOfTheLargestLengthShowsAll) {
  // Marks the last row of the megabyte: 0xffff0 + 16 = 0x100000.
  fill(RamBase + 0xffff0, 0x41, 16);
  EXPECT_EQ(run("memory-read",
                {obj(), intArg("addr", RamBase), intArg("length", 1 << 20)}),
            0);
  EXPECT_EQ(Err, "");
  size_t lines = 0;
  for (char c : Out)
    lines += c == '\n';
  // 1048576 bytes at 16 to a row make 65536 rows, so nothing was cut off or left out.
  EXPECT_EQ(lines, 65536u);
  std::string last = "0400ffff0:  41414141 41414141 41414141 41414141 : "
                     "AAAAAAAAAAAAAAAA\n";
  // Keeps the subtraction in the next line from wrapping when the output is too short.
  ASSERT_GE(Out.size(), last.size());
  EXPECT_EQ(Out.substr(Out.size() - last.size()), last);
}

//===----------------------------------------------------------------------===//
// memory-translate
//===----------------------------------------------------------------------===//

/// What the fake translation answers, set by each test.
struct Translation {
  uint64_t Pa = 0;
  bool Fails = false;               ///< flags 1 for the address itself
  std::vector<uint64_t> Entries;    ///< entries of levels 0, 1, ...
  bool EveryLevelAnswers = false;   ///< an entry at every level asked for
  bool Identity = false;            ///< no MMU: every answer is the address
  bool AddsFailureBit = false;      ///< failure ORed into the request
  std::vector<uint32_t> Requests;   ///< the flags words received
};

// The translation function is a plain function pointer without room for test data, so its state
// lives here. It outlasts a test, which is why each setup resets it.
Translation &translation() {
  static Translation t;
  return t;
}

// Plays the processor's side of the protocol. Bit 1 of the flags asks for a table entry instead of
// a translation, and bits 4 to 7 give the level: 0x12 asks for the entry at level 1. On return the
// flags are 0 for an answer and have bit 0 set for a failure.
uint64_t fakeTranslate(void *, uint64_t va, uint32_t *flags) {
  Translation &t = translation();
  // Recorded before the answer overwrites the word, so tests can check the order and form of the
  // requests.
  t.Requests.push_back(*flags);
  if (t.Identity) {
    *flags = 0;
    return va;
  }
  if (!(*flags & 2)) {
    *flags = t.Fails ? 1 : 0;
    return t.Pa;
  }
  // Worked out while the request is still in the flags: a refused 0x32 comes back either as 0x33
  // or as 1. A caller must therefore test bit 0 and not compare with 1.
  uint32_t failed = t.AddsFailureBit ? *flags | 1 : 1;
  unsigned level = (*flags >> 4) & 0xf;
  if (t.EveryLevelAnswers) {
    *flags = 0;
    return 0x1000 + level;
  }
  // A level past the list ends the walk; with three entries that is level 3.
  if (level >= t.Entries.size()) {
    *flags = failed;
    return 0;
  }
  *flags = 0;
  return t.Entries[level];
}

class MemoryTranslateTest : public MemoryAccessCommandsTest {
protected:
  void SetUp() override {
    MemoryAccessCommandsTest::SetUp();
    // Clears the answers and recorded requests of the test before.
    translation() = Translation();
    Cpu = &testCpu(Ms, "cpu0", 0)->Head.Super.Super;
    cpuSlots()->translateAddress = fakeTranslate;
  }
  void TearDown() override {
    // Takes the function out again before the base fixture goes, so that it does not stay behind
    // in the interface slots.
    cpuSlots()->translateAddress = nullptr;
    MemoryAccessCommandsTest::TearDown();
  }

  int translate(uint64_t va) {
    return run("memory-translate",
               {objArg("cpu", Cpu), intArg("addr", int64_t(va))});
  }

  vorn_Object *Cpu = nullptr;
};

TEST_F(MemoryTranslateTest, PrintsTheAddressesAndTheEntriesOfTheWalk) {
  // The walk must stop in the same place for both ways of reporting failure.
  for (bool adds : {false, true}) {
    SCOPED_TRACE(adds ? "failure bit added to the request" : "flags set to 1");
    translation() = Translation();
    translation().Pa = 0x40001234;
    translation().Entries = {0x400000a1, 0x400010a1, 0x4000120e};
    translation().AddsFailureBit = adds;
    EXPECT_EQ(translate(0xf0001234), 0);
    EXPECT_EQ(Out, "va = 0xf0001234 pa = 0x040001234\n"
                   "Translation done using the following page table "
                   "entries:\n"
                   "Table entry: 0x400000a1\n"
                   "Table entry: 0x400010a1\n"
                   "Table entry: 0x4000120e\n");
    // One plain translation with flags 0, then entry requests for levels 0, 1 and 2, and the
    // refused one for level 3 that ends the walk. Nothing is asked after the refusal.
    EXPECT_EQ(translation().Requests,
              (std::vector<uint32_t>{0, 0x02, 0x12, 0x22, 0x32}));
  }
}

TEST_F(MemoryTranslateTest, WalkEndsForProcessorsWithoutTableWalk) {
  struct Case {
    const char *Name;
    bool Identity, EveryLevel;
    size_t Entries;
  };
  // Neither processor ever reports a failure, so the walk needs other ends. In the first case an
  // entry equal to the address counts as no entry, which gives 0. In the second the 4-bit level
  // runs from 0 to 15, which gives 16; going on would carry into the bits above the field.
  const Case cases[] = {
      {"no MMU: every answer is the address itself", true, false, 0},
      {"an entry at every level: the level field runs out", false, true, 16},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    translation() = Translation();
    translation().Pa = 0x2000;
    translation().Identity = c.Identity;
    translation().EveryLevelAnswers = c.EveryLevel;
    EXPECT_EQ(translate(0x2000), 0);
    size_t entries = 0;
    // Searching on from at + 1 finds each following occurrence and ends at npos when none is left.
    for (size_t at = Out.find("Table entry: "); at != std::string::npos;
         at = Out.find("Table entry: ", at + 1))
      ++entries;
    EXPECT_EQ(entries, c.Entries);
    // rfind with position 0 can match only at the start, so this checks the beginning of the
    // output whatever entries follow.
    EXPECT_EQ(Out.rfind("va = 0x00002000 pa = 0x000002000\n"
                        "Translation done using the following page table "
                        "entries:\n",
                        0),
              0u);
  }
}

TEST_F(MemoryTranslateTest, UntranslatableAddressIsLogged) {
  translation().Fails = true;
  EXPECT_EQ(translate(0xdead0000), 1);
  EXPECT_EQ(Out, "");
  EXPECT_TRUE(logged("Invalid va = 0xdead0000 to pa translation"));
  // Only the translation itself was asked for: after its failure no table entries may be
  // requested.
  EXPECT_EQ(translation().Requests, std::vector<uint32_t>{0});
}

TEST_F(MemoryTranslateTest, ObjectsThatAreNoProcessor) {
  // A memory space offers no processor interface, so the command names the object and stops before
  // translating.
  EXPECT_EQ(run("walk", {objArg("cpu", &Ms->Super), intArg("addr", 0)}), 1);
  EXPECT_EQ(Err, "'ms0' is not a valid cpu\n");
  // A processor interface without translation cannot be asked either.
  cpuSlots()->translateAddress = nullptr;
  // The fixture's processor is the same as in the other tests; only the empty slot makes it
  // invalid, and the command must notice that before calling it.
  EXPECT_EQ(translate(0), 1);
  EXPECT_EQ(Err, "'cpu0' is not a valid cpu\n");
}

} // namespace
