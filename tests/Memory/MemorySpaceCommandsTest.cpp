//===- MemorySpaceCommandsTest.cpp - Class and global commands ------------===//

#include "MemoryTestSupport.h"

#include "vorn/DeviceIface.h"
#include "vorn/Memory/PageTable.h"
#include "vorn/Support/CommandLine/Command.h"

#include <map>

using namespace vorn;
using namespace vorn::memtest;

namespace {

// Runs commands the way the interpreter would and checks their status, their exact text and the
// state they leave in the memory space. Objects are built with create(), and machine() puts a
// space and a mapped RAM together for the tests that need a working address range. Commands on an
// object go through command() with the message read back by error(), while global() finds a
// command by name and captures both output streams. Many tests then read fields of vorn_MemSpace
// directly, so a change to those fields or to the wording of an output shows here.
class CommandsTest : public MemoryTest {
protected:
  /// "new" on a class object, as the interpreter runs "Class.new".
  vorn_Object *create(const char *cls, const char *name,
                      std::vector<vorn_CmdArg> args = {}) {
    // The name goes in front of a private copy of the list, so callers pass just the arguments
    // that differ from object to object.
    args.insert(args.begin(), textArg("name", name));
    vorn_Class *c = vorn_classForName(cls);
    // EXPECT is used because the fatal ASSERT macros return without a value and do not compile in
    // a function that returns a pointer.
    EXPECT_NE(c, nullptr);
    EXPECT_EQ(command(&c->Super, "new", args), 0) << error();
    // The command reports only a status, so the new object is found through its registered name.
    return vorn_objectForName(name);
  }

  /// ms0 with ram0 of 64 KiB mapped at 0x40000000, all by commands.
  vorn_Object *machine() {
    vorn_Object *ms = create("MemorySpace", "ms0");
    vorn_Object *ram = create("Ram", "ram0", {intArg("size", 0x10000)});
    // The interface argument carries the object together with its access interface. The length
    // equals the size of ram0, so the last mapped byte is 0x4000ffff.
    EXPECT_EQ(command(ms, "map",
                      {ifaceArg("iface", ram, accessOf(ram)),
                       intArg("addr", 0x40000000), intArg("length", 0x10000)}),
              0)
        << error();
    return ms;
  }

  // Returns the status of the command, or -2 when no command has that name, which keeps a missing
  // command apart from the -1 of a refused one. Text on stderr goes to err if given, text on
  // stdout to GlobalOut.
  int global(const char *name, const std::map<std::string, vorn_CmdArg> &args,
             std::string *err = nullptr) {
    cl::Command *cmd = cl::Command::findCommand(name);
    EXPECT_NE(cmd, nullptr) << name;
    if (!cmd)
      return -2;
    // Drops the message of an earlier command, so that what error() returns afterwards belongs to
    // this call.
    Interp.clearError();
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    int rc = cmd->invoke(&Interp, args, {});
    // Both streams must be flushed before the capture ends, or text still held in them would be
    // missing here and turn up in a later capture.
    outs().flush();
    errs().flush();
    GlobalOut = ::testing::internal::GetCapturedStdout();
    // Collected even when err is null: googletest allows one capture of a stream at a time, so one
    // left open would abort the next call.
    std::string text = ::testing::internal::GetCapturedStderr();
    if (err)
      *err = text;
    return rc;
  }

  static std::map<std::string, vorn_CmdArg>
  named(std::initializer_list<vorn_CmdArg> args) {
    std::map<std::string, vorn_CmdArg> out;
    // Keyed by the name inside the argument itself, so a second argument of the same name replaces
    // the first.
    for (const vorn_CmdArg &a : args)
      out[a.Name] = a;
    return out;
  }

