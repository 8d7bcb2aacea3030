//===- MemorySpaceAccessTest.cpp - The access paths of a memory space -----===//

#include "MemoryTestSupport.h"

#include "vorn/Memory/CodeFragmentManager.h"
#include "vorn/Memory/PageTable.h"
#include "vorn/MemoryAccess.h"

using namespace vorn;
using namespace vorn::memtest;

namespace {

class AccessTest : public MemoryTest {
protected:
  void SetUp() override {
    MemoryTest::SetUp();
    Ms = space();
    Ram = memory("Ram", "ram0", 0x10000);
    ASSERT_EQ(map(Ms, 0x40000000, 0x10000, Ram), 0);
    Dev = testDevice("dev0");
    Dev->Space = Ms;
    ASSERT_EQ(map(Ms, 0x80000100, 0x100, &Dev->Super), 0);
    Access = accessOf(&Ms->Super);
  }

  void read(vorn_MemTransaction &mt) { Access->read(Ms, &mt); }
  void write(vorn_MemTransaction &mt) { Access->write(Ms, &mt); }

  vorn_MemSpace *Ms = nullptr;
  vorn_Object *Ram = nullptr;
  TestDevice *Dev = nullptr;
  vorn_MemAccessIface *Access = nullptr;
};

TEST_F(AccessTest, UnmappedAccessesFailForEveryInitiatorOnlyProcessorsHearMore) {
  TestCpu *cpu = testCpu(Ms, "cpu0", 0);
  TestDevice *absent = testDevice("absent");
  ASSERT_EQ(vorn_connect(&Ms->Super, "absentHandlers", &absent->Super,
                         "MemAccessIface"),
            0);
  struct Case {
    uint64_t Address;
    const char *What;
  } cases[] = {{0x20000000, "no page table"},
               {0x40010000, "a page table without a device"},
               {0x80000000, "a partly mapped page"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    calls().clear();
    vorn_MemTransaction mt = transaction(c.Address, 2, 0,
                                         &cpu->Head.Super.Super);
    read(mt);
    EXPECT_TRUE(mt.Flags & voMT_Failed);
    EXPECT_EQ(calls(), (std::vector<std::string>{"absent:read",
                                                 "cpu0:invalid-read"}));
    calls().clear();
    vorn_MemTransaction w = transaction(c.Address, 2, 5,
                                        &cpu->Head.Super.Super);
    write(w);
    EXPECT_EQ(calls(), (std::vector<std::string>{"absent:write",
                                                 "cpu0:invalid-write"}));

    // A device's DMA, and an access without an initiator, fail as well,
    // the value unchanged and no handler called.
    TestDevice *dma = testDevice(c.What);
    vorn_Object *initiators[] = {&dma->Super, nullptr};
    for (vorn_Object *initiator : initiators) {
      for (bool writing : {false, true}) {
        calls().clear();
        vorn_MemTransaction anon = transaction(c.Address, 2, 0x77, initiator);
        if (initiator)
          anon.InitiatorType = voIT_Device;
        vorn_MemTransaction copy = anon;
        writing ? write(anon) : read(anon);
        EXPECT_TRUE(anon.Flags & voMT_Failed);
        EXPECT_EQ(anon.Value, copy.Value);
        EXPECT_TRUE(calls().empty());
      }
    }
    // So does a device's block that runs from RAM into nothing.
    uint32_t words[4] = {};
    vorn_MemTransaction block =
        transaction(0x4000fff8, (4 << 2) | 2, 0, &dma->Super);
    block.InitiatorType = voIT_Device;
    block.Value = reinterpret_cast<uint64_t>(words);
    read(block);
    EXPECT_TRUE(block.Flags & voMT_Failed);
  }
}

TEST_F(AccessTest, OffsetsAreMadeRelativeToTheMapping) {
  vorn_MemTransaction mt = transaction(0x80000108, 2);
  read(mt);
  ASSERT_EQ(Dev->Seen.size(), 1u);
  EXPECT_EQ(Dev->Seen[0].Offset, 8u);
  EXPECT_EQ(Dev->Seen[0].Pa, 0x80000108u);
  EXPECT_EQ(mt.Value, 0xa0000008u);
}

TEST_F(AccessTest, LockedIoWritesTakeTheDeviceLockOnce) {
  TestCpu *cpu = testCpu(Ms, "cpu0", 0);
  vorn_Object *initiator = &cpu->Head.Super.Super;
  vorn_MemTransaction mt = transaction(0x80000100, 2, 1, initiator);
  mt.Flags = voMT_Lock | voMT_Unlock;
  write(mt);
  EXPECT_TRUE(Dev->HeldLock);
  EXPECT_EQ(Ms->Stats[voMS_LocksTaken], 1u);
  EXPECT_EQ(Ms->Stats[voMS_IoWrites], 1u);
  EXPECT_EQ(Ms->DeviceLock.Owner, nullptr);
  // Released: another initiator can take it now.
  Ms->DeviceLock.lock(Ram);
  Ms->DeviceLock.unlock(Ram);

  // A RAM access is never locked, an unflagged I/O access neither.
  vorn_MemTransaction ram = transaction(0x40000000, 2, 1, initiator);
  ram.Flags = voMT_Lock | voMT_Unlock;
  write(ram);
  vorn_MemTransaction plain = transaction(0x80000100, 2, 1, initiator);
  read(plain);
  EXPECT_FALSE(Dev->HeldLock);
  EXPECT_EQ(Ms->Stats[voMS_LocksTaken], 1u);
  EXPECT_EQ(Ms->Stats[voMS_IoReads], 1u);
}

TEST_F(AccessTest, PreTransactionCyclesCombineWithTheDevicesCycles) {
  vorn_setValueU16(Ram, "ws", 10, 0);
  TestDevice *pre = testDevice("pre");
  pre->SetCycles = 3;
  ASSERT_EQ(vorn_connect(&Ms->Super, "preTransaction", &pre->Super,
                         "MemAccessIface"),
            0);
  struct Case {
    uint32_t PreFlags;
    uint64_t Cycles;
  } cases[] = {{0, 13}, {voMT_CacheHit, 3}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.PreFlags);
    pre->SetFlags = c.PreFlags;
    vorn_MemTransaction mt = transaction(0x40000000, 2);
    read(mt);
    EXPECT_EQ(mt.Cycles, c.Cycles);
    // A read keeps the page for the processor; a write drops it.
    EXPECT_NE(mt.Page, nullptr);
    vorn_MemTransaction w = transaction(0x40000000, 2, 7);
    write(w);
    EXPECT_EQ(w.Page, nullptr);
  }
}

TEST_F(AccessTest, ValuesAreConvertedForLittleEndianDevices) {
  TestDevice *le = testDevice("le0");
  ASSERT_EQ(spaceIface(Ms)->mapExplicitMemoryIface(
                Ms, 0x90000000, 0x100, &le->Super,
                accessOf(&le->Super, "LittleAccessIface"), 0),
            0);
  vorn_MemTransaction mt = transaction(0x90000000, 1, 0x1234);
  write(mt);
  ASSERT_EQ(le->Seen.size(), 1u);
  EXPECT_EQ(le->Seen[0].Value, 0x3412u);
  EXPECT_EQ(le->Seen[0].Flags & voMT_LittleEndian, 0u);

  le->Answer = 0x11223344;
  vorn_MemTransaction r = transaction(0x90000000, 2);
  read(r);
  EXPECT_EQ(r.Value, 0x44332211u);

  // A little-endian initiator talks to it unchanged, and to RAM swapped.
  vorn_MemTransaction same = transaction(0x90000000, 1, 0x1234);
  same.Flags = voMT_LittleEndian;
  write(same);
  EXPECT_EQ(le->Seen.back().Value, 0x1234u);
  vorn_MemTransaction toRam = transaction(0x40000000, 2, 0x11223344);
  toRam.Flags = voMT_LittleEndian;
  write(toRam);
  vorn_MemTransaction back = transaction(0x40000000, 2);
  read(back);
  EXPECT_EQ(back.Value, 0x44332211u);

  // A block of bytes makes the word in the device's own order.
  le->Seen.clear();
  const uint8_t out[4] = {0x11, 0x22, 0x33, 0x44};
  vorn_MemTransaction w = transaction(0x90000000, 4 << 2);
  w.Value = reinterpret_cast<uint64_t>(out);
  write(w);
  ASSERT_EQ(le->Seen.size(), 1u);
  EXPECT_EQ(le->Seen[0].Value, 0x44332211u);
  le->Answer = 0x44332211;
  uint8_t in[4] = {};
  vorn_MemTransaction bytes = transaction(0x90000000, 4 << 2);
  bytes.Value = reinterpret_cast<uint64_t>(in);
  read(bytes);
  EXPECT_EQ(std::memcmp(in, out, 4), 0);
}

TEST_F(AccessTest, BlocksAreSplitForDevicesWithoutLargeTransactions) {
  uint32_t buffer[4] = {};
  vorn_MemTransaction mt = transaction(0x80000110, (4 << 2) | 2);
  mt.Value = reinterpret_cast<uint64_t>(buffer);
  read(mt);
  ASSERT_EQ(Dev->Seen.size(), 4u);
  for (unsigned i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Dev->Seen[i].Size, 2u);
    EXPECT_EQ(Dev->Seen[i].Offset, 0x10u + 4 * i);
    EXPECT_EQ(Dev->Seen[i].Pa, 0x80000110u + 4 * i);
    EXPECT_EQ(buffer[i], 0xa0000010u + 4 * i);
  }
  EXPECT_EQ(mt.Pa, 0x80000110u);
  EXPECT_EQ(mt.Va, 0x80000110u);
  EXPECT_EQ(mt.Size, uint64_t((4 << 2) | 2));
  EXPECT_EQ(mt.Value, reinterpret_cast<uint64_t>(buffer));

