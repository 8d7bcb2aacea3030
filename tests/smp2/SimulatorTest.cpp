//===- SimulatorTest.cpp - The simulator, its resolver, logger and events -===//

#include "Smp2TestSupport.h"

#include "Smp2Runtime/Services/EventManager.h"
#include "Smp2Runtime/Services/Logger.h"
#include "Smp2Runtime/Services/Resolver.h"

#include "Smp/Services/ILogger.h"
#include "vorn/Notifications.h"
#include "vorn/Support/OutStream.h"

namespace smp2_simulator_test {
namespace {

using smp2test::SimulatorTest;
using smp2test::TestModel;

// The SMP2 interfaces take char * even for names they only read. The cast is valid only while the
// callee does not write through the pointer, since the arguments are string literals.
char *text(const char *s) { return const_cast<char *>(s); }

std::vector<std::string> names(const Smp::ComponentCollection &components) {
  std::vector<std::string> result;
  for (Smp::IComponent *component : components)
    result.push_back(component->GetName());
  return result;
}

class Smp2SimulatorTest : public SimulatorTest {
public:
  /// A holding B and C in container "Subs"; D at the top level.
  void buildTree() {
    // The strings are the model's container names, and hold(0, ...) below puts a child into the
    // first of them, here "Subs".
    a = new TestModel("A", {"Subs"});
    b = new TestModel("B", {"Deeper"});
    c = new TestModel("C");
    d = new TestModel("D");
    a->hold(0, b);
    a->hold(0, c);
    simulator->AddModel(a);
    simulator->AddModel(d);
    // AddModel covers the top-level models, but a nested model gets a publisher only when asked
    // for. "B" gets one here and "C" deliberately does not, which the life cycle test relies on.
    simulator->setPublisher(b);
  }
  // Runs body and returns what it printed. The first flush keeps earlier buffered text out of the
  // capture; the second pushes body's own text into it before the capture ends.
  std::string captured(const std::function<void()> &body) {
    vorn::outs().flush();
    testing::internal::CaptureStdout();
    body();
    vorn::outs().flush();
    return testing::internal::GetCapturedStdout();
  }

