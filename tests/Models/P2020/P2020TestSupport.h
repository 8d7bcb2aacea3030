//===- P2020TestSupport.h - Fixture and stubs of the P2020 device tests -*- C++ -*-===//
//
// The tests load the real device plug-in from the build tree, with the
// memory plug-in. Beside them they register stubs that record what the
// devices call: "P2020StubCore", a processor whose interrupt input records
// every raise and lower; "P2020StubIrq", an interrupt controller line sink;
// "P2020StubSerial", a serial peer recording each byte with its cycle;
// "P2020StubSignal", a signal sink; "P2020StubSpace", a memory space that
// records its map and unmap calls; "P2020StubDeadBus", where every access
// fails; "P2020StubSink", which takes every access and counts its bytes.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_MODELS_P2020_P2020TESTSUPPORT_H
#define VORN_TESTS_MODELS_P2020_P2020TESTSUPPORT_H

#include "vorn/CmdArg.h"
#include "vorn/Commands.h"
#include "vorn/Cpu.h"
#include "vorn/CpuIface.h"
#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/IrqIface.h"
#include "vorn/Logging.h"
#include "vorn/MemTransaction.h"
#include "vorn/MemoryAccess.h"
#include "vorn/DeviceIface.h"
#include "vorn/MemAccess.h"
#include "vorn/Memory/MemorySpace.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"
#include "vorn/SerialIface.h"
#include "vorn/SignalIface.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/Interpreter.h"

#include "../../Support/CommandTestSupport.h"
#include "../../Support/DeviceAccess.h"
#include "../../Support/FakeCpu.h"
#include "../../Support/LogLines.h"
#include "../../Support/MemoryPluginOnce.h"
#include "../../Support/PlainClass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace p2020test {

inline std::string hex(uint64_t V) {
  char b[24];
  std::snprintf(b, sizeof b, "0x%llx", (unsigned long long)V);
  return b;
}

struct StubCore : test::RecordingCpu {
  std::vector<std::string> Irq; ///< "raise(0)", "lower(0)"
};
inline StubCore *stubCore(void *Obj) {
  return static_cast<StubCore *>(test::RecordingCpu::of(Obj));
}
inline void coreRaise(void *Obj, uint8_t L) {
  stubCore(Obj)->Irq.push_back("raise(" + std::to_string(L) + ")");
}
inline void coreLower(void *Obj, uint8_t L) {
  stubCore(Obj)->Irq.push_back("lower(" + std::to_string(L) + ")");
}

/// An interrupt controller line sink.
struct StubIrq {
  vorn_Object Super;
  std::vector<std::string> Calls;
};
inline void irqRaise(void *Obj, uint8_t N) {
  static_cast<StubIrq *>(Obj)->Calls.push_back("raise(" + std::to_string(N) +
                                               ")");
}
inline void irqLower(void *Obj, uint8_t N) {
  static_cast<StubIrq *>(Obj)->Calls.push_back("lower(" + std::to_string(N) +
                                               ")");
}

struct StubSerial {
  vorn_Object Super;
  vorn_TimeSource *Clock = nullptr;
  std::vector<std::pair<uint8_t, int64_t>> Bytes; ///< byte, cycle
};
inline void serialWrite(void *Obj, uint8_t B) {
  StubSerial *s = static_cast<StubSerial *>(Obj);
  s->Bytes.push_back({B, s->Clock ? s->Clock->Steps : -1});
}
inline void serialCts(void *) {}

/// Sixteen signal inputs; records "raise 3", "lower 3".
struct StubSignal {
  vorn_Object Super;
  std::vector<std::string> Calls;
};
template <unsigned N> void signalRaise(void *Obj) {
  static_cast<StubSignal *>(Obj)->Calls.push_back("raise " +
                                                  std::to_string(N));
}
template <unsigned N> void signalLower(void *Obj) {
  static_cast<StubSignal *>(Obj)->Calls.push_back("lower " +
                                                  std::to_string(N));
}

