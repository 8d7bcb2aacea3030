//===- MemoryTestSupport.h - Fixture and fakes of memory tests --*- C++ -*-===//
//
// The memory tests run against the real plug-in, loaded once per process
// from the build tree. Beside it they register two small classes of their
// own: "TestDevice", a memory-mapped device that records every transaction
// (and can stand in as an access handler), and "TestCpu", the shared
// recording processor offering the few operations a memory space calls.
// Each test starts with no objects and collects the log messages it causes.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_MEMORY_MEMORYTESTSUPPORT_H
#define VORN_TESTS_MEMORY_MEMORYTESTSUPPORT_H

#include "../Support/CommandTestSupport.h"
#include "../Support/FakeCpu.h"
#include "../Support/LogLines.h"
#include "../Support/MemoryPluginOnce.h"

#include "vorn/Commands.h"
#include "vorn/Cpu.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/MemAccess.h"
#include "vorn/MemTransaction.h"
#include "vorn/Memory/CpuCalls.h"
#include "vorn/Memory/MemorySpace.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"
#include "vorn/Support/CommandLine/Interpreter.h"
#include "vorn/Support/NewObjectSystem.h"
#include "vorn/Support/OutStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vorn {
namespace memtest {

/// Every call a fake model receives, in order: "dev:read", "cpu:invalid-read"
/// and so on.
inline std::vector<std::string> &calls() {
  static std::vector<std::string> list;
  return list;
}

struct TestDevice {
  vorn_Object Super;
  std::vector<vorn_MemTransaction> Seen; ///< copies as the device got them
  uint64_t Answer = 0;      ///< read value; 0 answers 0xa0000000 | offset
  uint64_t SetCycles = 0;   ///< cycles set by every access
  uint32_t SetFlags = 0;    ///< flags added by every access
  bool HeldLock = false;    ///< whether the space's device lock was held
  vorn_MemSpace *Space = nullptr; ///< to look at the lock while called
};

/// The shared recording processor; what the memory models ask of it is
/// answered from, and kept in, these fields.
struct TestCpu : vorn::test::RecordingCpu {
  uint64_t Pc = 0;
  int AtcInvalidations = 0;
  uint64_t LastAtcAddress = 0, LastAtcPages = 0;
  uint32_t LastAtcFlags = 0;
  int FetchAtcInvalidations = 0;

  TestCpu() { OnCall = answer; }

