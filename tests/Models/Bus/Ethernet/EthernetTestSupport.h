//===- EthernetTestSupport.h - Fakes and fixture of the Ethernet tests -*- C++ -*-===//
//
// The tests run the Ethernet classes compiled into the test executable,
// registered afresh for each test, beside two fakes:
//  - "TestPHY", a PHYIface that registers the addresses in its Macs with the
//    link on connected, withdraws them on disconnected, answers
//    autoNegotiate with its Supported mask and records every call;
//  - "TestMAC", a MACIface with an address that records every call.
// Calls are recorded in one trace as "object.operation" or
// "object.operation(argument)"; a received frame is recorded with its
// length.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_MODELS_BUS_ETHERNET_ETHERNETTESTSUPPORT_H
#define VORN_TESTS_MODELS_BUS_ETHERNET_ETHERNETTESTSUPPORT_H

#include "BusRegistration.h"

#include "../../../Support/CommandTestSupport.h"
#include "../../../Support/EventTestSupport.h"

#include "vorn/Buffer.h"
#include "vorn/Clock.h"
#include "vorn/Commands.h"
#include "vorn/EthernetIface.h"
#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Support/CommandLine/Interpreter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace vorn {
namespace ethtest {

using Bytes = std::vector<uint8_t>;

inline std::vector<std::string> &trace() {
  static std::vector<std::string> calls;
  return calls;
}

inline std::string hex(uint64_t Value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%llx",
                static_cast<unsigned long long>(Value));
  return text;
}

inline void record(void *Obj, const std::string &Call) {
  trace().push_back(std::string(vorn_nameForObject(
                        static_cast<vorn_Object *>(Obj))) +
                    "." + Call);
}

// --- TestPHY -----------------------------------------------------------------

struct TestPhy {
  vorn_Object Super;
  std::vector<uint64_t> Macs;
  uint32_t Supported = 0xFFFFFFFFu;
  vorn_EthernetIfaceRef Link = {nullptr, nullptr};
  std::vector<Bytes> Received;
  /// Per received frame: Flags, Sfd and the preamble, as hexadecimal text.
  std::vector<std::string> Extras;
};

/// The fields a frame carries besides its bytes, as "flags/sfd/preamble".
inline std::string extrasOf(const vorn_EthFrame *Frame) {
  std::string text = hex(Frame->Flags) + "/" + hex(Frame->Sfd) + "/";
  for (uint8_t b : Frame->Preamble)
    text += hex(b);
  return text;
}

inline TestPhy *testPhy(vorn_Object *Obj) { return static_cast<TestPhy *>(
                                                 static_cast<void *>(Obj)); }

inline PHYIface &testPhyTable();

inline vorn_PHYIfaceRef phyRef(vorn_Object *Phy) {
  return {Phy, &testPhyTable()};
}

inline PHYIface &testPhyTable() {
  static PHYIface table = {
      [](void *Obj, vorn_EthernetIfaceRef Link) {
        record(Obj, "connected");
        TestPhy *phy = static_cast<TestPhy *>(Obj);
        phy->Link = Link;
        for (uint64_t mac : phy->Macs)
          Link.Iface->addMAC(Link.Obj, phyRef(&phy->Super), mac);
      },
      [](void *Obj, vorn_EthernetIfaceRef Link) {
        record(Obj, "disconnected");
        TestPhy *phy = static_cast<TestPhy *>(Obj);
        for (uint64_t mac : phy->Macs)
          Link.Iface->removeMAC(Link.Obj, phyRef(&phy->Super), mac);
        phy->Link = {nullptr, nullptr};
      },
      [](void *Obj) { record(Obj, "up"); },
      [](void *Obj) { record(Obj, "down"); },
      [](void *Obj, vorn_EthFrame *Frame) {
        record(Obj, "send");
        TestPhy *phy = static_cast<TestPhy *>(Obj);
        return phy->Link.Iface->send(phy->Link.Obj, Frame);
      },
      [](void *Obj, vorn_EthFrame *Frame) {
        const uint8_t *data = vorn_buffReadableData(&Frame->Data);
        uint32_t len = vorn_buffLen(&Frame->Data);
        record(Obj, "receive(" + std::to_string(len) + ")");
        static_cast<TestPhy *>(Obj)->Received.emplace_back(data, data + len);
        static_cast<TestPhy *>(Obj)->Extras.push_back(extrasOf(Frame));
        return 0;
      },
      [](void *Obj, uint32_t Caps) {
        record(Obj, "autoNegotiate(" + hex(Caps) + ")");
        return static_cast<TestPhy *>(Obj)->Supported;
      },
      [](void *Obj, uint32_t Caps) {
        record(Obj, "autoNegotiateDone(" + hex(Caps) + ")");
      },
  };
  return table;
}

// --- TestMAC -----------------------------------------------------------------

struct TestMac {
  vorn_Object Super;
  uint64_t Mac = 0;
  std::vector<Bytes> Received;
};

inline MACIface &testMacTable() {
  static MACIface table = {
      [](void *Obj) { record(Obj, "connected"); },
      [](void *Obj) { record(Obj, "disconnected"); },
      [](void *Obj) { record(Obj, "up"); },
      [](void *Obj) { record(Obj, "down"); },
      [](void *Obj, vorn_EthFrame *Frame) {
        const uint8_t *data = vorn_buffReadableData(&Frame->Data);
        uint32_t len = vorn_buffLen(&Frame->Data);
        record(Obj, "receive(" + std::to_string(len) + ")");
        static_cast<TestMac *>(Obj)->Received.emplace_back(data, data + len);
        return 0;
      },
      [](void *Obj) {
        record(Obj, "getMAC");
        return static_cast<TestMac *>(Obj)->Mac;
      },
      [](void *Obj, uint64_t Mac) {
        record(Obj, "setMAC(" + hex(Mac) + ")");
        static_cast<TestMac *>(Obj)->Mac = Mac;
      },
  };
  return table;
}

