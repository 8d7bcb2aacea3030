//===- SpiGpioBusTest.cpp - SpiBus lines and GpioBus change notices -------===//
//
// A test SPI master and chip-selected test slaves record every call they
// get from an SpiBus; GPIO clients record every change notice of a
// GpioBus, and one of them changes lines again from its notice.
//
//===----------------------------------------------------------------------===//

#include "BusRegistration.h"

#include "../../../Support/EventTestSupport.h"

#include "vorn/GpioBusIface.h"
#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/SpiIface.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace vorn;
using Trace = std::vector<std::string>;

namespace {

Trace &trace() {
  static Trace calls;
  return calls;
}

std::string hex(uint64_t Value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%llx",
                static_cast<unsigned long long>(Value));
  return text;
}

std::string bytes(const uint8_t *Data, uint32_t Length) {
  std::string text;
  for (uint32_t i = 0; i < Length; ++i)
    text += (i ? " " : "") + hex(Data[i]);
  return text;
}

std::string nameOf(void *Obj) {
  return vorn_nameForObject(static_cast<vorn_Object *>(Obj));
}

// --- SPI fakes ---------------------------------------------------------------

SpiMasterDeviceIface MasterTable = {
    [](void *Obj, const uint8_t *Data, uint32_t Length) {
      trace().push_back(nameOf(Obj) + ".in(" + bytes(Data, Length) + ")");
    },
    [](void *Obj, uint8_t Chip) {
      trace().push_back(nameOf(Obj) + ".raiseAlert(" + std::to_string(Chip) +
                        ")");
    },
    [](void *Obj, uint8_t Chip) {
      trace().push_back(nameOf(Obj) + ".lowerAlert(" + std::to_string(Chip) +
                        ")");
    },
};

SpiSlaveDeviceIface SlaveTable = {
    [](void *Obj, const uint8_t *Data, uint32_t Length, uint32_t Skip,
       uint32_t ReceiveLength) {
      trace().push_back(nameOf(Obj) + ".receive(" + bytes(Data, Length) +
                        "; " + std::to_string(Skip) + ", " +
                        std::to_string(ReceiveLength) + ")");
    },
};

// --- GPIO fakes --------------------------------------------------------------

/// A client that records its notices; "echo" also sets line 63 from its
/// notice when line 0 went high, through the bus in Bus.
struct GpioClient {
  vorn_Object Super;
  vorn_Object *Bus = nullptr;
};

vorn_GpioClientIface ClientTable = {
    [](void *Obj, uint64_t Bits, uint64_t Changed) {
      trace().push_back(nameOf(Obj) + "(" + hex(Bits) + ", " + hex(Changed) +
                        ")");
      auto *client = static_cast<GpioClient *>(Obj);
      if (client->Bus && (Changed & Bits & 1)) {
        auto *bus = static_cast<vorn_GpioBusIface *>(
            vorn_getInterface(client->Bus, "GpioBusIface", 0));
        bus->setGpioBits(client->Bus, ~0ull, 1ull << 63);
      }
    },
};

void registerFakes() {
  vorn_Class *master = vorn_registerClass(
      "TestSpiMaster",
      [](const char *, int32_t, const vorn_CreateArg *) {
        return new vorn_Object();
      },
      [](void *Obj) { delete static_cast<vorn_Object *>(Obj); });
  vorn_addInterface(master, "SpiMasterIface", "vorn::SpiMasterDeviceIface",
                    &MasterTable, 0, "");
  vorn_Class *slave = vorn_registerClass(
      "TestSpiSlave",
      [](const char *, int32_t, const vorn_CreateArg *) {
        return &(new SpiSlaveHeader())->Super;
      },
      [](void *Obj) { delete static_cast<SpiSlaveHeader *>(Obj); });
  vorn_addInterface(slave, "SpiSlaveIface", "vorn::SpiSlaveDeviceIface",
                    &SlaveTable, 0, "");
  vorn_Class *client = vorn_registerClass(
      "TestGpioClient",
      [](const char *, int32_t, const vorn_CreateArg *) {
        return &(new GpioClient())->Super;
      },
      [](void *Obj) { delete static_cast<GpioClient *>(Obj); });
  vorn_addInterface(client, "GpioClientIface", "GpioClientIface", &ClientTable,
                    0, "");
}

class BusTest : public ::testing::Test {
protected:
  void SetUp() override {
    vorn_objsysClear();
    trace().clear();
    registerFakes();
    bus::gpio::registerClasses();
    bus::spi::registerSpiBusClasses();
    Log.clear();
  }
  void TearDown() override { vorn_objsysClear(); }
  vorn_Object *make(const char *Class, const char *Name) {
    vorn_Object *obj = vorn_createObject(Class, Name, nullptr);
    EXPECT_NE(nullptr, obj) << Class;
    return obj;
  }
  eventtest::LogCapture Log;
};

