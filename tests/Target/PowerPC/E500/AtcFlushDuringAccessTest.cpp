//===- AtcFlushDuringAccessTest.cpp - ATCs flushed during an access -------===//
//
// A device whose read and write handlers clear a memory attribute through
// the memory space, which flushes every processor's translations while the
// access runs (as a memory controller does when a store repairs a marked
// word). The access must complete and the program go on at the next
// instruction, with the addresses it computes after it intact.
//
//===----------------------------------------------------------------------===//

#include "Board.h"

#include "vorn/Memory/MemorySpace.h"

namespace vorn {
namespace e500test {
namespace {

constexpr uint32_t DeviceBase = 0x00200000;

struct FlushingDevice {
  vorn_Object Super;
  vorn_Object *Space = nullptr;
  uint32_t Written = 0;
  int Accesses = 0;
};

void flushThroughSpace(FlushingDevice *dev) {
  ++dev->Accesses;
  auto *ms = static_cast<MemorySpaceIface *>(
      vorn_getInterface(dev->Space, "MemorySpaceIface", 0));
  ASSERT_NE(ms, nullptr);
  ms->clearMemAttr(dev->Space, 0x3000, 4, voMA_Upset);
}
void deviceRead(void *obj, vorn_MemTransaction *mt) {
  auto *dev = static_cast<FlushingDevice *>(obj);
  flushThroughSpace(dev);
  mt->Value = 0x5eed0000u | uint32_t(mt->Offset & 0xffff);
}
void deviceWrite(void *obj, vorn_MemTransaction *mt) {
  auto *dev = static_cast<FlushingDevice *>(obj);
  flushThroughSpace(dev);
  dev->Written = uint32_t(mt->Value);
}
vorn_MemAccessIface FlushingAccess = {nullptr, deviceRead, deviceWrite,
                                      nullptr, nullptr,    nullptr,
                                      nullptr};

vorn_Object *createFlushingDevice(const char *, int32_t,
                                  const vorn_CreateArg *) {
  return &(new FlushingDevice())->Super;
}
void disposeFlushingDevice(void *obj) {
  delete static_cast<FlushingDevice *>(obj);
}

class E500AtcFlushDuringAccess : public Board {
protected:
  void SetUp() override {
    Board::SetUp();
    vorn_Object *o = mapDevice("AtcFlushingDevice", createFlushingDevice,
                               disposeFlushingDevice, &FlushingAccess,
                               "flusher0", DeviceBase);
    ASSERT_NE(o, nullptr);
    Dev = reinterpret_cast<FlushingDevice *>(o);
    Dev->Space = Ms;
  }
  FlushingDevice *Dev = nullptr;
};

struct AccessCase {
  const char *Name;
  const char *Access; // r3 = DeviceBase, r4 = 0x12345678
  uint32_t Written;   // what the device saw, 0 for a load
  unsigned Reg;       // a register the access sets, and its value
  uint32_t Value;
};

TEST_F(E500AtcFlushDuringAccess, TheAccessCompletesAndTheRunGoesOn) {
  const AccessCase cases[] = {
      {"store", "stw r4,8(r3)", 0x12345678, 4, 0x12345678},
      {"store with update", "stwu r4,8(r3)", 0x12345678, 3, DeviceBase + 8},
      {"byte store", "stb r4,8(r3)", 0x78, 4, 0x12345678},
      {"load", "lwz r6,8(r3)", 0, 6, 0x5eed0008},
  };
  for (const AccessCase &k : cases) {
    SCOPED_TRACE(k.Name);
    // The access, a call whose return address comes from the position,
    // and the callee, which marks that it ran.
    load(0x1000, {k.Access, "bl 2", "addi r7,r0,2", "addi r5,r0,1",
          "mfspr r8,8"});
    setPc(0x1000);
    setReg(3, DeviceBase);
    setReg(4, 0x12345678);
    for (unsigned r : {5u, 6u, 7u, 8u})
      setReg(r, 0);
    Dev->Written = 0;
    Dev->Accesses = 0;
    Cpu->lr = 0;
    int64_t before = steps();
    EXPECT_EQ(step(4), voCER_Normal);
    EXPECT_EQ(steps() - before, 4);
    EXPECT_EQ(Dev->Accesses, 1);
    EXPECT_EQ(Dev->Written, k.Written);
    EXPECT_EQ(reg(k.Reg), k.Value);
    EXPECT_EQ(Cpu->lr, 0x1008u);
    EXPECT_EQ(reg(5), 1u);
    EXPECT_EQ(reg(7), 0u) << "the call skipped its next word";
    EXPECT_EQ(reg(8), 0x1008u);
    EXPECT_EQ(pc(), 0x1014u);
  }
}

} // namespace
} // namespace e500test
} // namespace vorn
