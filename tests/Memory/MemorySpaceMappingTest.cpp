//===- MemorySpaceMappingTest.cpp - Mapping, unmapping, reset, attributes -===//

#include "MemoryTestSupport.h"

#include "vorn/DeviceIface.h"
#include "vorn/Memory/PageTable.h"

#include <functional>
#include <thread>

using namespace vorn;
using namespace vorn::memtest;

namespace {

// Checks that a memory space keeps its list of mappings, its page records and its pre-decoded
// instruction arrays in step while ranges are mapped, unmapped and reset. The tests look from two
// sides: entries() reads the list back as Range values, and at() asks which object answers an
// address. Tests on lazy creation also look at PageTables and madePageFor, which show what exists
// without creating it. Messages are checked through the log, and the processor tests use recording
// processors to see what they were told and when.
struct Range {
  uint64_t Base, Length;
  bool operator==(const Range &o) const {
    return Base == o.Base && Length == o.Length;
  }
};

// Googletest finds this by argument-dependent lookup and uses it to print ranges in a failed
// comparison; without it they would appear as raw bytes.
std::ostream &operator<<(std::ostream &os, const Range &r) {
  return os << std::hex << "{0x" << r.Base << ", 0x" << r.Length << "}";
}

class MappingTest : public MemoryTest {
protected:
  // Copies base and length out of the list, so the result stays usable after the space changes.
  // The order of the list is kept, and comparisons against it therefore check the order too.
  std::vector<Range> entries(vorn_MemSpace *ms) {
    auto *iface = static_cast<const MemMapEntryIface *>(
        vorn_getInterface(&ms->Super, "MemMapEntryIface", 0));
    uint32_t count = 0;
    vorn_MemSpaceMapEntry *list = nullptr;
    iface->getMemoryMapEntries(ms, &count, &list);
    std::vector<Range> out;
    for (uint32_t i = 0; i < count; ++i)
      out.push_back({list[i].Base, list[i].Length});
    return out;
  }
  /// The object that answers \p address, or null.
  vorn_Object *at(vorn_MemSpace *ms, uint64_t address) {
    // The lookup makes neither page table nor page, so the lazy-creation tests can call at()
    // without disturbing what they measure.
    const ObjectMap *m = ms->mapFor(address);
    return m ? m->Object : nullptr;
  }
  size_t warnings() const {
    size_t n = 0;
    // Matches the fixed part of the message, as the length in it varies. Each match adds one.
    for (const LogLine &l : Log)
      n += l.Text.find("not a whole number of pages") != std::string::npos;
    return n;
  }
};

TEST_F(MappingTest, ASubPageRangeIsSplitOverThreePages) {
  vorn_MemSpace *ms = space();
  vorn_Object *ram = memory("Ram", "ram0", 0x10000);
  // The range ends at 0x40002800: it takes the upper half of the first page, all of the second and
  // the lower half of the third.
  ASSERT_EQ(map(ms, 0x40000800, 0x2000, ram), 0);

  EXPECT_EQ(entries(ms), (std::vector<Range>{{0x40000800, 0x2000}}));
  // The last word below the mapping, in a page that is mapped in part.
  EXPECT_EQ(at(ms, 0x400007fc), nullptr);
  EXPECT_EQ(at(ms, 0x40000800), ram);
  // A page covered completely holds one ObjectMap for the whole page, with no division into
  // smaller parts.
  EXPECT_TRUE(std::holds_alternative<ObjectMap>(
      ms->pageFor(0x40001000)->DeviceMap));
  EXPECT_EQ(at(ms, 0x400027fc), ram);
  EXPECT_EQ(at(ms, 0x40002800), nullptr);
  // Every word keeps the mapping's own base, so offsets run on unbroken.
  EXPECT_EQ(ms->mapFor(0x40002000)->Base, 0x40000800u);
  EXPECT_EQ(ms->mapFor(0x40002000)->Type, DeviceType::RAM);
  EXPECT_TRUE(logged("mapped device ram0 at 0x40000800 - 0x400027ff"));
  // The start is not on a page boundary, but the length is two whole pages, and the warning looks
  // at the length.
  EXPECT_EQ(warnings(), 0u);
}

TEST_F(MappingTest, OnlyMultiPageRangesOfPartPagesDrawTheWarning) {
  vorn_MemSpace *ms = space();
  vorn_Object *ram = memory("Ram", "ram0", 0x10000);
  // Less than one page stays silent, as small devices are commonly mapped this way.
  ASSERT_EQ(map(ms, 0x40000000, 0x800, ram), 0);
  EXPECT_EQ(warnings(), 0u);
  // 0x1800 is 6144 bytes, one and a half pages, which draws the warning once.
  ASSERT_EQ(map(ms, 0x50000000, 0x1800, ram), 0);
  EXPECT_EQ(warnings(), 1u);
  EXPECT_TRUE(logged("(len = 6144)"));
}

TEST_F(MappingTest, UnmappingKeepsExactlyTheBytesOutsideTheRange) {
  // The mapping under test runs from 0x40000800 to 0x400027ff, and Left lists what must remain of
  // it. Cutting 0x1000 bytes at 0x40001000 out of the middle leaves 0x800 bytes on either side,
  // the lower piece first. A KeptAt of 0 means that nothing is left to look up.
  struct Case {
    const char *Name;
    uint64_t Address, Length;
    std::vector<Range> Left;
    uint64_t GoneAt, KeptAt;
  } cases[] = {
      {"first part", 0x40000800, 0x800, {{0x40001000, 0x1800}}, 0x40000ffc,
       0x40001000},
      {"last part", 0x40002000, 0x800, {{0x40000800, 0x1800}}, 0x40002000,
       0x40001ffc},
      {"middle", 0x40001000, 0x1000,
       {{0x40000800, 0x800}, {0x40002000, 0x800}}, 0x40001800, 0x40002000},
      {"all", 0x40000800, 0x2000, {}, 0x40001000, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case needs the full mapping again, so space and RAM are built anew under the same
    // names.
    vorn_MemSpace *ms = space();
    vorn_Object *ram = memory("Ram", "ram0", 0x10000);
    ASSERT_EQ(map(ms, 0x40000800, 0x2000, ram), 0);
    EXPECT_EQ(spaceIface(ms)->unmapRange(ms, c.Address, c.Length), 0);
    EXPECT_EQ(entries(ms), c.Left);
    EXPECT_EQ(at(ms, c.GoneAt), nullptr);
    if (c.KeptAt) {
      EXPECT_EQ(at(ms, c.KeptAt), ram);
      // A remaining piece keeps the base of the original mapping. Address 0x40001000 still means
      // offset 0x800 in ram0; a base moved to the start of the piece would make it read offset 0.
      EXPECT_EQ(ms->mapFor(c.KeptAt)->Base, 0x40000800u);
    }
    // Frees the names ms0 and ram0 for the next round.
    vorn_objsysClearObjects();
  }
}

TEST_F(MappingTest, WholePageUnmappingsEmptyThePages) {
  vorn_MemSpace *ms = space();
  vorn_Object *ram = memory("Ram", "ram0", 0x10000);
  ASSERT_EQ(map(ms, 0x40000000, 0x4000, ram), 0);
  // Takes three of the four mapped pages, so the entry in the list must shrink to the last one and
  // not disappear.
  EXPECT_EQ(spaceIface(ms)->unmapRange(ms, 0x40000000, 0x3000), 0);
  for (uint64_t a : {0x40000000ull, 0x40001000ull, 0x40002000ull})
    EXPECT_TRUE(ms->pageFor(a)->isUnmapped());
  EXPECT_EQ(at(ms, 0x40003000), ram);
  EXPECT_EQ(entries(ms), (std::vector<Range>{{0x40003000, 0x1000}}));
}

TEST_F(MappingTest, UnmappingWhatIsNotListedFails) {
  vorn_MemSpace *ms = space();
  vorn_Object *ram = memory("Ram", "ram0", 0x10000);
  EXPECT_EQ(spaceIface(ms)->unmapRange(ms, 0x40000000, 0x1000), -1);
  EXPECT_TRUE(logged("Could not unmap block at 40000000, with length: 1000"));

  ASSERT_EQ(map(ms, 0x40000000, 0x1000, ram), 0);
  // This address shares the 16 MiB region of the mapping, and so its page table slot, but no entry
  // covers it. The existing mapping must come through untouched.
  EXPECT_EQ(spaceIface(ms)->unmapRange(ms, 0x40800000, 0x1000), -1);
  EXPECT_EQ(entries(ms).size(), 1u);
}

TEST_F(MappingTest, RangesBeyondTheAddressSpaceAreRefusedWholly) {
  // Addresses have 36 bits, so the last one is 0xfffffffff. The third case wraps in 64 bits:
  // 0xfffffffffffff000 + 0x2000 gives 0x1000, an end that looks valid unless the start is checked
  // as well.
  struct Case {
    uint64_t Address, Length;
  } cases[] = {
      {0xffffff000ull, 0x2000},   // runs past the last address
      {0x1000000000ull, 0x1000},  // starts past it
      {0xfffffffffffff000ull, 0x2000}, // wraps around
      {0x40000000, 0},            // covers nothing
  };
  // One space serves all the cases, so anything a refused call left behind is still there for the
  // checks after the loop.
  vorn_MemSpace *ms = space();
  vorn_Object *ram = memory("Ram", "ram0", 0x10000);
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.Address << "+"
                                    << c.Length);
    // Emptied for each case, so that the message looked for must come from this call.
    Log.clear();
    EXPECT_EQ(map(ms, c.Address, c.Length, ram), -1);
    EXPECT_FALSE(Log.empty());
  }
  // Slot 0xfff belongs to the first case, whose first page would have fit. No table there means
  // the range was refused before anything was changed.
  EXPECT_EQ(ms->PageTables[0xfff], nullptr);
  EXPECT_EQ(ms->PageTables[0x40], nullptr);
  EXPECT_TRUE(entries(ms).empty());

