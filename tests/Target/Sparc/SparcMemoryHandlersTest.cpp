//===- SparcMemoryHandlersTest.cpp - ASI handlers, invalid access, tools --===//

#include "SparcTestSupport.h"

#include "Support/EventTestSupport.h"
#include "Target/Sparc/SparcAtc.h"
#include "Target/Sparc/SparcMemoryHandlers.h"
#include "Target/Sparc/SparcTraps.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <vector>

using namespace vorn;
using namespace vorn::sparctest;

namespace {

/// A level-1 memory path that records what it is given and answers every
/// access with a host page.
struct Level1 {
  vorn_Object Super{};
  std::vector<vorn_MemTransaction> Seen;
  alignas(8) uint32_t Page[1024] = {};
  // The callbacks are handed the address of Super, which SetUp registers, so this cast holds only
  // while Super stays the first member.
  static Level1 *of(void *obj) { return static_cast<Level1 *>(obj); }
  static void access(void *obj, vorn_MemTransaction *mt) {
    // The copy is taken before the answer is written, so Seen keeps the flags exactly as the
    // handler passed them on.
    of(obj)->Seen.push_back(*mt);
    mt->Page = of(obj)->Page;
    mt->Value = 0x5A5A5A5A;
  }
  // One function fills four slots, so Seen cannot tell a read from a write; a test that needs the
  // difference has to look at the flags.
  vorn_MemAccessIface Iface{access, access, access, nullptr,
                            nullptr, nullptr, access};
};

class SparcAsiHandlersTest : public ::testing::Test {
protected:
  void SetUp() override {
    sparc::installDefaultAsiHandlers(Cpu.get());
    Cpu->Super.memAccess = {&L1.Super, &L1.Iface};
    emu__sparcSetPsr(Cpu.get(), PsrS | PsrEt);
    sparc::setPc(Cpu.get(), 0x40001000);
    // The trap type sits in bits 4 to 11 of tbr. They start at zero here, so a nonzero type found
    // later comes from a trap taken in the test.
    Cpu->tbr = 0x40000000;
    // A tag holds a page address, so one left at zero would stand for page 0, where the va 0x100
    // used by several tests lies.
    for (vorn_ATC &set : Cpu->atc)
      for (unsigned i = 0; i < AtcEntries; ++i)
        set.fetchEntries[i].Tag = set.readEntries[i].Tag =
            set.writeEntries[i].Tag = AtcEmptyTag;
  }
  // Va, Pa and Offset start out equal. The 0x77 in Value shows afterwards whether a handler
  // overwrote it, and the Size of 2 reappears at the end of the debug messages.
  vorn_MemTransaction transaction(uint32_t va, uint32_t flags = 0) {
    vorn_MemTransaction mt{};
    mt.Va = mt.Pa = mt.Offset = va;
    mt.Size = 2;
    mt.Flags = flags;
    mt.Value = 0x77;
    return mt;
  }
  // Runs body and returns the code of the long jump that ended it, or -1 if it returned normally.
  // The body must run inside this frame, because the jump buffer is valid only until the function
  // that called setjmp returns. Destructors of the frames jumped over are not reliably run, so
  // bodies should own nothing.
  template <class Body> int jumpCode(Body body) {
    if (int code = vorn_setjmp(&Cpu->Super.jmpbuf))
      return code;
    body();
    return -1;
  }
  // Enters page in all three tables of one set and marks the fetch entry valid. The valid bits are
  // packed in 64-bit words: page 0x40001000 has slot 1, which is bit 1 of word 0.
  void cacheFetch(unsigned set, uint32_t page) {
    vorn_ATC &atc = Cpu->atc[set];
    unsigned slot = atcSlot(page);
    atc.fetchEntries[slot].Tag = atc.readEntries[slot].Tag =
        atc.writeEntries[slot].Tag = page;
    atc.fetchValid[slot / 64] |= 1ull << (slot % 64);
  }

