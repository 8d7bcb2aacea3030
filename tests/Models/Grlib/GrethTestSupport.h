//===- GrethTestSupport.h - Fixture of the GRETH tests -----------*- C++ -*-===//
//
// One GRETH ("eth0", MAC 02:00:00:12:34:56) on a stub processor that is its
// clock and interrupt controller, with its DMA through a memory space: RAM
// at 0x40000000 (64 KiB) and ROM at 0x50000000 (4 KiB). Its phy is a stub
// PHY that keeps every frame sent; its mdioBus a stub bus with one PHY at
// address 1 that answers registers 0 to 15 and records every access.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_MODELS_GRLIB_GRETHTESTSUPPORT_H
#define VORN_TESTS_MODELS_GRLIB_GRETHTESTSUPPORT_H

#include "GrlibTestSupport.h"

#include "../../Support/MemoryPluginOnce.h"

#include "vorn/Buffer.h"
#include "vorn/Commands.h"
#include "vorn/EthernetIface.h"
#include "vorn/Memory/MemorySpace.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/Interpreter.h"

#include <cstring>
#include <string>
#include <vector>

namespace vorn {
namespace grlibtest::greth {
namespace {

using Bytes = std::vector<uint8_t>;

enum : uint64_t {
  Ethctr = 0x00,
  Ethsis = 0x04,
  Macmsb = 0x08,
  Maclsb = 0x0C,
  Ethmdc = 0x10,
  Ethtdp = 0x14,
  Ethrdp = 0x18
};

constexpr uint32_t RamBase = 0x40000000;
constexpr uint32_t RomBase = 0x50000000;
constexpr uint64_t OwnMac = 0x020000123456ull;

struct StubPhy {
  vorn_Object Super;
  std::vector<Bytes> Sent;
};

struct StubMdio {
  vorn_Object Super;
  uint16_t Regs[16] = {};
  std::vector<std::string> Calls; ///< "read 1 2", "write 1 4 abcd"
};

/// Forwards accesses to Target below FailFrom and fails the others, as a
/// bus with an error response would.
struct StubBus {
  vorn_Object Super;
  vorn_Object *Target = nullptr;
  uint64_t FailFrom = 0x90000000;
};

template <bool Write> void busAccess(void *Obj, vorn_MemTransaction *Mt) {
  StubBus *b = static_cast<StubBus *>(Obj);
  if (Mt->Offset >= b->FailFrom) {
    Mt->Flags |= voMT_Failed;
    return;
  }
  auto *target = static_cast<vorn_MemAccessIface *>(
      vorn_getInterface(b->Target, "MemAccessIface", 0));
  (Write ? target->write : target->read)(b->Target, Mt);
}
inline vorn_MemAccessIface &stubBusIface() {
  static vorn_MemAccessIface iface = {
      nullptr, busAccess<false>, busAccess<true>, nullptr, nullptr, nullptr,
      nullptr};
  return iface;
}

inline int phySend(void *Obj, vorn_EthFrame *Frame) {
  const uint8_t *d = vorn_buffReadableData(&Frame->Data);
  static_cast<StubPhy *>(Obj)->Sent.emplace_back(
      d, d + vorn_buffLen(&Frame->Data));
  return 0;
}
inline vorn::PHYIface &stubPhyIface() {
  static vorn::PHYIface iface = {};
  iface.send = phySend;
  return iface;
}

inline int mdioRead(void *Obj, uint32_t Phy, uint16_t Reg) {
  StubMdio *m = static_cast<StubMdio *>(Obj);
  m->Calls.push_back("read " + std::to_string(Phy) + " " +
                     std::to_string(Reg));
  return Phy == 1 && Reg < 16 ? m->Regs[Reg] : -1;
}
inline int mdioWrite(void *Obj, uint32_t Phy, uint16_t Reg, uint16_t Value) {
  StubMdio *m = static_cast<StubMdio *>(Obj);
  char hex[8];
  std::snprintf(hex, sizeof hex, "%x", Value);
  m->Calls.push_back("write " + std::to_string(Phy) + " " +
                     std::to_string(Reg) + " " + hex);
  if (Phy != 1 || Reg >= 16)
    return -1;
  m->Regs[Reg] = Value;
  return 0;
}
inline vorn::MDIOIface &stubMdioIface() {
  static vorn::MDIOIface iface = {mdioRead, mdioWrite};
  return iface;
}

inline void registerGrethStubs() {
  // Each test file's fixture registers them; the second finds them.
  if (vorn_classForName("GrethStubPhy"))
    return;
  vorn_Class *phy = test::registerPlainClass<StubPhy>("GrethStubPhy");
  ASSERT_NE(phy, nullptr);
  vorn_addInterface(phy, "PHYIface", "vorn::PHYIface", &stubPhyIface(), 0, "");
  vorn_Class *mdio = test::registerPlainClass<StubMdio>("GrethStubMdio");
  ASSERT_NE(mdio, nullptr);
  vorn_Class *bus = test::registerPlainClass<StubBus>("GrethStubBus");
  ASSERT_NE(bus, nullptr);
  vorn_addInterface(bus, "MemAccessIface", "MemAccessIface", &stubBusIface(),
                    0, "");
  vorn_addInterface(mdio, "MDIOIface", "vorn::MDIOIface", &stubMdioIface(), 0,
                    "");
}

class GrethFixture : public MemorySpaceTest {
public:
  void SetUp() override {
    MemorySpaceTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(test::loadMemoryPluginOnce(VORN_MEMORY_PLUGIN_DIR));
    static bool loaded = false;
    if (!loaded) {
      loaded = true;
      int result = vorn_loadPlugin("Greth");
      ASSERT_TRUE(result == 0 || result == 1) << result;
    }
    ASSERT_NO_FATAL_FAILURE(registerGrethStubs());
    build();
  }
  void build() override {
    Cpu = cpu("cpu0");
    Ms = create("MemorySpace", "mem0");
    Ram = memoryObject("Ram", "ram0", 0x10000);
    Rom = memoryObject("Rom", "rom0", 0x1000);
    auto *space = static_cast<const MemorySpaceIface *>(
        vorn_getInterface(Ms, "MemorySpaceIface", 0));
    ASSERT_NE(space, nullptr);
    ASSERT_EQ(space->mapMemorySpaceFlags(
                  reinterpret_cast<vorn_MemSpace *>(Ms), RamBase, 0x10000,
                  Ram, 0),
              0);
    ASSERT_EQ(space->mapMemorySpaceFlags(
                  reinterpret_cast<vorn_MemSpace *>(Ms), RomBase, 0x1000, Rom,
                  0),
              0);
    Phy = reinterpret_cast<StubPhy *>(create("GrethStubPhy", "phy0"));
    Mdio = reinterpret_cast<StubMdio *>(create("GrethStubMdio", "mdio0"));
    Eth = device("eth0");
  }
  vorn_Object *memoryObject(const char *Cls, const char *Name, uint64_t Size) {
    vorn_CreateArg args[2] = {};
    args[0].Key = "size";
    args[0].Val = vorn_unsignedPropval(voTY_U64, Size);
    vorn_Object *obj = vorn_createObject(Cls, Name, args);
    EXPECT_NE(obj, nullptr) << Cls;
    return obj;
  }
  /// A GRETH wired to the processor, the memory space and the stubs.
  vorn_Object *device(const char *Name) {
    vorn_Object *g = create("GRETH", Name);
    vorn_setTimeSource(g, &Cpu->Head.Super);
    EXPECT_EQ(vorn_connect(g, "irqCtrl", &Cpu->Head.Super.Super, "IrqIface"),
              0);
    EXPECT_EQ(vorn_connect(g, "memAccess", Ms, "MemAccessIface"), 0);
    EXPECT_EQ(vorn_connect(g, "phy", &Phy->Super, "PHYIface"), 0);
    EXPECT_EQ(vorn_connect(g, "mdioBus", &Mdio->Super, "MDIOIface"), 0);
    macIface(g)->setMAC(g, OwnMac);
    return g;
  }
  static vorn::MACIface *macIface(vorn_Object *G) {
    return static_cast<vorn::MACIface *>(vorn_getInterface(G, "MACIface", 0));
  }

