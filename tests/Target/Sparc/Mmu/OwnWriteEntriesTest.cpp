//===- OwnWriteEntriesTest.cpp - A processor's stores onto its own code ---===//
//
// A LEON5 stores into a page, which leaves the page in the write part of
// its ATC, then takes the page's decoded code: by a fetch, or by the probe
// through which its block decoder, its profiling and its translator reach
// code that has not been fetched. A store through the ATC's fast path
// after that would pass the decoded words by, so the processor's write
// entries onto the page must be gone, in both modes' sets and through any
// virtual page that maps it, and its next store must drop the words.
//
//===----------------------------------------------------------------------===//

#include "MmuTestSupport.h"

#include "Target/Sparc/Interpreter/IrFetch.h"

#include "vorn/Memory/Page.h"

using namespace vorn;
using namespace vorn::mmutest;

namespace own_write_entries {

class OwnWriteEntriesTest : public MmuTest {
protected:
  // The space knows the processor, whose decoded code a write drops.
  sparcboard::Wiring wiring() const override {
    return sparcboard::Wiring::Whole;
  }
  bool decoded(uint64_t pa) const { return Ms->pageFor(pa)->hasIR(0); }
  /// The trap of the fast-path store that the interpreter and translated
  /// code make, in \p supervisor mode.
  uint32_t fastStore(bool supervisor, uint32_t va, uint32_t value) {
    return trapOf(supervisor, [&] {
      emu__memoryWrite32(Cpu, emu__currentAtc(Cpu), va, value);
    });
  }
  uint32_t probe(bool supervisor, uint32_t va) {
    return trapOf(supervisor, [&] {
      uint64_t pa = 0;
      ASSERT_NE(kvorn__memoryProbeIRAndPA(Cpu, va, &pa), nullptr);
    });
  }
};

TEST_F(OwnWriteEntriesTest, AStoreAfterTheCodeIsTakenDropsIt) {
  enum By { Fetch, Probe };
  struct Case {
    const char *Name;
    bool Mmu, ThroughAlias, StoreSupervisor, CodeSupervisor;
    By TakenBy;
  } cases[] = {
      {"MMU off, a fetch in the other mode", false, false, true, false, Fetch},
      {"MMU off, a probe", false, false, true, true, Probe},
      {"MMU off, a probe in the other mode", false, false, false, true, Probe},
      {"MMU on, a probe", true, false, true, true, Probe},
      {"MMU on, a probe in the other mode", true, false, true, false, Probe},
      {"MMU on, stores through the second page, a probe", true, true, true,
       true, Probe},
      {"MMU on, stores through the second page, a fetch in the other mode",
       true, true, false, true, Fetch},
  };
  uint32_t at = 0x10000000;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    uint64_t code = dataPage();
    uint32_t first = c.Mmu ? at : uint32_t(code);
    uint32_t second = c.ThroughAlias ? first + 0x10001000 : first;
    at += 0x3000;
    if (c.Mmu) {
      map(first, code, 3);
      map(second, code, 3);
      enableMmu();
    }
    sparc::setPc(Cpu, 0x30005000); // on none of the pages
    ASSERT_EQ(store(c.StoreSupervisor, second + 0x40, Nop), TrapNone);
    vorn_AtcEntry &written =
        Cpu->atc[c.StoreSupervisor].writeEntries[atcSlot(second)];
    ASSERT_EQ(written.Tag, second) << "the store's page is cached for writing";
    ASSERT_FALSE(decoded(code));
    ASSERT_EQ(c.TakenBy == Fetch ? fetch(c.CodeSupervisor, first + 0x40)
                                 : probe(c.CodeSupervisor, first + 0x40),
              TrapNone);
    ASSERT_TRUE(decoded(code));
    EXPECT_NE(written.Tag, second)
        << "a store would pass the decoded words by";
    ASSERT_EQ(fastStore(c.StoreSupervisor, second + 0x40, MovOne), TrapNone);
    EXPECT_FALSE(decoded(code)) << "the decoded words of the old code stay";
    EXPECT_EQ(phys(code + 0x40), MovOne);
    if (c.Mmu)
      writeMmu(0, 0);
  }
}

} // namespace own_write_entries