  uint16_t halves[3] = {0x1111, 0x2222, 0x3333};
  vorn_MemTransaction w = transaction(0x80000120, (3 << 2) | 1);
  w.Value = reinterpret_cast<uint64_t>(halves);
  write(w);
  ASSERT_EQ(Dev->Seen.size(), 7u);
  EXPECT_EQ(Dev->Seen[6].Value, 0x3333u);
  EXPECT_EQ(Dev->Seen[6].Offset, 0x24u);
}

TEST_F(AccessTest, RamTakesBlocksWhole) {
  uint32_t out[2] = {0x11223344, 0x55667788};
  vorn_MemTransaction w = transaction(0x40000100, (2 << 2) | 2);
  w.Value = reinterpret_cast<uint64_t>(out);
  write(w);
  uint8_t bytes[8];
  ASSERT_EQ(bytesOf(&Ms->Super)->readBytes(Ms, bytes, 0x40000100, 8, 0), 8);
  EXPECT_EQ(bytes[0], 0x11);
  EXPECT_EQ(bytes[7], 0x88);
}

TEST_F(AccessTest, ABlockThatLeavesItsMappingGoesUnitByUnit) {
  // The last two words of RAM and two words beyond it: the RAM words are
  // served, the others come back failed to the processor.
  TestCpu *cpu = testCpu(Ms, "cpu0", 0);
  vorn_Object *initiator = &cpu->Head.Super.Super;
  uint32_t words[2] = {0xcafe0001, 0xcafe0002};
  ASSERT_EQ(bytesOf(&Ms->Super)->writeBytes(Ms, 0x4000fff8, 8, words, 2), 8);
  uint32_t buffer[4] = {1, 2, 3, 4};
  vorn_MemTransaction mt = transaction(0x4000fff8, (4 << 2) | 2, 0, initiator);
  mt.Value = reinterpret_cast<uint64_t>(buffer);
  calls().clear();
  read(mt);
  EXPECT_EQ(buffer[0], 0xcafe0001u);
  EXPECT_EQ(buffer[1], 0xcafe0002u);
  EXPECT_TRUE(mt.Flags & voMT_Failed);
  EXPECT_EQ(calls(), (std::vector<std::string>{"cpu0:invalid-read",
                                               "cpu0:invalid-read"}));

  // A block into a second RAM right behind the first never writes past the
  // first one's mapping.
  vorn_Object *ram1 = memory("Ram", "ram1", 0x1000);
  ASSERT_EQ(map(Ms, 0x40010000, 0x1000, ram1), 0);
  uint32_t across[4] = {0xa, 0xb, 0xc, 0xd};
  vorn_MemTransaction w = transaction(0x4000fff8, (4 << 2) | 2);
  w.Value = reinterpret_cast<uint64_t>(across);
  write(w);
  uint32_t check[2] = {};
  ASSERT_EQ(bytesOf(ram1)->readBytes(ram1, check, 0, 8, 2), 8);
  EXPECT_EQ(check[0], 0xcu);
  EXPECT_EQ(check[1], 0xdu);
}

