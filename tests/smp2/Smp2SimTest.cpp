//===- Smp2SimTest.cpp - Smp2Sim commands and the SMPObject bridge --------===//
//
// The sample model library and the two libraries that loading refuses are
// imported from the build tree; command errors are read back from the
// interpreter that ran the command.
//
//===----------------------------------------------------------------------===//

#include "Smp2TestSupport.h"

#include "Support/ModelCommandSupport.h"

#include "Smp2Runtime/SMPObject.h"
#include "Smp2Runtime/Smp2Sim.h"

#include "vorn/DynCallIface.h"
#include "vorn/Support/OutStream.h"

#include <dlfcn.h>

namespace {

using vorn::modeltest::invoke;
using vorn::modeltest::stringArg;

// Drives a Smp2Sim object through its commands, and the objects it exports through their
// dynamic-call interface, checking return codes, error texts, console output and log entries. The
// fixture creates the simulator object on a clock; a test then imports the sample library or adds
// test models by hand and walks them through publish, configure and connect. Export turns a
// published model into an object of its own, which the bridge tests look up, query and invoke. The
// last tests dispose of the simulator to check what stays behind in the clock and in exported
// objects.
const std::string LibDir = VORN_SMP2_LIB_DIR;

// Builds the path from the build tree's library directory: "Sample" gives LibDir +
// "/libVORNSmp2Sample.so".
std::string library(const char *name) {
  return LibDir + "/libVORNSmp2" + name + ".so";
}

/// The loader's own text for a library that cannot be opened, or that
/// lacks \p symbol.
std::string loaderText(const std::string &path, const char *symbol) {
  // Reading dlerror discards a message pending from an earlier call, so the text returned below
  // belongs to this attempt.
  dlerror();
  void *handle = dlopen(path.c_str(), RTLD_NOW);
  if (!handle)
    return dlerror();
  if (!dlsym(handle, symbol))
    return dlerror();
  // An empty result means that the library opened and has the symbol, so there is no refusal text
  // to compare with.
  return "";
}

// Type tells the reader which value member counts; the others stay zero from the value
// initialisation. Only the name pointer is stored, so the string must outlive the argument.
vorn_CmdArg integerArg(const char *name, int64_t value) {
  vorn_CmdArg arg{};
  arg.Name = name;
  arg.Type = voCOK_Int;
  arg.Integer = value;
  return arg;
}

vorn_CmdArg realArg(const char *name, double value) {
  vorn_CmdArg arg{};
  arg.Name = name;
  arg.Type = voCOK_Double;
  arg.Real = value;
  return arg;
}

class Smp2SimTest : public smp2test::SimulatorTest {
public:
  // The base fixture has already put a simulator of its own on the same clock. It is dropped so
  // that the one inside smp is the only one under test; the inherited now() and scheduler()
  // dereference that pointer and must not be used here.
  void SetUp() override {
    SimulatorTest::SetUp();
    simulator.reset();
    vorn::smp2::registerSmp2Sim();
    // The entry with a null name ends the argument list, so a further argument has to go before
    // it.
    vorn_CreateArg args[] = {{"timesource", {}}, {nullptr, {}}};
    args[0].Val.Typ = voTY_Obj;
    args[0].Val.Obj = clock;
    smp = vorn_createObject("Smp2Sim", "smp", args);
    ASSERT_NE(smp, nullptr);
    smp->LoggingFlags = vorn::eventtest::AllDebug;
  }
  // Clears the object system while the base fixture's log and other members still exist; the base
  // tear-down comes last, mirroring SetUp.
  void TearDown() override {
    vorn_objsysClear();
    SimulatorTest::TearDown();
  }

