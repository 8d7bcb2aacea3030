//===- Leon5Control.cpp - Power, start, stop and wake-up of a LEON5 -------===//
//
// Other objects, possibly on another host thread, ask through "Leon5Iface";
// the request is recorded and its event posted under the memory space's
// device lock, and the event handler acts on the processor's own thread.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/Leon5/Leon5Cpu.h"

#include "Target/Common/CpuOperations.h"
#include "Target/Sparc/Class/SparcClass.h"
#include "Target/Sparc/SparcLifecycle.h"

#include "vorn/Event.h"
#include "vorn/Logging.h"

namespace vorn {
namespace sparc {
namespace leon5 {

namespace {

vorn_TimeSource *timeSource(cpu_t *cpu) { return &cpu->Super.Super; }

// Sets *status (when given) and posts the event, under the device lock of
// the "memAccessL2" space; a processor on no space has no lock to take.
void request(void *obj, uint8_t cpu_t::*status, uint8_t value,
             int64_t cpu_t::*event) {
  cpu_t *cpu = sparcCpu(obj);
  bool locked = cpu->MemAccessL2.Obj != nullptr;
  if (locked)
    vorn_eventLock(timeSource(cpu));
  if (status)
    cpu->*status = value;
  if (event)
    vorn_eventPostImmediate(timeSource(cpu), cpu->*event, voSE_Cpu);
  if (locked)
    vorn_eventUnlock(timeSource(cpu));
}

void setBootWord(void *obj, uint32_t v) {
  sparcCpu(obj)->ExtraRegs[BootWord] = v;
}
uint32_t getBootWord(void *obj) { return sparcCpu(obj)->ExtraRegs[BootWord]; }
void powerOnRequest(void *obj) {
  request(obj, nullptr, 0, &cpu_t::PowerOnEventID);
}
void powerOffRequest(void *obj) {
  request(obj, nullptr, 0, &cpu_t::PowerOffEventID);
}
void start(void *obj) {
  request(obj, &cpu_t::StartStatus, 1, &cpu_t::StartEventID);
}
void cancelStart(void *obj) {
  request(obj, &cpu_t::StartStatus, 0, nullptr);
}
void stop(void *obj) { request(obj, &cpu_t::StopStatus, 1, &cpu_t::StopEventID); }
void cancelStop(void *obj) { request(obj, &cpu_t::StopStatus, 0, nullptr); }
void wakeUpRequest(void *obj) {
  request(obj, &cpu_t::WakeUpStatus, 1, &cpu_t::WakeUpEventID);
}
void cancelWakeUp(void *obj) {
  request(obj, &cpu_t::WakeUpStatus, 0, nullptr);
}

cpu_t *owner(vorn_Event *ev) { return sparcCpu(ev->Obj); }

void powerOnEvent(vorn_Event *ev) { sparc::powerOn(owner(ev)); }
void powerOffEvent(vorn_Event *ev) { sparc::powerOff(owner(ev)); }
void startEvent(vorn_Event *ev) {
  cpu_t *cpu = owner(ev);
  if (!cpu->StartStatus)
    return;
  sparc::powerOn(cpu);
  cpu->StartStatus = 0;
}
void wakeUpEvent(vorn_Event *ev) {
  cpu_t *cpu = owner(ev);
  if (!cpu->WakeUpStatus)
    return;
  cpu::wakeUp(cpu);
  cpu->WakeUpStatus = 0;
}
void stopEvent(vorn_Event *ev) {
  cpu_t *cpu = owner(ev);
  if (!cpu->StopStatus)
    return;
  vorn_logInfo(cpu, "Stop operation is not supported in VORN at the moment.");
  cpu->StopStatus = 0;
}

vorn_AhbPnp Pnp = {};

} // namespace

const Leon5Iface &leon5Iface() {
  static const Leon5Iface iface = {
      setBootWord, getBootWord,  powerOnRequest, powerOffRequest,
      start,       cancelStart,  stop,           cancelStop,
      wakeUpRequest, cancelWakeUp};
  return iface;
}

vorn_AhbPnp *getAhbPnp(void *) { return &Pnp; }

void initPnp() { leon::initPnp(Pnp, 0x048); }

void publishEvents(cpu_t *cpu) {
  cpu->PowerOnEventID = vorn_eventPublish("cpu.powerOnEvent", cpu, powerOnEvent);
  cpu->PowerOffEventID =
      vorn_eventPublish("cpu.powerOffEvent", cpu, powerOffEvent);
  cpu->StartEventID = vorn_eventPublish("cpu.startEvent", cpu, startEvent);
  cpu->WakeUpEventID = vorn_eventPublish("cpu.wakeUpEvent", cpu, wakeUpEvent);
  cpu->StopEventID = vorn_eventPublish("cpu.stopEvent", cpu, stopEvent);
}

void cpuToCpuIfaceRead(void *obj, vorn_MemTransaction *mt) {
  const vorn_MemAccessIfaceRef &ref = sparcCpu(obj)->CpuToCpuIface;
  if (ref.Iface && ref.Iface->read)
    ref.Iface->read(ref.Obj, mt);
}

void cpuToCpuIfaceWrite(void *obj, vorn_MemTransaction *mt) {
  const vorn_MemAccessIfaceRef &ref = sparcCpu(obj)->CpuToCpuIface;
  if (ref.Iface && ref.Iface->write)
    ref.Iface->write(ref.Obj, mt);
}

} // namespace leon5
} // namespace sparc
} // namespace vorn