TEST_F(AccessTest, WritesIntoCodeDropThePredecodedState) {
  Ms = space("ms1", 2);
  vorn_Object *ram = memory("Ram", "ram9", 0x1000);
  ASSERT_EQ(map(Ms, 0x0, 0x1000, ram), 0);
  TestCpu *cpu0 = testCpu(Ms, "cpu0", 0);
  TestCpu *cpu1 = testCpu(Ms, "cpu1", 1);
  Page *page = Ms->pageFor(0);
  for (TestCpu *cpu : {cpu0, cpu1}) {
    vorn_MemTransaction f = transaction(0x10, 2, 0, &cpu->Head.Super.Super);
    accessOf(&Ms->Super)->fetch(Ms, &f);
    EXPECT_EQ(f.IR, page->irArray(int(cpu->Head.CPUId), 0));
    EXPECT_EQ(f.Meta, page);
  }
  ASSERT_EQ(page->IRPresentMask, 3u);

  // An ordinary store: every processor's arrays go, each drops one page
  // of translations at the writer's address and its fetch entries onto the
  // physical page, through whichever virtual page it reached them.
  for (TestCpu *cpu : {cpu0, cpu1})
    cpu->Calls.clear();
  vorn_MemTransaction w =
      transaction(0x20, 2, 1, &cpu0->Head.Super.Super);
  accessOf(&Ms->Super)->write(Ms, &w);
  EXPECT_EQ(page->IRPresentMask, 0u);
  EXPECT_EQ(Ms->Stats[voMS_CodeWrites], 1u);
  const std::vector<vorn::test::CpuCall> dropped = {
      {"invalidateAtc", {0x20, 1, 0x39}},
      {"invalidateAtc",
       {0, 1,
        voATC_Fetch | voATC_UserSet | voATC_SupervisorSet |
            voATC_PhysicalPages}}};
  for (TestCpu *cpu : {cpu0, cpu1})
    EXPECT_EQ(cpu->Calls, dropped);

  // A self-modifying store: only the writer's slots of that word.
  for (TestCpu *cpu : {cpu0, cpu1}) {
    vorn_MemTransaction f = transaction(0x20, 2, 0, &cpu->Head.Super.Super);
    accessOf(&Ms->Super)->fetch(Ms, &f);
    page->irArray(int(cpu->Head.CPUId), 0)[8].inst.target = 77;
  }
  vorn_MemTransaction smc =
      transaction(0x20, 2, 2, &cpu0->Head.Super.Super);
  smc.Flags = voMT_SelfModifying;
  accessOf(&Ms->Super)->write(Ms, &smc);
  EXPECT_EQ(Ms->Stats[voMS_SelfModifyingWrites], 1u);
  EXPECT_EQ(page->irArray(0, 0)[8].inst.target, 0u);
  EXPECT_EQ(page->irArray(1, 0)[8].inst.target, 77u);
  EXPECT_EQ(smc.Page, nullptr);
}

// A store over translated code drops the fragments that translate the
// written bytes: the fragments that jump into them and their own exits go
// back to the default exit, and their host code stays as it was for a
// writer that runs one of them. An ordinary store, which takes the page's
// arrays, takes all of its fragments.
TEST_F(AccessTest, WritesIntoCodeDropTheTranslatedCodeOverTheWrittenBytes) {
  using vorn::memory::CodeFragment;
  Ms = space("ms2");
  ASSERT_EQ(map(Ms, 0x0, 0x1000, memory("Ram", "ram10", 0x1000)), 0);
  TestCpu *cpu0 = testCpu(Ms, "cpu0", 0);
  vorn_MemTransaction f = transaction(0x100, 2, 0, &cpu0->Head.Super.Super);
  accessOf(&Ms->Super)->fetch(Ms, &f);
  vorn::memory::CodeFragmentManager *cfm = Ms->CodeFragments;
  ASSERT_NE(cfm, nullptr);
  cfm->DefaultExit = 0xdeadbeef;
  auto fragment = [&](uint64_t pa, uint64_t guestBytes) {
    CodeFragment *c = cfm->reserveFragment(0, pa);
    EXPECT_NE(c->reserveCode(0, *cfm, 64), nullptr);
    std::memset(c->Code.Data, 0x90, 64);
    c->TakenPatchSite = reinterpret_cast<uint64_t *>(c->Code.Data + 16);
    c->GuestBytes = guestBytes;
    return c;
  };
  CodeFragment *a = fragment(0x100, 8);
  CodeFragment *b = fragment(0x180, 8);
  CodeFragment *c = fragment(0x188, 4);
  a->setTakenTargetFrag(b);
  a->patchTaken(*cfm, b);
  b->setTakenTargetFrag(c);
  b->patchTaken(*cfm, c);
  uint8_t *running = b->Code.Data;

  vorn_MemTransaction smc = transaction(0x184, 2, 1, &cpu0->Head.Super.Super);
  smc.Flags = voMT_SelfModifying;
  accessOf(&Ms->Super)->write(Ms, &smc);
  EXPECT_EQ(cfm->findFragment(0, 0x180), nullptr);
  EXPECT_EQ(cfm->findFragment(0, 0x100), a);
  EXPECT_EQ(cfm->findFragment(0, 0x188), c);
  EXPECT_EQ(a->TakenTarget, nullptr);
  EXPECT_EQ(*a->TakenPatchSite, 0xdeadbeefu);
  EXPECT_EQ(*reinterpret_cast<uint64_t *>(running + 16), 0xdeadbeefu);
  EXPECT_TRUE(c->Incoming.empty());
  for (unsigned i = 24; i < 64; ++i)
    ASSERT_EQ(running[i], 0x90) << i;

  // Bytes that no fragment translates.
  vorn_MemTransaction data = transaction(0x18c, 2, 1, &cpu0->Head.Super.Super);
  data.Flags = voMT_SelfModifying;
  accessOf(&Ms->Super)->write(Ms, &data);
  EXPECT_EQ(cfm->findFragment(0, 0x100), a);
  EXPECT_EQ(cfm->findFragment(0, 0x188), c);

  vorn_MemTransaction w = transaction(0x800, 2, 1, &cpu0->Head.Super.Super);
  accessOf(&Ms->Super)->write(Ms, &w);
  EXPECT_EQ(cfm->findFragment(0, 0x100), nullptr);
  EXPECT_EQ(cfm->findFragment(0, 0x188), nullptr);
}