  // The last page of the address space can be mapped.
  EXPECT_EQ(map(ms, 0xffffff000ull, 0x1000, ram), 0);
  // The last word of the address space. Here base plus length is exactly 0x1000000000, one past
  // the end, which is allowed.
  EXPECT_EQ(at(ms, 0xffffffffcull), ram);
}

TEST_F(MappingTest, BadObjectsAndInterfacesAreRefused) {
  vorn_MemSpace *ms = space();
  vorn_Object *cpu = vorn_createObject("TestCpu", "cpu0", nullptr);
  // A null object and a null interface are tried separately, each with the other argument valid.
  EXPECT_EQ(spaceIface(ms)->mapExplicitMemoryIface(ms, 0, 0x1000, nullptr,
                                                   &DeviceAccess, 0),
            -1);
  EXPECT_EQ(spaceIface(ms)->mapExplicitMemoryIface(ms, 0, 0x1000, cpu,
                                                   nullptr, 0),
            -1);
  EXPECT_TRUE(logged("Invalid object / interface provided to memory mapping"));
  EXPECT_EQ(map(ms, 0, 0x1000, cpu), -1);
  EXPECT_TRUE(logged("Could not get 'MemAccessIface'"));
  // The interface to look up is chosen by name here, and the message must carry that name.
  EXPECT_EQ(spaceIface(ms)->mapNamedMemoryIface(ms, 0, 0x1000, cpu,
                                                "SlaveIface", 0),
            -1);
  EXPECT_TRUE(logged("Could not get 'SlaveIface'"));
  // The space has an access interface of its own, yet it cannot be mapped into itself.
  EXPECT_EQ(map(ms, 0, 0x1000, &ms->Super), -1);
  EXPECT_TRUE(entries(ms).empty());
}

