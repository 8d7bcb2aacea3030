//===- SparcAtomicAccessTest.cpp - Locking pair, exchange and page probe --===//

#include "TranslatedCodeBoard.h"

#include "Target/Sparc/SparcAtomicAccess.h"
#include "Target/Sparc/SparcTraps.h"

#include <thread>

using namespace vorn;
using namespace vorn::translatedtest;

namespace {

using AtomicAccess = TranslatedCodeBoard;

// The offset keeps the address clear of the page start, so a page tag, Data & ~0xfff, differs from
// the address itself.
constexpr uint32_t Data = RamBase + 0x100;

TEST_F(AtomicAccess, LockingReadsGiveEveryWidthInBigEndianOrder) {
  setPhys(Data, 0x11223344);
  setPhys(Data + 4, 0x55667788);
  struct Case {
    // Size is the base-2 logarithm of the width in bytes: 0 is a byte and 3 a doubleword.
    uint32_t Addr;
    unsigned Size;
    uint64_t Expected;
  } cases[] = {
      {Data, 0, 0x11},     {Data + 1, 0, 0x22},
      {Data + 2, 0, 0x33}, {Data + 3, 0, 0x44},
      {Data, 1, 0x1122},   {Data + 2, 1, 0x3344},
      {Data, 2, 0x11223344},
      {Data, 3, 0x1122334455667788ull},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.Addr << " size " << c.Size);
    uint64_t v = 0;
    switch (c.Size) {
    case 0: v = emu__memoryLockingRead8(Cpu, atc(), c.Addr); break;
    case 1: v = emu__memoryLockingRead16(Cpu, atc(), c.Addr); break;
    case 2: v = emu__memoryLockingRead32(Cpu, atc(), c.Addr); break;
    case 3: v = emu__memoryLockingRead64(Cpu, atc(), c.Addr); break;
    }
    EXPECT_EQ(v, c.Expected);
    // A locking read is marked with the lock flag but not with unlock, which belongs to the write
    // that ends the pair.
    EXPECT_EQ(Cpu->MT.Flags & (voMT_Lock | voMT_Unlock), uint32_t(voMT_Lock));
    EXPECT_EQ(emu__atcReadLookup(atc(), c.Addr)->Tag, Data & ~0xfffu)
        << "the read path still fills the ATC";
    EXPECT_EQ(Ms->DeviceLock.Owner, nullptr) << "RAM takes no device lock";
  }
}

TEST_F(AtomicAccess, UnlockingWritesStoreEveryWidthInBigEndianOrder) {
  struct Case {
    uint32_t Addr;
    unsigned Size;
    uint64_t Value;
    uint32_t Word0, Word1;
  } cases[] = {
      {Data, 0, 0xAB, 0xAB000000, 0},       {Data + 3, 0, 0xAB, 0x000000AB, 0},
      {Data + 2, 1, 0xBEEF, 0x0000BEEF, 0}, {Data, 2, 0xCAFEF00D, 0xCAFEF00D, 0},
      {Data, 3, 0x0123456789ABCDEFull, 0x01234567, 0x89ABCDEF},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.Addr << " size " << c.Size);
    // Both words are cleared for each case, so bytes next to a narrow write show up as zero if
    // they were left alone.
    setPhys(Data, 0);
    setPhys(Data + 4, 0);
    switch (c.Size) {
    case 0: emu__memoryUnlockingWrite8(Cpu, atc(), c.Addr, uint8_t(c.Value)); break;
    case 1: emu__memoryUnlockingWrite16(Cpu, atc(), c.Addr, uint16_t(c.Value)); break;
    case 2: emu__memoryUnlockingWrite32(Cpu, atc(), c.Addr, uint32_t(c.Value)); break;
    case 3: emu__memoryUnlockingWrite64(Cpu, atc(), c.Addr, c.Value); break;
    }
    EXPECT_EQ(phys(Data), c.Word0);
    EXPECT_EQ(phys(Data + 4), c.Word1);
    // The self-modifying flag must stay clear, since this page is not the one being executed.
    EXPECT_EQ(Cpu->MT.Flags & (voMT_Lock | voMT_Unlock | voMT_SelfModifying),
              uint32_t(voMT_Unlock));
  }
}