// Stores to the data of a page with translated code look only at the
// 64-byte granules its fragments cover: bytes beside a fragment keep it,
// a fragment given code after a store looked at the page is seen by the
// next, and one that runs past the page's end covers up to it.
TEST_F(AccessTest, StoresBesideTranslatedCodeKeepItAndSeeLaterFragments) {
  using vorn::memory::CodeFragment;
  Ms = space("ms3", 3);
  ASSERT_EQ(map(Ms, 0x0, 0x1000, memory("Ram", "ram11", 0x1000)), 0);
  TestCpu *cpu0 = testCpu(Ms, "cpu0", 0);
  vorn_MemTransaction f = transaction(0x100, 2, 0, &cpu0->Head.Super.Super);
  accessOf(&Ms->Super)->fetch(Ms, &f);
  // Every processor's granules come with the page's first array: threads
  // that translate on the page at once never grow the table.
  EXPECT_EQ(Ms->pageFor(0)->Covers.size(), 3u);
  vorn::memory::CodeFragmentManager *cfm = Ms->CodeFragments;
  ASSERT_NE(cfm, nullptr);
  auto store = [&](uint64_t pa) {
    vorn_MemTransaction w = transaction(pa, 2, 1, &cpu0->Head.Super.Super);
    w.Flags = voMT_SelfModifying;
    accessOf(&Ms->Super)->write(Ms, &w);
  };
  auto translate = [&](uint64_t pa, uint64_t guestBytes) {
    CodeFragment *c = cfm->reserveFragment(0, pa);
    EXPECT_NE(c->reserveCode(0, *cfm, 64), nullptr);
    c->GuestBytes = guestBytes;
    cfm->coverFragment(0, *c);
    return c;
  };

  CodeFragment *low = translate(0x1c0, 64);
  store(0x200);
  store(0x1bc);
  EXPECT_EQ(cfm->findFragment(0, 0x1c0), low) << "beside its granule";

  // A branch target reserved before a store, translated after it.
  CodeFragment *later = cfm->reserveFragment(0, 0x600);
  store(0x604);
  ASSERT_EQ(cfm->findFragment(0, 0x600), later) << "no code yet";
  ASSERT_EQ(later->reserveCode(0, *cfm, 64), later->Code.Data);
  later->GuestBytes = 8;
  cfm->coverFragment(0, *later);
  store(0x604);
  EXPECT_EQ(cfm->findFragment(0, 0x600), nullptr);

  CodeFragment *last = translate(0xff8, 64);
  store(0xffc);
  EXPECT_EQ(cfm->findFragment(0, 0xff8), nullptr);
  store(0x1fc);
  EXPECT_EQ(cfm->findFragment(0, 0x1c0), nullptr);
  (void)last;
}

// What a store of the writer into its own page of code drops, and the
// fragments' drop count, by which translated code that stored knows that
// its block is still there: a store beside the code drops nothing, one into
// a decoded word resets that word only, one into a fragment's guest code
// drops the fragment and counts.
TEST_F(AccessTest, AStoreIntoAPageOfCodeDropsOnlyWhatItWrites) {
  using vorn::memory::CodeFragment;
  struct {
    const char *Name;
    uint64_t Pa;
    bool SlotReset, FragmentKept, Counted;
  } cases[] = {
      {"beside the code", 0x800, false, true, false},
      {"into a decoded word", 0x400, true, true, false},
      {"into a fragment's code", 0x104, false, false, true},
  };
  Ms = space("ms4");
  ASSERT_EQ(map(Ms, 0x0, 0x1000, memory("Ram", "ram12", 0x1000)), 0);
  TestCpu *cpu0 = testCpu(Ms, "cpu0", 0);
  vorn::memory::CodeFragmentManager *cfm = Ms->CodeFragments;
  ASSERT_NE(cfm, nullptr);
  Page *page = Ms->pageFor(0);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    vorn_MemTransaction f = transaction(0x100, 2, 0, &cpu0->Head.Super.Super);
    accessOf(&Ms->Super)->fetch(Ms, &f);
    ext_ir_t *ir = page->irArray(0, 0);
    ASSERT_NE(ir, nullptr);
    ir[0x400 / 4].inst.target = 77;
    CodeFragment *block = cfm->reserveFragment(0, 0x100);
    ASSERT_NE(block->reserveCode(0, *cfm, 64), nullptr);
    block->GuestBytes = 8;
    cfm->coverFragment(0, *block);
    uint64_t drops = cfm->Drops.load();

    vorn_MemTransaction w = transaction(c.Pa, 2, 1, &cpu0->Head.Super.Super);
    w.Flags = voMT_SelfModifying;
    accessOf(&Ms->Super)->write(Ms, &w);
    EXPECT_EQ(ir[0x400 / 4].inst.target != 77, c.SlotReset);
    EXPECT_EQ(cfm->findFragment(0, 0x100) == block, c.FragmentKept);
    EXPECT_EQ(cfm->Drops.load() != drops, c.Counted);
    EXPECT_EQ(w.Page, nullptr) << "the page is never cached for writing";
    cfm->removeFragment(0, 0x100);
  }
}