TEST_F(MappingTest, ColdResetKeepsOnlyTheResetVectors) {
  vorn_MemSpace *ms = space();
  vorn_Object *rom = memory("Rom", "rom0", 0x1000);
  vorn_Object *ram = memory("Ram", "ram0", 0x1000);
  ASSERT_EQ(map(ms, 0x0, 0x1000, rom, voMT_ResetVector), 0);
  ASSERT_EQ(map(ms, 0x40000000, 0x1000, ram), 0);
  TestCpu *cpu = testCpu(ms, "cpu0", 0);
  // The fetch names cpu0 as its initiator, which makes the page build the array of processor 0.
  // Without it the checks after the reset would pass with nothing to drop.
  vorn_MemTransaction mt = transaction(0x40000000, 2, 0,
                                       &cpu->Head.Super.Super);
  accessOf(&ms->Super)->fetch(ms, &mt);
  ASSERT_TRUE(ms->pageFor(0x40000000)->hasIR(0));

  auto *reset = static_cast<const vorn_ResetIface *>(
      vorn_getInterface(&ms->Super, "ResetIface", 0));
  // The warm reset keeps both mappings but drops the pre-decoded arrays.
  reset->reset(ms, 1);
  EXPECT_EQ(entries(ms).size(), 2u);
  EXPECT_FALSE(ms->pageFor(0x40000000)->hasIR(0));
  // The per-processor table that leads from arrays to pages must be emptied together with the
  // arrays, or it would refer to ones that are gone.
  EXPECT_TRUE(ms->irToPage[0].empty());

  // The cold reset also removes the RAM, which was mapped without voMT_ResetVector.
  reset->reset(ms, 0);
  EXPECT_EQ(entries(ms), (std::vector<Range>{{0x0, 0x1000}}));
  EXPECT_EQ(at(ms, 0x0), rom);
  EXPECT_EQ(at(ms, 0x40000000), nullptr);
  EXPECT_EQ(ms->ResetEntries.size(), 1u);
  // Repeated to see that the kept mapping is not recorded a second time; a list growing with each
  // reset would hold two entries here.
  reset->reset(ms, 0);
  EXPECT_EQ(ms->ResetEntries.size(), 1u);
  EXPECT_EQ(entries(ms).size(), 1u);
}

