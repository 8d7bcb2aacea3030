//===- ETSECTestSupport.h - Fixture of the eTSEC tests -----------*- C++ -*-===//
//
// An eTSEC over 1 MiB of RAM with a recording PHY ("P2020StubPhy": every
// frame sent, bytes copied), an MDIO stub ("P2020StubMdio": PHY 1 answers
// register 2 with 0x0141 and register 3 with 0x0CC2, other reads fail) and
// an interrupt sink; DMA goes through a bus that fails beyond the RAM.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_MODELS_P2020_ETSECTESTSUPPORT_H
#define VORN_TESTS_MODELS_P2020_ETSECTESTSUPPORT_H

#include "P2020TestSupport.h"

#include "vorn/Buffer.h"
#include "vorn/EthernetIface.h"
#include "vorn/Support/Checksums.h"

namespace vorn {
namespace p2020test {

// Frames and Flags grow together: entry i of both belongs to the same frame.
struct StubPhy {
  vorn_Object Super;
  std::vector<std::vector<uint8_t>> Frames;
  std::vector<uint32_t> Flags;
};
inline int phySend(void *Obj, vorn_EthFrame *F) {
  StubPhy *p = static_cast<StubPhy *>(Obj);
  const uint8_t *d = vorn_buffReadableData(&F->Data);
  // Copies the bytes, so the recorded frame does not depend on the sender's buffer after the call.
  p->Frames.emplace_back(d, d + vorn_buffLen(&F->Data));
  p->Flags.push_back(F->Flags);
  return 1;
}

struct StubMdio {
  vorn_Object Super;
  int Reads = 0;
  std::vector<std::string> Writes;
};
inline int mdioRead(void *Obj, uint32_t Phy, uint16_t Reg) {
  // Counts before looking at the address, so a read that fails is counted too.
  ++static_cast<StubMdio *>(Obj)->Reads;
  if (Phy == 1 && Reg == 2)
    return 0x0141;
  if (Phy == 1 && Reg == 3)
    return 0x0CC2;
  // Tells the controller that no valid data came back.
  return -1;
}
// Records "phy/register=value", for instance "1/4=0x2345".
inline int mdioWrite(void *Obj, uint32_t Phy, uint16_t Reg, uint16_t V) {
  static_cast<StubMdio *>(Obj)->Writes.push_back(
      std::to_string(Phy) + "/" + std::to_string(Reg) + "=" + hex(V));
  return 0;
}

/// Passes accesses to Target; every access that ends beyond Limit fails,
/// as an access outside the memory would on the board.
struct StubBoundedBus {
  vorn_Object Super;
  vorn_Object *Target = nullptr;
  // At zero each access fails, so the limit has to be set before the controller does any DMA.
  uint64_t Limit = 0;
};
inline void boundedAccess(void *Obj, vorn_MemTransaction *Mt, bool Write) {
  StubBoundedBus *b = static_cast<StubBoundedBus *>(Obj);
  uint64_t units = Mt->Size >> 2;
  // The low two bits of Size give the unit as a power of two, and the bits above give the number
  // of units, where zero counts as one. Size 2 is one unit of 4 bytes, and Size 66 is 16 units of
  // 4, or 64 bytes.
  uint64_t len = (units ? units : 1) << (Mt->Size & 3);
  // An access may end exactly at the limit: 4 bytes at 0xFFFFC pass with a limit of 0x100000. A
  // failed one never reaches the target, so it leaves no partial write.
  if (Mt->Offset + len > b->Limit) {
    Mt->Flags |= voMT_Failed;
    return;
  }
  auto *iface = static_cast<vorn_MemAccessIface *>(
      vorn_getInterface(b->Target, "MemAccessIface", 0));
  (Write ? iface->write : iface->read)(b->Target, Mt);
}
inline void boundedRead(void *Obj, vorn_MemTransaction *Mt) {
  boundedAccess(Obj, Mt, false);
}
inline void boundedWrite(void *Obj, vorn_MemTransaction *Mt) {
  boundedAccess(Obj, Mt, true);
}

// Called from the SetUp of each test, but the classes may be registered only once per process. The
// interface tables are static because they are passed by address.
inline void registerEthStubs() {
  static bool done = false;
  if (done)
    return;
  done = true;
  vorn_Class *phy = test::registerPlainClass<StubPhy>("P2020StubPhy");
  // Only the send entry is filled; the others are null.
  static vorn::PHYIface phyIface = {nullptr, nullptr, nullptr, nullptr,
                                    phySend, nullptr, nullptr, nullptr};
  vorn_addInterface(phy, "PHYIface", "vorn::PHYIface", &phyIface, 0, "");
  vorn_Class *mdio = test::registerPlainClass<StubMdio>("P2020StubMdio");
  static vorn::MDIOIface mdioIface = {mdioRead, mdioWrite};
  vorn_addInterface(mdio, "MDIOIface", "vorn::MDIOIface", &mdioIface, 0, "");
  vorn_Class *bus =
      test::registerPlainClass<StubBoundedBus>("P2020StubBoundedBus");
  static vorn_MemAccessIface busIface = {nullptr, boundedRead, boundedWrite,
                                         nullptr, nullptr,     nullptr,
                                         nullptr};
  vorn_addInterface(bus, "MemAccessIface", "MemAccessIface", &busIface, 0, "");
}

// Puts the eTSEC between recording stubs. Registers are reached through read() and write(),
// received frames enter through deliver(), and sent ones collect in Phy->Frames. DMA goes through
// Bus to the RAM, so tests can place descriptors and buffers there and read them back.
class ETSECTest : public MemoryTest {
protected:
  void SetUp() override {
    MemoryTest::SetUp();
    // Ends SetUp here if the registration fails fatally, since the stubs below depend on these
    // classes.
    ASSERT_NO_FATAL_FAILURE(registerEthStubs());
    Core = core("cpu");
    E = create("eTSEC", "eth0");
    Phy = stub<StubPhy>("P2020StubPhy", "phy");
    Mdio = stub<StubMdio>("P2020StubMdio", "mdio");
    Irq = stub<StubIrq>("P2020StubIrq", "pic");
    vorn_setTimeSource(E, Core->ts());
    Bus = stub<StubBoundedBus>("P2020StubBoundedBus", "dmabus");
    Bus->Target = Ms;
    Bus->Limit = RamSize;
    connect(E, "memAccess", &Bus->Super, "MemAccessIface");
    connect(E, "phy", &Phy->Super, "PHYIface");
    connect(E, "mdioBus", &Mdio->Super, "MDIOIface");
    connect(E, "irqCtrl", &Irq->Super, "IrqCtrlIface");
    // Three different numbers, so the recorded raises show which line was used.
    setProp(E, "config.irqError", 30);
    setProp(E, "config.irqTransmit", 31);
    setProp(E, "config.irqReceive", 32);
  }

