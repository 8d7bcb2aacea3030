//===- smp2_events.cpp - Host time per SMP2 scheduler event ---------------===//
//
// The sample model library's probe on a 1 GHz clock: its 1 ms simulation
// time event runs for 10 s of simulated time (10,000 events), each through
// the core event the scheduler arms, the scheduler's re-queue and the
// probe's entry point. Five such runs follow each other; the report gives
// the host time per SMP2 event of each and of the best. The target is under
// 2 us per event.
//
//===----------------------------------------------------------------------===//

#include "Smp2Runtime/PublishedModel.h"
#include "Smp2Runtime/Smp2Sim.h"

#include "vorn/Clock.h"
#include "vorn/Commands.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"

#include <chrono>
#include <cstdio>

namespace {

int64_t periods(vorn::smp2::Simulator *simulator) {
  Smp::IModel *probe = simulator->GetFirstModel("probe");
  vorn::smp2::PublishedModel *published = simulator->getModelPublisher(probe);
  return published->GetFieldValue(const_cast<char *>("periods"))
      .value.int32Value;
}

int command(vorn_Object *object, const char *name, const char *path) {
  vorn_CmdArg arg{};
  arg.Name = "path";
  arg.Type = voCOK_Path;
  arg.String = path;
  return vorn_objectInvokeCmd(object, nullptr, name, path ? 1 : 0,
                              path ? &arg : nullptr);
}

} // namespace

int main() {
  vorn_logSetLevel(voLL_Warning);
  vorn::clockmodel::registerClock();
  vorn::smp2::registerSmp2Sim();
  vorn_Object *clock = vorn_createObject("Clock", "clk0", nullptr);
  vorn_CreateArg args[] = {{"timesource", {}}, {nullptr, {}}};
  args[0].Val.Typ = voTY_Obj;
  args[0].Val.Obj = clock;
  vorn_Object *smp = vorn_createObject("Smp2Sim", "smp", args);
  if (!clock || !smp) {
    std::fprintf(stderr, "smp2_events: could not create the objects\n");
    return 1;
  }
  if (command(smp, "import", VORN_SMP2_SAMPLE) != 0) {
    std::fprintf(stderr, "smp2_events: could not import %s\n",
                 VORN_SMP2_SAMPLE);
    return 1;
  }
  for (const char *phase : {"publish", "configure", "connect"})
    command(smp, phase, nullptr);
  auto *simulator = reinterpret_cast<vorn::smp2::Smp2Sim *>(smp)->simulator;
  auto *iface = static_cast<vorn_ClockIface *>(
      vorn_getInterface(clock, "ClockIface", 0));

  const uint64_t tenSeconds = 10000000000ull; // cycles at 1 GHz
  double best = 0;
  std::printf("smp2_events: the sample's 1 ms event, 10 s of simulated time "
              "per run\n");
  for (int run = 1; run <= 5; ++run) {
    int64_t before = periods(simulator);
    auto start = std::chrono::steady_clock::now();
    iface->advanceCycles(clock, tenSeconds);
    auto stop = std::chrono::steady_clock::now();
    int64_t events = periods(simulator) - before;
    double nanos =
        std::chrono::duration<double, std::nano>(stop - start).count();
    double perEvent = events > 0 ? nanos / double(events) : 0;
    if (run == 1 || perEvent < best)
      best = perEvent;
    std::printf("run %d: %lld events in %.3f ms host time, %.1f ns per SMP2 "
                "event\n",
                run, static_cast<long long>(events), nanos / 1e6, perEvent);
  }
  std::printf("best: %.1f ns host time per SMP2 event (target under 2000 "
              "ns)\n",
              best);
  vorn_objsysClear();
  return 0;
}