TEST_F(MappingTest, AttributesLiveOnMappedPagesOnly) {
  vorn_MemSpace *ms = space();
  vorn_Object *ram = memory("Ram", "ram0", 0x1000);
  TestCpu *cpu = testCpu(ms, "cpu0", 0);
  const MemorySpaceIface *iface = spaceIface(ms);

  // Nothing is mapped at this address: the request is logged, but there is no page to hold the
  // attribute.
  iface->setMemAttr(ms, 0x10000000, 4, voMA_WatchWrite);
  EXPECT_TRUE(logged("Setting attr 10000000 4 WatchWrite"));
  EXPECT_EQ(iface->getMemAttrs(ms, 0x10000000), 0u);

  ASSERT_EQ(map(ms, 0x40000000, 0x1000, ram), 0);
  // Taken after the mapping, so that the increase checked below comes from setting the attribute.
  int before = cpu->AtcInvalidations;
  iface->setMemAttr(ms, 0x40000010, 2, vorn_MemoryAttr(voMA_Break));
  EXPECT_EQ(iface->getMemAttrs(ms, 0x40000010), voMA_Break);
  EXPECT_EQ(iface->getMemAttrs(ms, 0x40000011), voMA_Break);
  EXPECT_EQ(iface->getMemAttrs(ms, 0x40000012), 0u);
  // Processors must drop cached translations, or they could keep reaching the page without
  // noticing the new attribute.
  EXPECT_GT(cpu->AtcInvalidations, before);
  EXPECT_EQ(cpu->LastAtcFlags, 0u);

  iface->clearMemAttr(ms, 0x40000010, 2, voMA_Break);
  EXPECT_TRUE(logged("Clearing attr 40000010 2 Break"));
  EXPECT_EQ(iface->getMemAttrs(ms, 0x40000010), 0u);
  // Once the last attribute on the page is cleared, its attribute storage is given up as well.
  EXPECT_EQ(ms->pageFor(0x40000010)->Attributes, nullptr);
}