  TestModel *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
};

// A factory with freely chosen ids, so that tests can let two factories share a specification or
// clash on an implementation. Whoever calls CreateInstance owns the new model and must delete it,
// directly or through DeleteInstance.
class Factory : public Smp::Mdk::Object, public virtual Smp::IFactory {
public:
  Factory(const char *name, Smp::Uuid specification, Smp::Uuid implementation)
      : Smp::Mdk::Object(name, ""), specification(specification),
        implementation(implementation) {}
  Smp::Uuid GetSpecification() const override { return specification; }
  Smp::Uuid GetImplementation() const override { return implementation; }
  Smp::IComponent *CreateInstance() override { return new TestModel("made"); }
  void DeleteInstance(Smp::IComponent *instance) override { delete instance; }

private:
  Smp::Uuid specification, implementation;
};

TEST_F(Smp2SimulatorTest, AFreshSimulatorHoldsTheFiveServices) {
  EXPECT_EQ(Smp::SSK_Building, simulator->GetState());
  EXPECT_EQ((std::vector<std::string>{"Models", "Services"}),
            std::vector<std::string>(
                {(*simulator->GetContainers())[0]->GetName(),
                 (*simulator->GetContainers())[1]->GetName()}));
  EXPECT_TRUE(simulator->GetModels()->empty());
  // The comparison covers the order of the services as well as their names.
  EXPECT_EQ((std::vector<std::string>{"Logger", "TimeKeeper", "Scheduler",
                                      "EventManager", "Resolver"}),
            names(*simulator->GetContainer(text("Services"))->GetComponents()));
  // Container lookup is case-sensitive: "Models" exists, "models" does not.
  EXPECT_EQ(nullptr, simulator->GetContainer(text("models")));
  EXPECT_EQ(simulator->GetResolver(), simulator->GetService(text("Resolver")));
}

TEST_F(Smp2SimulatorTest, DuplicateNamesAreRefused) {
  buildTree();
  // On the stack because the simulator must refuse it and so must not keep a pointer to it.
  TestModel twin("A");
  EXPECT_THROW(simulator->AddModel(&twin), Smp::DuplicateName);
  // Only "A" and "D" count; "B" and "C" sit in a container of "A" and are not top-level models.
  EXPECT_EQ(2u, simulator->GetModels()->size());
  vorn::smp2::Logger another(simulator.get(), "Logger", "");
  EXPECT_THROW(simulator->AddService(&another), Smp::DuplicateName);
  EXPECT_EQ(5u, simulator->GetServices()->size());
}

TEST_F(Smp2SimulatorTest, TreeWalksAndLifeCycle) {
  buildTree();
  // The walk goes depth first, a parent before its children and siblings in the order they were
  // added. "C" is announced too, though it has no publisher and its published pointer stays null.
  EXPECT_EQ("Publishing model: A\nPublishing model: B\nPublishing model: C\n"
            "Publishing model: D\n",
            captured([&] { simulator->Publish(); }));
  EXPECT_NE(nullptr, a->published);
  EXPECT_EQ(simulator->getModelPublisher(b), b->published);
  EXPECT_EQ(nullptr, c->published);
  std::vector<int> order;
  Smp::Mdk::EntryPoint first("first", "", nullptr, [&] { order.push_back(1); });
  Smp::Mdk::EntryPoint second("second", "", nullptr,
                              [&] { order.push_back(2); });
  simulator->AddInitEntryPoint(&first);
  simulator->AddInitEntryPoint(&second);
  // Captured only to keep the progress text off the test's console; the result is dropped.
  captured([&] {
    simulator->Configure();
    simulator->Connect();
  });
  // "C" is nested, so this shows that Configure and Connect reach the whole tree. Connect also
  // leaves the simulator in Standby, the state the calls below start from.
  EXPECT_EQ(Smp::MSK_Connected, c->GetState());
  EXPECT_EQ(Smp::SSK_Standby, simulator->GetState());
  simulator->Initialise();
  // A second Initialise is allowed and runs the entry points again, in the order they were added:
  // 1, 2, 1, 2.
  simulator->Initialise();
  EXPECT_EQ((std::vector<int>{1, 2, 1, 2}), order);
  simulator->Run();
  EXPECT_EQ(Smp::SSK_Executing, simulator->GetState());
  // Refused while executing: the call logs an error and returns without throwing. After Hold the
  // simulator is in Standby again, where Store and Restore are accepted and leave the state as it
  // is.
  simulator->Store(text("ignored"));
  EXPECT_EQ(1u, log.count(voLL_Error,
                          "Simulator: Store called in the wrong state"));
  simulator->Hold();
  simulator->Store(text("x"));
  simulator->Restore(nullptr);
  EXPECT_EQ(Smp::SSK_Standby, simulator->GetState());
  simulator->Exit();
  // Entry points for initialisation are no longer accepted after Exit; again the refusal is only a
  // log entry.
  simulator->AddInitEntryPoint(&first);
  EXPECT_EQ(1u, log.count(voLL_Error, "Simulator: AddInitEntryPoint called in "
                                      "the wrong state"));
}

TEST_F(Smp2SimulatorTest, ModelsByNameAndIntoContainers) {
  buildTree();
  EXPECT_EQ(a, simulator->GetFirstModel("A"));
  // The search goes into containers, so it finds the nested "C". Names must match in case.
  EXPECT_EQ(c, simulator->GetFirstModel("C"));
  EXPECT_EQ(nullptr, simulator->GetFirstModel("c"));
  auto *e = new TestModel("E");
  // The parent must be set first, because AddModelIntoContainer looks for the named container in
  // the model's parent; "Deeper" belongs to "B". Unlike hold(), this route also gives the model a
  // publisher.
  e->SetParent(b);
  simulator->AddModelIntoContainer(e, "Deeper");
  EXPECT_EQ(e, simulator->GetFirstModel("E"));
  EXPECT_NE(nullptr, simulator->getModelPublisher(e));
  TestModel lost("F");
  // "B" has no container "None", so the model is not added and the only sign is a console message,
  // not an exception. That is why this one can live on the stack.
  lost.SetParent(b);
  EXPECT_EQ("error: parent model does not have the requested container! \n",
            captured([&] { simulator->AddModelIntoContainer(&lost, "None"); }));
  auto *top = new TestModel("G");
  top->SetParent(simulator.get());
  // With the simulator itself as parent the container name is ignored and the model becomes a
  // top-level one, where GetModel finds it.
  simulator->AddModelIntoContainer(top, "whatever");
  EXPECT_EQ(top, simulator->GetModel(text("G")));
}

TEST_F(Smp2SimulatorTest, FactoriesByImplementationAndSpecification) {
  const Smp::Uuid spec{1, 0, 0, {}}, implA{2, 0, 0, {}}, implB{3, 0, 0, {}};
  // "FA" and "FB" may share a specification, but "FC" repeats the implementation id of "FA", which
  // must be unique.
  Factory fa("FA", spec, implA), fb("FB", spec, implB), clash("FC", spec, implA);
  simulator->RegisterFactory(&fa);
  simulator->RegisterFactory(&fb);
  try {
    simulator->RegisterFactory(&clash);
    // Reached only if the clash was accepted. The try block is used instead of EXPECT_THROW so
    // that the message can be checked too.
    ADD_FAILURE() << "registered";
  } catch (const Smp::IDynamicSimulator::DuplicateUuid &e) {
    EXPECT_STREQ("Uuid of factory 'FC' already used by 'FA'", e.what());
  }
  EXPECT_EQ((Smp::FactoryCollection{&fa, &fb}), simulator->GetFactories(spec));
  // GetFactories matches specification ids only, and CreateInstance implementation ids only: the
  // call with spec further down gives null and logs an error.
  EXPECT_TRUE(simulator->GetFactories(implA).empty());
  std::unique_ptr<Smp::IComponent> made(simulator->CreateInstance(implB));
  ASSERT_NE(nullptr, made);
  EXPECT_STREQ("made", made->GetName());
  EXPECT_EQ(nullptr, simulator->CreateInstance(spec));
  EXPECT_EQ(1u, log.count(voLL_Error, "Simulator: Missing factory"));
}

TEST_F(Smp2SimulatorTest, ResolverPaths) {
  buildTree();
  auto *resolver = simulator->GetResolver();
  // The rows show that slash, backslash and exclamation mark all separate, that the first segment
  // stands for the simulator whatever its name, and that services resolve beside models. Container
  // names are not part of a path, so "/root/Subs/B" fails, and a trailing separator fails as well.
  struct Case {
    const char *path;
    Smp::IComponent *expected;
  } absolute[] = {
      {"/root/A/B", b},
      {"\\root\\A\\B", b},
      {"!root!A!B", b},
      {"/x/A/C", c},
      {"/root/Logger", simulator->GetLogger()},
      {"/", simulator.get()},
      {"/root", simulator.get()},
      {"/root/A/", nullptr},
      {"/root/Subs/B", nullptr},
      {"/root/A/B/..", a},
      {"/root/Z", nullptr},
  };
  for (const Case &c : absolute) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.expected, resolver->ResolveAbsolute(text(c.path)));
  }
  EXPECT_EQ(b, resolver->ResolveRelative(text("B"), a));
  // Relative paths start at the given component, and ".." climbs to its parent: from "B" to "A",
  // then down to "C".
  EXPECT_EQ(c, resolver->ResolveRelative(text("../C"), b));
  EXPECT_EQ(nullptr, resolver->ResolveRelative(text("B"), nullptr));
  // Drops whatever the lookups above logged, so that the total of two below is one entry for each
  // path of the wrong kind.
  log.clear();
  EXPECT_EQ(nullptr, resolver->ResolveAbsolute(text("A")));
  EXPECT_EQ(1u, log.count(voLL_Error,
                          "Resolver: relative path passed to ResolveAbsolute"));
  EXPECT_EQ(nullptr, resolver->ResolveRelative(text("/root/A"), a));
  EXPECT_EQ(2u, log.entries().size());
}

