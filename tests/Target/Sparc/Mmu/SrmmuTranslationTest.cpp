//===- SrmmuTranslationTest.cpp - Table walk and translation services -----===//

#include "MmuTestSupport.h"

#include "Support/CommandTestSupport.h"
#include "Support/ModelCommandSupport.h"

#include "Target/Sparc/Class/SparcClass.h"
#include "Target/Sparc/Mmu/SrmmuAsi.h"
#include "Target/Sparc/Mmu/SrmmuTranslation.h"
#include "Target/Sparc/Mmu/SrmmuWalk.h"
#include "Target/Sparc/SparcMemoryHandlers.h"

using namespace vorn;
using namespace vorn::mmutest;
using namespace vorn::sparc;

namespace {

using SrmmuTranslationTest = MmuTest;

// Checks each mapping twice, through translateAddress and through walkTable with physAddr, so a
// wrong result can be pinned on the walk or on the address arithmetic.
TEST_F(SrmmuTranslationTest, PtesAtEveryLevelTranslate) {
  enableMmu();
  // The last argument is the level that holds the PTE. The higher up it sits, the more address
  // bits pass through as offset: 12 at level 3, 18 at level 2 and 24 at level 1.
  map(0x10003000, 0x40021000, 3, 3);    // a 4 KiB page
  map(0x20040000, 0x40040000, 3, 2);    // a 256 KiB segment
  map(0x30000000, 0x41000000, 3, 1);    // a 16 MiB region
  // Indices 0x3f at levels 2 and 3 select the last entry of both 64-entry tables.
  map(0x7ffff000, 0x40022000, 3, 3);    // the last page of a table
  struct Case {
    const char *Name;
    uint32_t Va;
    uint64_t Pa;
    int Level;
  } cases[] = {
      {"page", 0x10003abc, 0x40021abc, 3},
      {"segment keeps 18 offset bits", 0x2007fffc, 0x4007fffc, 2},
      {"region keeps 24 offset bits", 0x30abcdef, 0x41abcdef, 1},
      {"last entries of the tables", 0x7ffffffc, 0x40022ffc, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    uint32_t status = 0;
    EXPECT_EQ(srmmu::translateAddress(Cpu, c.Va, &status), c.Pa);
    EXPECT_EQ(status, 0u);
    uint64_t entryPa = 0;
    int level = -1, error = -1;
    uint32_t entry =
        srmmu::walkTable(Cpu, c.Va, 3, &entryPa, &level, &error);
    EXPECT_EQ(entry & 3, srmmu::EtPte);
    EXPECT_EQ(level, c.Level);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(entryPa, entryAddress(0, c.Va, c.Level));
    EXPECT_EQ(srmmu::physAddr(entry, c.Va, level), c.Pa);
  }
  uint32_t status = 0;
  // Failure is reported as an all-ones address, with 1 in the status if there is one; the status
  // pointer may be null.
  EXPECT_EQ(srmmu::translateAddress(Cpu, 0x50000000, &status), ~uint64_t(0));
  EXPECT_EQ(status, 1u) << "an invalid level-1 entry";
  EXPECT_EQ(srmmu::translateAddress(Cpu, 0x50000000, nullptr), ~uint64_t(0));
}

TEST_F(SrmmuTranslationTest, ContextTablePteMapsTheWholeSpace) {
  enableMmu();
  // A PTE in the context table ends the walk at level 0, so all 32 address bits are offset.
  setPhys(ContextTable, pte(0x000000000, 3));
  EXPECT_EQ(srmmu::translateAddress(Cpu, 0x12345678, nullptr), 0x12345678u);
  // Physical addresses can exceed 32 bits: 0x100000000 ORed with 0x12345678 gives 0x112345678. No
  // flush is needed after changing the entry, as each call walks the tables again.
  setPhys(ContextTable, pte(0x100000000, 3));
  EXPECT_EQ(srmmu::translateAddress(Cpu, 0x12345678, nullptr), 0x112345678u)
      << "the address is ORed into the page number shifted by 12";
  int level = -1;
  srmmu::walkTable(Cpu, 0x12345678, 3, nullptr, &level, nullptr);
  EXPECT_EQ(level, 0);
}

TEST_F(SrmmuTranslationTest, MalformedTablesAreTranslationErrors) {
  enableMmu();
  uint64_t l3 = entryAddress(0, 0x10000000, 3);
  setPhys(l3, ptd(RamBase + 0x8000)); // a PTD where a PTE must be
  uint64_t l1 = entryAddress(0, 0x20000000, 1);
  setPhys(l1, 0x3);                   // reserved
  struct Case {
    const char *Name;
    uint32_t Va;
    int Level;
    uint64_t EntryPa;
    uint32_t Entry;
  } cases[] = {
      {"PTD in a level-3 table", 0x10000000, 3, l3, ptd(RamBase + 0x8000)},
      {"reserved entry at level 1", 0x20000000, 1, l1, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    uint64_t entryPa = 0;
    int level = -1, error = 0;
    // A malformed entry is still returned along with its address and level, so the error flag is
    // the only thing that sets it apart from a usable result.
    EXPECT_EQ(srmmu::walkTable(Cpu, c.Va, 3, &entryPa, &level, &error),
              c.Entry);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(level, c.Level);
    EXPECT_EQ(entryPa, c.EntryPa);
    // The pointer walk must agree with the value walk and return the host location of the bad
    // entry, not null.
    uint32_t *p = srmmu::walkTablePtr(Cpu, c.Va, 3, &entryPa, &level, &error);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(*p, c.Entry);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(level, c.Level);
  }
}

TEST_F(SrmmuTranslationTest, UnreadableTablesAreLoggedByTheValueWalkOnly) {
  enableMmu();
  // The register holds the table address shifted right by 4, so 0x90000000 is written as
  // 0x09000000.
  writeMmu(1, uint32_t(0x90000000 >> 4)); // nothing mapped there
  int level = -1, error = 0;
  EXPECT_EQ(srmmu::walkTable(Cpu, 0x1000, 3, nullptr, &level, &error), 0u);
  EXPECT_EQ(error, 1);
  EXPECT_EQ(level, 0);
  EXPECT_TRUE(logged("invalid memory load 0x90000000"));
  // Emptied so that the check below sees only what the pointer walk logs.
  Log.clear();
  EXPECT_EQ(srmmu::walkTablePtr(Cpu, 0x1000, 3, nullptr, &level, &error),
            nullptr);
  EXPECT_EQ(error, 1);
  EXPECT_FALSE(logged("invalid memory load"));

  // A PTD into nothing: the walk ends at the PTD, one level down.
  writeMmu(1, uint32_t(ContextTable >> 4));
  uint64_t l1 = entryAddress(0, 0x10000000, 1);
  setPhys(l1, ptd(0x90000000));
  uint32_t entry = srmmu::walkTable(Cpu, 0x10000000, 3, nullptr, &level, &error);
  EXPECT_EQ(entry, ptd(0x90000000));
  EXPECT_EQ(error, 1);
  // The level is that of the table that could not be read, while the returned entry is the level-1
  // PTD that points to it.
  EXPECT_EQ(level, 2);
  EXPECT_TRUE(logged("invalid memory load 0x90000000"));
}

TEST_F(SrmmuTranslationTest, TablesInADeviceWithoutHostPages) {
  enableMmu();
  // The device answers 0xD0000000 | offset: ET 0 at offset 0, so the value
  // walk reads an invalid entry and the pointer walk cannot point at it.
  writeMmu(1, uint32_t(DeviceBase >> 4));
  int level = -1, error = 0;
  // An invalid entry is a normal end of the walk, so error stays 0. The pointer walk fails because
  // there is no host memory to point into.
  EXPECT_EQ(srmmu::walkTable(Cpu, 0x1000, 3, nullptr, &level, &error),
            0xD0000000u);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(srmmu::walkTablePtr(Cpu, 0x1000, 3, nullptr, &level, &error),
            nullptr);
  EXPECT_EQ(error, 1);
}

// Memory that is not a memory space is read through its own read
// operation; without one the tables cannot be read.
TEST_F(SrmmuTranslationTest, TablesBehindOtherMemory) {
  static uint32_t words[1024];
  words[0] = pte(0x40000000, 3); // context 0: a level-0 PTE
  static vorn_MemAccessIface readable = {};
  readable.read = [](void *, vorn_MemTransaction *mt) {
    mt->Value = words[(mt->Offset & 0xfff) / 4];
    mt->Page = words;
  };
  static vorn_MemAccessIface unreadable = {};
  enableMmu();
  // Places the context table at address 0, so that the entry of context 0 is words[0].
  writeMmu(1, 0);
  Cpu->MemAccessL2 = {&Dev->Super, &readable};
  uint32_t status = 0;
  EXPECT_EQ(srmmu::translateAddress(Cpu, 0x1234, &status), 0x40001234u);
  EXPECT_EQ(status, 0u);
  int level = -1, error = -1;
  // The pointer is formed from the page that the read handed back, so it must be the very word in
  // the array and not a copy.
  uint32_t *p = srmmu::walkTablePtr(Cpu, 0x1234, 3, nullptr, &level, &error);
  EXPECT_EQ(p, &words[0]) << "the host word behind the page";
  EXPECT_EQ(error, 0);
  EXPECT_EQ(level, 0);

  // This interface has no read operation. The walk has to treat that like unmapped memory: log the
  // load and fail with status 1.
  Cpu->MemAccessL2 = {&Dev->Super, &unreadable};
  EXPECT_EQ(srmmu::translateAddress(Cpu, 0x1234, &status), ~uint64_t(0));
  EXPECT_EQ(status, 1u);
  EXPECT_TRUE(logged("invalid memory load 0x00000000"));
}

TEST_F(SrmmuTranslationTest, MaxLevelChoosesTheEntryReturned) {
  enableMmu();
  map(0x10003000, 0x40021000, 3, 3);
  uint32_t words[4] = {phys(entryAddress(0, 0x10003000, 0)),
                       phys(entryAddress(0, 0x10003000, 1)),
                       phys(entryAddress(0, 0x10003000, 2)),
                       phys(entryAddress(0, 0x10003000, 3))};
  for (int maxLevel = 0; maxLevel <= 3; ++maxLevel) {
    SCOPED_TRACE(maxLevel);
    int level = -1;
    uint64_t entryPa = 0;
    // The limit selects only which entry is returned. The walk still runs down to the PTE, and
    // level and entryPa describe that end: with a limit of 1 the level-1 PTD comes back, but level
    // is 3.
    EXPECT_EQ(srmmu::walkTable(Cpu, 0x10003000, maxLevel, &entryPa, &level,
                               nullptr),
              words[maxLevel]);
    EXPECT_EQ(level, 3) << "level describes the end of the walk";
    EXPECT_EQ(entryPa, entryAddress(0, 0x10003000, 3));
  }
}

TEST_F(SrmmuTranslationTest, EntryQueries) {
  map(0x10003000, 0x40021000, 3, 3);
  map(0x30000000, 0x41000000, 3, 1);
  uint32_t l2ptd = phys(entryAddress(0, 0x10003000, 2));
  uint32_t l3pte = phys(entryAddress(0, 0x10003000, 3));
  // On input, bit 1 of the status asks for a table entry instead of an address, and the bits from
  // 4 up give the level. So 0x32 asks for the level-3 entry, and fails where the walk ends at
  // level 1.
  struct Case {
    const char *Name;
    bool Enabled;
    uint32_t Va, Status;
    uint64_t Result;
    uint32_t StatusAfter;
  } cases[] = {
      {"level-3 PTE at level 3", true, 0x10003000, 0x32, l3pte, 0},
      {"level-2 PTD", true, 0x10003000, 0x22, l2ptd, 0},
      {"level-1 PTE asked at level 3", true, 0x30000000, 0x32, ~uint64_t(0), 1},
      {"level-1 PTE at level 1", true, 0x30000000, 0x12,
       phys(entryAddress(0, 0x30000000, 1)), 0},
      {"level 4 is refused", true, 0x10003000, 0x42, ~uint64_t(0), 1},
      {"bit 1 clear", true, 0x10003000, 0x01, ~uint64_t(0), 1},
      {"disabled, a status", false, 0x10003000, 0x01, 0x10003000, 1},
      {"disabled, no status", false, 0x10003000, 0, 0x10003000, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    // Cases switch the MMU on and off, so both registers are written each time, the table pointer
    // first.
    writeMmu(1, uint32_t(ContextTable >> 4));
    writeMmu(0, c.Enabled ? srmmu::CtrlEnable : 0);
    uint32_t status = c.Status;
    EXPECT_EQ(srmmu::translateAddress(Cpu, c.Va, &status), c.Result);
    EXPECT_EQ(status, c.StatusAfter);
  }
}

TEST_F(SrmmuTranslationTest, TranslationWithARoot) {
  map(0x10003000, 0x40021000, 3, 3, 0);
  map(0x10003000, 0x40025000, 3, 3, 1);
  // Context entries are 4 bytes each, so this is the entry of context 1.
  uint64_t root1 = ContextTable + 4;
  uint64_t pa = 0;
  uint32_t status = 5;
  EXPECT_EQ(srmmu::translateAddressWithRoot(Cpu, 0x10003010, &status, root1,
                                            &pa),
            0);
  EXPECT_EQ(pa, 0x10003010u) << "disabled: untranslated";
  EXPECT_EQ(status, 1u);

  enableMmu();
  status = 0;
  EXPECT_EQ(srmmu::translateAddressWithRoot(Cpu, 0x10003010, &status, root1,
                                            &pa),
            0);
  EXPECT_EQ(pa, 0x40025010u) << "context 1 although context 0 is current";
  EXPECT_EQ(status, 0u);
  // A marker value: a failed translation returns 1 and must leave pa as it was.
  pa = 1;
  EXPECT_EQ(srmmu::translateAddressWithRoot(Cpu, 0x50000000, &status, root1,
                                            &pa),
            1);
  EXPECT_EQ(pa, 1u);
  EXPECT_EQ(status, 1u);
  // Status 3 has the query bit set, which this function refuses; it returns 1 without touching the
  // status.
  status = 3;
  EXPECT_EQ(srmmu::translateAddressWithRoot(Cpu, 0x10003010, &status, root1,
                                            &pa),
            1);
  EXPECT_EQ(status, 3u) << "a status query changes nothing";
  EXPECT_EQ(srmmu::translateAddressWithRoot(Cpu, 0x10003010, nullptr, root1,
                                            &pa),
            0);
}

TEST_F(SrmmuTranslationTest, PageTableRootsFoundByWalkingEachContext) {
  uint64_t page = dataPage();
  map(0x10003000, page, 3, 3, 0);
  map(0x10003000, page, 3, 3, 2);
  // Context 1 maps the same virtual page to another physical page, so it must be missing from the
  // output.
  map(0x10003000, dataPage(), 3, 3, 1); // elsewhere
  enableMmu();
  // Limits the search to contexts 0 to 2.
  Cpu->MMUCtxtCount = 3;
  std::string error;
  auto all = cmdtest::captureOutcome([&] {
    // The two addresses have different page offsets, 0x234 and 0x10, and still match, because the
    // command compares whole pages. Root pointers advance by 4 per context, so context 2 is at
    // 0x040000008.
    return modeltest::invoke(&Cpu->Super.Super.Super, "find-page-table-root",
                             {cmdtest::intArg("va", 0x10003234),
                              cmdtest::intArg("pa", int64_t(page) + 0x10)},
                             &error);
  });
  EXPECT_EQ(all.Status, 0) << error;
  EXPECT_EQ(all.Out, "Candidate page table roots for translation between:\n"
                     "\t Virtual:  0x10003000\n"
                     "\tPhysical: 0x040010000\n"
                     "\tContext 0 matches with root pointer: 0x040000000\n"
                     "\tContext 2 matches with root pointer: 0x040000008\n");
}

TEST_F(SrmmuTranslationTest, TheClassOffersTheMmuServices) {
  // Compares function pointers only: it checks that the class is wired to these services, while
  // the other tests cover what they do.
  EXPECT_EQ(cpuIface().translateAddress, srmmu::translateAddress);
  EXPECT_EQ(cpuIface().translateAddressWithRoot,
            srmmu::translateAddressWithRoot);
  EXPECT_EQ(cpuIface().translateIRAddress, srmmu::translateIRAddress);
  EXPECT_EQ(vorn_getInterface(&Cpu->Super.Super.Super, "MmuMemAccessIface", 0),
            &srmmu::MemAccessIface);
  EXPECT_EQ(Cpu->asi_handler[0][0x19], srmmu::registerRead);
  EXPECT_EQ(Cpu->asi_probe_handler[0x1C], bypassProbeMemory);
}

TEST_F(SrmmuTranslationTest, IrAddressesOfTranslatedCode) {
  // Asserted before anything else, because the decoded code looked up below depends on this
  // connection.
  ASSERT_EQ(vorn_connect(&Cpu->Super.Super.Super, "pdcManager", &Ms->Super,
                         "PDCIface"),
            0);
  uint64_t page = dataPage();
  map(0x10003000, page, 2, 3);
  enableMmu();
  EXPECT_EQ(srmmu::translateIRAddress(Cpu, 0x50000000), nullptr);
  // The fetch has to come before the lookup, so that there is decoded code for the page to find.
  EXPECT_EQ(fetch(true, 0x10003008), TrapNone); // decodes the page
  void *ir = srmmu::translateIRAddress(Cpu, 0x10003008);
  EXPECT_NE(ir, nullptr);
  // The virtual lookup must end at the same decoded instruction as a lookup by physical address,
  // here offset 8 of the page.
  EXPECT_EQ(ir, sparc::translateIRAddress(Cpu, page + 8));
}

} // namespace
