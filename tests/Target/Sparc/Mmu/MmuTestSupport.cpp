//===- MmuTestSupport.cpp - A LEON5 over RAM with page tables -------------===//

#include "MmuTestSupport.h"

namespace vorn {
namespace mmutest {

// Builds the board that the MMU tests run on and gives them physical memory, page tables, MMU
// registers and accesses that report their trap. SetUp creates the space, RAM, device and
// processor that the other methods work on. Tables and data pages come from two counters that move
// upwards through the same RAM, and neither gives space back during a test.
void deviceRead(void *obj, vorn_MemTransaction *mt) {
  ++static_cast<Device *>(obj)->Reads;
  // An offset of 8 reads as 0xD0000008, so the value shows both that the device answered and which
  // offset reached it.
  mt->Value = 0xD0000000u | uint32_t(mt->Offset);
  mt->Page = nullptr;
}

void deviceWrite(void *obj, vorn_MemTransaction *mt) {
  Device *dev = static_cast<Device *>(obj);
  ++dev->Writes;
  dev->LastWrite = mt->Value;
  mt->Page = nullptr;
}

namespace {

vorn_MemAccessIface DeviceAccess = {nullptr, deviceRead, deviceWrite, nullptr,
                                    nullptr, nullptr,    nullptr};

} // namespace

void MmuTest::SetUp() {
  ASSERT_NO_FATAL_FAILURE(sparcboard::prepareOnce(VORN_MEMORY_PLUGIN_DIR));
  ASSERT_NO_FATAL_FAILURE(
      sparcboard::registerDeviceOnce<Device>("MmuTestDevice", &DeviceAccess));
  vorn_logSetLevel(15);
  vorn_logSetAdvancedFunc(test::record, &Log);
  sparcboard::SparcBoard board;
  ASSERT_NO_FATAL_FAILURE(
      sparcboard::addMemory(board, VORN_MEMORY_PLUGIN_DIR, RamBase, RamSize));
  Ms = reinterpret_cast<vorn_MemSpace *>(board.Space);
  Ram = board.Ram;
  // The cast relies on Super being the first member of Device.
  Dev = reinterpret_cast<Device *>(
      vorn_createObject("MmuTestDevice", "dev0", nullptr));
  ASSERT_NE(Dev, nullptr);
  ASSERT_EQ(vorn_memoryMap(Ms, DeviceBase, 0x1000, &Dev->Super, 0), 0);
  ASSERT_NO_FATAL_FAILURE(
      sparcboard::addLeon5(board, wiring()));
  Cpu = board.Cpu;
  Cpu->Super.Super.Super.LoggingFlags = ~uint64_t(0);
  setMode(true);
}

void MmuTest::TearDown() {
  vorn_objsysClearObjects();
  // The recorder was given the address of Log, a member of this fixture, so it must be detached
  // before the fixture is destroyed.
  vorn_logSetAdvancedFunc(nullptr, nullptr);
}

uint32_t MmuTest::phys(uint64_t pa) const {
  uint32_t v = 0;
  EXPECT_EQ(vorn_memoryReadPhys32(Ms, pa, &v), 0) << std::hex << pa;
  return v;
}

void MmuTest::setPhys(uint64_t pa, uint32_t value) {
  EXPECT_EQ(vorn_memoryWritePhys32(Ms, pa, value), 0) << std::hex << pa;
}

uint64_t MmuTest::allocTable(uint64_t bytes) {
  // Rounds up to a multiple of bytes, which must be a power of two. With NextTable at 0x40000500,
  // a request for 1024 bytes yields 0x40000800.
  NextTable = (NextTable + bytes - 1) & ~(bytes - 1);
  uint64_t table = NextTable;
  NextTable += bytes;
  EXPECT_LE(NextTable, DataStart) << "out of table space";
  // Zero words have entry type 0, which entryAddress takes as an entry still to be made.
  for (uint64_t a = table; a < table + bytes; a += 4)
    setPhys(a, 0);
  return table;
}

uint64_t MmuTest::entryAddress(uint32_t ctx, uint32_t va, int level) {
  static constexpr unsigned shift[4] = {0, 24, 18, 12};
  static constexpr uint32_t mask[4] = {0, 0xff, 0x3f, 0x3f};
  uint64_t a = ContextTable + ctx * 4;
  for (int l = 1; l <= level; ++l) {
    uint32_t e = phys(a);
    // Whatever is not a PTD is replaced, a PTE included, so mapping below a larger mapping
    // discards the larger one.
    if ((e & 3) != srmmu::EtPtd) {
      e = ptd(allocTable(l == 1 ? 1024 : 256));
      setPhys(a, e);
    }
    // For 0x10003000 the indexes at levels 1 to 3 are 0x10, 0 and 3. The entry is widened before
    // the shift, so that table address bits above 31 are kept.
    a = (uint64_t(e & ~3u) << 4) + ((va >> shift[l]) & mask[l]) * 4;
  }
  return a;
}

uint64_t MmuTest::map(uint32_t va, uint64_t pa, unsigned acc, int level,
                      uint32_t ctx) {
  uint64_t a = entryAddress(ctx, va, level);
  setPhys(a, pte(pa, acc));
  return a;
}

uint64_t MmuTest::dataPage() {
  uint64_t page = NextData;
  NextData += 0x1000;
  EXPECT_LE(NextData, RamBase + RamSize) << "out of data pages";
  return page;
}

void MmuTest::writeMmu(uint32_t reg, uint32_t value) {
  kvorn__sparcAsiWrite(Cpu, reg << 8, value, 2, AsiRegisters);
}

uint32_t MmuTest::readMmu(uint32_t reg) {
  return uint32_t(kvorn__sparcAsiRead(Cpu, reg << 8, 2, AsiRegisters));
}

void MmuTest::enableMmu(uint32_t control) {
  // The register holds the address shifted right by 4, here 0x04000000. Control comes last, so
  // translation starts with the table and context in place.
  writeMmu(1, uint32_t(ContextTable >> 4));
  writeMmu(2, 0);
  writeMmu(0, control);
}

void MmuTest::setMode(bool supervisor) {
  emu__sparcSetPsr(Cpu, (supervisor ? PsrS : 0) | PsrEt);
}

uint32_t MmuTest::load(bool supervisor, uint32_t va, uint32_t *value) {
  return trapOf(supervisor, [&] {
    uint32_t v = uint32_t(kvorn__memoryRead(Cpu, va, 2));
    // A trap leaves through the jump buffer before this point, so the caller's value then stays as
    // it was.
    if (value)
      *value = v;
  });
}

uint32_t MmuTest::store(bool supervisor, uint32_t va, uint32_t value) {
  return trapOf(supervisor, [&] { kvorn__memoryWrite(Cpu, va, value, 2); });
}

uint32_t MmuTest::fetch(bool supervisor, uint32_t va, uint32_t *value) {
  return trapOf(supervisor, [&] {
    uint32_t v = kvorn__memoryFetch(Cpu, va);
    if (value)
      *value = v;
  });
}

bool MmuTest::logged(const std::string &text) const {
  return countLogged(text) > 0;
}

int MmuTest::countLogged(const std::string &text) const {
  int n = 0;
  // Counts messages, not occurrences: a message that holds the text twice adds one.
  for (const test::Message &line : Log)
    n += line.Text.find(text) != std::string::npos;
  return n;
}

} // namespace mmutest
} // namespace vorn