  CpuPtr Cpu = newCpu();
  Level1 L1;
  eventtest::LogCapture Log;
};

TEST_F(SparcAsiHandlersTest, EveryAsiHasAHandlerAndEightToElevenTheSpaces) {
  for (unsigned asi = 0; asi < 256; ++asi) {
    // Comparing against !space checks both directions: the four spaces must not have the dummy
    // handlers, and the other 252 ASIs must.
    bool space = asi >= 8 && asi <= 11;
    EXPECT_EQ(Cpu->asi_handler[0][asi] == sparc::dummyAsiHandlerRead, !space);
    EXPECT_EQ(Cpu->asi_handler[1][asi] == sparc::dummyAsiHandlerWrite, !space);
    EXPECT_EQ(Cpu->asi_probe_handler[asi] == sparc::dummyAsiProbeHandler,
              !space);
  }
  EXPECT_EQ(Cpu->asi_handler[0][9], sparc::superInstructionRead);
  EXPECT_EQ(Cpu->asi_probe_handler[10], sparc::userDataProbe);
}

TEST_F(SparcAsiHandlersTest, UnassignedAsisLogAndComplete) {
  vorn_MemTransaction mt = transaction(0x100);
  // A nonzero count makes it visible that the handler resets Cycles, while Value has to stay at
  // 0x77 because nothing is read.
  mt.Cycles = 9;
  Cpu->asi_handler[0][0x55](Cpu.get(), &mt);
  EXPECT_EQ(Log.count(voLL_Error, "invalid asi read handler: pc = 0x40001000"),
            1u);
  EXPECT_EQ(mt.Cycles, 0u);
  EXPECT_EQ(mt.Value, 0x77u);
  Cpu->asi_handler[1][0x55](Cpu.get(), &mt);
  EXPECT_EQ(Log.count(voLL_Error, "invalid asi write handler: pc = 0x40001000"),
            1u);
  // Page is preset so that the null checked below must come from the probe handler.
  mt.Page = L1.Page;
  Cpu->asi_probe_handler[0x55](Cpu.get(), &mt);
  EXPECT_EQ(mt.Page, nullptr);
  EXPECT_TRUE(L1.Seen.empty());
}

TEST_F(SparcAsiHandlersTest, ASupervisorAsiInUserModeTrapsBeforeAnything) {
  emu__sparcSetPsr(Cpu.get(), PsrEt);
  for (unsigned asi : {9u, 11u}) {
    for (int write = 0; write < 2; ++write) {
      // Taking a trap sets S and clears ET, so user mode with traps enabled has to be restored
      // before each of the four rounds.
      emu__sparcSetPsr(Cpu.get(), PsrEt);
      vorn_MemTransaction mt = transaction(0x100);
      EXPECT_EQ(jumpCode([&] { Cpu->asi_handler[write][asi](Cpu.get(), &mt); }),
                int(voCER_Trap));
      // Type 3 is the privileged instruction trap.
      EXPECT_EQ((Cpu->tbr >> 4) & 0xff, 3u);
    }
  }
  EXPECT_TRUE(L1.Seen.empty());
  EXPECT_TRUE(Log.empty()) << "not even the debug message";
}

TEST_F(SparcAsiHandlersTest, ReadsSetTheModeOfTheirSpace) {
  // Both requests start in the wrong mode: the user read carries the supervisor bit and the
  // supervisor read lacks it. Each also carries 0xC0, which must be gone when the request arrives
  // at Level1.
  vorn_MemTransaction user = transaction(0x100, MTSupervisor | 0xC0);
  Cpu->asi_handler[0][10](Cpu.get(), &user);
  vorn_MemTransaction super = transaction(0x100, 0xC0);
  Cpu->asi_handler[0][11](Cpu.get(), &super);
  ASSERT_EQ(L1.Seen.size(), 2u);
  EXPECT_EQ(L1.Seen[0].Flags & 0xE0, 0u);
  EXPECT_EQ(L1.Seen[1].Flags & 0xE0, MTSupervisor);
  EXPECT_EQ(user.Value, 0x5A5A5A5Au);
  EXPECT_EQ(Log.count(voLL_Debug, "asi handler user data read 2"), 1u);
  EXPECT_EQ(Log.count(voLL_Debug, "asi handler super data read 2"), 1u);
}

TEST_F(SparcAsiHandlersTest, WritesToTheExecutingPageAreSelfModifying) {
  // SetUp left pc at 0x40001000, so the write to 0x40001008 hits the page being executed.
  cacheFetch(0, 0x40001000);
  vorn_MemTransaction mt = transaction(0x40001008);
  Cpu->asi_handler[1][10](Cpu.get(), &mt);
  ASSERT_EQ(L1.Seen.size(), 1u);
  EXPECT_TRUE(L1.Seen[0].Flags & voMT_SelfModifying);
  EXPECT_EQ(Cpu->atc[0].fetchEntries[1].Tag, 0x40001000u) << "not evicted";
  EXPECT_EQ(Cpu->Super.Stats.AtcUserPageEvictions, 0u);
}

TEST_F(SparcAsiHandlersTest, WritesEvictAnotherPageWhereItIsFetched) {
  cacheFetch(0, 0x40003000);
  // The supervisor set holds the page only for reading: left alone.
  unsigned slot = atcSlot(0x40003000);
  // Eviction goes by the fetch entry. Set 1 has only a read tag for this page, so that tag and the
  // supervisor counter must stay as they are.
  Cpu->atc[1].readEntries[slot].Tag = 0x40003000;
  vorn_MemTransaction mt = transaction(0x40003010);
  Cpu->asi_handler[1][10](Cpu.get(), &mt);
  EXPECT_FALSE(L1.Seen[0].Flags & voMT_SelfModifying);
  EXPECT_EQ(Cpu->atc[0].fetchEntries[slot].Tag, AtcEmptyTag);
  EXPECT_EQ(Cpu->atc[0].readEntries[slot].Tag, AtcEmptyTag);
  EXPECT_EQ(Cpu->atc[0].writeEntries[slot].Tag, AtcEmptyTag);
  EXPECT_EQ(Cpu->atc[0].fetchValid[slot / 64] & (1ull << (slot % 64)), 0u);
  EXPECT_EQ(Cpu->atc[1].readEntries[slot].Tag, 0x40003000u);
  EXPECT_EQ(Cpu->Super.Stats.AtcUserPageEvictions, 1u);
  EXPECT_EQ(Cpu->Super.Stats.AtcSuperPageEvictions, 0u);
}

TEST_F(SparcAsiHandlersTest, ProbesAskForReadAndWriteAccess) {
  vorn_MemTransaction mt = transaction(0x40001010, 0xE0 | voMT_Lock);
  Cpu->asi_probe_handler[9](Cpu.get(), &mt);
  // The lock flag survives, while the mode bits from 0xE0 are rebuilt for the space: supervisor
  // for ASI 9 and none for ASI 10. Of these two, only ASI 9 adds voMT_SelfModifying.
  EXPECT_EQ(mt.Flags, voMT_Lock | voMT_Probe | 0x18000u | MTSupervisor |
                          voMT_SelfModifying);
  vorn_MemTransaction data = transaction(0x40001010, 0xE0);
  Cpu->asi_probe_handler[10](Cpu.get(), &data);
  EXPECT_EQ(data.Flags, voMT_Probe | 0x18000u);
}

TEST_F(SparcAsiHandlersTest, ProbesThroughTheReferences) {
  vorn_MemTransaction mt = transaction(0x100);
  sparc::probeMemory(Cpu.get(), &mt);
  EXPECT_EQ(mt.Page, L1.Page);
  // Page still points at L1.Page from the probe before, so the null shows that an unconnected
  // level clears it.
  sparc::bypassProbeMemory(Cpu.get(), &mt); // memAccessL2 not connected
  EXPECT_EQ(mt.Page, nullptr);
}

TEST_F(SparcAsiHandlersTest, AccessesToNothingReportAndTrap) {
  struct Case {
    void (*Fn)(void *, vorn_MemTransaction *);
    uint32_t Trap;
    const char *Message;
  } cases[] = {
      {sparc::invalidFetch, 1,
       "invalid fetch for virtual 0xdead0000, physical 0x9ead0000"},
      {sparc::invalidRead, 9,
       "0 invalid read @ 0x40001614 for virtual 0xdead0000, physical "
       "0x9ead0000"},
      {sparc::invalidWrite, 9,
       "0 steps, (0 cycles) pc = 0x40001614, 0x40001618 => invalid write for "
       "va = 0xdead0000, pa = 0x9ead0000"},
  };
  const vorn_MemAccessIface &iface = sparc::invalidMemAccessIface();
  EXPECT_EQ(iface.fetch, sparc::invalidFetch);
  EXPECT_EQ(iface.exchange, nullptr);
  for (const Case &c : cases) {
    Log.clear();
    // The previous case ended in a trap, which cleared ET, and a SPARC cannot take a further trap
    // in that state.
    emu__sparcSetPsr(Cpu.get(), PsrS | PsrEt);
    sparc::setPc(Cpu.get(), 0x40001000);
    Cpu->Super.Super.Steps = 0;
    // The interpreter leaves pc behind and stores only the IR positions,
    // here those of 0x40001614 and 0x40001618: the reports name them.
    alignas(16) ext_ir_t page[2] = {};
    // A pc is the host address of its entry divided by 4, plus vi_diff. Entries are 16 bytes and
    // instructions 4, so page[0] gives 0x40001614 and page[1] gives 0x40001618.
    Cpu->vi_diff = intptr_t(0x40001614) - intptr_t(uintptr_t(&page[0]) / 4);
    Cpu->i_pc = &page[0];
    Cpu->i_npc = &page[1];
    vorn_MemTransaction mt = transaction(0xdead0000);
    // A physical address unlike the virtual one shows that each report puts the right value in
    // each place.
    mt.Pa = 0x9ead0000;
    EXPECT_EQ(jumpCode([&] { c.Fn(Cpu.get(), &mt); }), 1);
    EXPECT_EQ((Cpu->tbr >> 4) & 0xff, c.Trap);
    EXPECT_EQ(Log.count(voLL_Error, c.Message), 1u) << c.Message;
  }
}

// The callback is a plain function pointer and cannot capture, so the count lives outside the
// test.
int ReadBytesCalls = 0;
int fakeReadBytes(void *, void *, uint64_t, uint32_t size, int) {
  ++ReadBytesCalls;
  return int(size);
}

TEST_F(SparcAsiHandlersTest, ToolAccessNeedsTheMemoryReference) {
  char buffer[4];
  const vorn_MemoryIface &tools = sparc::memoryIface();
  EXPECT_EQ(tools.readBytes(Cpu.get(), buffer, 0, 4, 0), -1);
  EXPECT_EQ(tools.writeBytes(Cpu.get(), 0, 4, buffer, 0), -1);
  // Only reading is provided, so writeBytes must still return -1 although a memory object is now
  // connected.
  vorn_MemoryIface memory = {fakeReadBytes, nullptr};
  Cpu->memory = {&L1.Super, &memory};
  EXPECT_EQ(tools.readBytes(Cpu.get(), buffer, 0x100, 4, 0), 4);
  EXPECT_EQ(ReadBytesCalls, 1);
  EXPECT_EQ(tools.writeBytes(Cpu.get(), 0, 4, buffer, 0), -1);
  // The interface is a local of this test while the fixture's CPU lives on, so the reference is
  // dropped before it dangles.
  Cpu->memory = {};
}

TEST(SparcTranslation, WithoutAnMmuVirtualIsPhysical) {
  // The preset 7 proves that status is written as 0 and not merely left alone.
  uint32_t status = 7;
  EXPECT_EQ(sparc::translateAddress(nullptr, 0x40001234, &status), 0x40001234u);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(sparc::translateAddress(nullptr, 5, nullptr), 5u);
  uint64_t pa = 0;
  status = 7;
  EXPECT_EQ(sparc::translateAddressWithRoot(nullptr, 0x88, &status, 0, &pa), 0);
  EXPECT_EQ(pa, 0x88u);
  EXPECT_EQ(status, 0u);
}

} // namespace