  /// Runs a class command; "" on success, else the error text.
  static std::string command(vorn_Object *Obj, const char *Name,
                             const char *Mac) {
    vorn_CmdArg arg = {};
    arg.Name = "mac";
    arg.Type = voCOK_String;
    arg.String = Mac;
    cl::Interp->resetError();
    int rc = vorn_objectInvokeCmd(Obj, &*cl::Interp, Name, 1, &arg);
    if (rc == 0)
      return "";
    return cl::Interp->isErrorPending() ? cl::Interp->getErrorMessage()
                                        : "failed";
  }

  // --- Target memory, through the memory space -------------------------
  /// ROM takes its contents through its byte access only.
  void romPut32(uint32_t Address, uint32_t Value) {
    auto *mem = static_cast<vorn_MemoryIface *>(
        vorn_getInterface(Rom, "MemoryIface", 0));
    uint8_t b[4] = {uint8_t(Value >> 24), uint8_t(Value >> 16),
                    uint8_t(Value >> 8), uint8_t(Value)};
    ASSERT_EQ(mem->writeBytes(Rom, Address - RomBase, 4, b, 0), 4);
  }
  void descriptor(uint32_t Address, uint32_t Word0, uint32_t Word1) {
    put32(Address, Word0);
    put32(Address + 4, Word1);
  }