TEST_F(MappingTest, TheDeviceHearsOfItsMappings) {
  // Static because a lambda used as a plain function pointer cannot capture, so the callback can
  // reach only objects with static storage.
  static std::vector<Range> heard;
  // The list outlives the test, so a repeated run in one process would otherwise start with old
  // entries.
  heard.clear();
  static vorn_DeviceIface notice = {
      nullptr, [](void *, uint64_t a, uint64_t l) { heard.push_back({a, l}); }};
  static bool registered = false;
  // The class stays registered for the whole process, so a repeated run must not register it
  // again.
  if (!registered) {
    registered = true;
    vorn_Class *cls = vorn_registerClass("NoticedDevice", createDevice,
                                         disposeDevice);
    // The access interface makes the device mappable; DeviceIface, added next, is what gets the
    // notice.
    vorn_addInterface(cls, "MemAccessIface", "MemAccessIface", &DeviceAccess,
                      0, "");
    vorn_addInterface(cls, "DeviceIface", "DeviceIface", &notice, 0, "");
  }
  vorn_MemSpace *ms = space();
  vorn_Object *dev = vorn_createObject("NoticedDevice", "uart0", nullptr);
  ASSERT_EQ(map(ms, 0x80000100, 0x100, dev), 0);
  // The device is told the exact range, not one rounded out to whole pages.
  EXPECT_EQ(heard, (std::vector<Range>{{0x80000100, 0x100}}));
  EXPECT_EQ(ms->mapFor(0x80000100)->Type, DeviceType::MMIO);
}

