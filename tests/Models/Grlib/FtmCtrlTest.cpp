//===- FtmCtrlTest.cpp - Configuration registers and EDAC errors ----------===//
//
// The error tests use "FtmTrapCpu", a processor whose raiseTrap records the
// trap and leaves the access with a longjmp, as a real processor's does,
// and "FtmStubStat", a statistics device that records what reaches it. The
// system tests run accesses through a real memory space and RAM with the
// AHB status register as the statistics device.
//
//===----------------------------------------------------------------------===//

#include "GrlibTestSupport.h"

#include "../../Support/MemoryPluginOnce.h"

#include "vorn/Memory/MemorySpace.h"

#include <csetjmp>

namespace vorn {
namespace grlibtest::ftm_ctrl {
namespace {

// Byte offsets from the controller's base, handed to the read and write helpers as word addresses.
enum : uint64_t { Mcfg1 = 0x00, Mcfg2 = 0x04, Mcfg3 = 0x08, Mcfg4 = 0x0C };
// MCFG3 enable bits. By the table in ErrorsCountByArea, PromEdac governs addresses below
// 0x20000000 and RamEdac those from 0x40000000 up to 0x7FFFFFFF.
enum : uint32_t { PromEdac = 0x100, RamEdac = 0x200 };

// Points at the jump buffer in the running trappedOut() frame and is null outside it, so a trap
// raised with no access under way is recorded and then simply returns.
std::jmp_buf *Landing = nullptr;

struct TrapCpu : test::RecordingCpu {};

// Records before jumping, because longjmp does not come back and the trace is what traps() later
// compares.
void trapOut(void *Obj, int Trap) {
  test::RecordingCpu::of(Obj)->record("raiseTrap", {uint64_t(Trap)});
  if (Landing)
    std::longjmp(*Landing, 1);
}

// Copies the recording interface and replaces one slot, so other processor calls still go to the
// recorder. The function-local static is filled once and outlives the registration that keeps its
// address.
vorn_CpuIface &trapCpuIface() {
  static vorn_CpuIface iface = [] {
    vorn_CpuIface i = test::recordingCpuIface();
    i.raiseTrap = trapOut;
    return i;
  }();
  return iface;
}
// Starts out empty; registerStubsOnce() fills in the Cpu slot before it hands the table to
// vorn_setVTable.
vorn_CpuVTable TrapCpuVTable = {nullptr, nullptr, nullptr, nullptr, nullptr};

vorn_Object *createTrapCpu(const char *, int32_t, const vorn_CreateArg *) {
  return (new TrapCpu())->obj();
}
void disposeTrapCpu(void *Obj) { delete static_cast<TrapCpu *>(Obj); }

// Super has to stay the first member: the object system holds a pointer to Super, while record(),
// disposeStat() and build() cast that same address to StubStat.
struct StubStat {
  vorn_Object Super;
  std::vector<std::string> Seen; ///< "fetch 0x40001000"
};

// Pads the address to eight hex digits, so 0x100 is stored as "0x00000100" and expected strings
// must be written that way. The buffer also holds a full 16-digit address.
void record(void *Obj, const char *What, const vorn_MemTransaction *Mt) {
  char text[64];
  std::snprintf(text, sizeof text, "%s 0x%08llx", What,
                static_cast<unsigned long long>(Mt->Pa));
  static_cast<StubStat *>(Obj)->Seen.push_back(text);
}
// Filled by position: fetch, read, write, then four unused slots. The write slot records too, so
// that a write wrongly forwarded by the controller would show up in Seen.
vorn_MemAccessIface StubStatIface = {
    [](void *O, vorn_MemTransaction *Mt) { record(O, "fetch", Mt); },
    [](void *O, vorn_MemTransaction *Mt) { record(O, "read", Mt); },
    [](void *O, vorn_MemTransaction *Mt) { record(O, "write", Mt); },
    nullptr, nullptr, nullptr, nullptr};

vorn_Object *createStat(const char *, int32_t, const vorn_CreateArg *) {
  return &(new StubStat())->Super;
}
void disposeStat(void *Obj) { delete static_cast<StubStat *>(Obj); }

// SetUp() comes here before each test, but the classes are registered once per process, hence the
// static flag. The assertions return from this function alone, so the caller wraps it in
// ASSERT_NO_FATAL_FAILURE.
void registerStubsOnce() {
  static bool done = false;
  if (done)
    return;
  // Set before the steps that can fail: after a failed first attempt, later tests do not try to
  // register the classes again.
  done = true;
  ASSERT_NO_FATAL_FAILURE(test::loadMemoryPluginOnce(VORN_MEMORY_PLUGIN_DIR));
  vorn_Class *cpu = vorn_registerClass("FtmTrapCpu", createTrapCpu,
                                       disposeTrapCpu);
  ASSERT_NE(cpu, nullptr);
  // FtmStubStat gets no such call. OnlyProcessorsTrapAndTheyDoSoWithoutStatistics relies on that
  // difference when a statistics device poses as a processor.
  vorn_qualifyAsCpu(cpu);
  TrapCpuVTable.Cpu = &trapCpuIface();
  vorn_addInterface(cpu, "CpuIface", "CpuIface", &trapCpuIface(), 0, "");
  vorn_setVTable(cpu, &TrapCpuVTable);
  vorn_Class *stat = vorn_registerClass("FtmStubStat", createStat, disposeStat);
  ASSERT_NE(stat, nullptr);
  vorn_addInterface(stat, "MemAccessIface", "MemAccessIface", &StubStatIface,
                    0, "");
}

/// Runs one access; true when the processor trapped out of it.
bool trappedOut(void (*Op)(void *, vorn_MemTransaction *), void *Obj,
                vorn_MemTransaction *Mt) {
  std::jmp_buf landing;
  // The buffer lives in this frame, so Landing may point to it only until this function returns.
  // Both exits below set it back to null.
  Landing = &landing;
  // setjmp gives 0 when called directly, and the access below runs. When trapOut() jumps, it
  // appears to return again with 1, and whatever the access had left to do is skipped.
  if (setjmp(landing)) {
    Landing = nullptr;
    return true;
  }
  Op(Obj, Mt);
  Landing = nullptr;
  return false;
}

enum class Op { Fetch, Read, Write };

class FtmCtrlTest : public GrlibTest {
protected:
  // Registers the classes but creates no objects. Tests call build() themselves, some of them once
  // per table row.
  void SetUp() override {
    GrlibTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(registerStubsOnce());
  }