  static uint64_t answer(vorn::test::RecordingCpu &self,
                         const vorn::test::CpuCall &call) {
    TestCpu &cpu = static_cast<TestCpu &>(self);
    if (call.Slot == "invalidateAtc") {
      ++cpu.AtcInvalidations;
      cpu.LastAtcAddress = call.Args[0];
      cpu.LastAtcPages = call.Args[1];
      cpu.LastAtcFlags = static_cast<uint32_t>(call.Args[2]);
    } else if (call.Slot == "invalidateFetchAtc") {
      ++cpu.FetchAtcInvalidations;
    }
    return call.Slot == "getPc" ? cpu.Pc : 0;
  }
};

inline TestDevice *device(vorn_Object *obj) {
  return reinterpret_cast<TestDevice *>(obj);
}

inline void record(void *obj, const char *kind, vorn_MemTransaction *mt) {
  TestDevice *dev = static_cast<TestDevice *>(obj);
  calls().push_back(std::string(dev->Super.Name) + ":" + kind);
  dev->Seen.push_back(*mt);
  if (dev->Space)
    dev->HeldLock = mt->Initiator && dev->Space->DeviceLock.Owner == mt->Initiator;
  if (dev->SetCycles)
    mt->Cycles = dev->SetCycles;
  mt->Flags |= dev->SetFlags;
}

inline void devRead(void *obj, vorn_MemTransaction *mt) {
  record(obj, "read", mt);
  TestDevice *dev = static_cast<TestDevice *>(obj);
  mt->Value = dev->Answer ? dev->Answer : (0xa0000000u | mt->Offset);
}
inline void devFetch(void *obj, vorn_MemTransaction *mt) {
  record(obj, "fetch", mt);
  mt->Value = 0x01000000;
}
inline void devWrite(void *obj, vorn_MemTransaction *mt) {
  record(obj, "write", mt);
}
inline const vorn_MemAccessCapabilities *littleCaps(void *) {
  static const vorn_MemAccessCapabilities caps = {0x0ff0, 0, voMK_MMIO,
                                                  voME_LittleEndian};
  return &caps;
}

/// Without getCapabilities: an I/O device of unspecified byte order that
/// takes single units only.
inline vorn_MemAccessIface DeviceAccess = {devFetch, devRead, devWrite,
                                           nullptr,  nullptr, nullptr,
                                           nullptr};
/// The same device publishing little-endian capabilities.
inline vorn_MemAccessIface LittleAccess = {devFetch, devRead,    devWrite,
                                           nullptr,  nullptr,    littleCaps,
                                           nullptr};

inline void cpuInvalid(void *obj, const char *kind, vorn_MemTransaction *) {
  calls().push_back(std::string(static_cast<vorn_Object *>(obj)->Name) +
                    ":invalid-" + kind);
}
inline void cpuInvalidFetch(void *o, vorn_MemTransaction *mt) {
  cpuInvalid(o, "fetch", mt);
}
inline void cpuInvalidRead(void *o, vorn_MemTransaction *mt) {
  cpuInvalid(o, "read", mt);
}
inline void cpuInvalidWrite(void *o, vorn_MemTransaction *mt) {
  cpuInvalid(o, "write", mt);
}
inline vorn_MemAccessIface CpuInvalidAccess = {
    cpuInvalidFetch, cpuInvalidRead, cpuInvalidWrite, nullptr,
    nullptr,         nullptr,        nullptr};

/// A processor interface record with only the slots memory models call.
inline vorn_CpuIface *cpuSlots() {
  static vorn_CpuIface iface = [] {
    vorn_CpuIface all = vorn::test::recordingCpuIface();
    vorn_CpuIface i = {};
    i.getPc = all.getPc;
    i.invalidateAtc = all.invalidateAtc;
    i.invalidateFetchAtc = all.invalidateFetchAtc;
    return i;
  }();
  return &iface;
}

inline vorn_CpuVTable CpuVTable = {nullptr, nullptr, &CpuInvalidAccess,
                                   nullptr, nullptr};

inline vorn_Object *createDevice(const char *, int32_t,
                                 const vorn_CreateArg *) {
  return &(new TestDevice())->Super;
}
inline void disposeDevice(void *obj) { delete static_cast<TestDevice *>(obj); }
inline vorn_Object *createCpu(const char *, int32_t, const vorn_CreateArg *) {
  TestCpu *cpu = new TestCpu();
  cpu->Head.Super.Frequency = 1000000;
  cpu->Head.Super.InstructionsPerCycle = 1.0;
  cpu->Head.Super.CyclesPerInstruction = 1.0;
  return cpu->obj();
}
inline void disposeCpu(void *obj) { delete static_cast<TestCpu *>(obj); }

/// Loads the plug-in and registers the fake classes, once per process.
inline void setUpOnce() {
  static bool done = false;
  if (done)
    return;
  done = true;
  ASSERT_NO_FATAL_FAILURE(test::loadMemoryPluginOnce(VORN_MEMORY_PLUGIN_DIR));

  vorn_Class *dev = vorn_registerClass("TestDevice", createDevice,
                                       disposeDevice);
  ASSERT_NE(dev, nullptr);
  vorn_addInterface(dev, "MemAccessIface", "MemAccessIface", &DeviceAccess, 0,
                    "");
  vorn_addInterface(dev, "LittleAccessIface", "MemAccessIface", &LittleAccess,
                    0, "");

  vorn_Class *cpu = vorn_registerClass("TestCpu", createCpu, disposeCpu);
  ASSERT_NE(cpu, nullptr);
  vorn_qualifyAsCpu(cpu);
  vorn_CpuIface *iface = cpuSlots();
  CpuVTable.Cpu = iface;
  vorn_addInterface(cpu, "CpuIface", "CpuIface", iface, 0, "");
  vorn_setVTable(cpu, &CpuVTable);
}

using test::LogLine;

class MemoryTest : public ::testing::Test {
protected:
  void SetUp() override {
    setUpOnce();
    calls().clear();
    vorn_logSetAdvancedFunc(test::collectLogLine, &Log);
  }
  void TearDown() override {
    vorn_objsysClearObjects();
    vorn_logSetAdvancedFunc(nullptr, nullptr);
  }

  /// Whether a message containing \p text was logged.
  bool logged(const std::string &text) const {
    return test::countLogLines(Log, text) != 0;
  }