// A processor that keeps rewriting decoded code of a page with its
// translations: the eighth rewrite drops all of its translations of the
// page, not only those over the word, and leaves the other processor's.
// The page then declines the writer's translation requests, 64 of them
// after the last rewrite, 128 after the next back-off; a declined block's
// profile counter starts again for as many declines as the back-off lasts,
// and past them its slot gets the instruction's own entry back.
// Stores into words that hold no decoded code (data beside the code),
// rewrites while the writer keeps no translation of the page, and rewrites
// more than 65536 steps apart count nothing.
TEST_F(AccessTest, APageWhoseCodeKeepsBeingRewrittenBacksOffTranslation) {
  using vorn::memory::CodeFragment;
  Ms = space("ms4", 2);
  ASSERT_EQ(map(Ms, 0x0, 0x1000, memory("Ram", "ram12", 0x1000)), 0);
  TestCpu *cpus[2] = {testCpu(Ms, "cpu0", 0), testCpu(Ms, "cpu1", 1)};
  Page *page = Ms->pageFor(0);
  for (TestCpu *cpu : cpus) {
    vorn_MemTransaction f = transaction(0x100, 2, 0, &cpu->Head.Super.Super);
    accessOf(&Ms->Super)->fetch(Ms, &f);
  }
  vorn::memory::CodeFragmentManager *cfm = Ms->CodeFragments;
  ASSERT_NE(cfm, nullptr);
  auto translate = [&](int cpu, uint64_t pa) {
    CodeFragment *c = cfm->reserveFragment(cpu, pa);
    EXPECT_NE(c->reserveCode(cpu, *cfm, 64), nullptr);
    c->GuestBytes = 8;
    cfm->coverFragment(cpu, *c);
  };
  auto store = [&](uint64_t pa, bool decoded) {
    if (decoded)
      page->irArray(0, 0)[(pa & 0xfff) >> 2].inst.target = 77;
    vorn_MemTransaction w =
        transaction(pa, 2, 1, &cpus[0]->Head.Super.Super);
    w.Flags = voMT_SelfModifying;
    accessOf(&Ms->Super)->write(Ms, &w);
  };
  // The requests declined before one is granted.
  auto declines = [&] {
    unsigned n = 0;
    while (cfm->translationHeldBack(0, 0x100) && n < 1000)
      ++n;
    return n;
  };

  translate(1, 0x100);
  for (int i = 0; i < 8; ++i)
    store(0x404, true);
  EXPECT_EQ(declines(), 0u) << "no translation of the writer";
  translate(0, 0x100);
  translate(0, 0x800);
  for (int i = 0; i < 20; ++i)
    store(0x400, false);
  EXPECT_EQ(declines(), 0u) << "data stores";
  int64_t &steps = cpus[0]->Head.Super.Steps;
  for (int i = 0; i < 20; ++i) {
    steps += 0x10001;
    store(0x404, true);
  }
  EXPECT_EQ(declines(), 0u) << "rewrites far apart";
  EXPECT_NE(cfm->findFragment(0, 0x800), nullptr);
  steps += 0x10001;
  for (int i = 0; i < 7; ++i) {
    store(0x404, true);
    steps += 0x10000;
  }
  EXPECT_NE(cfm->findFragment(0, 0x100), nullptr);
  EXPECT_EQ(declines(), 0u);
  store(0x404, true);
  EXPECT_EQ(cfm->findFragment(0, 0x100), nullptr);
  EXPECT_EQ(cfm->findFragment(0, 0x800), nullptr);
  EXPECT_NE(cfm->findFragment(1, 0x100), nullptr) << "not the writer";
  EXPECT_FALSE(cfm->translationHeldBack(1, 0x100));

  // A declined block counts again, 64 declines from the last rewrite.
  const uint32_t profile = 106;
  Ms->PseudoOpHandlers[0][PseudoProfile] = profile;
  ext_ir_t &counted = page->irArray(0, 0)[0x800 >> 2];
  counted.inst.target = 78;
  counted.inst.params = 5;
  page->addProfile(0, 0, 0x800 >> 2);
  ASSERT_EQ(counted.inst.target, profile);
  counted.inst.params = 17;
  for (int i = 0; i < 10; ++i)
    EXPECT_TRUE(cfm->translationHeldBack(0, 0x100));
  store(0x404, true);
  EXPECT_TRUE(cfm->translationHeldBack(0, 0x800));
  EXPECT_EQ(counted.inst.params, 0u) << "the counter starts again";
  EXPECT_EQ(declines(), 63u);
  EXPECT_FALSE(cfm->translationHeldBack(0, 0x100)) << "granted";

  // Past the back-off's 64 restarts the page is still being rewritten: a
  // declined block runs its instruction with no counter in front of it.
  ASSERT_EQ(cfm->findFragment(0, 0x100), nullptr);
  translate(0, 0x100);
  for (int i = 0; i < 8; ++i)
    store(0x404, true);
  EXPECT_EQ(cfm->findFragment(0, 0x100), nullptr) << "the second back-off";
  for (int i = 0; i < 100; ++i)
    EXPECT_TRUE(cfm->translationHeldBack(0, 0x100));
  store(0x404, true);
  for (int i = 0; i < 28; ++i)
    EXPECT_TRUE(cfm->translationHeldBack(0, 0x100));
  counted.inst.params = 17;
  EXPECT_TRUE(cfm->translationHeldBack(0, 0x800));
  EXPECT_EQ(counted.inst.target, 78u) << "the instruction's own entry";
  EXPECT_EQ(counted.inst.params, 5u);
  EXPECT_EQ(declines(), 128u - 28 - 1) << "twice the first back-off";
  EXPECT_FALSE(cfm->translationHeldBack(0, 0x100));
}

