//===- GrlibTestSupport.h - Fixture and stubs of the GRLIB device tests -*- C++ -*-===//
//
// The tests load the real device plug-ins from the build tree. Beside them
// they register two stubs: "GrlibStubCpu", the shared recording processor
// keeping its power state, with an interrupt input that records every raise
// and lower (and acknowledges back through its "irqClient" port); and
// "GrlibStubSerial", a serial
// peer that records every byte with the cycle at which it arrived. Each test
// starts with no objects and collects the log lines it causes.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_MODELS_GRLIB_GRLIBTESTSUPPORT_H
#define VORN_TESTS_MODELS_GRLIB_GRLIBTESTSUPPORT_H

#include "vorn/AmbaPnp.h"
#include "vorn/Cpu.h"
#include "vorn/CpuIface.h"
#include "vorn/DeviceIface.h"
#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/IrqIface.h"
#include "vorn/Logging.h"
#include "vorn/MemAccess.h"
#include "vorn/MemTransaction.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"
#include "vorn/SerialIface.h"
#include "vorn/Support/NewObjectSystem.h"

#include "../../Support/DeviceAccess.h"
#include "../../Support/FakeCpu.h"
#include "../../Support/LogLines.h"
#include "../../Support/PlainClass.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace grlibtest {

struct StubCpu : test::RecordingCpu {
  vorn_IrqClientIfaceRef IrqClient;
  std::vector<std::string> IrqCalls; ///< "raise(5)", "lower(5)"
  uint16_t Raised = 0;            ///< levels currently raised
  std::vector<std::pair<unsigned, int64_t>> RaisedAt; ///< level, cycle
};

struct StubSerial {
  vorn_Object Super;
  vorn_IfaceRef Uart;
  vorn_TimeSource *Clock = nullptr;
  std::vector<std::pair<uint8_t, int64_t>> Bytes; ///< byte, cycle
};

inline StubCpu *stubCpu(void *Obj) {
  return static_cast<StubCpu *>(test::RecordingCpu::of(Obj));
}

inline void cpuRaise(void *Obj, uint8_t Level) {
  stubCpu(Obj)->IrqCalls.push_back("raise(" + std::to_string(Level) + ")");
  stubCpu(Obj)->Raised |= uint16_t(1u << Level);
  stubCpu(Obj)->RaisedAt.push_back({Level, stubCpu(Obj)->Head.Super.Steps});
}
inline void cpuLower(void *Obj, uint8_t Level) {
  stubCpu(Obj)->IrqCalls.push_back("lower(" + std::to_string(Level) + ")");
  stubCpu(Obj)->Raised &= uint16_t(~(1u << Level));
}

inline vorn_IrqCtrlIface &stubIrqIface() {
  static vorn_IrqCtrlIface iface = {cpuRaise, cpuLower};
  return iface;
}
inline vorn_CpuIface &stubCpuIface() {
  static vorn_CpuIface iface = [] {
    vorn_CpuIface all = test::recordingCpuIface();
    vorn_CpuIface i = {};
    i.getPowerState = all.getPowerState;
    i.setPowerState = all.setPowerState;
    return i;
  }();
  return iface;
}

inline void serialWrite(void *Obj, uint8_t Byte) {
  StubSerial *s = static_cast<StubSerial *>(Obj);
  s->Bytes.push_back({Byte, s->Clock ? s->Clock->Steps : -1});
}
inline void serialCts(void *) {}
inline vorn_SerialIface &stubSerialIface() {
  static vorn_SerialIface iface = {serialWrite, serialCts};
  return iface;
}

inline vorn_Object *createCpu(const char *, int32_t, const vorn_CreateArg *) {
  StubCpu *cpu = new StubCpu();
  cpu->KeepsState = true;
  vorn_initTimeSource(&cpu->Head.Super, 50000000, voSE_Cpu);
  return &cpu->Head.Super.Super;
}
inline void disposeCpu(void *Obj) {
  StubCpu *cpu = stubCpu(Obj);
  vorn_deinitTimeSource(&cpu->Head.Super);
  delete cpu;
}
inline vorn_Object *createSerial(const char *, int32_t,
                                 const vorn_CreateArg *) {
  return &(new StubSerial())->Super;
}
inline void disposeSerial(void *Obj) { delete static_cast<StubSerial *>(Obj); }

