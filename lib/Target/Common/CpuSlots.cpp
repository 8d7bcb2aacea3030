//===- CpuSlots.cpp - The shared slots of a processor's "CpuIface" --------===//

#include "Target/Common/CpuOperations.h"

namespace vorn {
namespace cpu {

void fillCommonSlots(vorn_CpuIface &iface) {
  iface.run = run;
  iface.runUntil = runUntil;
  iface.step = step;
  iface.stepUntil = stepUntil;
  iface.getFreq = getFreq;
  iface.getCycles = getCycles;
  iface.getSteps = getSteps;
  iface.getState = getState;
  iface.getMachine = getMachine;
  iface.wakeUp = wakeUp;
  iface.forceEarlyExit = forceEarlyExit;
  iface.enableProfiling = enableProfiling;
  iface.disableProfiling = disableProfiling;
  iface.flushProfileCaches = flushProfileCaches;
  iface.getIdleSteps = getIdleSteps;
  iface.getIdleCycles = getIdleCycles;
  iface.enterHaltedMode = enterHaltedModeUsingEvent;
  iface.forceSpecificExit = forceSpecificExit;
  iface.synchronizingRun = synchronizingRun;
  iface.synchronizingRunUntil = synchronizingRunUntil;
  iface.synchronizingStep = synchronizingStep;
  iface.synchronizingStepUntil = synchronizingStepUntil;
  iface.enterIdleMode = enterIdleMode;
  iface.exitEmuCore = exitEmuCore;
  iface.getPowerState = getPowerState;
  iface.setPowerState = setPowerState;
}

} // namespace cpu
} // namespace vorn