class SpiBusTest : public BusTest {
protected:
  void SetUp() override {
    BusTest::SetUp();
    Bus = make("SpiBus", "spi");
    Master = make("TestSpiMaster", "master");
    Iface = static_cast<SpiBusIface *>(vorn_getInterface(Bus, "SpiBusIface", 0));
    ASSERT_NE(nullptr, Iface);
    ASSERT_EQ(0, vorn_connect(Bus, "spiMasterDevice", Master, "SpiMasterIface"));
    slave("flash", 2);
    slave("eeprom", 4);
    slave("shadow", 2); // a second slave with chip 2 is never chosen
    trace().clear();
  }
  void slave(const char *Name, uint8_t Chip) {
    vorn_Object *obj = make("TestSpiSlave", Name);
    reinterpret_cast<SpiSlaveHeader *>(obj)->ChipNumber = Chip;
    ASSERT_EQ(0, vorn_connect(Bus, "spiSlaveDevices", obj, "SpiSlaveIface"));
  }
  void toSlave(uint8_t Chip) {
    const uint8_t data[4] = {0x03, 0x00, 0x10, 0x00};
    Iface->sendToSlave(Bus, data, 4, 1, Chip, 8);
  }
  void toMaster() {
    const uint8_t answer[4] = {0xDE, 0xAD, 0xBE, 0xEF};
    Iface->sendToMaster(Bus, answer, 4);
  }
  size_t errors(const char *Text) { return Log.count(voLL_Error, Text); }

  vorn_Object *Bus = nullptr, *Master = nullptr;
  SpiBusIface *Iface = nullptr;
};

TEST_F(SpiBusTest, OneCommandFromAlertToAnswer) {
  Iface->raiseAlert(Bus, 2);
  toSlave(2);
  toMaster();
  EXPECT_EQ((Trace{"flash.receive(3 0 10 0; 1, 8)", "master.in(de ad be ef)",
                   "master.lowerAlert(2)"}),
            trace());
  EXPECT_EQ(2u, vorn_getValue(Bus, "currentChipNumber", 0).u8);
  EXPECT_TRUE(Log.entries().empty());

  // The line closed with the answer: the next transfer needs a new alert.
  trace().clear();
  toSlave(2);
  EXPECT_TRUE(trace().empty());
  EXPECT_EQ(1u, errors("[SendToSlave] Can not start a new communication line "
                       "while the previous one is not finished"));
  Iface->raiseAlert(Bus, 2);
  toSlave(2);
  EXPECT_EQ((Trace{"flash.receive(3 0 10 0; 1, 8)"}), trace());
}

TEST_F(SpiBusTest, AlertsAndTransfersRefused) {
  struct Step {
    const char *Op;
    uint8_t Chip;
    const char *Error; ///< null: no error
    Trace Calls;
  };
  const char *busy = "Can not start a new communication line while the "
                     "previous one is not finished";
  const char *notOpen = "[SendToSlave] Can not start a new communication "
                        "line while the previous one is not finished";
  const Step steps[] = {
      {"raise", 7, "Device with chip 7 can not be found", {}},
      {"send", 2, notOpen, {}},
      {"raise", 2, nullptr, {}},
      {"raise", 3, busy, {}},
      {"raise", 4, busy, {}},
      {"raise", 2, nullptr, {}},
      {"send", 4, notOpen, {}},
      {"send", 2, nullptr, {"flash.receive(3 0 10 0; 1, 8)"}},
      {"lower", 4, "Alert for chip 4 was not raised", {"master.lowerAlert(4)"}},
      {"send", 2, notOpen, {}},
      {"lower", 5, "Alert for chip 5 was not raised", {"master.lowerAlert(5)"}},
      {"raise", 4, nullptr, {}},
      {"send", 4, nullptr, {"eeprom.receive(3 0 10 0; 1, 8)"}},
      {"lower", 4, nullptr, {"master.lowerAlert(4)"}},
  };
  int n = 0;
  for (const Step &s : steps) {
    SCOPED_TRACE(std::to_string(n++) + " " + s.Op + " " +
                 std::to_string(s.Chip));
    Log.clear();
    trace().clear();
    std::string op = s.Op;
    if (op == "raise")
      Iface->raiseAlert(Bus, s.Chip);
    else if (op == "lower")
      Iface->lowerAlert(Bus, s.Chip);
    else
      toSlave(s.Chip);
    EXPECT_EQ(s.Calls, trace());
    EXPECT_EQ(s.Error ? 1u : 0u, Log.entries().size());
    if (s.Error) {
      EXPECT_EQ(1u, errors(s.Error));
    }
  }
}