TEST_F(MappingTest, ProcessorsLeaveTheArraysBeforeTheyAreDropped) {
  // Whatever drops the pre-decoded state, every processor of the space is
  // told first, with its arrays still in place, to drop its translations
  // and bind again from pc and npc: else it would run on in freed arrays.
  struct Case {
    const char *Name;
    // Gets the space and the RAM that the processors fetch from; a case that needs another object
    // looks it up by name.
    std::function<void(vorn_MemSpace *, vorn_Object *)> Drop;
    // False where the drop destroys the space, after which the page pointer must not be used.
    bool SpaceStays;
  };
  const Case cases[] = {
      {"the mapped device is disposed",
       [](vorn_MemSpace *, vorn_Object *dev) { vorn_disposeObject(dev); },
       true},
      {"another mapped device is disposed",
       [](vorn_MemSpace *, vorn_Object *) {
         // This device is mapped far from the fetched page, yet disposing of it drops the arrays
         // of that page too.
         vorn_disposeObject(vorn_objectForName("uart0"));
       },
       true},
      {"a warm reset",
       [](vorn_MemSpace *ms, vorn_Object *) {
         static_cast<const vorn_ResetIface *>(
             vorn_getInterface(&ms->Super, "ResetIface", 0))
             ->reset(ms, 1);
       },
       true},
      {"the memory space is disposed",
       [](vorn_MemSpace *ms, vorn_Object *) { vorn_disposeObject(&ms->Super); },
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    vorn_MemSpace *ms = space("ms0", 2);
    vorn_Object *ram = memory("Ram", "ram0", 0x1000);
    ASSERT_EQ(map(ms, 0x40000000, 0x1000, ram), 0);
    ASSERT_EQ(map(ms, 0x80000100, 0x100, &testDevice("uart0")->Super), 0);
    TestCpu *cpus[] = {testCpu(ms, "cpu0", 0), testCpu(ms, "cpu1", 1)};
    Page *page = ms->pageFor(0x40000000);
    std::vector<bool> heldArrays;
    // Each processor fetches once from the same page, so the page holds two arrays, one for each
    // processor number.
    for (uint32_t id = 0; id < 2; ++id) {
      vorn_MemTransaction mt = transaction(0x40000000, 2, 0,
                                           &cpus[id]->Head.Super.Super);
      accessOf(&ms->Super)->fetch(ms, &mt);
      ASSERT_TRUE(page->hasIR(int(id)));
      // The hook runs inside the processor's own callback, and so sees the page at the moment the
      // processor is told and not after the drop is finished.
      cpus[id]->OnCall = [&heldArrays, page, id](
                             vorn::test::RecordingCpu &self,
                             const vorn::test::CpuCall &call) {
        if (call.Slot == "invalidateAtc" && call.Args[2] == 0)
          heldArrays.push_back(page->hasIR(int(id)));
        // Passes the call on, so the processor answers as it would without the hook.
        return TestCpu::answer(self, call);
      };
    }
    c.Drop(ms, ram);
    // One entry for each processor, both true. A false would mean an array was gone before the
    // processor heard of it, and an extra entry that one was told twice.
    EXPECT_EQ(heldArrays, (std::vector<bool>{true, true}));
    if (c.SpaceStays) {
      EXPECT_FALSE(page->hasIR(0));
      EXPECT_FALSE(page->hasIR(1));
    }
    // Must run while heldArrays still exists, since the hooks of the processors refer to it.
    vorn_objsysClearObjects();
  }
}

TEST_F(MappingTest, PageRecordsAreMadeWhenAPageIsFirstUsed) {
  vorn_MemSpace *ms = space();
  vorn_Object *ram = memory("Ram", "ram0", 128 << 20);
  ASSERT_EQ(map(ms, 0x40000000, 128 << 20, ram), 0);
  // Uses madePageFor, which only looks; pageFor would make the very page being asked about.
  auto made = [ms](uint64_t a) { return ms->madePageFor(a) != nullptr; };

  // Byte access needs only the device maps: the table appears, no page.
  std::vector<uint8_t> bytes(0x10000, 0xee);
  ASSERT_EQ(bytesOf(&ms->Super)->readBytes(ms, bytes.data(), 0x40000000,
                                           uint32_t(bytes.size()), 0),
            int(bytes.size()));
  EXPECT_EQ(bytes, std::vector<uint8_t>(bytes.size(), 0));
  uint32_t word = 0x11223344;
  ASSERT_EQ(bytesOf(&ms->Super)->writeBytes(ms, 0x40002000, 4, &word, 2), 4);
  ASSERT_NE(ms->PageTables[0x40].load(), nullptr);
  for (uint64_t a = 0x40000000; a < 0x40010000; a += Page::Size) {
    EXPECT_FALSE(made(a)) << std::hex << a;
  }
  EXPECT_EQ(at(ms, 0x40001ffc), ram);
  EXPECT_EQ(ms->mapFor(0x40001ffc)->Base, 0x40000000u);

  // An access, a fetch and a new attribute make their page; nothing else.
  vorn_MemTransaction read = transaction(0x40002000, 2);
  accessOf(&ms->Super)->read(ms, &read);
  EXPECT_EQ(uint32_t(read.Value), word);
  TestCpu *cpu = testCpu(ms, "cpu0", 0);
  vorn_MemTransaction fetch =
      transaction(0x40003000, 2, 0, &cpu->Head.Super.Super);
  accessOf(&ms->Super)->fetch(ms, &fetch);
  // One byte is enough to make its page. The clearing on the next line touches a page without
  // attributes, which has nothing to remove and stays unmade.
  spaceIface(ms)->setMemAttr(ms, 0x40005004, 1, voMA_Break);
  spaceIface(ms)->clearMemAttr(ms, 0x40006000, 0x1000, voMA_Break);
  EXPECT_EQ(spaceIface(ms)->getMemAttrs(ms, 0x40005004), voMA_Break);
  for (uint64_t a = 0x40000000; a < 0x40010000; a += Page::Size) {
    EXPECT_EQ(made(a), a == 0x40002000 || a == 0x40003000 || a == 0x40005000)
        << std::hex << a;
  }
  Page *page = ms->pageFor(0x40003000);
  EXPECT_TRUE(page->hasIR(0));
  EXPECT_EQ(page->PhysicalAddress, 0x40003000u);
  EXPECT_EQ(page->Owner, ms);
  // A page made late takes over the mapping as it stood, with the base of the whole mapping and
  // not the address of the page.
  const ObjectMap *whole = std::get_if<ObjectMap>(&page->DeviceMap);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->Object, ram);
  EXPECT_EQ(whole->Base, 0x40000000u);
  EXPECT_EQ(whole->Type, DeviceType::RAM);
}