  // Needs a live smp: tests that dispose of it set the pointer to null and must not call this
  // afterwards.
  vorn::smp2::Simulator *sim() {
    return reinterpret_cast<vorn::smp2::Smp2Sim *>(smp)->simulator;
  }
  // Returns the command's status, 0 for success and -1 for a refusal; error may be null when the
  // text does not matter.
  int run(const char *command, std::vector<vorn_CmdArg> args = {},
          std::string *error = nullptr) {
    return invoke(smp, command, std::move(args), error);
  }
  // The first flush keeps earlier buffered text out of the capture, the second brings the body's
  // own text in. Standard error is not captured.
  std::string output(const std::function<void()> &body) {
    vorn::outs().flush();
    testing::internal::CaptureStdout();
    body();
    vorn::outs().flush();
    return testing::internal::GetCapturedStdout();
  }
  /// The sample imported and walked; probe exported as "probe".
  vorn_Object *exportProbe() {
    std::string path = library("Sample");
    output([&] {
      EXPECT_EQ(0, run("import", {vorn::modeltest::pathArg("path", path.c_str())}));
      // The order is fixed, because each phase acts only on models that the previous one left in
      // its entry state. Export comes last since it refuses an unpublished model.
      for (const char *phase : {"publish", "configure", "connect"})
        EXPECT_EQ(0, run(phase));
      EXPECT_EQ(0, run("export", {stringArg("path", "probe"),
                                  stringArg("name", "probe")}));
    });
    vorn_Object *probe = vorn_objectForName("probe");
    EXPECT_NE(probe, nullptr);
    return probe;
  }
  const DynCallIface *dyn(vorn_Object *object) {
    return static_cast<const DynCallIface *>(
        vorn_getInterface(object, VORN_DYNCALL_IFACE_NAME, 0));
  }
  // Takes the 32-bit member of the returned value without looking at its kind, so it suits fields
  // of that type only. The object must have a published model.
  Smp::Int64 field(vorn_Object *object, const char *name) {
    auto *record = reinterpret_cast<vorn::smp2::SMPObject *>(object);
    Smp::AnySimple value =
        record->publishedModel->GetFieldValue(const_cast<char *>(name));
    return value.value.int32Value;
  }