  /// Runs one event of the processor's queue; false when none was due.
  bool step() {
    vorn_TimeSource *ts = &Cpu->Head.Super;
    if (vorn_eventGetFirstTime(ts) > ts->Steps)
      return false;
    vorn_eventTriggerFirst(ts);
    return true;
  }
  /// Runs events until none is due; the number run.
  int drain(int Limit = 1000) {
    int n = 0;
    while (n < Limit && step())
      ++n;
    return n;
  }

  int deliver(vorn_Object *G, const Bytes &Frame) {
    vorn_EthFrame f = {};
    f.Data = vorn_buffCreate(uint32_t(Frame.size()));
    if (!Frame.empty())
      std::memcpy(vorn_buffWritableData(&f.Data), Frame.data(), Frame.size());
    int rc = macIface(G)->receive(G, &f);
    vorn_buffDispose(&f.Data);
    return rc;
  }

  StubCpu *Cpu = nullptr;
  vorn_Object *Ram = nullptr;
  vorn_Object *Rom = nullptr;
  StubPhy *Phy = nullptr;
  StubMdio *Mdio = nullptr;
  vorn_Object *Eth = nullptr;
};

/// A frame of Len bytes: destination, source, EtherType or length Type,
/// then bytes counting up from 0, and (unless Len is below 4) the check
/// sequence Crc in the last four bytes, least significant byte first.
inline Bytes frameBytes(uint64_t Destination, uint64_t Source, uint16_t Type,
                        size_t Len) {
  Bytes f(Len);
  for (size_t i = 14; i < Len; ++i)
    f[i] = uint8_t(i - 14);
  for (int i = 0; i < 6; ++i) {
    f[i] = uint8_t(Destination >> (40 - 8 * i));
    f[6 + i] = uint8_t(Source >> (40 - 8 * i));
  }
  f[12] = uint8_t(Type >> 8);
  f[13] = uint8_t(Type);
  return f;
}

} // namespace
} // namespace grlibtest::greth
} // namespace vorn

#endif