// Stores from code on other pages (no self-modifying mark) drop every
// processor's decoded code and translations of the page each time. The
// eighth such drop within 65536 steps of the one before backs each
// processor's translation of the page off, whether or not it had the page
// translated again in between: its next 64 requests are declined, and a
// drop meanwhile starts them again. Drops far apart count nothing.
TEST_F(AccessTest, StoresFromElsewhereThatKeepDroppingAPageBackItOff) {
  using vorn::memory::CodeFragment;
  Ms = space("ms5", 2);
  ASSERT_EQ(map(Ms, 0x0, 0x1000, memory("Ram", "ram13", 0x1000)), 0);
  TestCpu *cpus[2] = {testCpu(Ms, "cpu0", 0), testCpu(Ms, "cpu1", 1)};
  vorn::memory::CodeFragmentManager *cfm = Ms->CodeFragments;
  ASSERT_NE(cfm, nullptr);
  // The page's code runs on both, and is translated for cpu1, before each
  // store.
  auto runThenStore = [&](int64_t stepsBefore) {
    for (TestCpu *cpu : cpus) {
      cpu->Head.Super.Steps += stepsBefore;
      vorn_MemTransaction f = transaction(0x100, 2, 0, &cpu->Head.Super.Super);
      accessOf(&Ms->Super)->fetch(Ms, &f);
    }
    CodeFragment *c = cfm->reserveFragment(1, 0x100);
    EXPECT_NE(c->reserveCode(1, *cfm, 64), nullptr);
    c->GuestBytes = 8;
    cfm->coverFragment(1, *c);
    vorn_MemTransaction w =
        transaction(0x800, 2, 1, &cpus[0]->Head.Super.Super);
    accessOf(&Ms->Super)->write(Ms, &w);
    EXPECT_EQ(cfm->findFragment(1, 0x100), nullptr) << "the page's code goes";
  };
  auto declines = [&](int cpu) {
    unsigned n = 0;
    while (cfm->translationHeldBack(cpu, 0x100) && n < 1000)
      ++n;
    return n;
  };

  for (int i = 0; i < 20; ++i)
    runThenStore(0x10001);
  EXPECT_EQ(declines(0), 0u) << "drops far apart";
  EXPECT_EQ(declines(1), 0u);
  for (int i = 0; i < 7; ++i)
    runThenStore(i ? 0x10000 : 0x10001);
  EXPECT_EQ(declines(0), 0u);
  EXPECT_EQ(declines(1), 0u);
  runThenStore(0x10000);
  for (int cpu = 0; cpu < 2; ++cpu)
    for (int i = 0; i < 60; ++i)
      ASSERT_TRUE(cfm->translationHeldBack(cpu, 0x100)) << cpu;
  runThenStore(100);
  EXPECT_EQ(declines(0), 64u) << "untranslated, the eighth drop";
  EXPECT_EQ(declines(1), 64u) << "translated";
}

TEST_F(AccessTest, ByteReadsUseTheLargestUnitTheAddressAllows) {
  uint8_t dst[4] = {0xee, 0xee, 0xee, 0xee};
  ASSERT_EQ(bytesOf(&Ms->Super)->readBytes(Ms, dst, 0x80000100, 3, 0), 3);
  ASSERT_EQ(Dev->Seen.size(), 2u);
  EXPECT_EQ(Dev->Seen[0].Size, 1u);
  EXPECT_EQ(Dev->Seen[1].Size, 0u);
  EXPECT_EQ(Dev->Seen[1].Pa, 0x80000102u);
  EXPECT_EQ(Dev->Seen[0].Flags, uint32_t(voMT_Probe));
  EXPECT_EQ(Dev->Seen[0].InitiatorType, voIT_Unknown);
  EXPECT_EQ(dst[0], 0x00);
  EXPECT_EQ(dst[1], 0x00);
  EXPECT_EQ(dst[2], 0x02);
  EXPECT_EQ(dst[3], 0xee);
}

TEST_F(AccessTest, ByteAccessFollowsTheSwapUnit) {
  uint32_t word = 0x11223344;
  ASSERT_EQ(bytesOf(&Ms->Super)->writeBytes(Ms, 0x40000000, 4, &word, 2), 4);
  struct Case {
    int Swap;
    uint8_t Expected[4];
  } cases[] = {{0, {0x11, 0x22, 0x33, 0x44}},
               {1, {0x22, 0x11, 0x44, 0x33}},
               {2, {0x44, 0x33, 0x22, 0x11}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Swap);
    uint8_t dst[4] = {};
    ASSERT_EQ(bytesOf(&Ms->Super)->readBytes(Ms, dst, 0x40000000, 4, c.Swap),
              4);
    EXPECT_EQ(std::memcmp(dst, c.Expected, 4), 0);
    // The transaction road to a device converts the same way.
    Dev->Answer = 0x11223344;
    uint8_t viaDevice[4] = {};
    ASSERT_EQ(bytesOf(&Ms->Super)->readBytes(Ms, viaDevice, 0x80000100, 4,
                                             c.Swap),
              4);
    EXPECT_EQ(std::memcmp(viaDevice, c.Expected, 4), 0);
  }
}