  vorn_Object *smp = nullptr;
};

TEST_F(Smp2SimTest, EveryCommandIsThere) {
  vorn_Class *cls = vorn_classForName("Smp2Sim");
  const char *commands[] = {
      "log", "print-tree", "print-types", "print-factories", "print-models",
      "instantiate-component", "show-sim-model", "show-field-value",
      "set-field-value", "publish-sim-model", "export", "configure-sim-model",
      "connect-sim-model", "import", "publish", "configure", "connect", "init",
      "trace-field-link", "load-assembly", "load-schedule",
      "invoke-entry-point", "sample-value", "open-sample-csv",
      "close-sample-csv", "print-task", "print-events"};
  for (const char *command : commands)
    EXPECT_NE(nullptr, vorn_classGetCmd(cls, command)) << command;
  vorn_Propval frequency = vorn_readValue(smp, "sampleFreq", 0);
  EXPECT_EQ(voTY_Double, frequency.Typ);
  EXPECT_EQ(1.0, frequency.d);
  // A required parameter is checked before any body runs.
  EXPECT_EQ(-1, run("log", {stringArg("message", "hi")}));
}

TEST_F(Smp2SimTest, ImportRefusalsKeepTheEarlierLibraries) {
  std::string sample = library("Sample");
  std::string noFinalise = library("NoFinalise");
  std::string missing = LibDir + "/missing.so";
  std::string notALibrary = std::string(VORN_SMP2_SCRIPT_DIR) + "/tree.vorn";
  // A fatal assertion inside the lambda leaves only the lambda; the test itself goes on to compare
  // the output.
  std::string loaded = output(
      [&] { ASSERT_EQ(0, run("import", {vorn::modeltest::pathArg("path", sample.c_str())})); });
  EXPECT_EQ("sample: Initialise 1\n", loaded);
  // The loader's messages are computed at run time because their wording depends on the platform;
  // only the failed initialisation has a fixed text of the runtime's own.
  struct Case {
    std::string path;
    std::string message;
  } cases[] = {
      {noFinalise, loaderText(noFinalise, "Finalise")},
      {library("InitFails"), "smp plugin init failed"},
      {missing, loaderText(missing, "Initialise")},
      {notALibrary, loaderText(notALibrary, "Initialise")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    // An empty text would mean that the loader accepts the library, and the case would then prove
    // nothing.
    ASSERT_FALSE(c.message.empty());
    std::string error;
    std::string printed = output([&] {
      EXPECT_EQ(-1, run("import", {vorn::modeltest::pathArg("path", c.path.c_str())}, &error));
    });
    EXPECT_EQ(c.message, error);
    EXPECT_EQ("", printed); // in particular no Initialise of NoFinalise
  }
  // The board came with the first import, so finding it shows that four refusals did not remove
  // it.
  EXPECT_NE(nullptr, sim()->GetModel(const_cast<char *>("board")));
}

TEST_F(Smp2SimTest, PhaseCommandsRunEachModelOnceInItsEntryState) {
  auto *top = new smp2test::TestModel("top", {"Subs"});
  auto *inner = new smp2test::TestModel("inner");
  top->hold(0, inner);
  sim()->AddModel(top);
  // Being held by top does not give inner a receiver, so it is set explicitly. The model lone
  // below is held the same way without this call and cannot be published.
  sim()->setPublisher(inner);
  // Configure before publish finds no model in its Publishing state.
  EXPECT_EQ(0, run("configure"));
  EXPECT_EQ(Smp::MSK_Created, top->GetState());
  // A composite past the entry state is left, its children still walked.
  top->state = Smp::MSK_Configured;
  EXPECT_EQ(0, run("publish"));
  // The repeat must change nothing: after the first run inner is in Publishing, no longer in
  // Created, so its count stays at 1.
  EXPECT_EQ(0, run("publish"));
  EXPECT_EQ(0, top->publishCount);
  EXPECT_EQ(1, inner->publishCount);
  EXPECT_EQ(sim()->getModelPublisher(inner), inner->published);
  // Only inner moves here, from Publishing to Configured, as top was put there by hand. Connect
  // then finds both in its entry state.
  EXPECT_EQ(0, run("configure"));
  EXPECT_EQ(0, run("connect"));
  EXPECT_EQ(Smp::MSK_Connected, top->GetState());
  EXPECT_EQ(Smp::MSK_Connected, inner->GetState());
  // The model phases leave the simulator's own state where it was.
  EXPECT_EQ(Smp::SSK_Building, sim()->GetState());
  // A model without a receiver is reported and the walk goes on.
  auto *lone = new smp2test::TestModel("lone");
  auto *after = new smp2test::TestModel("after");
  top->hold(0, lone);
  sim()->AddModel(after);
  // The exact output shows that lone is the only model reported, and the count below that the walk
  // reached the model after it.
  EXPECT_EQ("Can not publish model lone\n", output([&] { run("publish"); }));
  EXPECT_EQ(1, after->publishCount);
}

TEST_F(Smp2SimTest, LogAndTraceFieldLink) {
  EXPECT_EQ(0, run("log", {stringArg("message", "hi"), integerArg("level", 2)}));
  EXPECT_EQ(1u, log.count(voLL_Warning, "Simulator: hi"));
  EXPECT_EQ(smp, log.entries().back().Obj);
  // Level 2 gave a warning above; 9 lies beyond the known levels and is logged as fatal instead of
  // being refused.
  EXPECT_EQ(0, run("log", {stringArg("message", "odd"), integerArg("level", 9)}));
  EXPECT_EQ(1u, log.count(voLL_Fatal, "Simulator: odd"));
  std::string error;
  EXPECT_EQ(-1, run("trace-field-link", {stringArg("link-id", "l7")}, &error));
  EXPECT_EQ("Invalid link id 'l7'", error);
  // A link without models is refused and stays unknown.
  output([&] {
    EXPECT_FALSE(sim()->addFieldLink("", "l7", nullptr, "a", nullptr, "b"));
  });
  EXPECT_EQ(nullptr, sim()->getFieldLink("l7"));
}

TEST_F(Smp2SimTest, ExportRefusals) {
  std::string path = library("Sample");
  std::string error;
  output([&] {
    run("import", {vorn::modeltest::pathArg("path", path.c_str())});
    // The library is imported but nothing is published yet, so the model is found and still
    // refused.
    EXPECT_EQ(-1, run("export", {stringArg("path", "board"),
                                 stringArg("name", "early")},
                      &error));
    EXPECT_EQ("Publish the model first!", error);
    run("publish");
  });
  // A model in the board's container that no one gave a receiver.
  auto *stray = new smp2test::TestModel("stray");
  // The state is set by hand to that of a published model, so what stray lacks is the receiver
  // alone.
  stray->state = Smp::MSK_Publishing;
  auto *board = dynamic_cast<Smp::IComposite *>(
      sim()->GetModel(const_cast<char *>("board")));
  dynamic_cast<Smp::Management::IManagedContainer *>(
      board->GetContainer(const_cast<char *>("Models")))
      ->AddComponent(stray);
  // Each row fails for a different reason, except that a service path counts as no model, just
  // like an unknown path. The name clk0 is held by the fixture's clock.
  struct Case {
    const char *path;
    const char *name;
    std::string message;
  } cases[] = {
      {"nosuch", "x", "Model not found"},
      {"/Simulator/Logger", "x", "Model not found"},
      {"stray", "x", "PublishedModel is not set"},
      {"probe", "clk0", "the name 'clk0' is taken already"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(-1, run("export", {stringArg("path", c.path),
                                 stringArg("name", c.name)},
                      &error));
    EXPECT_EQ(c.message, error);
  }
  // Three of the refused exports asked for this name, so a refusal must not leave a registered
  // object behind.
  EXPECT_EQ(nullptr, vorn_objectForName("x"));
  // The absolute path and the bare name reach the same model, and a model may be exported more
  // than once: both objects point to one publishedModel.
  EXPECT_EQ(0, run("export", {stringArg("path", "/Simulator/board/probe"),
                              stringArg("name", "p1")}));
  EXPECT_EQ(0, run("export", {stringArg("path", "probe"),
                              stringArg("name", "p2")}));
  auto *p1 = reinterpret_cast<vorn::smp2::SMPObject *>(vorn_objectForName("p1"));
  auto *p2 = reinterpret_cast<vorn::smp2::SMPObject *>(vorn_objectForName("p2"));
  ASSERT_TRUE(p1 && p2);
  EXPECT_EQ(p1->publishedModel, p2->publishedModel);
  // The object keeps the model's own name, not the name it was exported under.
  EXPECT_EQ("probe", *p1->modelName);
  // The board's container does not own it, and nothing reads it again.
  delete stray;
}

TEST_F(Smp2SimTest, BridgeLooksUpOperationsAndParameterTypes) {
  vorn_Object *probe = exportProbe();
  const DynCallIface *iface = dyn(probe);
  ASSERT_NE(iface, nullptr);
  // Operations such as setMailbox and entry points such as period are both found; an unknown name
  // or a null object gives 0 rather than an error.
  EXPECT_EQ(1, iface->findCommand(probe, "setMailbox"));
  EXPECT_EQ(1, iface->findCommand(probe, "period"));
  EXPECT_EQ(0, iface->findCommand(probe, "nosuch"));
  EXPECT_EQ(0, iface->findCommand(nullptr, "setMailbox"));
  // Integer parameters are reported as 64-bit whatever their declared width: offset is an Int32,
  // as the wrong-type message in the next test shows, yet its row expects voTY_I64.
  struct Case {
    const char *operation;
    const char *parameter;
    vorn_Type type;
  } cases[] = {
      {"scale", "factor", voTY_Double}, {"scale", "offset", voTY_I64},
      {"setMailbox", "address", voTY_I64}, {"scale", "nosuch", voTY_Invalid},
      {"nosuch", "factor", voTY_Invalid},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.parameter);
    EXPECT_EQ(c.type, iface->getArgs(probe, c.operation, c.parameter));
  }
  log.clear();
  EXPECT_EQ(voTY_Invalid, iface->getArgs(probe, "getCount", "x"));
  // Asked twice on purpose: the error is logged for each query, giving a count of 2.
  EXPECT_EQ(voTY_Invalid, iface->getArgs(probe, "getCount", "x"));
  EXPECT_EQ(2u, log.count(voLL_Error, "Command doesn't have parameters"));
}

TEST_F(Smp2SimTest, BridgeInvokesWithConvertedArguments) {
  vorn_Object *probe = exportProbe();
  const DynCallIface *iface = dyn(probe);
  // The count is checked first, then each parameter is looked up by name. One argument for two
  // parameters fails the first check; gain and shift pass it but leave factor without a value.
  struct Refusal {
    std::vector<vorn_CmdArg> args;
    const char *message;
  } refusals[] = {
      {{realArg("factor", 2.0)},
       "Wrong number of parameters: '2' expected, '1' received"},
      {{realArg("gain", 2.0), integerArg("shift", 1)},
       "Parameter 'factor' value was not found"},
  };
  for (Refusal &r : refusals) {
    SCOPED_TRACE(r.message);
    log.clear();
    vorn_Propval result = iface->invokeCommand(probe, "scale", int(r.args.size()),
                                               r.args.data());
    EXPECT_EQ(voTY_Invalid, result.Typ);
    EXPECT_EQ(1u, log.count(voLL_Error, r.message));
    EXPECT_EQ(0, field(probe, "factorKind")); // never invoked
  }
  // An integer for a real arrives as Int64; a real for an integer as None,
  // with the wrong-type error, and the operation still runs.
  std::vector<vorn_CmdArg> args = {integerArg("factor", 2),
                                   realArg("offset", 1.5)};
  log.clear();
  vorn_Propval result;
  std::string printed = output(
      [&] { result = iface->invokeCommand(probe, "scale", 2, args.data()); });
  EXPECT_EQ(1u, log.count(voLL_Error,
                          "Received value has a wrong type! 'Int32' is expected."));
  EXPECT_EQ(Smp::ST_Int64, field(probe, "factorKind"));
  EXPECT_EQ(Smp::ST_None, field(probe, "offsetKind"));
  EXPECT_EQ(voTY_Double, result.Typ);
  EXPECT_DOUBLE_EQ(2.0, result.d);
  EXPECT_EQ("res = 2.000000\n", printed);
  // Entry points run only without arguments.
  Smp::Int64 periods = field(probe, "periods");
  iface->invokeCommand(probe, "period", 1, args.data());
  EXPECT_EQ(1u, log.count(voLL_Error, "Operation is not found"));
  EXPECT_EQ(periods, field(probe, "periods"));
  iface->invokeCommand(probe, "period", 0, nullptr);
  EXPECT_EQ(periods + 1, field(probe, "periods"));
}

TEST_F(Smp2SimTest, AnObjectWithoutModelOffersNothing) {
  vorn_Object *bare = vorn_createObject("SMPObject", "bare", nullptr);
  ASSERT_NE(bare, nullptr);
  const DynCallIface *iface = dyn(bare);
  EXPECT_EQ(0, iface->findCommand(bare, "setMailbox"));
  EXPECT_EQ(voTY_Invalid, iface->getArgs(bare, "setMailbox", "address"));
  // One entry after two calls: findCommand and getArgs both find no model, but only one of them
  // logs it.
  EXPECT_EQ(1u, log.count(voLL_Error, "Smp object is not fully configured"));
  EXPECT_EQ(voTY_Invalid, iface->invokeCommand(bare, "setMailbox", 0, nullptr).Typ);
  // The expected text ends in a space here, unlike the one for an entry point called with an
  // argument.
  EXPECT_EQ(1u, log.count(voLL_Error, "Operation is not found "));
}

TEST_F(Smp2SimTest, DisposalLeavesNoEventBehind) {
  exportProbe();
  // Makes sure there are queued events for the disposal to remove; with an empty queue the final
  // advance would test nothing.
  EXPECT_FALSE(sim()->getScheduler()->TimeEventsQueueEmpty());
  std::string printed = output([&] { vorn_disposeObject(smp); });
  smp = nullptr;
  // Both models must be gone before Finalise, since their destructors are code of the library
  // being shut down.
  EXPECT_EQ("sample: probe deleted\nsample: board deleted\n"
            "sample: Finalise 1\n",
            printed);
  // Ten million cycles are 10 ms at 1 GHz. An event still queued on the clock would fire now and
  // reach into the disposed simulator.
  advance(10000000);
}

TEST_F(Smp2SimTest, ExportedObjectsOutliveTheirSimulatorHarmlessly) {
  vorn_Object *probe = exportProbe();
  output([&] { vorn_disposeObject(smp); });
  smp = nullptr;
  const DynCallIface *iface = dyn(probe);
  // The object is still registered, but answers like one that never had a model: nothing found,
  // invalid types, and no call into the deleted probe.
  EXPECT_EQ(0, iface->findCommand(probe, "getCount"));
  EXPECT_EQ(voTY_Invalid, iface->getArgs(probe, "scale", "factor"));
  EXPECT_EQ(voTY_Invalid, iface->invokeCommand(probe, "getCount", 0, nullptr).Typ);
  EXPECT_EQ(1u, log.count(voLL_Error, "Operation is not found "));
}

} // namespace
