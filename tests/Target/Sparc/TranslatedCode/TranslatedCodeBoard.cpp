//===- TranslatedCodeBoard.cpp - A LEON5 over RAM and a locking device ----===//

#include "TranslatedCodeBoard.h"

#include "vorn/Interfaces.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Objsys.h"

namespace vorn {
namespace translatedtest {

namespace {

// Builds the machine the translated-code tests share: RAM, a recording device and a LEON5 on one
// memory space. Device accesses go through a common helper that updates the register cell and logs
// the access with the current lock holder, after which an optional test hook runs. Set-up
// registers the classes, maps memory and device and then connects the processor; the remaining
// helpers work on that space and processor.
void note(void *obj, vorn_MemTransaction *mt, bool write) {
  LockingDevice *dev = static_cast<LockingDevice *>(obj);
  uint64_t &cell = dev->Cells[(mt->Offset & 0xfff) / 4];
  if (write)
    cell = mt->Value;
  else
    mt->Value = cell;
  mt->Page = nullptr;
  dev->Seen.push_back({write, uint32_t(mt->Offset), unsigned(mt->Size),
                       mt->Value, mt->Flags,
                       __atomic_load_n(&dev->Space->DeviceLock.Owner,
                                       __ATOMIC_RELAXED)});
}

void deviceRead(void *obj, vorn_MemTransaction *mt) {
  note(obj, mt, false);
  // The hook runs after the access is logged, so a test still finds the entry if the hook changes
  // state or does not return.
  if (LockingDevice *dev = static_cast<LockingDevice *>(obj); dev->OnRead)
    dev->OnRead();
}
void deviceWrite(void *obj, vorn_MemTransaction *mt) {
  note(obj, mt, true);
  if (LockingDevice *dev = static_cast<LockingDevice *>(obj); dev->OnWrite)
    dev->OnWrite();
}
void deviceProbe(void *, vorn_MemTransaction *mt) { mt->Page = nullptr; }

vorn_MemAccessIface DeviceIface = {nullptr, deviceRead, deviceWrite, nullptr,
                                   nullptr, nullptr,    deviceProbe};

} // namespace

void TranslatedCodeBoard::SetUp() {
  // The fatal-failure wrappers matter because an ASSERT inside a helper returns from that helper
  // alone; without them set-up would go on with a half-built board.
  ASSERT_NO_FATAL_FAILURE(sparcboard::prepareOnce(VORN_MEMORY_PLUGIN_DIR));
  ASSERT_NO_FATAL_FAILURE(
      sparcboard::registerDeviceOnce<LockingDevice>("TranslatedTestDevice", &DeviceIface));
  vorn_logSetLevel(15);
  vorn_logSetAdvancedFunc(test::record, &Log);
  sparcboard::SparcBoard board;
  ASSERT_NO_FATAL_FAILURE(
      sparcboard::addMemory(board, VORN_MEMORY_PLUGIN_DIR, RamBase, RamSize));
  Ms = reinterpret_cast<vorn_MemSpace *>(board.Space);
  Dev = reinterpret_cast<LockingDevice *>(
      vorn_createObject("TranslatedTestDevice", "dev0", nullptr));
  ASSERT_NE(Dev, nullptr);
  // Must be set before the first access, as the device reads the lock owner through this pointer.
  Dev->Space = Ms;
  ASSERT_EQ(vorn_memoryMap(Ms, DeviceBase, 0x1000, &Dev->Super, 0), 0);
  ASSERT_NO_FATAL_FAILURE(
      sparcboard::addLeon5(board, sparcboard::Wiring::Accesses));
  Cpu = board.Cpu;
  emu__sparcSetPsr(Cpu, PsrS | PsrEt);
  sparc::setPc(Cpu, CodePage);
}

void TranslatedCodeBoard::TearDown() {
  // Objects are destroyed while the log sink is still attached; it is then detached because it
  // points into this fixture's Log.
  vorn_objsysClearObjects();
  vorn_logSetAdvancedFunc(nullptr, nullptr);
}

cpu_t *TranslatedCodeBoard::addProcessor(const char *name) {
  vorn_CreateArg none[] = {{nullptr, {}}};
  vorn_Object *o = vorn_createObject("Leon5", name, none);
  EXPECT_NE(o, nullptr);
  if (!o)
    return nullptr;
  EXPECT_EQ(vorn_connect(o, "memAccessL2", &Ms->Super, "MemAccessIface"), 0);
  cpu_t *cpu = sparc::sparcCpu(o);
  emu__sparcSetPsr(cpu, PsrS | PsrEt);
  sparc::setPc(cpu, CodePage);
  return cpu;
}

uint32_t TranslatedCodeBoard::phys(uint64_t pa) const {
  uint32_t v = 0;
  EXPECT_EQ(vorn_memoryReadPhys32(Ms, pa, &v), 0) << std::hex << pa;
  return v;
}

void TranslatedCodeBoard::setPhys(uint64_t pa, uint32_t value) {
  EXPECT_EQ(vorn_memoryWritePhys32(Ms, pa, value), 0) << std::hex << pa;
}

void TranslatedCodeBoard::cacheBothWays(uint32_t va) {
  uint32_t word = va & ~3u;
  // Reading the word and writing the same value back fills both lookup parts without changing
  // memory. For 0x40000106 the word is 0x40000104 and the expected tag 0x40000000.
  uint32_t v = emu__memoryRead32(Cpu, atc(), word);
  emu__memoryWrite32(Cpu, atc(), word, v);
  ASSERT_EQ(emu__atcReadLookup(atc(), va)->Tag, va & ~0xfffu);
  ASSERT_EQ(emu__atcWriteLookup(atc(), va)->Tag, va & ~0xfffu);
}

bool TranslatedCodeBoard::logged(const std::string &text) const {
  for (const test::Message &m : Log)
    if (m.Text.find(text) != std::string::npos)
      return true;
  return false;
}

} // namespace translatedtest
} // namespace vorn