  // Holds the stdout text of the latest global() call and is overwritten by the next one.
  std::string GlobalOut;
};

TEST_F(CommandsTest, AWordWrittenShowsInTheDumpAndTheMapInThePrint) {
  vorn_Object *ms = machine();
  // Neither length nor swap is given, so this also fixes the defaults: four bytes, with the high
  // byte 0x11 at the lowest address.
  ASSERT_EQ(command(ms, "write",
                    {intArg("addr", 0x40000000), intArg("value", 0x11223344)}),
            0)
      << error();
  std::string out;
  ASSERT_EQ(command(ms, "dump", {intArg("addr", 0x40000000)}, &out), 0)
      << error();
  // Without a length the dump covers sixteen bytes, and the address is padded to ten hex digits.
  EXPECT_EQ(out,
            "0040000000: 11 22 33 44 00 00 00 00 00 00 00 00 00 00 00 00\n");

  auto *object = static_cast<const vorn_ObjectIface *>(
      vorn_getInterface(ms, "ObjectIface", 0));
  ::testing::internal::CaptureStdout();
  // The print goes to the output stream and not into a command result, hence the capture around it
  // and the flush before it is read.
  object->printObject(ms);
  outs().flush();
  std::string printed = ::testing::internal::GetCapturedStdout();
  // End is the last address inside the mapping: 0x40000000 + 0x10000 - 1 = 0x4000ffff.
  EXPECT_EQ(printed,
            "Memory Space 'ms0'\n"
            "Start       End         Length  Unit  Endianness  Type  Object  "
            "Interface\n"
            "----------  ----------  ------  ----  ----------  ----  ------  "
            "---------\n"
            "0x40000000  0x4000ffff      64  KiB   Big         RAM   ram0    "
            "MemAccessIface\n");
}

TEST_F(CommandsTest, DumpLinesHoldSixteenBytes) {
  vorn_Object *ms = machine();
  std::string out;
  ASSERT_EQ(command(ms, "dump",
                    {intArg("addr", 0x40000010), intArg("length", 20)}, &out),
            0);
  // Twenty bytes make one full line and a rest of four. The short line ends after its last byte,
  // without padding.
  EXPECT_EQ(out,
            "0040000010: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
            "0040000020: 00 00 00 00\n");
}

TEST_F(CommandsTest, DumpAndWriteRefuseBadArguments) {
  vorn_Object *ms = machine();
  // Swap is tried just outside both ends, at -1 and 4, since 0, 2 and 3 are accepted by other
  // tests. Length 16 is a power of two and so gets past the check that stops 3, to be refused for
  // its size. 4294967295 is -1 shown as an unsigned 32-bit number; the two-byte write fails at the
  // same address with a message that has no code.
  struct Case {
    const char *Command;
    std::vector<vorn_CmdArg> Args;
    std::string Error;
  } cases[] = {
      {"dump", {intArg("addr", 0x40000000), intArg("swap", 4)},
       "Swap argument invalid."},
      {"dump", {intArg("addr", 0x40000000), intArg("swap", -1)},
       "Swap argument invalid."},
      {"dump", {intArg("addr", 0x40000000), intArg("length", 1ll << 40)},
       "Dump length 1099511627776 is outside 0 to 67108864 bytes (64 MiB)."},
      {"dump", {intArg("addr", 0x30000000)}, "Could not read memory."},
      {"write", {intArg("addr", 0x40000000), intArg("value", 1),
                 intArg("length", 3)},
       "Could not write non power of 2 size."},
      {"write", {intArg("addr", 0x40000000), intArg("value", 1),
                 intArg("length", 16)},
       "Cannot write more than 8 bytes."},
      {"write", {intArg("addr", 0x40000000), intArg("value", 1),
                 intArg("swap", 7)},
       "Swap argument invalid."},
      {"write", {intArg("addr", 0x30000000), intArg("value", 1)},
       "Could not write memory (4294967295)."},
      {"write", {intArg("addr", 0x30000000), intArg("value", 1),
                 intArg("length", 2)},
       "Could not write memory."},
      {"unmap", {intArg("addr", 0x70000000), intArg("length", 0x1000)},
       "Could not unmap range"},
      {"inject-read", {intArg("va", 0x40000000), intArg("size", 4)},
       "Bad size 4, must be in range [0, 3]"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Error);
    // Not fatal, so one wrong message does not hide the cases after it.
    EXPECT_EQ(command(ms, c.Command, c.Args), -1);
    EXPECT_EQ(error(), c.Error);
  }
}

TEST_F(CommandsTest, WritesOfEveryWidthLandInTargetOrder) {
  vorn_Object *ms = machine();
  // Row is the whole dump line expected after the write. Swap 0 on a four-byte value stores the
  // low byte first, so 0x11223344 reads back as 44 33 22 11, while the rows with swap 2 or 3 keep
  // the high byte first.
  struct Case {
    int64_t Length, Swap;
    uint64_t Value;
    std::string Row;
  } cases[] = {
      {1, 2, 0xab, "0040000000: ab 00 00 00 00 00 00 00\n"},
      {2, 2, 0xabcd, "0040000000: ab cd 00 00 00 00 00 00\n"},
      {4, 0, 0x11223344, "0040000000: 44 33 22 11 00 00 00 00\n"},
      {8, 3, 0x1122334455667788ull, "0040000000: 11 22 33 44 55 66 77 88\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Length);
    // Clears all eight bytes first. Otherwise the zeros expected behind a narrow value could be
    // hidden by bytes from an earlier row.
    ASSERT_EQ(command(ms, "write",
                      {intArg("addr", 0x40000000), intArg("length", 8),
                       intArg("swap", 3), intArg("value", 0)}),
              0);
    ASSERT_EQ(command(ms, "write",
                      {intArg("addr", 0x40000000), intArg("length", c.Length),
                       intArg("swap", c.Swap), intArg("value", int64_t(c.Value))}),
              0)
        << error();
    std::string out;
    // The dump is given no swap in any row, so a difference in byte order can come from the write
    // alone.
    ASSERT_EQ(command(ms, "dump",
                      {intArg("addr", 0x40000000), intArg("length", 8)}, &out),
              0);
    EXPECT_EQ(out, c.Row);
  }
}

TEST_F(CommandsTest, AttributesByName) {
  vorn_Object *ms = machine();
  // The cast relies on the vorn_Object standing at the start of vorn_MemSpace.
  auto *space = reinterpret_cast<vorn_MemSpace *>(ms);
  ASSERT_EQ(command(ms, "set-attr",
                    {intArg("addr", 0x40000100), intArg("length", 4),
                     textArg("attr", "watchwrite")}),
            0);
  for (uint64_t a = 0x40000100; a < 0x40000104; ++a)
    EXPECT_EQ(spaceIface(space)->getMemAttrs(space, a), voMA_WatchWrite);
  // The first byte past the range: 0x40000100 plus 4 covers up to 0x40000103, and the attribute is
  // not rounded up to a larger unit.
  EXPECT_EQ(spaceIface(space)->getMemAttrs(space, 0x40000104), 0u);
  // An unknown attribute name is not refused. The command succeeds and the byte gets voMA_Upset,
  // as checked below.
  ASSERT_EQ(command(ms, "set-attr",
                    {intArg("addr", 0x40000200), intArg("length", 1),
                     textArg("attr", "nonsense")}),
            0);
  EXPECT_EQ(spaceIface(space)->getMemAttrs(space, 0x40000200), voMA_Upset);
  ASSERT_EQ(command(ms, "clear-attr",
                    {intArg("addr", 0x40000100), intArg("length", 4),
                     textArg("attr", "watchwrite")}),
            0);
  EXPECT_EQ(spaceIface(space)->getMemAttrs(space, 0x40000100), 0u);
}

TEST_F(CommandsTest, ResetVectorsSurviveAColdReset) {
  vorn_Object *ms = create("MemorySpace", "ms0");
  vorn_Object *rom = create("Rom", "rom0", {intArg("size", 0x1000)});
  vorn_Object *ram = create("Ram", "ram0", {intArg("size", 0x1000)});
  // The reset argument marks this mapping as one to keep. The RAM mapped next goes without it and
  // serves as the counterpart.
  ASSERT_EQ(command(ms, "map",
                    {ifaceArg("iface", rom, accessOf(rom)), intArg("addr", 0),
                     intArg("length", 0x1000), intArg("reset", 1)}),
            0);
  ASSERT_EQ(command(ms, "map",
                    {ifaceArg("iface", ram, accessOf(ram)),
                     intArg("addr", 0x1000), intArg("length", 0x1000)}),
            0);
  auto *reset = static_cast<const vorn_ResetIface *>(
      vorn_getInterface(ms, "ResetIface", 0));
  // The second argument picks the kind of reset: 0 is the cold one, which takes away mappings that
  // are not reset vectors.
  reset->reset(ms, 0);
  auto *space = reinterpret_cast<vorn_MemSpace *>(ms);
  EXPECT_NE(space->mapFor(0), nullptr);
  EXPECT_EQ(space->mapFor(0x1000), nullptr);
}

TEST_F(CommandsTest, InjectedTransactionsHaveNoInitiator) {
  vorn_Object *ms = machine();
  TestDevice *dev = testDevice("dev0");
  ASSERT_EQ(map(reinterpret_cast<vorn_MemSpace *>(ms), 0x80000000, 0x100,
                &dev->Super),
            0);
  std::string out;
  // The two addresses differ on purpose: pa selects the device, and va is merely passed along with
  // the transaction.
  ASSERT_EQ(command(ms, "inject-write",
                    {intArg("va", 0x1000), intArg("pa", 0x80000010),
                     intArg("value", 0x42), intArg("size", 1)},
                    &out),
            0);
  ASSERT_EQ(dev->Seen.size(), 1u);
  EXPECT_EQ(dev->Seen[0].Va, 0x1000u);
  // The offset comes from the physical address: 0x80000010 less the mapping's base 0x80000000 is
  // 0x10.
  EXPECT_EQ(dev->Seen[0].Offset, 0x10u);
  EXPECT_EQ(dev->Seen[0].Value, 0x42u);
  EXPECT_EQ(dev->Seen[0].Size, 1u);
  EXPECT_EQ(dev->Seen[0].Initiator, nullptr);
  EXPECT_EQ(dev->Seen[0].InitiatorType, voIT_Unknown);
  // A write that succeeds prints nothing.
  EXPECT_EQ(out, "");

  // Unmapped, without an initiator: the access fails as any other would.
  ASSERT_EQ(command(ms, "inject-read", {intArg("va", 0x30000000)}, &out), 0);
  EXPECT_EQ(out, "Read transaction resulted in the failed flag being set\n");

  // A device that fails the access: the message, and success.
  dev->SetFlags = voMT_Failed;
  ASSERT_EQ(command(ms, "inject-read", {intArg("va", 0x80000000)}, &out), 0);
  EXPECT_EQ(out, "Read transaction resulted in the failed flag being set\n");
}

TEST_F(CommandsTest, StatisticsAndSwitches) {
  vorn_Object *ms = machine();
  auto *space = reinterpret_cast<vorn_MemSpace *>(ms);
  // Two counters far apart get different values, so a label paired with the wrong counter shows up
  // in the text.
  space->Stats[voMS_CodeWrites] = 7;
  space->Stats[voMS_LockTime] = 9;
  std::string out;
  ASSERT_EQ(command(ms, "pstat", {}, &out), 0);
  EXPECT_EQ(out, "Code Writes: 7\n"
                 "Self Modifying Code Writes: 0\n"
                 "I/O Reads: 0\n"
                 "I/O Writes: 0\n"
                 "Accumulated I/O Read Time: 0\n"
                 "Accumulated I/O Write Time: 0\n"
                 "Locks Taken: 0\n"
                 "Accumulated Locking Time: 9\n");

  // The rows run in order on one space, and rows for the same field alternate between 1 and 0.
  // Each row after the first of its field must therefore really change the value. NoRemapping is
  // stored negated, so disabling the support sets it to 1.
  struct Case {
    const char *Command;
    uint8_t *Field;
    uint8_t Value;
  } cases[] = {
      {"disable-remapping-support", &space->NoRemapping, 1},
      {"enable-remapping-support", &space->NoRemapping, 0},
      {"enable-spinlocks", &space->DeviceLock.UseSpinLocks, 1},
      {"disable-spinlocks", &space->DeviceLock.UseSpinLocks, 0},
      {"enable-experimental-spinlocks", &space->DeviceLock.UseSpinLocks, 1},
      {"enable-io-perf", &space->CollectIoPerf, 1},
      {"disable-io-perf", &space->CollectIoPerf, 0},
      {"enable-experimental-io-perf", &space->CollectIoPerf, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Command);
    ASSERT_EQ(command(ms, c.Command, {}), 0);
    EXPECT_EQ(*c.Field, c.Value);
  }

  // The count goes far beyond the sixteen 4 KiB pages that ram0 covers.
  ASSERT_EQ(command(ms, "validate-cfm-crc", {}, &out), 0);
  EXPECT_EQ(out, "CRC validation succeeded for all 4096 pages\n");

  TestDevice *dev = testDevice("dev0");
  // Called with nothing but the device, each of the two commands switches on both the read and the
  // write flag.
  ASSERT_EQ(command(ms, "trace-accesses", {objArg("device", &dev->Super)}), 0);
  ASSERT_EQ(command(ms, "io-break", {objArg("device", &dev->Super)}), 0);
  EXPECT_TRUE(dev->Super.TraceMemoryReads && dev->Super.TraceMemoryWrites);
  EXPECT_TRUE(dev->Super.BreakOnMemoryRead && dev->Super.BreakOnMemoryWrite);
}

TEST_F(CommandsTest, NewTakesTheProcessorCount) {
  vorn_Object *ms = create("MemorySpace", "ms0", {intArg("processor-count", 2)});
  ASSERT_NE(ms, nullptr);
  EXPECT_EQ(vorn_getValueU32(ms, "config.processorCount", 0), 2u);
  // The per-processor table must have as many entries as the configured count, at creation and
  // after a later change of the value.
  EXPECT_EQ(reinterpret_cast<vorn_MemSpace *>(ms)->irToPage.size(), 2u);
  vorn_writeValueU32(ms, "config.processorCount", 3, 0);
  EXPECT_EQ(reinterpret_cast<vorn_MemSpace *>(ms)->irToPage.size(), 3u);

  vorn_Class *c = vorn_classForName("MemorySpace");
  // Run directly and not through create(), which expects success. A count of zero is refused.
  EXPECT_EQ(command(&c->Super, "new",
                    {textArg("name", "ms1"), intArg("processor-count", 0)}),
            -1);
  // The failed creation must leave no half-made object behind under its name.
  EXPECT_EQ(vorn_objectForName("ms1"), nullptr);
}

TEST_F(CommandsTest, MemoryMapMapsAnObjectOrAnInterface) {
  vorn_Object *ms = create("MemorySpace", "ms0");
  vorn_Object *ram = create("Ram", "ram0", {intArg("size", 0x1000)});
  vorn_Object *rom = create("Rom", "rom0", {intArg("size", 0x1000)});
  auto *space = reinterpret_cast<vorn_MemSpace *>(ms);

  std::string err;
  // This message arrives on stderr, so it is read through err and not through error().
  EXPECT_EQ(global("memory-map",
                   named({intArg("addr", 0), intArg("length", 0x1000),
                          objArg("memspace", ms)}),
                   &err),
            -1);
  EXPECT_EQ(err, "no object or interface given\n");

  // With both, the object's own MemAccessIface wins.
  EXPECT_EQ(global("map", named({intArg("addr", 0), intArg("length", 0x1000),
                                 objArg("memspace", ms), objArg("object", ram),
                                 ifaceArg("iface", rom, accessOf(rom)),
                                 intArg("cacheable", 1)})),
            0);
  ASSERT_NE(space->mapFor(0), nullptr);
  EXPECT_EQ(space->mapFor(0)->Object, ram);
  // The cacheable argument ends up as a flag of the map entry, with no other flag set beside it.
  EXPECT_EQ(space->MapEntries[0].Flags, uint32_t(voMT_Cacheable));

  EXPECT_EQ(global("memory-map",
                   named({intArg("addr", 0x1000), intArg("length", 0x1000),
                          objArg("memspace", ms),
                          ifaceArg("iface", rom, accessOf(rom))})),
            0);
  // With an interface alone, the object that came with the interface is the one mapped.
  EXPECT_EQ(space->mapFor(0x1000)->Object, rom);

  // Only a memory space can be mapped into.
  EXPECT_EQ(global("memory-map",
                   named({intArg("addr", 0), intArg("length", 0x1000),
                          objArg("memspace", ram), objArg("object", rom)})),
            -1);
  EXPECT_EQ(error(), "'ram0' is not a memory space");

  // An object without MemAccessIface.
  vorn_Object *cpu = vorn_createObject("TestCpu", "cpu0", nullptr);
  EXPECT_EQ(global("memory-map",
                   named({intArg("addr", 0x2000), intArg("length", 0x1000),
                          objArg("memspace", ms), objArg("object", cpu)})),
            -1);
  EXPECT_TRUE(logged("Could not get 'MemAccessIface'"));
}

TEST_F(CommandsTest, IrDumpCreatesArraysAndNamesTheirEntries) {
  vorn_Object *ms = machine();
  auto *space = reinterpret_cast<vorn_MemSpace *>(ms);
  // No processor has fetched from this page yet, so the array checked below is made by the dump
  // itself.
  ASSERT_EQ(global("memory-ir-dump",
                   named({objArg("memspace", ms), intArg("addr", 0x40000000)})),
            0);
  Page *page = space->pageFor(0x40000000);
  ASSERT_NE(page->irArray(0, 0), nullptr);
  char expected[96];
  // The second number is the host address of the entry, different in each run, so the expected
  // line is built from the real pointer. An entry not yet filled in prints as unknown.
  std::snprintf(expected, sizeof expected, "0x40000000: 0x%lx: unknown, 0x0\n",
                (unsigned long)reinterpret_cast<uintptr_t>(page->irArray(0, 0)));
  EXPECT_EQ(GlobalOut, expected);

  // Gives every pseudo operation a handler value of its own from 100 up, by which the dump can
  // tell them apart.
  for (unsigned k = 0; k < PseudoOpCount; ++k)
    space->PseudoOpHandlers[0][k] = 100 + k;
  ext_ir_t *ir = page->irArray(0, 0);
  // Entries stand for four-byte words, so index 1 belongs to 0x40000004, where the dump below
  // starts. Its count of 4 reaches index 4.
  ir[1] = ext_ir_t{{100 + PseudoIdle, 3}, 0};
  ir[2] = ext_ir_t{{100 + PseudoTrampoline, 1}, 0xabc};
  ir[3] = ext_ir_t{{100 + PseudoAttribCheck, 0}, 0};
  // 55 lies below the handler values set above, so it matches no pseudo operation and prints as a
  // plain instruction, 0x37 in hex.
  ir[4] = ext_ir_t{{55, 0x99}, 0};
  ASSERT_EQ(global("memory-ir-dump",
                   named({objArg("memspace", ms), intArg("addr", 0x40000004),
                          intArg("count", 4)})),
            0);
  std::vector<std::string> tails = {"/0x6c: idle 0x3\n",
                                    ": trampoline, 0x1, 0xabc\n",
                                    ": attrib-check 0x0\n",
                                    ": instr 0x37, 0x99\n"};
  size_t from = 0;
  for (const std::string &tail : tails) {
    SCOPED_TRACE(tail);
    // Each search starts behind the previous match, so the lines must also come in address order.
    size_t found = GlobalOut.find(tail, from);
    ASSERT_NE(found, std::string::npos) << GlobalOut;
    from = found + tail.size();
  }

  // No page table: nothing printed.
  ASSERT_EQ(global("memory-ir-dump",
                   named({objArg("memspace", ms), intArg("addr", 0x20000000)})),
            0);
  EXPECT_EQ(GlobalOut, "");
  // A processor number the space does not have is an error, unlike the address without a page
  // table above, which succeeds with no output.
  EXPECT_EQ(global("memory-ir-dump",
                   named({objArg("memspace", ms), intArg("addr", 0x40000000),
                          intArg("cpu", 9)})),
            -1);
}

} // namespace