  vorn_MemSpace *space(const char *name = "ms0", int processors = 0) {
    std::vector<vorn_CreateArg> args;
    if (processors) {
      vorn_CreateArg arg = {};
      arg.Key = "processor-count";
      arg.Val = vorn_signedPropval(voTY_I64, processors);
      args.push_back(arg);
    }
    args.push_back(vorn_CreateArg{});
    vorn_Object *obj = vorn_createObject("MemorySpace", name, args.data());
    EXPECT_NE(obj, nullptr);
    return reinterpret_cast<vorn_MemSpace *>(obj);
  }

  vorn_Object *memory(const char *cls, const char *name, uint64_t size) {
    vorn_CreateArg args[2] = {};
    args[0].Key = "size";
    args[0].Val = vorn_unsignedPropval(voTY_U64, size);
    vorn_Object *obj = vorn_createObject(cls, name, args);
    EXPECT_NE(obj, nullptr);
    return obj;
  }

  TestDevice *testDevice(const char *name) {
    vorn_Object *obj = vorn_createObject("TestDevice", name, nullptr);
    EXPECT_NE(obj, nullptr);
    return device(obj);
  }

  TestCpu *testCpu(vorn_MemSpace *ms, const char *name, uint32_t id) {
    vorn_Object *obj = vorn_createObject("TestCpu", name, nullptr);
    EXPECT_NE(obj, nullptr);
    TestCpu *cpu = reinterpret_cast<TestCpu *>(obj);
    cpu->Head.CPUId = id;
    EXPECT_EQ(vorn_connect(&ms->Super, "cpus", obj, "CpuIface"), 0);
    return cpu;
  }

  static vorn_MemAccessIface *accessOf(vorn_Object *obj,
                                       const char *name = "MemAccessIface") {
    return static_cast<vorn_MemAccessIface *>(vorn_getInterface(obj, name, 0));
  }
  static const vorn_MemoryIface *bytesOf(vorn_Object *obj) {
    return static_cast<const vorn_MemoryIface *>(
        vorn_getInterface(obj, "MemoryIface", 0));
  }
  static const MemorySpaceIface *spaceIface(vorn_MemSpace *ms) {
    return static_cast<const MemorySpaceIface *>(
        vorn_getInterface(&ms->Super, "MemorySpaceIface", 0));
  }
  static int map(vorn_MemSpace *ms, uint64_t address, uint64_t length,
                 vorn_Object *obj, uint32_t flags = 0) {
    return spaceIface(ms)->mapMemorySpaceFlags(ms, address, length, obj,
                                               flags);
  }

  /// A transaction as an initiator would set it up for address \p at.
  static vorn_MemTransaction transaction(uint64_t at, uint64_t size,
                                         uint64_t value = 0,
                                         vorn_Object *initiator = nullptr) {
    vorn_MemTransaction mt;
    std::memset(&mt, 0, sizeof(mt));
    mt.Va = mt.Pa = mt.Offset = at;
    mt.Size = size;
    mt.Value = value;
    mt.Initiator = initiator;
    mt.InitiatorType = initiator ? voIT_Cpu : voIT_Unknown;
    return mt;
  }

  /// Runs class command \p name on \p obj with stdout captured.
  int command(vorn_Object *obj, const char *name,
              const std::vector<vorn_CmdArg> &args, std::string *out = nullptr) {
    Interp.clearError();
    ::testing::internal::CaptureStdout();
    int rc = vorn_objectInvokeCmd(obj, &Interp, name, int(args.size()),
                                  args.empty() ? nullptr : args.data());
    outs().flush();
    std::string text = ::testing::internal::GetCapturedStdout();
    if (out)
      *out = text;
    return rc;
  }

  std::string error() const {
    return Interp.isErrorPending() ? Interp.getErrorMessage() : std::string();
  }

  std::vector<LogLine> Log;
  cl::Interpreter Interp;
};

using cmdtest::intArg;
using cmdtest::textArg;

inline vorn_CmdArg objArg(const char *name, vorn_Object *obj) {
  vorn_CmdArg arg = {};
  arg.Name = name;
  arg.Type = voCOK_Obj;
  arg.Obj = obj;
  return arg;
}

inline vorn_CmdArg ifaceArg(const char *name, vorn_Object *obj, void *iface) {
  vorn_CmdArg arg = {};
  arg.Name = name;
  arg.Type = voCOK_Iface;
  arg.Iface.Obj = obj;
  arg.Iface.Iface = iface;
  return arg;
}

} // namespace memtest
} // namespace vorn

#endif