/// Where IrqClient lies in the record (not a standard-layout one).
inline int irqClientOffset() {
  static StubCpu probe;
  return int(reinterpret_cast<const char *>(&probe.IrqClient) -
             reinterpret_cast<const char *>(&probe));
}

/// Loads the device plug-ins and registers the stubs, once per process.
inline void setUpOnce() {
  static bool done = false;
  if (done)
    return;
  done = true;
  vorn_pluginPathAppend(VORN_GRLIB_PLUGIN_DIR);
  for (const char *name :
       {"AhbCtrl", "ApbCtrl", "Ahb2Ahb", "IrqMp", "GpTimer", "ApbUart",
        "AhbStat", "FtmCtrl", "MCtrl", "MMCtrl", "IrqAmp", "L2Cache",
        "Scrubber", "ClkGate", "L4Stat", "GRGPREG", "GRGPRBANK",
        "GR740ThSense", "AhbUart"})
    ASSERT_EQ(vorn_loadPlugin(name), 0) << name;

  vorn_Class *cpu = vorn_registerClass("GrlibStubCpu", createCpu, disposeCpu);
  ASSERT_NE(cpu, nullptr);
  vorn_qualifyAsCpu(cpu);
  vorn_addInterface(cpu, "IrqIface", "IrqCtrlIface", &stubIrqIface(), 0, "");
  vorn_addInterface(cpu, "CpuIface", "CpuIface", &stubCpuIface(), 0, "");
  vorn_addInterfaceReference(cpu, "irqClient",
                             irqClientOffset(),
                             "IrqClientIface", 1, 0, nullptr, nullptr, "");
  vorn_addPort(cpu, "irqClient", "IrqIface", "");

  vorn_Class *serial =
      vorn_registerClass("GrlibStubSerial", createSerial, disposeSerial);
  ASSERT_NE(serial, nullptr);
  vorn_addInterface(serial, "SerialIface", "SerialIface", &stubSerialIface(),
                    0, "");
  vorn_addInterfaceReference(serial, "uart", VORN_OFFSETOF(StubSerial, Uart),
                             "SerialIface", 1, 0, nullptr, nullptr, "");
  vorn_addPort(serial, "uart", "SerialIface", "");
}

using test::LogLine;

class GrlibTest : public ::testing::Test {
protected:
  void SetUp() override {
    setUpOnce();
    vorn_logSetLevel(15);
    vorn_logSetAdvancedFunc(test::collectLogLine, &Log);
  }
  void TearDown() override {
    vorn_objsysClearObjects();
    vorn_logSetAdvancedFunc(nullptr, nullptr);
  }

  /// Makes the objects of a fixture that builds them.
  virtual void build() {}
  /// A fresh set of objects, for the next case of a table.
  void rebuild() {
    vorn_objsysClearObjects();
    Log.clear();
    build();
  }

  /// The number of lines that contain Text.
  int logged(const std::string &Text) const {
    return test::countLogLines(Log, Text);
  }
  /// The one line with exactly this text; fails when there is none.
  LogLine line(const std::string &Text) const {
    for (const LogLine &l : Log)
      if (l.Text == Text)
        return l;
    ADD_FAILURE() << "no log line \"" << Text << "\"";
    return {};
  }

  vorn_Object *create(const char *Cls, const char *Name) {
    return test::createLoggingObject(Cls, Name);
  }
  StubCpu *cpu(const char *Name) { return stubCpu(create("GrlibStubCpu", Name)); }
  StubSerial *serial(const char *Name) {
    return reinterpret_cast<StubSerial *>(create("GrlibStubSerial", Name));
  }