TEST_F(MappingTest, ChangesToPartsOfUntouchedPagesKeepTheRest) {
  vorn_MemSpace *ms = space();
  vorn_Object *ram = memory("Ram", "ram0", 0x4000);
  vorn_Object *dev = &testDevice("io0")->Super;
  ASSERT_EQ(map(ms, 0x40000000, 0x4000, ram), 0);
  // Sixteen bytes of device laid over the RAM: this page must be divided, with RAM still answering
  // from 0x40001010 on.
  ASSERT_EQ(map(ms, 0x40001000, 0x10, dev), 0);
  ASSERT_EQ(spaceIface(ms)->unmapRange(ms, 0x40002000, 0x800), 0);
  ASSERT_EQ(spaceIface(ms)->unmapRange(ms, 0x40003000, 0x1000), 0);

  // The addresses lie on both sides of each boundary. Base is compared only where an object
  // answers.
  struct Case {
    uint64_t Address;
    vorn_Object *Answers;
    uint64_t Base;
  } cases[] = {
      {0x40000000, ram, 0x40000000}, {0x40001000, dev, 0x40001000},
      {0x4000100c, dev, 0x40001000}, {0x40001010, ram, 0x40000000},
      {0x400027fc, nullptr, 0},      {0x40002800, ram, 0x40000000},
      {0x40003000, nullptr, 0},      {0x40003ffc, nullptr, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.Address);
    EXPECT_EQ(at(ms, c.Address), c.Answers);
    if (c.Answers) {
      EXPECT_EQ(ms->mapFor(c.Address)->Base, c.Base);
    }
  }
  // Only the pages changed in part were made.
  EXPECT_EQ(ms->madePageFor(0x40000000), nullptr);
  EXPECT_NE(ms->madePageFor(0x40001000), nullptr);
  EXPECT_NE(ms->madePageFor(0x40002000), nullptr);
  // Unmapped as a whole page, so the change could be stored without a page record.
  EXPECT_EQ(ms->madePageFor(0x40003000), nullptr);
  // Comes last because pageFor may make the record that the check above found absent.
  EXPECT_TRUE(ms->pageFor(0x40003000)->isUnmapped());
}

TEST_F(MappingTest, ThreadsMakingOnePageShareIt) {
  vorn_MemSpace *ms = space();
  vorn_Object *ram = memory("Ram", "ram0", 16 << 20);
  ASSERT_EQ(map(ms, 0x40000000, 16 << 20, ram), 0);
  constexpr unsigned Threads = 4, Pages = 256;
  // Each thread fills a row of its own, so the results need no lock.
  std::vector<std::vector<Page *>> seen(Threads,
                                        std::vector<Page *>(Pages));
  std::vector<std::thread> threads;
  // The threads walk the same pages in the same order, which makes them likely to ask for one page
  // at the same time.
  for (unsigned t = 0; t < Threads; ++t)
    threads.emplace_back([&, t] {
      for (unsigned p = 0; p < Pages; ++p)
        seen[t][p] = ms->pageFor(0x40000000 + uint64_t(p) * Page::Size);
    });
  // All rows must be complete before they are compared.
  for (std::thread &t : threads)
    t.join();
  for (unsigned p = 0; p < Pages; ++p) {
    ASSERT_NE(seen[0][p], nullptr);
    for (unsigned t = 1; t < Threads; ++t) {
      // A second record for the same page would split its state between threads, with attributes
      // set on one and not seen on the other.
      EXPECT_EQ(seen[t][p], seen[0][p]) << p;
    }
    EXPECT_EQ(ms->madePageFor(0x40000000 + uint64_t(p) * Page::Size),
              seen[0][p]);
  }
}