  // Replaces the three pointers with fresh objects, so Seen and the processor's trace start empty.
  // The statistics device is left unconnected, which lets a test check the controller without one.
  void build() override {
    Ctrl = create("FtmCtrl", "ftmctrl0");
    Cpu = static_cast<TrapCpu *>(
        test::RecordingCpu::of(create("FtmTrapCpu", "cpu0")));
    Stat = reinterpret_cast<StubStat *>(create("FtmStubStat", "stat0"));
  }
  // The interface names are parameters because the targets differ: the stub takes both kinds of
  // error through its single MemAccessIface, while AhbStat has a separate interface for each kind.
  void connectStats(vorn_Object *To, const char *Correctable,
                    const char *Uncorrectable) {
    ASSERT_EQ(vorn_connect(Ctrl, "statCorrectable", To, Correctable), 0);
    ASSERT_EQ(vorn_connect(Ctrl, "statUncorrectable", To, Uncorrectable), 0);
  }
  // Uses EXPECT because the fatal ASSERT macros need a function returning void. The name in the
  // message tells which lookup failed.
  static vorn_MemAccessIface *iface(vorn_Object *Obj, const char *Name) {
    auto *i =
        static_cast<vorn_MemAccessIface *>(vorn_getInterface(Obj, Name, 0));
    EXPECT_NE(i, nullptr) << Name;
    return i;
  }
  // Returns one of the interface's function pointers. Whatever is neither Fetch nor Read selects
  // write.
  static void (*opOf(vorn_MemAccessIface *I, Op K))(void *,
                                                    vorn_MemTransaction *) {
    return K == Op::Fetch ? I->fetch : K == Op::Read ? I->read : I->write;
  }
  // Marks the transaction as coming from Cpu, so build() must have run first. The size is a power
  // of two: the default 2 means 4 bytes, and 0 means a single byte.
  vorn_MemTransaction cpuAccess(uint64_t Pa, uint64_t Value = 0,
                                unsigned SizeLog2 = 2) {
    vorn_MemTransaction mt = transaction(Pa, SizeLog2, Value);
    mt.InitiatorType = voIT_Cpu;
    mt.Initiator = Cpu->obj();
    return mt;
  }
  /// Hands a processor access at Pa to one of the controller's error
  /// interfaces; true when it trapped out.
  bool error(const char *Iface, Op K, uint64_t Pa) {
    vorn_MemTransaction mt = cpuAccess(Pa);
    return trappedOut(opOf(iface(Ctrl, Iface), K), Ctrl, &mt);
  }
  // Gives the whole trace since the processor was created, not just the last access.
  std::vector<std::string> traps() const { return Cpu->trace(); }