TEST_F(Smp2SimulatorTest, LogKindsBecomeCoreLevels) {
  Smp::Services::ILogger *logger = simulator->GetLogger();
  EXPECT_EQ(2, logger->GetLogMessageKind(text("Warning")));
  // An unknown name gives 0, the same number that logs at Info level below, so a misspelt kind
  // does not fail but logs as information.
  EXPECT_EQ(0, logger->GetLogMessageKind(text("warning")));
  TestModel model("M");
  struct Case {
    const Smp::IObject *sender;
    // Kinds 0 and 1 both become Info. A null sender is allowed and leaves the name before the
    // colon empty.
    int kind;
    vorn_LogLevel level;
    const char *line;
  } cases[] = {
      {&model, 2, voLL_Warning, "M: hi"},
      {nullptr, 2, voLL_Warning, ": hi"},
      {&model, 0, voLL_Info, "M: hi"},
      {&model, 1, voLL_Info, "M: hi"},
      {&model, 3, voLL_Error, "M: hi"},
      {simulator.get(), 4, voLL_Debug, "Simulator: hi"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.kind);
    log.clear();
    logger->Log(c.sender, text("hi"), c.kind);
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ(c.level, log.entries()[0].Level);
    EXPECT_EQ(c.line, log.entries()[0].Message);
    // Whatever the SMP2 sender, the core entry is attributed to the clock object; the sender
    // survives only in the message text.
    EXPECT_EQ(clock, log.entries()[0].Obj);
  }
}

TEST_F(Smp2SimulatorTest, GlobalEventsAreCoreNotifications) {
  Smp::Services::IEventManager *events = simulator->GetEventManager();
  Smp::Services::EventId id = events->GetEventId(text("Tick"));
  // Asking for the same name again returns the same id, so separate users of a name meet on one
  // event.
  EXPECT_EQ(id, events->GetEventId(text("Tick")));
  Smp::IEntryPoint *one = entry("one");
  Smp::IEntryPoint *two = entry("two");
  events->Subscribe(id, one);
  events->Subscribe(id, two);
  events->Emit(id);
  // Removes only "one", so the second emit and the core notification each add one more "two" to
  // the trace.
  events->Unsubscribe(id, one);
  events->Emit(id);
  // The same name raised by a core object reaches the subscriber too.
  vorn_notify(vorn_publishNotification("Tick", clock), nullptr);
  EXPECT_EQ((std::vector<std::string>{"one@0", "two@0", "two@0", "two@0"}),
            trace);
  // And an emitted event arrives as the core notification.
  int seen = 0;
  // The handler counts through a pointer to the local variable seen, so no event may be raised
  // under this name once the test has returned.
  vorn_subscribeNotification("Tick", nullptr, &seen,
                             [](void *arg, vorn_Object *, void *) {
                               ++*static_cast<int *>(arg);
                             });
  events->Emit(id);
  EXPECT_EQ(1, seen);
}

} // namespace
} // namespace smp2_simulator_test
