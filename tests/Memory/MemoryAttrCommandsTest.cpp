//===- MemoryAttrCommandsTest.cpp - Upset, faulty and user attributes -----===//
//
// The global attribute commands on a real memory space with RAM at
// 0x40000000 and a processor that counts the translation flushes each
// change causes.
//
//===----------------------------------------------------------------------===//

#include "GlobalCommandTestSupport.h"
#include "MemoryTestSupport.h"

#include "vorn/MemoryAccess.h"

#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::memtest;

namespace memory_attr_commands_test {
namespace {

// Sets, clears and lists the attribute bits kept for each byte address through the named commands,
// then compares the outcome with the attributes read directly from the memory space. Apart from
// the alias check, the tests issue their commands through run(), which returns the status, 0 for
// success and 1 for a refusal, and leaves the printed text in Out and Err. A refusal also puts an
// error line in Log, which errorsOn() picks out by object; loops over bad input therefore clear
// Log before each command. Marks a test needs beforehand are set with vorn_memorySetAttr(), so
// they do not depend on the commands under test.
constexpr uint64_t RamBase = 0x40000000;
constexpr uint64_t RamSize = 0x10000;

class MemoryAttrCommandsTest : public MemoryTest {
protected:
  void SetUp() override {
    MemoryTest::SetUp();
    Ms = space();
    Ram = memory("Ram", "ram0", RamSize);
    ASSERT_EQ(map(Ms, RamBase, RamSize, Ram), 0);
  }

  // Out and Err are replaced by each call, so a test must look at them before it runs the next
  // command.
  int run(const char *name, const std::vector<vorn_CmdArg> &args) {
    CommandResult r = runGlobalCommand(&Interp, name, args);
    Out = r.Out;
    Err = r.Err;
    return r.Status;
  }
  // Without an argument this names the memory space, the right kind of target; passing Ram gives a
  // target that the commands must refuse.
  vorn_CmdArg obj(vorn_Object *o = nullptr) {
    return objArg("obj", o ? o : &Ms->Super);
  }
  uint8_t attrAt(uint64_t addr) { return vorn_memoryGetAttrs(Ms, addr); }
  /// The attribute bytes of [from, from + count).
  std::vector<uint8_t> attrs(uint64_t from, unsigned count) {
    // Read one address at a time, so the vector shows exactly which bytes carry a mark, also
    // across a page boundary.
    std::vector<uint8_t> bytes;
    for (unsigned i = 0; i < count; ++i)
      bytes.push_back(attrAt(from + i));
    return bytes;
  }
  /// Error lines logged against \p object.
  std::vector<std::string> errorsOn(vorn_Object *object) const {
    std::vector<std::string> lines;
    // Both the object and the level must match, so warnings and messages about other objects
    // cannot upset a test that expects an exact list.
    for (const LogLine &line : Log)
      if (line.Object == object && line.Level == voLL_Error)
        lines.push_back(line.Text);
    return lines;
  }

