//===- CpuProperties.cpp - The properties every processor class has -------===//

#include "Target/Common/CpuOperations.h"

#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"

#include <cstddef>

namespace vorn {
namespace cpu {

namespace {

int offsetOf(size_t offset) { return int(offset); }

} // namespace

void writeMemspace(void *obj, vorn_Propval value, int) {
  if (value.Typ != voTY_Obj || !value.Obj || !vorn_isMemory(value.Obj))
    return;
  vorn_Cpu *cpu = header(obj);
  cpu->memSpace = value.Obj;
  cpu->memReset.Obj = value.Obj;
  cpu->memReset.Iface =
      static_cast<vorn_ResetIface *>(vorn_getInterface(value.Obj, "ResetIface", 0));
  vorn_eventSetMemorySpace(&cpu->Super, value.Obj);
}

void addPlainProperty(vorn_Class *cls, const PlainProperty &p) {
  vorn_addProperty(cls, p.Name, offsetOf(p.Offset), p.Kind, p.Count, nullptr,
                   nullptr, "");
}

void registerCommonProperties(vorn_Class *cls) {
  struct Field {
    const char *Name;
    size_t Offset;
    vorn_Type Kind;
  };
  static const Field fields[] = {
      {"CPUId", offsetof(vorn_Cpu, CPUId), voTY_U32},
      {"CPUType", offsetof(vorn_Cpu, CPUType), voTY_I32},
      {"exitReason", offsetof(vorn_Cpu, ExitReason), voTY_I32},
      {"state", offsetof(vorn_Cpu, State), voTY_I32},
      {"powerState", offsetof(vorn_Cpu, PowerState), voTY_U32},
      {"skipIdleTags", offsetof(vorn_Cpu, SkipNextIdleTag), voTY_U64},
      {"idleSteps", offsetof(vorn_Cpu, IdleSteps), voTY_I64},
      {"config.exitOnSync", offsetof(vorn_Cpu, ExitOnSync), voTY_U8},
      {"config.measureExecTime", offsetof(vorn_Cpu, EnableExecutionTimeStat),
       voTY_U8},
  };
  for (const Field &f : fields)
    vorn_addScalarProperty(cls, f.Name, offsetOf(f.Offset), f.Kind, "");
  vorn_addScalarProperty(cls, "stickyFlags",
                         offsetOf(offsetof(vorn_Cpu, StickyFlags)), voTY_U32,
                         "Set bit 0 to 1 to not exit CPU on halted mode.");
  vorn_addInterfaceReference(cls, "targetExec",
                             offsetOf(offsetof(vorn_Cpu, Target)),
                             "vorn::TargetExecutionIface", 1, 0, nullptr,
                             nullptr, "Target execution interface");
  vorn_addProperty(cls, "memSpace", offsetOf(offsetof(vorn_Cpu, memSpace)),
                   voTY_Obj, 1, writeMemspace, nullptr, "Memory space.");
  vorn_addInterfaceReference(cls, "memAccess",
                             offsetOf(offsetof(vorn_Cpu, memAccess)),
                             "MemAccessIface", 1, 0, nullptr, nullptr,
                             "Level 1 memory access interface (MMU)");
  vorn_addInterfaceReference(cls, "memReset",
                             offsetOf(offsetof(vorn_Cpu, memReset)),
                             "ResetIface", 1, 0, nullptr, nullptr,
                             "Memory space reset interface");
}

} // namespace cpu
} // namespace vorn