inline void registerFakes() {
  vorn_Class *phy = vorn_registerClass(
      "TestPHY",
      [](const char *, int32_t, const vorn_CreateArg *) {
        return &(new TestPhy())->Super;
      },
      [](void *Obj) { delete static_cast<TestPhy *>(Obj); });
  vorn_addInterface(phy, "PHYIface", "vorn::PHYIface", &testPhyTable(), 0, "");
  vorn_Class *mac = vorn_registerClass(
      "TestMAC",
      [](const char *, int32_t, const vorn_CreateArg *) {
        return &(new TestMac())->Super;
      },
      [](void *Obj) { delete static_cast<TestMac *>(Obj); });
  vorn_addInterface(mac, "MACIface", "vorn::MACIface", &testMacTable(), 0, "");
}

// --- Frames --------------------------------------------------------------------

/// A frame to \p Dst from \p Src with EtherType \p Type and \p Payload
/// bytes of 0xA5, followed by four check-sequence bytes of zero.
inline Bytes frameBytes(uint64_t Dst, uint64_t Src, uint16_t Type = 0x0800,
                        size_t Payload = 46) {
  Bytes b;
  for (int i = 5; i >= 0; --i)
    b.push_back(uint8_t(Dst >> (8 * i)));
  for (int i = 5; i >= 0; --i)
    b.push_back(uint8_t(Src >> (8 * i)));
  b.push_back(uint8_t(Type >> 8));
  b.push_back(uint8_t(Type));
  b.insert(b.end(), Payload, 0xA5);
  b.insert(b.end(), 4, 0);
  return b;
}

/// A frame record owning a buffer with \p Data; disposed with it.
class Frame {
public:
  explicit Frame(const Bytes &Data) {
    std::memset(&Record, 0, sizeof(Record));
    Record.Data = vorn_buffCreate(uint32_t(Data.size()));
    std::memcpy(vorn_buffWritableData(&Record.Data), Data.data(), Data.size());
  }
  ~Frame() { vorn_buffDispose(&Record.Data); }
  Frame(const Frame &) = delete;
  Frame &operator=(const Frame &) = delete;
  vorn_EthFrame *get() { return &Record; }

private:
  vorn_EthFrame Record;
};

// --- Fixture -------------------------------------------------------------------

class EthernetTest : public ::testing::Test {
protected:
  void SetUp() override {
    vorn_objsysClear();
    trace().clear();
    static bool commandsMade = false;
    if (!commandsMade) {
      bus::ethernet::createCommands();
      commandsMade = true;
    }
    clockmodel::registerClock();
    bus::ethernet::registerEthLink();
    bus::ethernet::registerMII();
    bus::ethernet::registerMIIBus();
    bus::ethernet::registerEthDelayObject();
    registerFakes();
  }
  void TearDown() override { vorn_objsysClear(); }

  vorn_Object *make(const char *Class, const char *Name,
                    const vorn_CreateArg *Args = nullptr) {
    vorn_Object *obj = vorn_createObject(Class, Name, Args);
    EXPECT_NE(nullptr, obj) << Class << " " << Name;
    return obj;
  }
  /// A TestPHY registering \p Macs when connected.
  vorn_Object *makePhy(const char *Name, std::vector<uint64_t> Macs) {
    vorn_Object *phy = make("TestPHY", Name);
    testPhy(phy)->Macs = std::move(Macs);
    return phy;
  }
  static EthernetIface *linkIface(vorn_Object *Link) {
    return static_cast<EthernetIface *>(
        vorn_getInterface(Link, "EthernetIface", 0));
  }
  static int send(vorn_Object *Link, const Bytes &Data) {
    Frame frame(Data);
    return linkIface(Link)->send(Link, frame.get());
  }
  static void connect(vorn_Object *Link, vorn_Object *Phy) {
    linkIface(Link)->connect(Link, phyRef(Phy));
  }

  /// Runs class command \p Name with \p Args; the error message, if any, is
  /// in Interp.
  int command(vorn_Object *Obj, const char *Name,
              std::vector<vorn_CmdArg> Args) {
    Interp.clearError();
    return vorn_objectInvokeCmd(Obj, &Interp, Name, int(Args.size()),
                                Args.data());
  }
  static vorn_CmdArg text(const char *Name, const char *Value,
                          vorn_CmdOptionKind Kind = voCOK_String) {
    vorn_CmdArg arg = {};
    arg.Name = Name;
    arg.Type = Kind;
    arg.String = Value;
    return arg;
  }
  static vorn_CmdArg integer(const char *Name, int64_t Value) {
    return cmdtest::intArg(Name, Value);
  }
  static vorn_CmdArg real(const char *Name, double Value) {
    return cmdtest::realArg(Name, Value);
  }
  static vorn_CmdArg object(const char *Name, vorn_Object *Value) {
    return cmdtest::objectArg(Name, Value);
  }
  static vorn_CmdArg iface(const char *Name, vorn_Object *Obj,
                           const char *IfaceName) {
    return cmdtest::ifaceArg(Name, Obj, IfaceName);
  }

  cl::Interpreter Interp;
  eventtest::LogCapture Log;
};

} // namespace ethtest
} // namespace vorn

#endif