  /// A descriptor in big-endian memory order.
  void descriptor(uint32_t At, uint16_t Flags, uint16_t Length,
                  uint32_t Pointer) {
    // Flags fill the upper half of the first word and the length the lower half: 0xB000 with
    // length 0 is stored as 0xB0000000. The buffer address follows in the second word.
    put32(At, uint32_t(Flags) << 16 | Length);
    put32(At + 4, Pointer);
  }
  uint16_t flagsAt(uint32_t At) { return uint16_t(get32(At) >> 16); }
  uint16_t lengthAt(uint32_t At) { return uint16_t(get32(At)); }

  /// A frame of Len bytes to Dest, its CRC in the last four.
  static std::vector<uint8_t> frame(uint64_t Dest, uint32_t Len,
                                    uint16_t Type = 0x0800) {
    // Len must be at least 18, to hold the 14-byte header and the 4-byte CRC.
    std::vector<uint8_t> f(Len, 0);
    for (int i = 0; i < 6; ++i) {
      // The highest octet of the 48-bit address comes first: i = 0 shifts by 40, i = 5 by 0.
      f[i] = uint8_t(Dest >> (40 - 8 * i));
      f[6 + i] = uint8_t(0x02 + i);
    }
    f[12] = uint8_t(Type >> 8);
    f[13] = uint8_t(Type);
    // Stops before the last four bytes, which belong to the CRC.
    for (uint32_t i = 14; i + 4 < Len; ++i)
      f[i] = uint8_t(i);
    // 34 bytes hold the Ethernet header and a 20-byte IPv4 header. Byte 23 is the protocol field.
    if (Type == 0x0800 && Len >= 34) {
      f[14] = 0x45;
      f[23] = 99; // neither TCP nor UDP
    }
    // Computed after all other bytes are final, and stored low byte first.
    uint32_t crc = crc32(f.data(), Len - 4);
    for (int i = 0; i < 4; ++i)
      f[Len - 4 + i] = uint8_t(crc >> (8 * i));
    return f;
  }
  void deliver(const std::vector<uint8_t> &Bytes, uint32_t Flags = 0) {
    vorn_EthFrame f = {};
    f.Flags = Flags;
    f.Data = vorn_buffCreate(uint32_t(Bytes.size()));
    std::memcpy(vorn_buffWritableData(&f.Data), Bytes.data(), Bytes.size());
    auto *mac = static_cast<vorn::MACIface *>(
        vorn_getInterface(E, "MACIface", 0));
    // receive() has to return 0 for dropped frames too, so tests judge the outcome by descriptors,
    // counters and the log.
    EXPECT_EQ(mac->receive(E, &f), 0);
    // The buffer was created here and is released here once receive() has returned.
    vorn_buffDispose(&f.Data);
  }
  uint32_t counter(const char *Name) {
    return uint32_t(prop(E, (std::string("ETSEC_") + Name).c_str()));
  }

  StubCore *Core = nullptr;
  vorn_Object *E = nullptr;
  StubPhy *Phy = nullptr;
  StubMdio *Mdio = nullptr;
  StubIrq *Irq = nullptr;
  StubBoundedBus *Bus = nullptr;
};

} // namespace p2020test
} // namespace vorn

#endif
