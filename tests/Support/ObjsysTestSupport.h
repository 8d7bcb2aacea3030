//===- ObjsysTestSupport.h - Model records for the registry tests ---------===//
//
// A small device model with one field of every kind, a processor model laid
// out like the processor header, and a fixture that leaves the registry as
// it is at start before and after every test.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_SUPPORT_OBJSYSTESTSUPPORT_H
#define VORN_TESTS_SUPPORT_OBJSYSTESTSUPPORT_H

#include "vorn/Buffer.h"
#include "vorn/Cpu.h"
#include "vorn/Objsys.h"
#include "vorn/Support/NewObjectSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace objsys_test {

struct Device {
  vorn_Object Super;
  uint8_t U8;
  uint16_t U16;
  uint32_t U32;
  uint64_t U64;
  int8_t I8;
  int16_t I16;
  int32_t I32;
  int64_t I64;
  intptr_t IPtr;
  uintptr_t UPtr;
  float F;
  double D;
  uint32_t Regs[4];
  double Reals[3];
  char *Text;
  char *Texts[2];
  vorn_Object *Peer;
  vorn_IfaceRef Ref;
  vorn_IfaceRefArray Refs;
  vorn_Vector Vec;
  vorn_List List;
  vorn_Dict *Dict;
  vorn_Buff Buf;
};

/// Names of the records the dispose functions freed, in order.
inline std::vector<std::string> &disposedNames() {
  static std::vector<std::string> names;
  return names;
}

/// What the last create function was given.
struct CreateCall {
  std::string Name;
  int32_t Argc = -1;
  const vorn_CreateArg *Args = nullptr;
  std::vector<std::string> Keys;
  std::vector<vorn_CreateArg> Copies; ///< Texts point into the caller's.
};
inline CreateCall &lastCreate() {
  static CreateCall call;
  return call;
}

inline vorn_Object *createDevice(const char *name, int32_t argc,
                                 const vorn_CreateArg *args) {
  CreateCall &call = lastCreate();
  call = CreateCall();
  call.Name = name;
  call.Argc = argc;
  call.Args = args;
  for (int32_t i = 0; i < argc; ++i) {
    call.Keys.push_back(args[i].Key ? args[i].Key : "<null>");
    call.Copies.push_back(args[i]);
  }
  Device *dev = static_cast<Device *>(std::calloc(1, sizeof(Device)));
  // The registry decides this flag, whatever the model says.
  dev->Super.IsTimeSource = 1;
  return &dev->Super;
}

inline void disposeDevice(void *obj) {
  Device *dev = static_cast<Device *>(obj);
  disposedNames().push_back(dev->Super.Name ? dev->Super.Name : "");
  std::free(dev->Text);
  std::free(dev->Texts[0]);
  std::free(dev->Texts[1]);
  std::free(dev->Refs.Ifaces);
  if (dev->Buf.data0)
    vorn_buffDispose(&dev->Buf);
  std::free(dev);
}

inline vorn_Object *createFailing(const char *, int32_t,
                                  const vorn_CreateArg *) {
  return nullptr;
}

/// A processor record: the registry stores CPUIndex in the header.
struct Cpu {
  vorn_Cpu Head;
};

inline vorn_Object *createCpu(const char *, int32_t, const vorn_CreateArg *) {
  Cpu *cpu = static_cast<Cpu *>(std::calloc(1, sizeof(Cpu)));
  cpu->Head.CPUIndex = -7;
  cpu->Head.Super.Super.IsTimeSource = 0;
  return &cpu->Head.Super.Super;
}

inline void disposeCpu(void *obj) {
  disposedNames().push_back(static_cast<vorn_Object *>(obj)->Name);
  std::free(obj);
}

inline int32_t cpuIndexOf(vorn_Object *obj) {
  return reinterpret_cast<Cpu *>(obj)->Head.CPUIndex;
}

/// Every test starts and ends with an empty registry.
class RegistryTest : public ::testing::Test {
protected:
  void SetUp() override {
    vorn_objsysClear();
    disposedNames().clear();
  }
  void TearDown() override { vorn_objsysClear(); }

  static vorn_Class *deviceClass(const char *name = "Device") {
    return vorn_registerClass(name, createDevice, disposeDevice);
  }
  static std::vector<std::string> objectNames() {
    std::vector<std::string> names;
    vorn_foreachObject(
        [](vorn_Object *obj, void *arg) {
          static_cast<std::vector<std::string> *>(arg)->push_back(obj->Name);
        },
        &names);
    return names;
  }
};

} // namespace objsys_test

#endif