namespace {

struct FakePdc {
  vorn_Object Super{};
  std::vector<std::pair<uint32_t, uintptr_t>> Handlers;
  int LastCpu = -1;
  ext_ir_t Entry{};
  static FakePdc *of(void *o) { return static_cast<FakePdc *>(o); }
  static void setHandler(void *o, int cpu, uint32_t code, uintptr_t handler) {
    of(o)->LastCpu = cpu;
    of(o)->Handlers.push_back({code, handler});
  }
  static void *getPdc(void *o, int cpu, uint64_t) {
    of(o)->LastCpu = cpu;
    return &of(o)->Entry;
  }
  // Value initialisation leaves the other slots empty; just the two callbacks used by these tests
  // are filled in.
  vorn_PDCIface Iface = [] {
    vorn_PDCIface i{};
    i.setPseudoOpHandlerForCpu = setHandler;
    i.getPDCForCpu = getPdc;
    return i;
  }();
};

TEST(SparcPdcManager, ConnectingTellsThePseudoOperationsAndRebinds) {
  CpuPtr cpu = newCpu();
  cpu->Super.CPUId = 2;
  alignas(16) ext_ir_t page[2] = {};
  // The CPU starts on decoded entries, so connecting has to move it to the rebind entries while
  // keeping pc and npc.
  cpu->i_pc = &page[0];
  cpu->i_npc = &page[1];
  cpu->pc = 0x100;
  cpu->npc = 0x104;
  EXPECT_EQ(sparc::translateIRAddress(cpu.get(), 0x40000000), nullptr);
  FakePdc pdc;
  sparc::connectPDCManager(cpu.get(), &pdc.Super, &pdc.Iface);
  ASSERT_EQ(pdc.Handlers.size(), 11u);
  for (const auto &h : pdc.Handlers) {
    // Code 7 gets no handler; for the other codes the handler value is 0x100 plus the code.
    EXPECT_NE(h.first, 7u);
    EXPECT_EQ(h.second, 0x100 + h.first); // the interpreter's ids
  }
  EXPECT_EQ(pdc.LastCpu, 2);
  // The pc entry holds 0x100 with its two low bits set, whereas the npc entry holds the plain
  // address. getPc still reports 0x100.
  EXPECT_EQ(cpu->RebindPC.inst.target, 0x103u);
  EXPECT_EQ(cpu->RebindNPC.inst.target, 0x104u);
  EXPECT_EQ(sparc::getPc(cpu.get()), 0x100u);
  EXPECT_EQ(sparc::getNPc(cpu.get()), 0x104u);
  EXPECT_EQ(sparc::translateIRAddress(cpu.get(), 0x40000000), &pdc.Entry);
}

} // namespace
