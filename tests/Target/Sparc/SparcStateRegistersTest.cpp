//===- SparcStateRegistersTest.cpp - The exported FSR and PSR helpers -----===//

#include "SparcTestSupport.h"

#include "Target/Sparc/SparcStateRegisters.h"

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::sparctest;

namespace {

/// A field's readers in both forms (the 8-bit one null where there is
/// none) and where it lies.
struct Field {
  const char *Name;
  uint32_t (*Get)(cpu_t *);
  uint8_t (*Get8)(cpu_t *);
  // Shift is the number of the field's lowest bit. Width must stay below 32, since the masks are
  // built as (1 << Width) - 1.
  unsigned Shift, Width;
};

// A new field needs just a row here. Its Shift and Width are the test's own statement of the
// layout, independent of the masks used by the helpers.
const Field Fields[] = {
    {"RD", emu__sparcGetFsrRD, emu__sparcGetFsrRD8, 30, 2},
    {"TEM", emu__sparcGetFsrTEM, emu__sparcGetFsrTEM8, 23, 5},
    {"NS", emu__sparcGetFsrNS, nullptr, 22, 1},
    {"ver", emu__sparcGetFsrVer, nullptr, 17, 3},
    {"ftt", emu__sparcGetFsrFtt, emu__sparcGetFsrFtt8, 14, 3},
    {"qne", emu__sparcGetFsrQne, nullptr, 13, 1},
    {"fcc", emu__sparcGetFsrFcc, emu__sparcGetFsrFcc8, 10, 2},
    {"aexc", emu__sparcGetFsrAexc, emu__sparcGetFsrAexc8, 5, 5},
    {"cexc", emu__sparcGetFsrCexc, emu__sparcGetFsrCexc8, 0, 5},
};

TEST(SparcStateRegisters, EveryFsrReaderSeesOnlyItsField) {
  CpuPtr cpu = newCpu();
  for (const Field &f : Fields) {
    SCOPED_TRACE(f.Name);
    // For TEM this is 0x1F << 23, or 0x0F800000.
    uint32_t mask = ((1u << f.Width) - 1) << f.Shift;
    // The surrounding bits are once all clear and once all set, so a reader with too wide a mask
    // or a wrong shift returns bits from next door.
    for (uint32_t background : {0u, 0xFFFFFFFFu}) {
      // For a field of one bit the last two values coincide, which merely repeats a check.
      for (uint32_t value : {0u, 1u, (1u << f.Width) - 1}) {
        emu__sparcSetFsr(cpu.get(), (background & ~mask) | (value << f.Shift));
        EXPECT_EQ(f.Get(cpu.get()), value);
        // Three of the fields have no 8-bit reader, and calling through their null pointer would
        // crash.
        if (f.Get8) {
          EXPECT_EQ(f.Get8(cpu.get()), value);
        }
      }
    }
  }
}

// Both widths of each writer start from the same word and must give the same result, with the bits
// outside the field untouched.
TEST(SparcStateRegisters, FsrWritersReplaceTheirFieldAndKeepTheRest) {
  struct Writer {
    const char *Name;
    void (*Set)(cpu_t *, uint32_t);
    void (*Set8)(cpu_t *, uint8_t);
    unsigned Shift, Width;
  } writers[] = {
      {"ftt", emu__sparcSetFsrFtt, emu__sparcSetFsrFtt8, 14, 3},
      {"fcc", emu__sparcSetFsrFcc, emu__sparcSetFsrFcc8, 10, 2},
      {"aexc", emu__sparcSetFsrAexc, emu__sparcSetFsrAexc8, 5, 5},
      {"cexc", emu__sparcSetFsrCexc, emu__sparcSetFsrCexc8, 0, 5},
  };
  CpuPtr cpu = newCpu();
  for (const Writer &w : writers) {
    SCOPED_TRACE(w.Name);
    uint32_t mask = ((1u << w.Width) - 1) << w.Shift;
    // The mixed pattern adds a background whose neighbouring bits differ from each other, unlike
    // the two uniform ones.
    for (uint32_t background : {0u, 0xFFFFFFFFu, 0xA5A5A5A5u}) {
      // The alternating bits are cut to the field: 5 for ftt, 1 for fcc and 0x15 for the two
      // exception fields.
      uint32_t value = 0x15u & ((1u << w.Width) - 1);
      emu__sparcSetFsr(cpu.get(), background);
      w.Set(cpu.get(), value);
      EXPECT_EQ(emu__sparcGetFsr(cpu.get()),
                (background & ~mask) | (value << w.Shift));
      // The word is reset first; otherwise an 8-bit writer that did nothing would pass on the
      // result of the 32-bit one.
      emu__sparcSetFsr(cpu.get(), background);
      w.Set8(cpu.get(), uint8_t(value));
      EXPECT_EQ(emu__sparcGetFsr(cpu.get()),
                (background & ~mask) | (value << w.Shift));
    }
  }
}

TEST(SparcStateRegisters, TheWholePsrCarriesTheHostFlags) {
  CpuPtr cpu = newCpu();
  // The icc bits are left zero here, so whatever appears in bits 20 to 23 must come from
  // HostFlags.
  cpu->psr = 0xF30000A5;
  struct Case {
    uint64_t HostFlags;
    // Host bits 7, 6, 11 and 0 become N, Z, V and C. The last case sets these four (0x8C1) along
    // with unrelated bits, which must not leak into the PSR.
    uint32_t Icc;
  } cases[] = {
      {0, 0},          {1u << 7, 0x8},  {1u << 6, 0x4},
      {1u << 11, 0x2}, {1u << 0, 0x1},  {0x8C1 | 0x1234000, 0xF},
  };
  for (const Case &c : cases) {
    cpu->Super.HostFlags = c.HostFlags;
    EXPECT_EQ(emu__sparcGetPsr(cpu.get()), 0xF30000A5u | (c.Icc << 20))
        << std::hex << c.HostFlags;
  }
}

} // namespace
