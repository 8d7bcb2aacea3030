//===- Smp2TestSupport.h - Fixtures of the SMP2 runtime tests ---*- C++ -*-===//
//
// A simulator on a 1 GHz Clock (so cycles are nanoseconds), a composite
// test model with named containers, and entry points that write what ran
// and when into a trace.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_SMP2_SMP2TESTSUPPORT_H
#define VORN_TESTS_SMP2_SMP2TESTSUPPORT_H

#include "Support/EventTestSupport.h"
#include "Support/ObjsysTestSupport.h"

#include "Smp2Runtime/Container.h"
#include "Smp2Runtime/Services/Scheduler.h"
#include "Smp2Runtime/Services/TimeKeeper.h"
#include "Smp2Runtime/Simulator.h"

#include "Smp/Management/IManagedModel.h"
#include "Smp/Mdk/EntryPoint.h"
#include "Smp/Mdk/Object.h"
#include "vorn/Clock.h"
#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Support/OutStream.h"

#include <cstdio>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace smp2test {

/// What \p body printed on both console streams: standard output, then
/// standard error.
inline std::string captureConsole(const std::function<void()> &body) {
  vorn::outs().flush();
  vorn::errs().flush();
  std::fflush(stdout);
  std::fflush(stderr);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  body();
  vorn::outs().flush();
  vorn::errs().flush();
  std::fflush(stdout);
  std::fflush(stderr);
  std::string err = testing::internal::GetCapturedStderr();
  return testing::internal::GetCapturedStdout() + err;
}

/// A model; with container names it is also a composite, which owns the
/// children it holds.
class TestModel : public Smp::Mdk::Object,
                  public virtual Smp::Management::IManagedModel,
                  public virtual Smp::IComposite {
public:
  explicit TestModel(const char *name,
                     std::vector<std::string> containerNames = {})
      : Smp::Mdk::Object(name, "test model") {
    for (const std::string &containerName : containerNames) {
      owned.push_back(std::make_unique<vorn::smp2::Container<Smp::IModel>>(
          containerName, ""));
      containers.push_back(owned.back().get());
    }
  }
  Smp::IComposite *GetParent() const override { return parent; }
  void SetName(Smp::String8 name) override { setName(name); }
  void SetDescription(Smp::String8 text) override { setDescription(text); }
  void SetParent(Smp::IComposite *p) override { parent = p; }
  Smp::ModelStateKind GetState() const override { return state; }
  void Publish(Smp::IPublication *receiver) override {
    published = receiver;
    ++publishCount;
    state = Smp::MSK_Publishing;
  }
  void Configure(Smp::Services::ILogger *) override {
    state = Smp::MSK_Configured;
  }
  void Connect(Smp::ISimulator *) override { state = Smp::MSK_Connected; }
  const Smp::ContainerCollection *GetContainers() const override {
    return &containers;
  }
  Smp::IContainer *GetContainer(Smp::String8 name) const override {
    for (Smp::IContainer *container : containers)
      if (std::string(container->GetName()) == name)
        return container;
    return nullptr;
  }
  /// Adds \p child to container \p index, makes this its parent and owns
  /// it.
  void hold(size_t index, TestModel *child) {
    child->SetParent(this);
    owned[index]->AddComponent(child);
    children.emplace_back(child);
  }

  Smp::IComposite *parent = nullptr;
  Smp::ModelStateKind state = Smp::MSK_Created;
  Smp::IPublication *published = nullptr;
  int publishCount = 0;

private:
  std::vector<std::unique_ptr<vorn::smp2::Container<Smp::IModel>>> owned;
  Smp::ContainerCollection containers;
  std::vector<std::unique_ptr<TestModel>> children;
};

/// A simulator on a fresh 1 GHz clock, the clock being its host object.
class SimulatorTest : public objsys_test::RegistryTest {
public:
  void SetUp() override {
    RegistryTest::SetUp();
    vorn::clockmodel::registerClock();
    clock = vorn_createObject("Clock", "clk0", nullptr);
    ASSERT_NE(clock, nullptr);
    clock->LoggingFlags = vorn::eventtest::AllDebug;
    simulator = std::make_unique<vorn::smp2::Simulator>(
        reinterpret_cast<vorn_TimeSource *>(clock), clock);
  }
  void TearDown() override {
    simulator.reset();
    entryPoints.clear();
    trace.clear();
    log.clear();
    RegistryTest::TearDown();
  }

  void advance(uint64_t nanos) {
    auto *iface = static_cast<vorn_ClockIface *>(
        vorn_getInterface(clock, "ClockIface", 0));
    iface->advanceCycles(clock, nanos);
  }
  int64_t now() const {
    return simulator->GetTimeKeeper()->GetSimulationTime();
  }
  vorn::smp2::Scheduler *scheduler() const {
    return simulator->getScheduler();
  }
  /// An entry point that writes "name@time" into the trace, then runs
  /// \p then.
  Smp::IEntryPoint *entry(const std::string &name,
                          std::function<void()> then = {}) {
    entryPoints.push_back(std::make_unique<Smp::Mdk::EntryPoint>(
        name.c_str(), "", nullptr, [this, name, then] {
          trace.push_back(name + "@" + std::to_string(now()));
          if (then)
            then();
        }));
    return entryPoints.back().get();
  }

  vorn::eventtest::LogCapture log;
  vorn_Object *clock = nullptr;
  std::unique_ptr<vorn::smp2::Simulator> simulator;
  std::vector<std::unique_ptr<Smp::Mdk::EntryPoint>> entryPoints;
  std::vector<std::string> trace;
};

} // namespace smp2test

#endif