  vorn_MemSpace *Ms = nullptr;
  vorn_Object *Ram = nullptr;
  std::string Out, Err;
};

TEST_F(MemoryAttrCommandsTest, SetAndClearCommandsChangeOnlyTheirBit) {
  struct Case {
    const char *Command;
    std::vector<vorn_CmdArg> Extra;
    uint8_t Bit;
  } cases[] = {
      {"memory-set-upset", {}, voMA_Upset},
      {"memory-set-faulty", {}, voMA_Faulty},
      {"memory-set-user", {intArg("num", 1)}, voMA_User1},
      {"memory-set-user", {intArg("num", 2)}, voMA_User2},
      {"memory-set-user", {intArg("num", 3)}, voMA_User3},
  };
  // Runs parallel to cases: clears[i] undoes what cases[i] set, so a new case needs an entry here
  // at the same index. The three user rows differ only in their "num" argument.
  const char *clears[] = {"memory-clear-upset", "memory-clear-faulty",
                          "memory-clear-user", "memory-clear-user",
                          "memory-clear-user"};
  uint64_t at = RamBase + 0x100;
  // Six bytes from at - 1 to at + 4 start with a breakpoint: the four to be marked and a neighbour
  // on each side. This shows both that the marks stay within their range and that other bits
  // survive.
  vorn_memorySetAttr(Ms, at - 1, 6, voMA_Break);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case &c = cases[i];
    SCOPED_TRACE(std::string(c.Command) + " " + std::to_string(c.Bit));
    std::vector<vorn_CmdArg> args = {obj()};
    args.insert(args.end(), c.Extra.begin(), c.Extra.end());
    args.push_back(intArg("addr", int64_t(at)));
    // Without "len" four bytes are marked, and no others.
    EXPECT_EQ(run(c.Command, args), 0);
    // The new bit is added to the breakpoint bit and does not replace it.
    uint8_t on = voMA_Break | c.Bit;
    EXPECT_EQ(attrs(at - 1, 6),
              (std::vector<uint8_t>{voMA_Break, on, on, on, on, voMA_Break}));
    // The same arguments, user number included, serve the clearing command.
    args[0] = obj();
    EXPECT_EQ(run(clears[i], args), 0);
    EXPECT_EQ(attrs(at - 1, 6), std::vector<uint8_t>(6, voMA_Break));
  }
}

TEST_F(MemoryAttrCommandsTest, LengthCoversTheWholeBlockAcrossPages) {
  // Five bytes from 0x40000ffe end at 0x40001002: two lie below the 4 KiB boundary and three above
  // it, so the range has to be handled in two pieces.
  uint64_t at = RamBase + 0xffe;
  EXPECT_EQ(run("seu", {obj(), intArg("addr", int64_t(at)), intArg("len", 5)}),
            0);
  // 8 is the upset bit; the zeros at both ends are the neighbours outside the range.
  EXPECT_EQ(attrs(at - 1, 7),
            (std::vector<uint8_t>{0, 8, 8, 8, 8, 8, 0}));
  // Clears 0x40000fff to 0x40001001, again across the boundary, and leaves the first and last
  // marked byte alone.
  EXPECT_EQ(run("seu-clear",
                {obj(), intArg("addr", int64_t(at + 1)), intArg("len", 3)}),
            0);
  EXPECT_EQ(attrs(at - 1, 7),
            (std::vector<uint8_t>{0, 8, 0, 0, 0, 8, 0}));
}

TEST_F(MemoryAttrCommandsTest, GetAttrsListsTheBitsInOrder) {
  // The number in the heading is hexadecimal without a prefix: upset 0x08 and faulty 0x10 give 18.
  // The names follow from the lowest bit to the highest, and a zero value is listed as "Empty".
  struct Case {
    uint8_t Bits;
    const char *Listing;
  } cases[] = {
      {0, "Attribute for address 0x40000010 is 0:\nEmpty\n"},
      {voMA_Upset | voMA_Faulty,
       "Attribute for address 0x40000010 is 18:\nUpset\nFaulty\n"},
      {voMA_Break | voMA_Faulty,
       "Attribute for address 0x40000010 is 11:\nBreak\nFaulty\n"},
      {0xff, "Attribute for address 0x40000010 is ff:\nBreak\nWatchRead\n"
             "WatchWrite\nUpset\nFaulty\nUser1\nUser2\nUser3\n"},
  };
  uint64_t at = RamBase + 0x10;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Listing);
    // All eight bits are cleared first, because each case uses the same address and would
    // otherwise keep the bits of the one before.
    vorn_memoryClearAttr(Ms, at, 1, vorn_MemoryAttr(0xff));
    if (c.Bits)
      vorn_memorySetAttr(Ms, at, 1, vorn_MemoryAttr(c.Bits));
    EXPECT_EQ(run("get-attr", {obj(), intArg("addr", int64_t(at))}), 0);
    EXPECT_EQ(Out, c.Listing);
    EXPECT_EQ(Err, "");
  }
}