TEST_F(MappingTest, WholeRegionsGetTheirPagesWhenFirstUsed) {
  // A 64 GiB RAM fills the 36-bit space: mapping it makes no page table,
  // a use makes the one of its region, with what a page of it maps.
  vorn_MemSpace *ms = space();
  vorn_Object *ram = memory("Ram", "big", uint64_t(64) << 30);
  ASSERT_EQ(map(ms, 0, uint64_t(64) << 30, ram), 0);
  for (unsigned i = 0; i < vorn_MemSpace::TableCount; ++i)
    ASSERT_EQ(ms->PageTables[i].load(), nullptr) << i;
  // The slot is the address divided by 16 MiB: 0x345678abc belongs to slot 0x345. The lookup is
  // answered without making that table.
  EXPECT_EQ(at(ms, 0x345678abc), ram);
  EXPECT_EQ(ms->mapFor(0x345678abc)->Base, 0u);
  EXPECT_EQ(ms->PageTables[0x345].load(), nullptr);

  uint32_t word = 0x11223344;
  // Writing bytes counts as a use and makes the table of this one region; the neighbouring slot
  // 0x346 is still empty further down.
  ASSERT_EQ(bytesOf(&ms->Super)->writeBytes(ms, 0x345678abc, 4, &word, 2), 4);
  ASSERT_NE(ms->PageTables[0x345].load(), nullptr);
  vorn_MemTransaction mt = transaction(0x345678abc, 2);
  accessOf(&ms->Super)->read(ms, &mt);
  EXPECT_EQ(uint32_t(mt.Value), word);
  // The same lookup now goes through the new table and must give the same answer as before.
  const ObjectMap *made = ms->mapFor(0x345678abc);
  EXPECT_EQ(made->Object, ram);
  EXPECT_EQ(made->Base, 0u);
  EXPECT_EQ(made->Type, DeviceType::RAM);
  EXPECT_EQ(ms->PageTables[0x346].load(), nullptr);

  // A part of a lazy region unmapped; then the whole of another.
  ASSERT_EQ(spaceIface(ms)->unmapRange(ms, 0x356000000, 0x1000), 0);
  EXPECT_EQ(at(ms, 0x356000000), nullptr);
  EXPECT_EQ(at(ms, 0x356001000), ram);
  // 0x1000000 bytes are exactly one region, so it can be removed without a table. The checks below
  // take the last byte before it and the first one after it.
  ASSERT_EQ(spaceIface(ms)->unmapRange(ms, 0x370000000, 0x1000000), 0);
  EXPECT_EQ(ms->PageTables[0x370].load(), nullptr);
  EXPECT_EQ(at(ms, 0x370000000), nullptr);
  EXPECT_EQ(at(ms, 0x36fffffff), ram);
  EXPECT_EQ(at(ms, 0x371000000), ram);

  // A later mapping over a lazy region wins there, a part of it too.
  vorn_Object *dev = &testDevice("io0")->Super;
  // First a mapping that replaces a whole region, then one of 0x100 bytes inside another, where
  // RAM must answer again from 0x390000200.
  ASSERT_EQ(map(ms, 0x380000000, 0x1000000, dev), 0);
  ASSERT_EQ(map(ms, 0x390000100, 0x100, dev), 0);
  EXPECT_EQ(at(ms, 0x380abcdef), dev);
  EXPECT_EQ(at(ms, 0x390000100), dev);
  EXPECT_EQ(at(ms, 0x390000200), ram);

  // A cold reset without reset vectors leaves nothing mapped.
  static_cast<const vorn_ResetIface *>(
      vorn_getInterface(&ms->Super, "ResetIface", 0))
      ->reset(ms, 0);
  // This region had its table made above, while the next address lies in one never used. The reset
  // has to empty both kinds.
  EXPECT_EQ(at(ms, 0x345678abc), nullptr);
  EXPECT_EQ(at(ms, 0x123456789), nullptr);
}

} // namespace