  static vorn_MemAccessIface *access(vorn_Object *Dev) {
    return test::memAccess(Dev);
  }
  static vorn_MemTransaction transaction(uint64_t Offset, unsigned SizeLog2,
                                         uint64_t Value) {
    return test::busTransaction(Offset, SizeLog2, Value);
  }
  /// A bus read at Offset; Mt gets the finished transaction when given.
  static uint64_t read(vorn_Object *Dev, uint64_t Offset, unsigned SizeLog2 = 2,
                       uint64_t Initial = 0xDEADBEEF,
                       vorn_MemTransaction *Out = nullptr) {
    vorn_MemTransaction mt = transaction(Offset, SizeLog2, Initial);
    access(Dev)->read(Dev, &mt);
    if (Out)
      *Out = mt;
    return mt.Value;
  }
  static void write(vorn_Object *Dev, uint64_t Offset, uint64_t Value,
                    unsigned SizeLog2 = 2, vorn_MemTransaction *Out = nullptr,
                    vorn_Object *Initiator = nullptr) {
    vorn_MemTransaction mt = transaction(Offset, SizeLog2, Value);
    if (Initiator) {
      mt.InitiatorType = voIT_Cpu;
      mt.Initiator = Initiator;
    }
    access(Dev)->write(Dev, &mt);
    if (Out)
      *Out = mt;
  }
  static void mapAt(vorn_Object *Dev, uint64_t Address) {
    auto *dev = static_cast<vorn_DeviceIface *>(
        vorn_getInterface(Dev, "DeviceIface", 0));
    ASSERT_NE(dev, nullptr);
    dev->mapDevice(Dev, Address, 4096);
  }
  static void resetDevice(vorn_Object *Dev, int Kind) {
    auto *reset = static_cast<vorn_ResetIface *>(
        vorn_getInterface(Dev, "ResetIface", 0));
    ASSERT_NE(reset, nullptr);
    reset->reset(Dev, Kind);
  }
  static uint64_t prop(vorn_Object *Obj, const char *Name, int Idx = 0) {
    return vorn_readValueUnsigned(Obj, Name, Idx);
  }
  static void setProp(vorn_Object *Obj, const char *Name, uint64_t Value,
                      int Idx = 0) {
    vorn_writeValueUnsigned(Obj, Name, Value, Idx);
  }

  /// Runs the processor's clock Cycles ahead, dispatching due events.
  static void advance(StubCpu *Cpu, int64_t Cycles) {
    vorn_TimeSource *ts = &Cpu->Head.Super;
    int64_t target = ts->Steps + Cycles;
    for (;;) {
      int64_t next = vorn_eventGetFirstTime(ts);
      if (next > target)
        break;
      ts->Steps = next;
      vorn_eventTrigger(ts, next);
    }
    ts->Steps = target;
  }

  std::vector<LogLine> Log;
};

/// A fixture whose devices reach target memory through the memory space Ms.
class MemorySpaceTest : public GrlibTest {
protected:
  void put32(uint32_t Address, uint32_t Value) {
    vorn_MemTransaction mt = transaction(Address, 2, Value);
    access(Ms)->write(Ms, &mt);
  }
  uint32_t get32(uint32_t Address) {
    vorn_MemTransaction mt = transaction(Address, 2, 0);
    access(Ms)->read(Ms, &mt);
    return uint32_t(mt.Value);
  }
  void putBytes(uint32_t Address, const std::vector<uint8_t> &Data) {
    for (size_t i = 0; i < Data.size(); ++i) {
      vorn_MemTransaction mt = transaction(Address + i, 0, Data[i]);
      access(Ms)->write(Ms, &mt);
    }
  }
  std::vector<uint8_t> getBytes(uint32_t Address, size_t Len) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < Len; ++i) {
      vorn_MemTransaction mt = transaction(Address + i, 0, 0);
      access(Ms)->read(Ms, &mt);
      out.push_back(uint8_t(mt.Value));
    }
    return out;
  }

  vorn_Object *Ms = nullptr;
};

} // namespace grlibtest
} // namespace vorn

#endif