  vorn_Object *Ctrl = nullptr;
  TrapCpu *Cpu = nullptr;
  StubStat *Stat = nullptr;
};

// The same two names serve for the controller's interfaces and for AhbStat's, which is why the
// system fixture can pass them to connectStats() as well.
constexpr const char *Upset = "CorrectableErrorIface";
constexpr const char *Faulty = "UncorrectableErrorIface";

// An error counts when the EDAC enable of its area is set; outside PROM and RAM it counts with
// both bits clear. A counted read or fetch is forwarded, and if uncorrectable it also traps: 41
// for a read, 33 for a fetch.
TEST_F(FtmCtrlTest, ErrorsCountByArea) {
  using Strings = std::vector<std::string>;
  // The addresses sit on the area edges: 0x1FFFFFFC is the last PROM word, 0x20000000 starts I/O,
  // 0x3FFFFFFC lies just below RAM, 0x40000000 and 0x7FFFFFFC are the first and last RAM words,
  // and 0x80000000 is just above.
  struct Case {
    const char *Name;
    uint32_t Mcfg3Value;
    const char *Iface;
    Op Kind;
    uint64_t Pa;
    Strings Forwarded;
    Strings Traps;
  } cases[] = {
      {"faulty RAM read, RAM EDAC off", 0, Faulty, Op::Read, 0x40001000, {},
       {}},
      {"faulty RAM read, RAM EDAC on", RamEdac, Faulty, Op::Read, 0x40001000,
       {"read 0x40001000"}, {"raiseTrap 41"}},
      {"faulty RAM fetch, only PROM EDAC on", PromEdac, Faulty, Op::Fetch,
       0x40001000, {}, {}},
      {"faulty last RAM word, RAM EDAC off", PromEdac, Faulty, Op::Read,
       0x7FFFFFFC, {}, {}},
      {"faulty PROM fetch, PROM EDAC on", PromEdac, Faulty, Op::Fetch,
       0x00000100, {"fetch 0x00000100"}, {"raiseTrap 33"}},
      {"faulty last PROM word, only RAM EDAC on", RamEdac, Faulty, Op::Fetch,
       0x1FFFFFFC, {}, {}},
      {"faulty I/O read, EDAC off", 0, Faulty, Op::Read, 0x20000010,
       {"read 0x20000010"}, {"raiseTrap 41"}},
      {"faulty word between I/O and RAM", 0, Faulty, Op::Fetch, 0x3FFFFFFC,
       {"fetch 0x3ffffffc"}, {"raiseTrap 33"}},
      {"faulty word above RAM", 0, Faulty, Op::Read, 0x80000000,
       {"read 0x80000000"}, {"raiseTrap 41"}},
      {"upset RAM read, RAM EDAC off", 0, Upset, Op::Read, 0x40000000, {}, {}},
      {"upset RAM fetch, RAM EDAC on", RamEdac, Upset, Op::Fetch, 0x40000000,
       {"fetch 0x40000000"}, {}},
      {"upset PROM read, PROM EDAC on", PromEdac, Upset, Op::Read, 0x00000008,
       {"read 0x00000008"}, {}},
      {"upset I/O read", 0, Upset, Op::Read, 0x20000000, {"read 0x20000000"},
       {}},
      {"writes never reach the statistics", RamEdac | PromEdac, Faulty,
       Op::Write, 0x40000000, {}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    build();
    connectStats(&Stat->Super, "MemAccessIface", "MemAccessIface");
    // Has to come before mcfg3: enabling RAM EDAC while this bit is clear logs a warning, and the
    // check after the loop wants none.
    setProp(Ctrl, "mcfg2", 0x40); // MCFG2.RM
    setProp(Ctrl, "mcfg3", c.Mcfg3Value);
    bool trapped = error(c.Iface, c.Kind, c.Pa);
    // An empty Traps list doubles as the expectation that the access returned normally.
    EXPECT_EQ(trapped, !c.Traps.empty());
    EXPECT_EQ(Stat->Seen, c.Forwarded);
    EXPECT_EQ(traps(), c.Traps);
    // The next round creates objects under the same names, so the old set is removed first.
    vorn_objsysClearObjects();
  }
  // The log is not cleared inside the loop, so this covers the rows together.
  EXPECT_EQ(logged("MCFG2.RM"), 0);
}

TEST_F(FtmCtrlTest, OnlyProcessorsTrapAndTheyDoSoWithoutStatistics) {
  build();
  // 0x08000200 is the reset value 0x08000000 with RamEdac added.
  setProp(Ctrl, "mcfg3", 0x08000200);
  // No statistics device: the read still traps.
  EXPECT_TRUE(error(Faulty, Op::Read, 0x40000100));
  EXPECT_EQ(traps(), std::vector<std::string>{"raiseTrap 41"});

  connectStats(&Stat->Super, "MemAccessIface", "MemAccessIface");
  // The second row has the processor type but an initiator that is not a processor, so the type
  // field alone must not be enough to trap. The third has no initiator at all. The error is still
  // forwarded in each row.
  struct Case {
    const char *Name;
    vorn_InitiatorType Type;
    vorn_Object *Initiator;
  } cases[] = {
      {"a device initiator", voIT_Device, &Stat->Super},
      {"a device that calls itself a processor", voIT_Cpu, &Stat->Super},
      {"the simulator itself", voIT_Unknown, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    // Connections and objects are kept between rows, so the previous row's entry has to go.
    Stat->Seen.clear();
    vorn_MemTransaction mt = cpuAccess(0x40000104);
    mt.InitiatorType = c.Type;
    mt.Initiator = c.Initiator;
    EXPECT_FALSE(trappedOut(iface(Ctrl, Faulty)->read, Ctrl, &mt));
    EXPECT_EQ(Stat->Seen, std::vector<std::string>{"read 0x40000104"});
  }
  // The one entry is the trap from the first access; the three rows added none.
  EXPECT_EQ(traps().size(), 1u);
}

// The warning goes with the 0x200 bit changing from 0 to 1 while MCFG2 bit 0x40 is clear. Writing
// 0x200, 0x200, 0x300 has one such change, so one warning; 0x200, 0, 0x200 has two.
TEST_F(FtmCtrlTest, RamEdacWarningComesOnTheEnablingWriteOnly) {
  struct Case {
    const char *Name;
    uint32_t Mcfg2Value;
    std::vector<uint32_t> Mcfg3Writes;
    int Warnings;
  } cases[] = {
      {"enabled once", 0x02004000, {0x200, 0x200, 0x300}, 1},
      {"enabled, disabled, enabled", 0x02004000, {0x200, 0, 0x200}, 2},
      {"MCFG2.RM set", 0x02004040, {0x200}, 0},
      {"PROM EDAC only", 0x02004000, {0x100}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    Log.clear();
    build();
    write(Ctrl, Mcfg2, c.Mcfg2Value);
    for (uint32_t v : c.Mcfg3Writes)
      write(Ctrl, Mcfg3, v);
    // The warning does not block the write: the last value is stored as given.
    EXPECT_EQ(read(Ctrl, Mcfg3), c.Mcfg3Writes.back());
    EXPECT_EQ(logged("MCFG2.RM should be set before enabling EDAC"),
              c.Warnings);
    vorn_objsysClearObjects();
  }
  build();
  // Cleared after build(), so the line found below comes from the property write.
  Log.clear();
  setProp(Ctrl, "mcfg3", 0x200); // the property takes the same path
  LogLine warning = line("MCFG2.RM should be set before enabling EDAC");
  EXPECT_EQ(warning.Category, 0u);
  EXPECT_EQ(warning.Level, voLL_Warning);
}

// With 0x300 in MCFG3, a reset gives 0x08000000 | 0x200: the RAM enable survives and the PROM
// enable is dropped. MCFG2 returns to its creation value, while MCFG1 and MCFG4 keep what was
// written.
TEST_F(FtmCtrlTest, ResetKeepsTheRamEdacEnableWhateverTheKind) {
  for (int kind : {0, 1}) {
    SCOPED_TRACE(kind);
    build();
    EXPECT_EQ(read(Ctrl, Mcfg2), 0x02004000u);
    EXPECT_EQ(read(Ctrl, Mcfg3), 0x08000000u);
    write(Ctrl, Mcfg1, 0x11);
    write(Ctrl, Mcfg2, 0x22);
    write(Ctrl, Mcfg3, 0x00000300);
    write(Ctrl, Mcfg4, 0x44);
    resetDevice(Ctrl, kind);
    EXPECT_EQ(read(Ctrl, Mcfg1), 0x11u);
    EXPECT_EQ(read(Ctrl, Mcfg2), 0x02004000u);
    EXPECT_EQ(read(Ctrl, Mcfg3), 0x08000200u);
    EXPECT_EQ(prop(Ctrl, "mcfg3"), 0x08000200u);
    EXPECT_EQ(read(Ctrl, Mcfg4), 0x44u);
    auto *device = static_cast<vorn_DeviceIface *>(
        vorn_getInterface(Ctrl, "DeviceIface", 0));
    // With the bit cleared beforehand the reset yields plain 0x08000000, which shows that the bit
    // is carried over from the current value and not set by the reset.
    write(Ctrl, Mcfg3, 0);
    device->reset(Ctrl, kind);
    EXPECT_EQ(read(Ctrl, Mcfg3), 0x08000000u);
    vorn_objsysClearObjects();
  }
}

TEST_F(FtmCtrlTest, RegisterWindow) {
  build();
  // 0x10 is the first offset past MCFG4, 0x02 and 0x0D are unaligned, and 0xFFC is far outside.
  // Such a read leaves the caller's value alone, so 0xDEADBEEF comes back.
  for (uint64_t offset : {0x10u, 0x02u, 0x0Du, 0xFFCu}) {
    SCOPED_TRACE(offset);
    vorn_MemTransaction mt;
    EXPECT_EQ(read(Ctrl, offset, 2, 0xDEADBEEF, &mt), 0xDEADBEEFu);
    EXPECT_EQ(mt.Cycles, 0u);
    write(Ctrl, offset, 0x12345678, 2, &mt);
    EXPECT_EQ(mt.Cycles, 0u);
  }
  // The ignored writes at 0x02 and 0x0D must not have been rounded down into MCFG1 or MCFG4.
  EXPECT_EQ(read(Ctrl, Mcfg1), 0u);
  EXPECT_EQ(read(Ctrl, Mcfg4), 0u);
  write(Ctrl, Mcfg4, 0xA5A5A5A5, 0); // the access size plays no part
  EXPECT_EQ(read(Ctrl, Mcfg4, 0), 0xA5A5A5A5u);
  EXPECT_EQ(prop(Ctrl, "mcfg4"), 0xA5A5A5A5u);
  EXPECT_TRUE(Log.empty());
}

TEST_F(FtmCtrlTest, PlugAndPlayRecords) {
  build();
  EXPECT_EQ(prop(Ctrl, "ahb.pnp.identReg"), 0x01054000u);
  // The top 12 bits give the base and bits 15:4 the mask. 0x4003C002 has base 0x400 and mask
  // 0xC00, the 1 GB from 0x40000000 that ErrorsCountByArea treats as RAM; mask 0xE00 gives 512 MB.
  // The fourth bar is unused.
  const uint64_t bars[] = {0x0003E002, 0x2000E002, 0x4003C002, 0};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(prop(Ctrl, "ahb.pnp.bar", i), bars[i]) << i;
  EXPECT_EQ(prop(Ctrl, "apb.pnp.config"), 0x01054000u);
  mapAt(Ctrl, 0x80000100);
  // Bits 19:8 of the mapped address move to the top: 0x80000100 gives 0x001, hence 0x0010FFF1. The
  // AHB bars do not follow this mapping.
  EXPECT_EQ(prop(Ctrl, "apb.pnp.bar"), 0x0010FFF1u);
  EXPECT_EQ(prop(Ctrl, "ahb.pnp.bar", 0), 0x0003E002u);
  auto *ahb =
      static_cast<vorn_AhbIface *>(vorn_getInterface(Ctrl, "AhbIface", 0));
  auto *apb =
      static_cast<vorn_ApbIface *>(vorn_getInterface(Ctrl, "ApbIface", 0));
  ASSERT_NE(ahb, nullptr);
  ASSERT_NE(apb, nullptr);
  EXPECT_EQ(ahb->getAhbPnp(Ctrl)->Bar[2], 0x4003C002u);
  EXPECT_EQ(apb->getApbPnp(Ctrl)->Bar, 0x0010FFF1u);

  // Listed by both plug-and-play controllers, as a system lists it.
  vorn_Object *ahbCtrl = create("AhbCtrl", "ahbctrl");
  vorn_Object *apbCtrl = create("ApbCtrl", "apbctrl");
  ASSERT_EQ(vorn_connect(ahbCtrl, "slaves[0]", Ctrl, "AhbIface"), 0);
  ASSERT_EQ(vorn_connect(apbCtrl, "slaves[1]", Ctrl, "ApbIface"), 0);
  EXPECT_EQ(read(ahbCtrl, 0x800), 0x01054000u);
  // Slave 0's record starts at 0x800 and its bars 0x10 further on, so bar 2 is at 0x800 + 0x10 + 2
  // * 4 = 0x818. An APB record takes 8 bytes, which puts slave 1 at 0x008 and its bar at 0x00C.
  EXPECT_EQ(read(ahbCtrl, 0x818), 0x4003C002u);
  EXPECT_EQ(read(apbCtrl, 0x008), 0x01054000u);
  EXPECT_EQ(read(apbCtrl, 0x00C), 0x0010FFF1u);
}

// --- Through a memory space ------------------------------------------------

class FtmCtrlSystemTest : public FtmCtrlTest {
protected:
  // Calls build() itself, so the tests of this fixture must not. An error travels from the memory
  // space to the controller, then to AhbStat, and an interrupt from there to IrqCpu.
  void SetUp() override {
    FtmCtrlTest::SetUp();
    build();
    Ms = reinterpret_cast<vorn_MemSpace *>(create("MemorySpace", "mem0"));
    // The array is passed without a count; the zeroed second entry ends it.
    vorn_CreateArg args[2] = {};
    args[0].Key = "size";
    args[0].Val = vorn_unsignedPropval(voTY_U64, 0x10000);
    Ram = vorn_createObject("Ram", "ram0", args);
    ASSERT_NE(Ram, nullptr);
    Space = static_cast<const MemorySpaceIface *>(
        vorn_getInterface(&Ms->Super, "MemorySpaceIface", 0));
    ASSERT_NE(Space, nullptr);
    ASSERT_EQ(Space->mapMemorySpaceFlags(Ms, 0x40000000, 0x10000, Ram, 0), 0);
    AhbStat = create("AhbStat", "ahbstat0");
    // Accesses come from the trapping Cpu, while this second processor just receives AhbStat's
    // interrupt, so traps and interrupts are recorded apart.
    IrqCpu = cpu("irqcpu");
    setProp(AhbStat, "config.interrupt", 1);
    ASSERT_EQ(vorn_connect(AhbStat, "irqCtrl", &IrqCpu->Head.Super.Super,
                           "IrqIface"),
              0);
    vorn_Object *ms = &Ms->Super;
    ASSERT_EQ(vorn_connect(ms, "upsetHandlers", Ctrl, Upset), 0);
    ASSERT_EQ(vorn_connect(ms, "faultyHandlers", Ctrl, Faulty), 0);
    // The controller needs the way back to the memory space to clear the mark of a rewritten word.
    ASSERT_EQ(vorn_connect(Ctrl, "memorySpace", ms, "MemorySpaceIface"), 0);
    connectStats(AhbStat, Upset, Faulty);
    write(Ctrl, Mcfg2, 0x02004040);
    write(Ctrl, Mcfg3, 0x08000200);

    // Known data goes in before a test marks the words, so these writes are ordinary ones.
    vorn_MemTransaction init = transaction(0x40001000, 2, 0x12345678);
    access(&Ms->Super)->write(Ms, &init);
    init = transaction(0x40001004, 2, 0x9ABCDEF0);
    access(&Ms->Super)->write(Ms, &init);
  }

  // Mt starts with 0xDEADBEEF and belongs to the caller, so after a trap the test can still see
  // whether the read stored data in it.
  bool cpuRead(uint64_t Pa, vorn_MemTransaction &Mt) {
    Mt = cpuAccess(Pa, 0xDEADBEEF);
    return trappedOut(access(&Ms->Super)->read, Ms, &Mt);
  }
  bool cpuWrite(uint64_t Pa, uint64_t Value, unsigned SizeLog2 = 2) {
    vorn_MemTransaction mt = cpuAccess(Pa, Value, SizeLog2);
    return trappedOut(access(&Ms->Super)->write, Ms, &mt);
  }
  uint8_t attrs(uint64_t Pa) { return Space->getMemAttrs(Ms, Pa); }

  vorn_MemSpace *Ms = nullptr;
  vorn_Object *Ram = nullptr;
  const MemorySpaceIface *Space = nullptr;
  vorn_Object *AhbStat = nullptr;
  StubCpu *IrqCpu = nullptr;
};

TEST_F(FtmCtrlSystemTest, FaultyReadTrapsBeforeTheReadCompletes) {
  Space->setMemAttr(Ms, 0x40001000, 4, voMA_Faulty);
  vorn_MemTransaction mt;
  EXPECT_TRUE(cpuRead(0x40001000, mt));
  EXPECT_EQ(traps(), std::vector<std::string>{"raiseTrap 41"});
  EXPECT_EQ(mt.Value, 0xDEADBEEFu) << "the read went on after the trap";
  // The upset test expects 0x302 for the same address and size, so 0x200 is what tells a
  // correctable error from this one.
  EXPECT_EQ(prop(AhbStat, "statusReg"), 0x102u);
  EXPECT_EQ(prop(AhbStat, "failingAddrReg"), 0x40001000u);
  EXPECT_TRUE(IrqCpu->IrqCalls.empty());
  EXPECT_EQ(attrs(0x40001000), voMA_Faulty); // only a write clears it

  // The neighbouring word is sound.
  EXPECT_FALSE(cpuRead(0x40001004, mt));
  EXPECT_EQ(mt.Value, 0x9ABCDEF0u);
}

TEST_F(FtmCtrlSystemTest, UpsetReadCompletesWithTheStoredData) {
  Space->setMemAttr(Ms, 0x40001000, 4, voMA_Upset);
  vorn_MemTransaction mt;
  // A correctable error is reported along the way, but the access carries on and returns what the
  // RAM holds.
  EXPECT_FALSE(cpuRead(0x40001000, mt));
  EXPECT_EQ(mt.Value, 0x12345678u);
  EXPECT_TRUE(traps().empty());
  EXPECT_EQ(prop(AhbStat, "statusReg"), 0x302u);
  EXPECT_EQ(prop(AhbStat, "failingAddrReg"), 0x40001000u);
  EXPECT_EQ(IrqCpu->IrqCalls, std::vector<std::string>{"raise(1)"});
}

// Marks are cleared a whole word at a time, and only if the error counts. With RAM EDAC off the
// write reaches the RAM but the mark stays.
TEST_F(FtmCtrlSystemTest, WritingAMarkedWordClearsItsMarkWhenCounted) {
  struct Case {
    const char *Name;
    vorn_MemoryAttr Attr;
    uint32_t Mcfg3Value;
    uint8_t After;
  } cases[] = {
      {"upset, RAM EDAC on", voMA_Upset, 0x200, 0},
      {"faulty, RAM EDAC on", voMA_Faulty, 0x200, 0},
      {"upset, RAM EDAC off", voMA_Upset, 0, voMA_Upset},
      {"faulty, RAM EDAC off", voMA_Faulty, 0, voMA_Faulty},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    write(Ctrl, Mcfg3, c.Mcfg3Value);
    // Marks two words, 0x40002000 and 0x40002004, so that clearing too much would show.
    Space->setMemAttr(Ms, 0x40002000, 8, c.Attr);
    // Writing the byte at 0x40002002 must unmark 0x40002000 to 0x40002003. It does not trap, even
    // on a faulty word.
    EXPECT_FALSE(cpuWrite(0x40002002, 0x55, 0)); // a byte inside the word
    for (uint64_t byte = 0; byte < 4; ++byte)
      EXPECT_EQ(attrs(0x40002000 + byte), c.After) << byte;
    EXPECT_EQ(attrs(0x40002004), c.Attr) << "the next word keeps its mark";
    // Removes whatever marks are left, so the next row starts from unmarked memory.
    Space->clearMemAttr(Ms, 0x40002000, 8, c.Attr);
  }
  EXPECT_TRUE(traps().empty());

  // Once rewritten, an upset word is no longer reported.
  write(Ctrl, Mcfg3, 0x200);
  Space->setMemAttr(Ms, 0x40001000, 4, voMA_Upset);
  EXPECT_FALSE(cpuWrite(0x40001000, 0x01020304));
  vorn_MemTransaction mt;
  EXPECT_FALSE(cpuRead(0x40001000, mt));
  EXPECT_EQ(mt.Value, 0x01020304u);
  // Still 0 from creation, so the writes to marked words earlier in this test were not reported to
  // AhbStat either.
  EXPECT_EQ(prop(AhbStat, "statusReg"), 0u);
}

} // namespace
} // namespace grlibtest::ftm_ctrl
} // namespace vorn