/// Records map and unmap calls: "map 0xff700000 0x1000 name",
/// "unmap 0xff700000 0x1000"; a map of a null object is "map ... (none)".
struct StubSpace {
  vorn_Object Super;
  std::vector<std::string> Calls;
};
inline int spaceUnmap(void *Ms, uint64_t A, uint64_t L) {
  static_cast<StubSpace *>(Ms)->Calls.push_back("unmap " + hex(A) + " " +
                                                hex(L));
  return 0;
}
inline int spaceMap(void *Ms, uint64_t A, uint64_t L, vorn_Object *Obj,
                    vorn_MemAccessIface *, uint32_t) {
  const char *name = Obj ? vorn_nameForObject(Obj) : nullptr;
  static_cast<StubSpace *>(Ms)->Calls.push_back(
      "map " + hex(A) + " " + hex(L) + " " + (name ? name : "(none)"));
  return 0;
}
inline void spaceClearAttr(void *Ms, uint64_t A, uint64_t L,
                           vorn_MemoryAttr Attr) {
  static_cast<StubSpace *>(Ms)->Calls.push_back(
      "clear " + hex(A) + " " + hex(L) + " " + std::to_string(int(Attr)));
}

/// A bus on which every access fails.
struct StubDeadBus {
  vorn_Object Super;
};
inline void deadAccess(void *, vorn_MemTransaction *Mt) {
  Mt->Flags |= voMT_Failed;
}

/// Takes every access; counts the bytes and the largest access.
struct StubSink {
  vorn_Object Super;
  uint64_t Bytes = 0;
  uint64_t Largest = 0;
};
inline void sinkAccess(void *Obj, vorn_MemTransaction *Mt) {
  StubSink *sink = static_cast<StubSink *>(Obj);
  uint64_t bytes = (Mt->Size >> 2) << (Mt->Size & 3);
  sink->Bytes += bytes;
  sink->Largest = std::max(sink->Largest, bytes);
}

inline void registerStubs() {
  static bool done = false;
  if (done)
    return;
  done = true;
  vorn_Class *core = vorn_registerClass(
      "P2020StubCore",
      [](const char *, int32_t, const vorn_CreateArg *) -> vorn_Object * {
        StubCore *c = new StubCore();
        c->KeepsState = true;
        vorn_initTimeSource(&c->Head.Super, 1000000000, voSE_Cpu);
        return c->obj();
      },
      [](void *Obj) {
        vorn_deinitTimeSource(&stubCore(Obj)->Head.Super);
        delete stubCore(Obj);
      });
  ASSERT_NE(core, nullptr);
  vorn_qualifyAsCpu(core);
  static vorn_IrqCtrlIface coreIrq = {coreRaise, coreLower};
  static vorn_CpuIface coreIface = test::recordingCpuIface();
  vorn_addInterface(core, "IrqIface", "IrqCtrlIface", &coreIrq, 0, "");
  vorn_addInterface(core, "CpuIface", "vorn::CpuIface", &coreIface, 0, "");
  static vorn_CpuVTable coreTable{&coreIface, nullptr, nullptr, nullptr,
                                  nullptr};
  vorn_setVTable(core, &coreTable);

  vorn_Class *irq = test::registerPlainClass<StubIrq>("P2020StubIrq");
  static vorn_IrqCtrlIface irqIface = {irqRaise, irqLower};
  vorn_addInterface(irq, "IrqCtrlIface", "IrqCtrlIface", &irqIface, 0, "");

  vorn_Class *serial = test::registerPlainClass<StubSerial>("P2020StubSerial");
  static vorn_SerialIface serialIface = {serialWrite, serialCts};
  vorn_addInterface(serial, "SerialIface", "SerialIface", &serialIface, 0, "");

  vorn_Class *signal = test::registerPlainClass<StubSignal>("P2020StubSignal");
  static vorn_SignalIface signals[16] = {
      {signalRaise<0>, signalLower<0>},   {signalRaise<1>, signalLower<1>},
      {signalRaise<2>, signalLower<2>},   {signalRaise<3>, signalLower<3>},
      {signalRaise<4>, signalLower<4>},   {signalRaise<5>, signalLower<5>},
      {signalRaise<6>, signalLower<6>},   {signalRaise<7>, signalLower<7>},
      {signalRaise<8>, signalLower<8>},   {signalRaise<9>, signalLower<9>},
      {signalRaise<10>, signalLower<10>}, {signalRaise<11>, signalLower<11>},
      {signalRaise<12>, signalLower<12>}, {signalRaise<13>, signalLower<13>},
      {signalRaise<14>, signalLower<14>}, {signalRaise<15>, signalLower<15>}};
  vorn_addInterfaceArray(signal, "SignalIface", "SignalIface", signals, 16,
                         sizeof(vorn_SignalIface), "");

  vorn_Class *dead = test::registerPlainClass<StubDeadBus>("P2020StubDeadBus");
  static vorn_MemAccessIface deadIface = {deadAccess, deadAccess, deadAccess,
                                          nullptr,    nullptr,    nullptr,
                                          nullptr};
  vorn_addInterface(dead, "MemAccessIface", "MemAccessIface", &deadIface, 0,
                    "");

  vorn_Class *sink = test::registerPlainClass<StubSink>("P2020StubSink");
  static vorn_MemAccessIface sinkIface = {sinkAccess, sinkAccess, sinkAccess,
                                          nullptr,    nullptr,    nullptr,
                                          nullptr};
  vorn_addInterface(sink, "MemAccessIface", "MemAccessIface", &sinkIface, 0,
                    "");

  vorn_Class *space = test::registerPlainClass<StubSpace>("P2020StubSpace");
  static MemorySpaceIface spaceIface = [] {
    MemorySpaceIface i = {};
    i.unmapRange = spaceUnmap;
    i.mapExplicitMemoryIface = spaceMap;
    i.clearMemAttr = spaceClearAttr;
    return i;
  }();
  vorn_addInterface(space, "MemorySpaceIface", "vorn::MemorySpaceIface",
                    &spaceIface, 0, "");
}

