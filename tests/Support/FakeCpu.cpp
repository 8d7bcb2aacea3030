//===- FakeCpu.cpp - A processor that records the calls it gets -----------===//

#include "FakeCpu.h"

#include <utility>

namespace vorn {
namespace test {

std::string CpuCall::str() const {
  std::string S = Slot;
  for (uint64_t A : Args)
    S += " " + std::to_string(A);
  if (!Text.empty())
    S += " " + Text;
  return S;
}

RecordingCpu::RecordingCpu() : Head{} {}

uint64_t RecordingCpu::record(const char *Slot, std::vector<uint64_t> Args,
                              std::string Text) {
  CpuCall Call{Slot, std::move(Args), std::move(Text)};
  uint64_t Result = OnCall ? OnCall(*this, Call) : Answer;
  if (!Quiet.count(Call.Slot))
    Calls.push_back(std::move(Call));
  return Result;
}

std::vector<std::string> RecordingCpu::trace() const {
  std::vector<std::string> Lines;
  for (const CpuCall &C : Calls)
    Lines.push_back(C.str());
  return Lines;
}

void RecordingCpu::advance(uint64_t Steps) {
  Cycles += static_cast<int64_t>(Steps);
  Head.Super.Steps += static_cast<int64_t>(Steps);
  Pc += 4 * Steps;
}

namespace {

RecordingCpu *cpu(void *Obj) { return RecordingCpu::of(Obj); }
uint64_t u(int64_t V) { return static_cast<uint64_t>(V); }
uint64_t rec(void *Obj, const char *Slot, std::vector<uint64_t> Args = {},
             std::string Text = {}) {
  return cpu(Obj)->record(Slot, std::move(Args), std::move(Text));
}
vorn_CpuExitReason exitRec(void *Obj, const char *Slot,
                           std::vector<uint64_t> Args) {
  return static_cast<vorn_CpuExitReason>(rec(Obj, Slot, std::move(Args)));
}

} // namespace

vorn_CpuIface recordingCpuIface() {
  vorn_CpuIface I{};
  I.reset = [](void *O, int K) { rec(O, "reset", {u(K)}); };
  I.run = [](void *O, uint64_t C) {
    if (cpu(O)->KeepsState)
      cpu(O)->advance(C);
    return exitRec(O, "run", {C});
  };
  I.runUntil = [](void *O, uint64_t C) { return exitRec(O, "runUntil", {C}); };
  I.step = [](void *O, uint64_t S) {
    if (cpu(O)->KeepsState)
      cpu(O)->advance(S);
    return exitRec(O, "step", {S});
  };
  I.stepUntil = [](void *O, uint64_t S, uint64_t C) {
    return exitRec(O, "stepUntil", {S, C});
  };
  I.raiseTrap = [](void *O, int T) { rec(O, "raiseTrap", {u(T)}); };
  I.enterIdleMode = [](void *O) { rec(O, "enterIdleMode"); };
  I.exitEmuCore = [](void *O, vorn_CpuExitReason R) {
    rec(O, "exitEmuCore", {u(R)});
  };
  I.getFreq = [](void *O) {
    uint64_t A = rec(O, "getFreq");
    return cpu(O)->KeepsState ? cpu(O)->Freq : A;
  };
  I.getCycles = [](void *O) {
    int64_t A = int64_t(rec(O, "getCycles"));
    return cpu(O)->KeepsState ? cpu(O)->Cycles : A;
  };
  I.getSteps = [](void *O) {
    int64_t A = int64_t(rec(O, "getSteps"));
    return cpu(O)->KeepsState ? cpu(O)->Head.Super.Steps : A;
  };
  I.getState = [](void *O) { return vorn_CpuState(rec(O, "getState")); };
  I.setPc = [](void *O, uint64_t Pc) {
    if (cpu(O)->KeepsState)
      cpu(O)->Pc = Pc;
    rec(O, "setPc", {Pc});
  };
  I.getPc = [](void *O) {
    uint64_t A = rec(O, "getPc");
    return cpu(O)->KeepsState ? cpu(O)->Pc : A;
  };
  I.setGpr = [](void *O, int R, uint64_t V) { rec(O, "setGpr", {u(R), V}); };
  I.getGpr = [](void *O, unsigned R) { return rec(O, "getGpr", {R}); };
  I.setFpr32 = [](void *O, unsigned R, uint32_t B) {
    rec(O, "setFpr32", {R, B});
  };
  I.getFpr32 = [](void *O, unsigned R) {
    return uint32_t(rec(O, "getFpr32", {R}));
  };
  I.setFpr64 = [](void *O, unsigned R, uint64_t B) {
    rec(O, "setFpr64", {R, B});
  };
  I.getFpr64 = [](void *O, unsigned R) { return rec(O, "getFpr64", {R}); };
  I.setSpr = [](void *O, unsigned R, uint64_t V) { rec(O, "setSpr", {R, V}); };
  I.getSpr = [](void *O, unsigned R) { return rec(O, "getSpr", {R}); };
  I.getRegId = [](void *O, const char *Name) {
    return int(rec(O, "getRegId", {}, Name ? Name : ""));
  };
  I.getRegName = [](void *O, int R) -> const char * {
    rec(O, "getRegName", {u(R)});
    auto It = cpu(O)->RegNames.find(R);
    return It == cpu(O)->RegNames.end() ? nullptr : It->second.c_str();
  };
  I.assemble = [](void *O, const char *Text) {
    return uint32_t(rec(O, "assemble", {}, Text ? Text : ""));
  };
  I.disassemble = [](void *O, uint32_t Insn) -> char * {
    rec(O, "disassemble", {Insn});
    return nullptr;
  };
  I.enableTraps = [](void *O) { rec(O, "enableTraps"); };
  I.disableTraps = [](void *O) { rec(O, "disableTraps"); };
  I.invalidateAtc = [](void *O, uint64_t A, uint64_t P, uint32_t F) {
    rec(O, "invalidateAtc", {A, P, F});
  };
  I.translateAddress = [](void *O, uint64_t Va, uint32_t *Flags) {
    return rec(O, "translateAddress", {Va, Flags ? *Flags : 0});
  };
  I.getPowerState = [](void *O) {
    auto A = vorn_PowerState(rec(O, "getPowerState"));
    return cpu(O)->KeepsState ? cpu(O)->Power : A;
  };
  I.setPowerState = [](void *O, vorn_PowerState S) {
    if (cpu(O)->KeepsState)
      cpu(O)->Power = S;
    rec(O, "setPowerState", {u(S)});
  };
  I.enableTrapEvents = [](void *O) { rec(O, "enableTrapEvents"); };
  I.disableTrapEvents = [](void *O) { rec(O, "disableTrapEvents"); };
  I.enableErrorModeEvents = [](void *O) { rec(O, "enableErrorModeEvents"); };
  I.disableErrorModeEvents = [](void *O) { rec(O, "disableErrorModeEvents"); };
  I.getMachine = [](void *O) {
    rec(O, "getMachine");
    return cpu(O)->Machine;
  };
  I.raiseTrapNoJmp = [](void *O, int T) { rec(O, "raiseTrapNoJmp", {u(T)}); };
  I.getTrapName = [](void *O, int T) -> const char * {
    rec(O, "getTrapName", {u(T)});
    return nullptr;
  };
  I.getCPUInfo = [](void *O) {
    rec(O, "getCPUInfo");
    return cpu(O)->Info;
  };
  I.wakeUp = [](void *O) { return int(rec(O, "wakeUp")); };
  I.forceEarlyExit = [](void *O) { rec(O, "forceEarlyExit"); };
  I.translateIRAddress = [](void *O, uint64_t Va) -> void * {
    rec(O, "translateIRAddress", {Va});
    return nullptr;
  };
  I.enableModeSwitchEvents = [](void *O) { rec(O, "enableModeSwitchEvents"); };
  I.disableModeSwitchEvents = [](void *O) {
    rec(O, "disableModeSwitchEvents");
  };
  I.enableProfiling = [](void *O) { rec(O, "enableProfiling"); };
  I.disableProfiling = [](void *O) { rec(O, "disableProfiling"); };
  I.flushProfileCaches = [](void *O) { rec(O, "flushProfileCaches"); };
  I.getIdleSteps = [](void *O) { return int64_t(rec(O, "getIdleSteps")); };
  I.getIdleCycles = [](void *O) { return int64_t(rec(O, "getIdleCycles")); };
  I.enterHaltedMode = [](void *O) { rec(O, "enterHaltedMode"); };
  I.forceSpecificExit = [](void *O, vorn_CpuExitReason R) {
    rec(O, "forceSpecificExit", {u(R)});
  };
  I.purgeDirtyPages = [](void *O) { rec(O, "purgeDirtyPages"); };
  I.invalidateFetchAtc = [](void *O) { rec(O, "invalidateFetchAtc"); };
  I.translateAddressWithRoot = [](void *O, uint64_t Va, uint32_t *Flags,
                                  uint64_t Root, uint64_t *Pa) {
    uint64_t R =
        rec(O, "translateAddressWithRoot", {Va, Flags ? *Flags : 0, Root});
    if (Pa)
      *Pa = R;
    return 0;
  };
  I.synchronizingRun = [](void *O, uint64_t C) {
    return exitRec(O, "synchronizingRun", {C});
  };
  I.synchronizingRunUntil = [](void *O, uint64_t C) {
    return exitRec(O, "synchronizingRunUntil", {C});
  };
  I.synchronizingStep = [](void *O, uint64_t S) {
    return exitRec(O, "synchronizingStep", {S});
  };
  I.synchronizingStepUntil = [](void *O, uint64_t S, uint64_t C) {
    return exitRec(O, "synchronizingStepUntil", {S, C});
  };
  return I;
}

} // namespace test
} // namespace vorn