// A write to the code page must report itself, so that translated code can notice the change.
// Keeping the page out of the write part of the ATC means later writes cannot take the short way
// past that report.
TEST_F(AtomicAccess, AnUnlockingWriteToTheExecutingPageIsSelfModifying) {
  emu__memoryUnlockingWrite32(Cpu, atc(), CodePage + 0x10, 0x01000000);
  EXPECT_EQ(phys(CodePage + 0x10), 0x01000000u);
  EXPECT_EQ(Cpu->MT.Flags & (voMT_Unlock | voMT_SelfModifying),
            uint32_t(voMT_Unlock | voMT_SelfModifying));
  EXPECT_NE(emu__atcWriteLookup(atc(), CodePage)->Tag, CodePage)
      << "the executing page never enters the write part";
}

TEST_F(AtomicAccess, MisalignedFormsTrapBeforeAnyTransaction) {
  setPhys(Data, 0x11223344);
  // With the page cached for reading and writing, an ATC hit must not get past the alignment check
  // either.
  cacheBothWays(Data);
  struct Case {
    const char *Name;
    // Lambdas without captures convert to this pointer type, which gives reads, writes and the
    // exchange one common signature.
    void (*Access)(cpu_t *, vorn_ATC *, uint32_t);
    uint32_t Addr;
  } cases[] = {
      {"read16", [](cpu_t *c, vorn_ATC *a, uint32_t x) { emu__memoryLockingRead16(c, a, x); }, Data + 1},
      {"read32", [](cpu_t *c, vorn_ATC *a, uint32_t x) { emu__memoryLockingRead32(c, a, x); }, Data + 2},
      {"read64", [](cpu_t *c, vorn_ATC *a, uint32_t x) { emu__memoryLockingRead64(c, a, x); }, Data + 4},
      {"write16", [](cpu_t *c, vorn_ATC *a, uint32_t x) { emu__memoryUnlockingWrite16(c, a, x, 1); }, Data + 3},
      {"write32", [](cpu_t *c, vorn_ATC *a, uint32_t x) { emu__memoryUnlockingWrite32(c, a, x, 1); }, Data + 1},
      {"write64", [](cpu_t *c, vorn_ATC *a, uint32_t x) { emu__memoryUnlockingWrite64(c, a, x, 1); }, Data + 4},
      {"exchange32", [](cpu_t *c, vorn_ATC *a, uint32_t x) { emu__memoryExchange32(c, a, x, 1); }, Data + 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    // Sets the mark that madeTransaction compares with, so it has to come right before the access
    // being tested.
    markTransaction();
    EXPECT_EQ(trapOf([&] { c.Access(Cpu, atc(), c.Addr); }), TrapMisaligned);
    EXPECT_FALSE(madeTransaction());
    EXPECT_EQ(phys(Data), 0x11223344u);
  }
  // A byte is always aligned.
  EXPECT_EQ(trapOf([&] { emu__memoryLockingRead8(Cpu, atc(), Data + 3); }), NoTrap);
  EXPECT_EQ(trapOf([&] { emu__memoryUnlockingWrite8(Cpu, atc(), Data + 1, 0); }), NoTrap);
}

TEST_F(AtomicAccess, TheLockingPairHoldsTheDeviceLockFromReadToWrite) {
  // Cell 4 is the word at offset 0x10; big-endian byte 3 of it, at 0x13, is its lowest byte, 0xFF.
  Dev->Cells[4] = 0x000000FF;
  uint8_t old = emu__memoryLockingRead8(Cpu, atc(), DeviceBase + 0x13);
  EXPECT_EQ(old, 0xFF);
  EXPECT_EQ(Ms->DeviceLock.Owner, cpuObject()) << "kept after the read";

  // Another processor's device access waits for the lock.
  cpu_t *other = addProcessor("cpu1");
  ASSERT_NE(other, nullptr);
  std::atomic<bool> otherDone{false};
  std::thread t([&] {
    kvorn__memoryWrite(other, DeviceBase + 0x20, 0x77, 2);
    otherDone = true;
  });
  // Gives the other thread time to get through if the lock did not hold it. A slow start of that
  // thread cannot make the check below fail, as the flag then stays false too.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(otherDone) << "the pair is one step for every processor";

  // The unlocking write must come before the join: the other thread waits for this lock, and
  // joining first would hang.
  emu__memoryUnlockingWrite8(Cpu, atc(), DeviceBase + 0x13, 0x01);
  t.join();
  EXPECT_TRUE(otherDone);
  EXPECT_EQ(Ms->DeviceLock.Owner, nullptr);
  // The list is read after the join, when no thread adds to it, and its length is checked before
  // it is indexed.
  ASSERT_GE(Dev->Seen.size(), 3u);
  const DeviceAccess &read = Dev->Seen[0], &write = Dev->Seen[1];
  EXPECT_FALSE(read.Write);
  EXPECT_EQ(read.Size, 0u);
  EXPECT_EQ(read.LockOwner, cpuObject());
  EXPECT_TRUE(write.Write);
  EXPECT_EQ(write.Value, 0x01u);
  EXPECT_EQ(write.LockOwner, cpuObject()) << "released after the write";
  // The third access is the waiting write, made under the other processor's own ownership of the
  // lock.
  EXPECT_EQ(Dev->Seen[2].LockOwner, cpuObject(other));
  EXPECT_EQ(Dev->Cells[8], 0x77u);
}

TEST_F(AtomicAccess, AnExchangeOnACachedPageIsAHostExchange) {
  setPhys(Data, 0x11223344);
  cacheBothWays(Data);
  markTransaction();
  // Byte 1 of the big-endian word is replaced, so 0x11223344 becomes 0x11AA3344, which the word
  // exchange then returns.
  EXPECT_EQ(emu__memoryExchange8(Cpu, atc(), Data + 1, 0xAA), 0x22);
  EXPECT_EQ(emu__memoryExchange32(Cpu, atc(), Data, 0xCAFEF00D), 0x11AA3344u);
  EXPECT_FALSE(madeTransaction());
  EXPECT_EQ(phys(Data), 0xCAFEF00Du);
}

TEST_F(AtomicAccess, ExchangesOnOnePageFromTwoThreadsLoseNothing) {
  cpu_t *other = addProcessor("cpu1");
  ASSERT_NE(other, nullptr);
  setPhys(Data, 0);
  cacheBothWays(Data);
  // Reads the word and writes it back, which brings the page into both parts of the second
  // processor's ATC without changing memory. Both threads then use the cached path, the one under
  // test.
  emu__memoryWrite32(other, atc(other), Data, emu__memoryRead32(other, atc(other), Data));
  ASSERT_EQ(emu__atcWriteLookup(atc(other), Data)->Tag, Data & ~0xfffu);
  // Tokens 0, 1 and 2 pass between memory and the two threads; an exchange
  // that is not atomic duplicates one and loses another.
  constexpr int Rounds = 200000;
  uint32_t token[2] = {1, 2};
  auto run = [&](cpu_t *cpu, uint32_t &mine) {
    vorn_ATC *set = emu__currentAtc(cpu);
    for (int i = 0; i < Rounds; ++i)
      mine = emu__memoryExchange32(cpu, set, Data, mine);
  };
  // std::thread copies its arguments, so std::ref is needed for the final tokens to come back.
  std::thread a(run, Cpu, std::ref(token[0]));
  std::thread b(run, other, std::ref(token[1]));
  a.join();
  b.join();
  // Who ends up with which token depends on timing, so the three are sorted and compared as a set.
  uint32_t seen[3] = {phys(Data), token[0], token[1]};
  std::sort(std::begin(seen), std::end(seen));
  EXPECT_EQ(seen[0], 0u);
  EXPECT_EQ(seen[1], 1u);
  EXPECT_EQ(seen[2], 2u);
}

TEST_F(AtomicAccess, AnExchangeOnADeviceIsALockedReadAndAnUnlockingWrite) {
  Dev->Cells[4] = 0x12345678;
  EXPECT_EQ(emu__memoryExchange32(Cpu, atc(), DeviceBase + 0x10, 0xA5A5A5A5),
            0x12345678u);
  EXPECT_EQ(Dev->Cells[4], 0xA5A5A5A5u);
  ASSERT_EQ(Dev->Seen.size(), 2u);
  EXPECT_FALSE(Dev->Seen[0].Write);
  EXPECT_EQ(Dev->Seen[0].LockOwner, cpuObject());
  EXPECT_TRUE(Dev->Seen[1].Write);
  EXPECT_EQ(Dev->Seen[1].LockOwner, cpuObject());
  EXPECT_EQ(Ms->DeviceLock.Owner, nullptr);

  Dev->Cells[5] = 0x000000C3;
  // Offset 0x17 is the last byte of cell 5, which covers 0x14 to 0x17, so 0xC3 is its low byte.
  EXPECT_EQ(emu__memoryExchange8(Cpu, atc(), DeviceBase + 0x17, 0xFF), 0xC3);
  EXPECT_EQ(Dev->Cells[5], 0xFFu);
  EXPECT_EQ(Ms->DeviceLock.Owner, nullptr);
}

TEST_F(AtomicAccess, TheExchangeMissPathFillsTheAtc) {
  setPhys(Data, 7);
  // Calls the miss path directly, with size 2 for a word. An exchange both reads and writes, so it
  // fills both parts of the ATC.
  EXPECT_EQ(kvorn__memoryExchange(Cpu, Data, 9, 2), 7u);
  EXPECT_EQ(phys(Data), 9u);
  EXPECT_EQ(emu__atcReadLookup(atc(), Data)->Tag, Data & ~0xfffu);
  EXPECT_EQ(emu__atcWriteLookup(atc(), Data)->Tag, Data & ~0xfffu);
}

TEST_F(AtomicAccess, TheProbeGivesTheHostPageOnlyForMemoryThatHasOne) {
  setPhys(Data, 0x11223344);
  void *page = nullptr;
  EXPECT_EQ(trapOf([&] { page = emu__memoryProbePage(Cpu, atc(), Data); }), NoTrap);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Cpu->MT.Flags & 0x18120u, 0x18120u); // probe, both kinds, super
  EXPECT_EQ(Cpu->MT.Size, 2u);
  // Page data holds big-endian words in host order.
  static_cast<uint32_t *>(page)[(Data & 0xfff) / 4] = 0xCAFEF00D;
  EXPECT_EQ(phys(Data), 0xCAFEF00Du);

  struct Case {
    const char *Name;
    uint32_t Addr;
  } none[] = {{"device", DeviceBase + 0x10}, {"nothing mapped", Unmapped}};
  for (const Case &c : none) {
    SCOPED_TRACE(c.Name);
    // Starts out non-null, so a null afterwards must have come from the probe.
    void *p = &page;
    EXPECT_EQ(trapOf([&] { p = emu__memoryProbePage(Cpu, atc(), c.Addr); }), NoTrap);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(kvorn__memoryReadWriteProbePage(Cpu, c.Addr), nullptr);
  }
  EXPECT_TRUE(Dev->Seen.empty()) << "a probe reads no register";
}

TEST_F(AtomicAccess, TheProbeUsesTheAtcOnlyWhenThePageIsCachedBothWays) {
  // A plain read fills the read part alone. That is no proof the page may be written, so the probe
  // has to make a transaction.
  emu__memoryRead32(Cpu, atc(), Data);
  markTransaction();
  void *probed = emu__memoryProbePage(Cpu, atc(), Data);
  EXPECT_TRUE(madeTransaction()) << "read part alone";
  ASSERT_NE(probed, nullptr);

  cacheBothWays(Data);
  markTransaction();
  // The address lies 0x44 further on, yet the result is the start of the page: the offset within
  // it is left to the caller.
  EXPECT_EQ(emu__memoryProbePage(Cpu, atc(), Data + 0x44),
            emu__atcWriteLookup(atc(), Data)->PageData);
  EXPECT_FALSE(madeTransaction());
  // The probe by transaction and the one through the ATC must agree on the host page.
  EXPECT_EQ(probed, emu__atcWriteLookup(atc(), Data)->PageData);
}

} // namespace
