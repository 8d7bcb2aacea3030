//===- ClocksOnTwoThreads.h - Two 1 GHz clocks on scheduler threads -*- C++ -*-===//
//
// A device test's way to reach a model from a thread other than the one
// that advances the model's time source: a "Scheduler" with two group
// threads, clock `First` alone on the first and `Second` alone on the
// second, run by its "run" command.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_MODELS_GRLIB_CLOCKSONTWOTHREADS_H
#define VORN_TESTS_MODELS_GRLIB_CLOCKSONTWOTHREADS_H

#include "../../Support/CommandTestSupport.h"
#include "vorn/Clock.h"
#include "vorn/Commands.h"
#include "vorn/Objsys.h"
#include "vorn/Support/CommandLine/Interpreter.h"
#include "vorn/Support/Scheduler/Scheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace grlibtest {

struct ClocksOnTwoThreads {
  vorn_Object *Sched = nullptr;
  vorn_Clock *First = nullptr, *Second = nullptr;
  cl::Interpreter Interp;

  /// Makes the scheduler \p name and the clocks \p name-first and
  /// \p name-second; test assertions report a failure.
  explicit ClocksOnTwoThreads(const std::string &name) {
    if (!vorn_classForName("Clock"))
      clockmodel::registerClock();
    if (!vorn_classForName("Scheduler"))
      scheduler::init();
    Sched = vorn_createObject("Scheduler", name.c_str(), nullptr);
    First = makeClock(name + "-first");
    Second = makeClock(name + "-second");
    EXPECT_TRUE(Sched && First && Second);
    if (!Sched || !First || !Second)
      return;
    EXPECT_EQ(0, invoke("set-threads", {cmdtest::intArg("threads", 2)}));
    EXPECT_EQ(0, invoke("bind-to-group",
                        {cmdtest::intArg("group", 0),
                         cmdtest::objectArg("cpu", &First->Super.Super)}));
    EXPECT_EQ(0, invoke("bind-to-group",
                        {cmdtest::intArg("group", 1),
                         cmdtest::objectArg("cpu", &Second->Super.Super)}));
  }

  int invoke(const char *command, std::vector<vorn_CmdArg> args) {
    return vorn_objectInvokeCmd(Sched, &Interp, command, int(args.size()),
                                args.data());
  }
  /// Runs both clocks \p ticks nanoseconds on; the command's result.
  int run(int64_t ticks) {
    return invoke("run", {cmdtest::intArg("ticks", ticks)});
  }

private:
  static vorn_Clock *makeClock(const std::string &name) {
    vorn_CreateArg args[] = {
        {"freq", vorn_floatingPointPropval(voTY_Double, 1e9)}, {nullptr, {}}};
    return reinterpret_cast<vorn_Clock *>(
        vorn_createObject("Clock", name.c_str(), args));
  }
};

} // namespace grlibtest
} // namespace vorn

#endif