inline void setUpOnce() {
  static bool done = false;
  if (done)
    return;
  done = true;
  ASSERT_NO_FATAL_FAILURE(test::loadMemoryPluginOnce(VORN_PLUGIN_DIR));
  ASSERT_EQ(vorn_loadPlugin("P2020Devices"), 0);
  ASSERT_NO_FATAL_FAILURE(registerStubs());
}

using cmdtest::intArg;
using cmdtest::pathArg;
using test::LogLine;

class P2020Test : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(setUpOnce());
    vorn_logSetLevel(15);
    vorn_logSetAdvancedFunc(test::collectLogLine, &Log);
  }
  void TearDown() override {
    vorn_objsysClearObjects();
    vorn_logSetAdvancedFunc(nullptr, nullptr);
  }

  /// The number of log lines that contain Text.
  int logged(const std::string &Text) const {
    return test::countLogLines(Log, Text);
  }
  /// The first line that contains Text; fails when there is none.
  LogLine line(const std::string &Text) const {
    for (const LogLine &l : Log)
      if (l.Text.find(Text) != std::string::npos)
        return l;
    ADD_FAILURE() << "no log line with \"" << Text << "\"";
    return {};
  }

  vorn_Object *create(const char *Cls, const char *Name) {
    return test::createLoggingObject(Cls, Name);
  }
  StubCore *core(const char *Name) {
    return stubCore(create("P2020StubCore", Name));
  }
  template <class T> T *stub(const char *Cls, const char *Name) {
    return reinterpret_cast<T *>(create(Cls, Name));
  }

  static vorn_MemAccessIface *access(vorn_Object *Dev) {
    return test::memAccess(Dev);
  }
  static vorn_MemTransaction transaction(uint64_t Offset, unsigned SizeLog2,
                                         uint64_t Value) {
    return test::busTransaction(Offset, SizeLog2, Value);
  }
  /// A register read at Offset; Initial is the transaction's value before.
  static uint64_t read(vorn_Object *Dev, uint64_t Offset,
                       uint64_t Initial = 0xDEADBEEF, unsigned SizeLog2 = 2,
                       vorn_Object *Initiator = nullptr) {
    vorn_MemTransaction mt = transaction(Offset, SizeLog2, Initial);
    if (Initiator) {
      mt.InitiatorType = voIT_Cpu;
      mt.Initiator = Initiator;
    }
    access(Dev)->read(Dev, &mt);
    return mt.Value;
  }
  static void write(vorn_Object *Dev, uint64_t Offset, uint64_t Value,
                    unsigned SizeLog2 = 2, vorn_Object *Initiator = nullptr) {
    vorn_MemTransaction mt = transaction(Offset, SizeLog2, Value);
    if (Initiator) {
      mt.InitiatorType = voIT_Cpu;
      mt.Initiator = Initiator;
    }
    access(Dev)->write(Dev, &mt);
  }
  static uint8_t read8(vorn_Object *Dev, uint64_t Offset) {
    return uint8_t(read(Dev, Offset, 0, 0));
  }
  static void write8(vorn_Object *Dev, uint64_t Offset, uint8_t V) {
    write(Dev, Offset, V, 0);
  }
  static void resetDevice(vorn_Object *Dev) {
    auto *r = static_cast<vorn_ResetIface *>(
        vorn_getInterface(Dev, "ResetIface", 0));
    ASSERT_NE(r, nullptr);
    r->reset(Dev, 0);
  }
  static uint64_t prop(vorn_Object *Obj, const char *Name, int Idx = 0) {
    return vorn_readValueUnsigned(Obj, Name, Idx);
  }
  static void setProp(vorn_Object *Obj, const char *Name, uint64_t Value,
                      int Idx = 0) {
    vorn_writeValueUnsigned(Obj, Name, Value, Idx);
  }
  static void connect(vorn_Object *A, const char *Ref, vorn_Object *B,
                      const char *Iface) {
    ASSERT_EQ(vorn_connect(A, Ref, B, Iface), 0) << Ref << " -> " << Iface;
  }

  /// Runs the core's clock Cycles ahead, dispatching due events.
  static void advance(StubCore *Core, int64_t Cycles) {
    vorn_TimeSource *ts = &Core->Head.Super;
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

  /// Runs a class command; "" on success, else the error text.
  static std::string command(vorn_Object *Obj, const char *Name,
                             std::vector<vorn_CmdArg> Args = {}) {
    cl::Interp->resetError();
    int rc = vorn_objectInvokeCmd(Obj, &*cl::Interp, Name, int(Args.size()),
                                  Args.data());
    if (rc == 0)
      return "";
    return cl::Interp->isErrorPending() ? cl::Interp->getErrorMessage()
                                        : "failed";
  }
  std::vector<LogLine> Log;
};