TEST_F(SpiBusTest, AnswerWithoutLineIsStillDelivered) {
  toMaster();
  EXPECT_EQ((Trace{"master.in(de ad be ef)", "master.lowerAlert(0)"}),
            trace());
  EXPECT_EQ(1u, errors("Alert for chip 0 was not raised"));
}

TEST_F(SpiBusTest, NoMasterLosesTheAnswer) {
  vorn_Object *lone = make("SpiBus", "lone");
  auto *iface =
      static_cast<SpiBusIface *>(vorn_getInterface(lone, "SpiBusIface", 0));
  const uint8_t answer[1] = {1};
  iface->sendToMaster(lone, answer, 1);
  iface->lowerAlert(lone, 1);
  EXPECT_TRUE(trace().empty());
  EXPECT_EQ(1u, Log.count(voLL_Error, "Master Iface is not set"));
  EXPECT_EQ(1u, errors("Alert for chip 0 was not raised"));
  EXPECT_EQ(1u, errors("Alert for chip 1 was not raised"));
  // With no slave at all, no line opens.
  iface->raiseAlert(lone, 0);
  EXPECT_EQ(1u, errors("Device with chip 0 can not be found"));
}

// --- GPIO ----------------------------------------------------------------------

class GpioBusTest : public BusTest {
protected:
  void SetUp() override {
    BusTest::SetUp();
    Bus = make("GpioBus", "gpio");
    Iface = static_cast<vorn_GpioBusIface *>(
        vorn_getInterface(Bus, "GpioBusIface", 0));
    ASSERT_NE(nullptr, Iface);
    client("a");
    client("b");
  }
  vorn_Object *client(const char *Name) {
    vorn_Object *obj = make("TestGpioClient", Name);
    EXPECT_EQ(0, vorn_connect(Bus, "Clients", obj, "GpioClientIface"));
    return obj;
  }
  uint64_t bits() { return vorn_readValue(Bus, "Bits", 0).u64; }
  void writeBits(uint64_t Value) {
    vorn_Propval v = {};
    v.Typ = voTY_U64;
    v.u64 = Value;
    vorn_writeValue(Bus, "Bits", v, 0);
  }

  vorn_Object *Bus = nullptr;
  vorn_GpioBusIface *Iface = nullptr;
};

TEST_F(GpioBusTest, MaskedChangesTellEveryClient) {
  struct Case {
    uint64_t Start, Value, Mask, Bits;
    Trace Calls;
  };
  const Case cases[] = {
      {0xF0, 0xFF, 0x0F, 0xFF, {"a(ff, f)", "b(ff, f)"}},
      {0xFF, 0xFF, 0x0F, 0xFF, {}},
      {0xF0, 0x00, 0x00, 0xF0, {}},
      {0xF0, 0x0F, 0xFF, 0x0F, {"a(f, ff)", "b(f, ff)"}},
      {0, ~0ull, 1ull << 62, 1ull << 62,
       {"a(4000000000000000, 4000000000000000)",
        "b(4000000000000000, 4000000000000000)"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(hex(c.Start) + " " + hex(c.Value) + "/" + hex(c.Mask));
    vorn_setValue(Bus, "Bits", [&] {
      vorn_Propval v = {};
      v.Typ = voTY_U64;
      v.u64 = c.Start;
      return v;
    }(), 0);
    trace().clear();
    Iface->setGpioBits(Bus, c.Value, c.Mask);
    EXPECT_EQ(c.Bits, bits());
    EXPECT_EQ(c.Calls, trace());
  }
  EXPECT_EQ(0u, Iface->getGpioBits(Bus, 0));
  EXPECT_EQ(1ull << 62, Iface->getGpioBits(Bus, ~0ull));
  EXPECT_EQ(0u, Iface->getGpioBits(Bus, ~(1ull << 62)));
}

TEST_F(GpioBusTest, WritingBitsTellsTheDifference) {
  writeBits(0x3);
  trace().clear();
  writeBits(0x3);
  EXPECT_TRUE(trace().empty());
  writeBits(0x1);
  EXPECT_EQ((Trace{"a(1, 2)", "b(1, 2)"}), trace());
  EXPECT_EQ(0x1u, bits());
}

TEST_F(GpioBusTest, ClientMayChangeLinesFromItsNotice) {
  vorn_Object *echo = client("echo");
  reinterpret_cast<GpioClient *>(echo)->Bus = Bus;
  trace().clear();
  Iface->setGpioBits(Bus, 1, 1);
  // The echo's change is told to everyone inside its own notice, before
  // the first round reaches the clients after it (none here).
  EXPECT_EQ((Trace{"a(1, 1)", "b(1, 1)", "echo(1, 1)",
                   "a(8000000000000001, 8000000000000000)",
                   "b(8000000000000001, 8000000000000000)",
                   "echo(8000000000000001, 8000000000000000)"}),
            trace());
  EXPECT_EQ(0x8000000000000001ull, bits());
}

} // namespace