TEST_F(AccessTest, ByteAccessStopsAtGapsAndCrossesMappings) {
  uint8_t buffer[16] = {};
  EXPECT_EQ(bytesOf(&Ms->Super)->readBytes(Ms, buffer, 0x20000000, 4, 0), -1);
  EXPECT_TRUE(logged("readBytes: no device mapped to 0x20000000"));
  // RAM ends at 0x40010000; nothing follows it.
  EXPECT_EQ(bytesOf(&Ms->Super)->readBytes(Ms, buffer, 0x4000fffc, 8, 0), -1);

  vorn_Object *ram1 = memory("Ram", "ram1", 0x1000);
  ASSERT_EQ(map(Ms, 0x40010000, 0x1000, ram1), 0);
  const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(bytesOf(&Ms->Super)->writeBytes(Ms, 0x4000fffc, 8, data, 0), 8);
  uint8_t first[4] = {}, second[4] = {};
  ASSERT_EQ(bytesOf(Ram)->readBytes(Ram, first, 0xfffc, 4, 0), 4);
  ASSERT_EQ(bytesOf(ram1)->readBytes(ram1, second, 0, 4, 0), 4);
  EXPECT_EQ(first[3], 4);
  EXPECT_EQ(second[0], 5);
}

TEST_F(AccessTest, ByteWritesIntoCodeResetTheWrittenSlots) {
  TestCpu *cpu = testCpu(Ms, "cpu0", 0);
  vorn_MemTransaction f =
      transaction(0x40000000, 2, 0, &cpu->Head.Super.Super);
  accessOf(&Ms->Super)->fetch(Ms, &f);
  ext_ir_t *ir = Ms->pageFor(0x40000000)->irArray(0, 0);
  ir[1].inst.target = 42;
  ir[2].inst.target = 43;
  uint32_t word = 0x01000000;
  ASSERT_EQ(bytesOf(&Ms->Super)->writeBytes(Ms, 0x40000004, 4, &word, 2), 4);
  EXPECT_EQ(ir[1].inst.target, Ms->PseudoOpHandlers[0][PseudoUnknown]);
  EXPECT_EQ(ir[2].inst.target, 43u);
}

// A debugger loads a program (vorn_memoryWriteData, one block transaction
// through the class's fast interface) over code that two processors have
// run: every written word of both goes back to the pre-decoder, on both
// pages the block covers, and each page's translated code is dropped; the
// words around the block keep their slots.
std::vector<uint64_t> WrotePages;
void recordWrotePage(void *, uint64_t pa, uint64_t) {
  WrotePages.push_back(pa);
}

TEST_F(AccessTest, DebuggerBlockWritesResetEveryWrittenWordOfEveryProcessor) {
  vorn_TargetExecutionIface exec = {nullptr, recordWrotePage, nullptr};
  Ms->Target = {Ram, &exec};
  WrotePages.clear();
  TestCpu *cpus[] = {testCpu(Ms, "cpu0", 0), testCpu(Ms, "cpu1", 1)};
  const uint64_t first = 0x40000ff0, end = 0x40001010;
  for (TestCpu *cpu : cpus)
    for (uint64_t at : {first, end}) {
      vorn_MemTransaction f = transaction(at, 2, 0, &cpu->Head.Super.Super);
      accessOf(&Ms->Super)->fetch(Ms, &f);
    }
  auto slot = [&](int cpu, uint64_t at) -> ext_ir_t & {
    return Ms->pageFor(at)->irArray(cpu, 0)[(at & 0xfff) >> 2];
  };
  for (int cpu : {0, 1})
    for (uint64_t at = first - 4; at <= end; at += 4)
      slot(cpu, at).inst.target = 42;

  // 0x40000ff4 up to 0x4000100c: three words on each page.
  uint8_t program[24];
  std::memset(program, 0x01, sizeof(program));
  ASSERT_EQ(vorn_memoryWriteData(Ms, first + 4, program, 0, 24, 0), 24);

  for (int cpu : {0, 1})
    for (uint64_t at = first - 4; at <= end; at += 4) {
      SCOPED_TRACE(testing::Message() << "cpu" << cpu << " at 0x" << std::hex
                                      << at);
      bool written = at >= first + 4 && at < first + 4 + 24;
      EXPECT_EQ(slot(cpu, at).inst.target,
                written ? Ms->PseudoOpHandlers[size_t(cpu)][PseudoUnknown]
                        : 42u);
    }
  EXPECT_EQ(WrotePages, (std::vector<uint64_t>{first + 4, 0x40001000}));
  Ms->Target = {nullptr, nullptr};
}

TEST_F(AccessTest, PhysicalWordHelpers) {
  EXPECT_EQ(Ms->writePhys32(0x40000040, 0xdeadbeef), 0);
  vorn_MemTransaction mt = transaction(0x40000040, 2);
  read(mt);
  EXPECT_EQ(mt.Value, 0xdeadbeefu);
  EXPECT_EQ(Ms->writePhys32(0x30000000, 1), 1);
  EXPECT_TRUE(logged("invalid memory write 0x30000000"));
}

TEST_F(AccessTest, TheFastInterfaceOnlyDecodes) {
  auto *vt = static_cast<const MemVTable *>(vorn_getVTable(&Ms->Super));
  ASSERT_NE(vt, nullptr);
  const vorn_MemAccessCapabilities *caps = vt->MemAccess->getCapabilities(Ms);
  EXPECT_EQ(caps->Kind, voMK_MemSpace);
  EXPECT_EQ(caps->LargeTransactions, 1u);

  vorn_MemTransaction w = transaction(0x40000008, 2, 0x55aa55aa);
  vt->MemAccess->write(Ms, &w);
  vorn_MemTransaction r = transaction(0x40000008, 2);
  vt->MemAccess->read(Ms, &r);
  EXPECT_EQ(r.Value, 0x55aa55aau);
  EXPECT_EQ(r.Offset, 8u);
  vorn_MemTransaction miss = transaction(0x30000000, 2);
  vt->MemAccess->read(Ms, &miss);
  EXPECT_TRUE(miss.Flags & voMT_Failed);
}