/// Two stub cores and a PIC "pic" on core 0's time, raising both cores'
/// interrupt inputs and reading core 0's processor state.
class PICFixture : public P2020Test {
protected:
  void SetUp() override {
    P2020Test::SetUp();
    Core0 = core("cpu0");
    Core1 = core("cpu1");
    Pic = create("PIC", "pic");
    vorn_setTimeSource(Pic, Core0->ts());
    connect(Pic, "irqCtrl[0]", Core0->obj(), "IrqIface");
    connect(Pic, "irqCtrl[1]", Core1->obj(), "IrqIface");
    connect(Pic, "cpu[0]", Core0->obj(), "CpuIface");
  }

  StubCore *Core0 = nullptr, *Core1 = nullptr;
  vorn_Object *Pic = nullptr;
};

/// A memory space with RAM at 0 of RamSize bytes.
class MemoryTest : public P2020Test {
protected:
  static constexpr uint64_t RamSize = 0x100000;

  void SetUp() override {
    P2020Test::SetUp();
    Ms = create("MemorySpace", "mem");
    vorn_CreateArg args[2] = {};
    args[0].Key = "size";
    args[0].Val = vorn_unsignedPropval(voTY_U64, RamSize);
    Ram = vorn_createObject("Ram", "ram", args);
    ASSERT_NE(Ram, nullptr);
    ASSERT_EQ(space()->mapMemorySpaceFlags(Ms, 0, RamSize, Ram, 0), 0);
  }
  MemorySpaceIface *space() {
    return static_cast<MemorySpaceIface *>(
        vorn_getInterface(Ms, "MemorySpaceIface", 0));
  }
  /// Word accesses through the memory space, made by Initiator when set
  /// (a processor: the attribute handlers run only for processors).
  void put32(uint64_t A, uint32_t V) { write(Ms, A, V, 2, Initiator); }
  uint32_t get32(uint64_t A) {
    return uint32_t(read(Ms, A, 0, 2, Initiator));
  }
  /// A word read through the memory space; false when nothing answered.
  bool answers(uint64_t A) {
    vorn_MemTransaction mt = transaction(A, 2, 0);
    return vorn_memoryReadTransaction(Ms, &mt) == 0;
  }
  void putBytes(uint64_t A, const std::vector<uint8_t> &Data) {
    for (size_t i = 0; i < Data.size(); ++i)
      write(Ms, A + i, Data[i], 0);
  }
  std::vector<uint8_t> getBytes(uint64_t A, size_t N) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < N; ++i)
      out.push_back(uint8_t(read(Ms, A + i, 0, 0)));
    return out;
  }

  vorn_Object *Ms = nullptr;
  vorn_Object *Ram = nullptr;
  vorn_Object *Initiator = nullptr;
};

} // namespace p2020test
} // namespace vorn

#endif