TEST_F(MemoryAttrCommandsTest, FaultyOnABreakpointKeepsTheBreakpoint) {
  uint64_t at = RamBase + 0x40;
  vorn_memorySetAttr(Ms, at, 1, voMA_Break);
  // Break is 0x01 and faulty 0x10, so the listing below must show 11; a command that stored its
  // bit instead of adding it would show 10.
  EXPECT_EQ(run("meu", {obj(), intArg("addr", int64_t(at)), intArg("len", 1)}),
            0);
  EXPECT_EQ(run("memory-get-attrs", {obj(), intArg("addr", int64_t(at))}), 0);
  EXPECT_EQ(Out, "Attribute for address 0x40000040 is 11:\nBreak\nFaulty\n");
}

TEST_F(MemoryAttrCommandsTest, OnlyMemorySpacesAreAccepted) {
  struct Case {
    const char *Command;
    std::vector<vorn_CmdArg> Extra;
    const char *Error;
  } cases[] = {
      {"memory-set-upset", {}, "upset bits can only be set on memory spaces"},
      {"memory-set-faulty", {}, "faulty bits can only be set on memory spaces"},
      {"memory-clear-upset", {},
       "upset bits can only be cleared on memory spaces"},
      {"memory-clear-faulty", {},
       "faulty bits can only be cleared on memory spaces"},
      // The class comes before the number.
      {"memory-set-user", {intArg("num", 4)},
       "user bits can only be set on memory spaces"},
      {"memory-clear-user", {intArg("num", 1)},
       "user bits can only be cleared on memory spaces"},
      {"memory-get-attrs", {}, "attributes can only be read on memory spaces"},
  };
  // Marks beforehand make a wrongly accepted clear visible, as a wrongly accepted set would be.
  // Four bytes is the length the commands use without "len", and the fifth byte checked at the end
  // shows that nothing was added.
  vorn_memorySetAttr(Ms, RamBase, 4, voMA_Upset);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Command);
    Log.clear();
    std::vector<vorn_CmdArg> args = {obj(Ram)};
    args.insert(args.end(), c.Extra.begin(), c.Extra.end());
    args.push_back(intArg("addr", int64_t(RamBase)));
    EXPECT_EQ(run(c.Command, args), 1);
    EXPECT_EQ(errorsOn(Ram), std::vector<std::string>{c.Error});
    EXPECT_EQ(Out, "");
  }
  EXPECT_EQ(attrs(RamBase, 5),
            (std::vector<uint8_t>{8, 8, 8, 8, 0}));
}

TEST_F(MemoryAttrCommandsTest, UserNumbersOutsideOneToThreeAreRefused) {
  // The last value keeps only its low 32 bits, which are 5, and so is out of range like the
  // others.
  for (int64_t num : {int64_t(0), int64_t(4), int64_t(-1),
                      (int64_t(1) << 32) + 5}) {
    SCOPED_TRACE(num);
    for (const char *command : {"memory-set-user", "memory-clear-user"}) {
      Log.clear();
      EXPECT_EQ(run(command, {obj(), intArg("num", num),
                              intArg("addr", int64_t(RamBase))}),
                1);
      EXPECT_EQ(errorsOn(&Ms->Super),
                std::vector<std::string>{
                    "invalid user attribute number, valid numbers are 1-3"});
    }
  }
  // The number is read as a 32-bit integer: 2^32 + 1 is user bit 1.
  EXPECT_EQ(run("memory-set-user",
                {obj(), intArg("num", (int64_t(1) << 32) + 1),
                 intArg("addr", int64_t(RamBase)), intArg("len", 1)}),
            0);
  EXPECT_EQ(attrs(RamBase, 2), (std::vector<uint8_t>{voMA_User1, 0}));
}