// A block of bytes (a debugger's, an RMAP command's) to a device that takes
// no blocks reaches it in the units a processor would use, values in memory
// order and not the buffer's address, on the checked and the fast interface.
TEST_F(AccessTest, ByteBlocksReachRegistersInTheirOwnWidth) {
  struct Case {
    uint64_t Address;
    unsigned Count;
    std::vector<std::pair<unsigned, uint64_t>> Units; // size code, value
  } cases[] = {
      {0x80000118, 4, {{2, 0x12345678}}},
      {0x80000119, 7, {{0, 0x12}, {1, 0x3456}, {2, 0x789abcde}}},
      {0x8000011a, 3, {{1, 0x1234}, {0, 0x56}}},
      {0x80000118, 9, {{2, 0x12345678}, {2, 0x9abcdef0}, {0, 0x11}}},
  };
  const uint8_t out[9] = {0x12, 0x34, 0x56, 0x78, 0x9a,
                          0xbc, 0xde, 0xf0, 0x11};
  for (bool fast : {false, true}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << std::hex << c.Address << " fast "
                                      << fast);
      Dev->Seen.clear();
      if (fast) {
        ASSERT_EQ(vorn_memoryWriteData(Ms, c.Address, out, 0, c.Count, 0),
                  int(c.Count));
      } else {
        vorn_MemTransaction w = transaction(c.Address, uint64_t(c.Count) << 2);
        w.Value = reinterpret_cast<uint64_t>(out);
        write(w);
        EXPECT_FALSE(w.Flags & voMT_Failed);
      }
      ASSERT_EQ(Dev->Seen.size(), c.Units.size());
      uint64_t at = c.Address - 0x80000100;
      for (size_t i = 0; i < c.Units.size(); ++i) {
        EXPECT_EQ(Dev->Seen[i].Size, c.Units[i].first);
        EXPECT_EQ(Dev->Seen[i].Offset, at);
        EXPECT_EQ(Dev->Seen[i].Value, c.Units[i].second);
        at += 1u << c.Units[i].first;
      }
    }
  }
  // A read of a register gives its bytes in memory order: 6 reads 00 00 00 06.
  Dev->Answer = 6;
  uint8_t in[6] = {0xee, 0xee, 0xee, 0xee, 0xee, 0xee};
  Dev->Seen.clear();
  ASSERT_EQ(vorn_memoryReadData(Ms, 0x80000110, in, 0, 6, 0), 6);
  ASSERT_EQ(Dev->Seen.size(), 2u);
  EXPECT_EQ(Dev->Seen[0].Size, 2u);
  EXPECT_EQ(Dev->Seen[1].Size, 1u);
  EXPECT_EQ(Dev->Seen[1].Offset, 0x14u);
  const uint8_t expected[6] = {0, 0, 0, 6, 0, 6};
  EXPECT_EQ(std::memcmp(in, expected, 6), 0);
}


TEST_F(AccessTest, AttributesSelectOneHandler) {
  TestCpu *cpu = testCpu(Ms, "cpu0", 0);
  TestDevice *upset = testDevice("upset");
  TestDevice *watch = testDevice("watch");
  ASSERT_EQ(vorn_connect(&Ms->Super, "upsetHandlers", &upset->Super,
                         "MemAccessIface"),
            0);
  // The recording handler takes the place of the space's break manager.
  Ms->BreakWatchHandlers = {nullptr, nullptr};
  ASSERT_EQ(vorn_connect(&Ms->Super, "breakWatchHandlers", &watch->Super,
                         "MemAccessIface"),
            0);
  spaceIface(Ms)->setMemAttr(Ms, 0x40000000, 4,
                             vorn_MemoryAttr(voMA_WatchWrite | voMA_Upset));
  calls().clear();
  vorn_MemTransaction w = transaction(0x40000000, 2, 1,
                                      &cpu->Head.Super.Super);
  write(w);
  EXPECT_EQ(calls(), std::vector<std::string>{"watch:write"});
  EXPECT_EQ(w.Page, nullptr);
  calls().clear();
  vorn_MemTransaction r = transaction(0x40000000, 2, 0,
                                      &cpu->Head.Super.Super);
  read(r);
  EXPECT_EQ(calls(), std::vector<std::string>{"upset:read"});
  // Anonymous accesses run no handler.
  calls().clear();
  vorn_MemTransaction anon = transaction(0x40000000, 2);
  read(anon);
  EXPECT_TRUE(calls().empty());
}

TEST_F(AccessTest, AccessTracesAndBreaksOnDevices) {
  Dev->Super.TraceMemoryWrites = 1;
  Dev->Super.TraceMemoryReads = 1;
  vorn_MemTransaction w = transaction(0x80000104, 2, 0x77);
  write(w);
  EXPECT_TRUE(logged("Writing 77 to offset: 4, size: 2"));
  vorn_MemTransaction r = transaction(0x80000104, 2);
  read(r);
  EXPECT_TRUE(logged("Reading a0000004 from offset: 4, size: 2"));

  TestDevice *watch = testDevice("watch");
  // The recording handler takes the place of the space's break manager.
  Ms->BreakWatchHandlers = {nullptr, nullptr};
  ASSERT_EQ(vorn_connect(&Ms->Super, "breakWatchHandlers", &watch->Super,
                         "MemAccessIface"),
            0);
  Dev->Super.BreakOnMemoryRead = 1;
  calls().clear();
  vorn_MemTransaction b = transaction(0x80000104, 2);
  read(b);
  EXPECT_EQ(calls(), (std::vector<std::string>{"watch:read", "dev0:read"}));
}

TEST_F(AccessTest, StatisticsOutsideTheTableStop) {
  EXPECT_EQ(spaceIface(Ms)->getStat(Ms, voMS_IoReads), 0u);
  // The fatal message goes to standard error, as it does outside tests.
  vorn_logSetAdvancedFunc(nullptr, nullptr);
  EXPECT_DEATH(spaceIface(Ms)->getStat(Ms, vorn_MemoryStat(8)),
               "An invalid statistics has been queried from MemorySpace");
  EXPECT_DEATH(Access->exchange(Ms, nullptr),
               "memspace exchange should never be called");
}

} // namespace