TEST_F(MemoryAttrCommandsTest, RangesOutsideTheSpaceAreRefusedWhole) {
  // The first address outside the space: with 36 address bits, 0x1000000000.
  const uint64_t limit = uint64_t(1) << vorn_MemSpace::AddressBits;
  // Signed, since command arguments are; the command treats them as unsigned. An address of -4
  // becomes 2^64 - 4, and adding the length 8 wraps round to 4, so a check of the end address
  // alone would let it pass.
  struct Case {
    int64_t Addr, Len;
  } cases[] = {
      {int64_t(limit - 2), 4},  // runs past the end
      {int64_t(limit), 1},      // starts past the end
      {-4, 8},                  // wraps around
      {int64_t(RamBase), -1},   // a length of 2^64 - 1
  };
  for (const char *command : {"memory-set-upset", "memory-clear-faulty"}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(command) + " " + std::to_string(c.Addr));
      Log.clear();
      EXPECT_EQ(run(command, {obj(), intArg("addr", c.Addr),
                              intArg("len", c.Len)}),
                1);
      std::vector<std::string> errors = errorsOn(&Ms->Super);
      // One refused command gives one error, not one for each byte or page.
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_NE(errors[0].find("reaches beyond the 36-bit physical address "
                               "space"),
                std::string::npos)
          << errors[0];
    }
  }
  Log.clear();
  EXPECT_EQ(run("memory-get-attrs", {obj(), intArg("addr", int64_t(limit))}),
            1);
  EXPECT_EQ(Out, "");
  EXPECT_EQ(errorsOn(&Ms->Super).size(), 1u);
  // RamBase is where the range of length -1 began, so a command that marked bytes before it
  // noticed the bad end would show here.
  EXPECT_EQ(attrAt(RamBase), 0);
}

TEST_F(MemoryAttrCommandsTest, ZeroLengthAndClearingUnsetBitsChangeNothing) {
  // A length given as 0 means no bytes; it must not be taken for a missing "len", which stands for
  // four.
  EXPECT_EQ(run("memory-set-upset",
                {obj(), intArg("addr", int64_t(RamBase)), intArg("len", 0)}),
            0);
  EXPECT_EQ(attrAt(RamBase), 0);
  // Clearing bits that are not set succeeds quietly.
  EXPECT_EQ(run("memory-clear-upset", {obj(), intArg("addr", int64_t(RamBase))}),
            0);
  EXPECT_EQ(attrs(RamBase, 4), std::vector<uint8_t>(4, 0));
  EXPECT_TRUE(errorsOn(&Ms->Super).empty());
}

TEST_F(MemoryAttrCommandsTest, UnmappedAddressesAreSkipped) {
  // Nothing at all is mapped in the 16 MiB above the RAM's.
  uint64_t at = RamBase + 0xfffffe;
  EXPECT_EQ(run("memory-set-faulty",
                {obj(), intArg("addr", int64_t(at)), intArg("len", 4)}),
            0);
  // The range starts at 0x40fffffe. Its first two bytes share the RAM's 16 MiB and take the faulty
  // bit, 16, although the RAM itself ends at 0x4000ffff. The two from 0x41000000 on have nowhere
  // to keep one and stay 0, yet the command succeeds.
  EXPECT_EQ(attrs(at, 4), (std::vector<uint8_t>{16, 16, 0, 0}));
}

TEST_F(MemoryAttrCommandsTest, AliasesNameTheSameCommands) {
  struct Case {
    const char *Alias, *Name;
  } cases[] = {{"seu", "memory-set-upset"},      {"seu-set", "memory-set-upset"},
               {"meu", "memory-set-faulty"},     {"meu-set", "memory-set-faulty"},
               {"set-faulty", "memory-set-faulty"},
               {"get-attr", "memory-get-attrs"}, {"seu-clear", "memory-clear-upset"},
               {"meu-clear", "memory-clear-faulty"},
               {"clear-faulty", "memory-clear-faulty"}};
  // Compares the commands found, not their behaviour, so an alias must lead to the very same
  // command object.
  for (const Case &c : cases)
    EXPECT_EQ(cl::Command::findCommand(c.Alias), cl::Command::findCommand(c.Name))
        << c.Alias;
}

} // namespace
} // namespace memory_attr_commands_test
