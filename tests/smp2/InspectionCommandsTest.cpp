//===- InspectionCommandsTest.cpp - Looking into and acting on models -----===//

#include "Smp2SimFixture.h"

namespace inspection_commands_test {
namespace {

// Sends the inspection commands to a board that holds a probe and a monitor, and compares status,
// error and printed text. Loading the assembly in SetUp leaves its models connected, so tests of
// the earlier phases make a model of their own with instantiate-component. Several outputs are
// compared whole, including their blanks, so a change in the layout of a print shows up here.
const char *const Assembly =
    "<Assembly:Assembly><Model xlink:title=\"board\"/>"
    "<Implementation>5a3e0001-0001-4000-8000-000000000103</Implementation>"
    "<ModelInstance Id=\"probe\" Name=\"probe\">"
    "<Implementation>5a3e0001-0001-4000-8000-000000000104</Implementation>"
    "<Container xlink:title=\"Models\"/></ModelInstance>"
    "<ModelInstance Id=\"monitor\" Name=\"monitor\">"
    "<Implementation>5a3e0001-0001-4000-8000-000000000105</Implementation>"
    "<Container xlink:title=\"Models\"/></ModelInstance>"
    "</Assembly:Assembly>";
// The same implementation as the probe in the assembly, so that a second one can be made by
// command.
const char *const ProbeUuid = "5a3e0001-0001-4000-8000-000000000104";

class Smp2InspectionTest : public smp2test::Smp2SimFixture {
protected:
  // Runs the base SetUp before the first command. If the load fails, the assertion ends SetUp and
  // the test body is skipped.
  void SetUp() override {
    Smp2SimFixture::SetUp();
    Outcome loaded =
        command("load-assembly", {{"path", document("a.xml", Assembly)}});
    ASSERT_EQ(0, loaded.status) << loaded.error;
  }
};

// An empty error in a row means that the command succeeds: show-field-value on an unknown field
// returns 0 and just prints a message. The phase commands are refused because the loaded probe is
// already connected.
TEST_F(Smp2InspectionTest, FieldCommandFailures) {
  struct Case {
    const char *command;
    const char *path;
    const char *error;
    const char *printed;
  } cases[] = {
      {"show-field-value", ".count", "Check simulation tree path", ""},
      {"show-field-value", "nobody.count",
       "Can't find a model with name 'nobody'", ""},
      {"show-field-value", "probe.1+", "Wrong path", nullptr},
      {"show-field-value", "probe.missing", "",
       "Can not find field with the name missing\n"},
      {"show-sim-model", "", "Check simulation tree path", ""},
      {"show-sim-model", "nobody", "model not found", ""},
      {"set-field-value", "probe", "Can set only simple type values", ""},
      {"set-field-value", "nobody.count", "Can't set the value",
       "Can't find a model with name nobody\n"},
      {"set-field-value", ".count", "Can't set the value", ""},
      {"set-field-value", "probe.count", "Can't set the value",
       "New value has wrong format \n"},
      {"set-field-value", "probe.missing", "Can't set the value",
       "Can not find field with the name missing\n"},
      {"publish-sim-model", "probe",
       "Can't publish a model that is not in MSK_Created state", ""},
      {"configure-sim-model", "probe",
       "Can't configure a model that is not in MSK_Publishing state", ""},
      {"connect-sim-model", "probe",
       "Can't connect a model that is not in MSK_Configured state", ""},
      {"publish-sim-model", "nobody", "model not found", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.path);
    // The value abc is added for set-field-value alone. It is no number, so probe.count resolves
    // and then fails on the format.
    std::vector<std::pair<const char *, std::string>> args = {{"path", c.path}};
    if (std::string(c.command) == "set-field-value")
      args.push_back({"value", "abc"});
    Outcome outcome = command(c.command, args);
    EXPECT_EQ(*c.error ? -1 : 0, outcome.status);
    EXPECT_EQ(c.error, outcome.error);
    // Null skips the comparison of the output; an empty text demands that nothing was printed.
    if (c.printed) {
      EXPECT_EQ(c.printed, outcome.printed);
    }
  }
}

TEST_F(Smp2InspectionTest, ShowAndSetFields) {
  EXPECT_EQ(0, command("set-field-value",
                       {{"path", "probe.count"}, {"value", "0x21"}})
                   .status);
  Outcome shown = command("show-field-value", {{"path", "probe.count"}});
  // Hexadecimal input is shown in decimal: 0x21 is 33.
  EXPECT_EQ("count:Int32 = 33\n", shown.printed);
  // A path without a field shows the whole model, just as show-sim-model does.
  EXPECT_EQ(command("show-sim-model", {{"path", "monitor"}}).printed,
            command("show-field-value", {{"path", "monitor"}}).printed);
  Outcome model =
      command("show-sim-model", {{"path", "/Simulator/board/monitor"}});
  // The full path /Simulator/board/monitor is shown without its first part. A structure is printed
  // over several lines with its members indented, an array on one line.
  EXPECT_EQ("board/monitor\nModel state: MSK_Connected\n \n"
            " ------- Published fields ------- \n"
            "counters:ProbeCounters = \n { \n"
            "    periods:Int32 = 4\n    interrupts:Int32 = 5\n } \n"
            "history:[UInt32; 3] =  [1; 2; 3] \n"
            "input:UInt32 = 0\n",
            model.printed);
  struct Case {
    const char *path;
    const char *printed;
  } fields[] = {
      {"monitor.history[2]", "history:UInt32 = 3\n"},
      {"monitor.counters.interrupts", "interrupts:Int32 = 5\n"},
      {"monitor.history", "history:[UInt32; 3] =  [1; 2; 3] \n"},
      {"monitor.history[3]", "Index is out of bounds \n"
                             "Can not find field with the name history[3]\n"},
  };
  for (const Case &c : fields)
    EXPECT_EQ(c.printed,
              command("show-field-value", {{"path", c.path}}).printed)
        << c.path;
}

// Takes a fresh model through publish, configure and connect in that order; the refusals in
// FieldCommandFailures show that each of these steps accepts just one state. Entry points can be
// found once the model is published, and before that the command names the missing publication.
TEST_F(Smp2InspectionTest, ModelsThroughTheirPhasesOneAtATime) {
  Outcome made = command("instantiate-component",
                         {{"uuid", ProbeUuid}, {"name", "spare"}});
  ASSERT_EQ(0, made.status) << made.error;
  EXPECT_EQ(
      "model is not published",
      command("invoke-entry-point", {{"model", "spare"}, {"name", "kick"}})
          .error);
  // Before publication there is no list of fields, so the output ends after the state.
  EXPECT_EQ("Simulator/spare\nModel state: MSK_Created\n",
            command("show-sim-model", {{"path", "spare"}}).printed);
  EXPECT_EQ(0, command("publish-sim-model", {{"path", "spare"}}).status);
  EXPECT_EQ(0, command("configure-sim-model", {{"path", "spare"}}).status);
  EXPECT_EQ(0, command("connect-sim-model", {{"path", "spare"}}).status);
  EXPECT_EQ(
      "Publisher does not have an EP: 'none'",
      command("invoke-entry-point", {{"model", "spare"}, {"name", "none"}})
          .error);
  // Runs the entry point at once, without simulated time passing. This one call is the 1 that
  // periods shows further down.
  EXPECT_EQ(
      0, command("invoke-entry-point", {{"model", "spare"}, {"name", "sample"}})
             .status);
  // A model that publishes no entry points runs nothing and says so.
  Outcome none =
      command("invoke-entry-point", {{"model", "monitor"}, {"name", "sample"}});
  EXPECT_EQ(-1, none.status);
  EXPECT_EQ("model 'monitor' has no entry points", none.error);
  EXPECT_EQ("periods:Int32 = 1\n",
            command("show-field-value", {{"path", "spare.periods"}}).printed);
  // Lists the top level: probe and monitor are held by board and do not appear.
  EXPECT_EQ("board\nspare\n", command("print-models").printed);

  // Three reasons in turn: text that is no key, a well-formed key without a factory, and a good
  // key with a name already taken. The last one needs the spare model made above.
  struct Refusal {
    const char *uuid;
    const char *error;
  } refusals[] = {
      {"not-a-uuid", "bad uuid"},
      {"5a3e0001-0001-4000-8000-0000000009ff", "factory not found"},
      {ProbeUuid, "Name 'spare' is already used by another object"},
  };
  for (const Refusal &r : refusals) {
    Outcome outcome =
        command("instantiate-component", {{"uuid", r.uuid}, {"name", "spare"}});
    EXPECT_EQ(-1, outcome.status);
    // A part of the error is enough here, as the message may hold more than the reason.
    EXPECT_NE(std::string::npos, outcome.error.find(r.error)) << outcome.error;
  }
}

TEST_F(Smp2InspectionTest, TypesFactoriesAndEvents) {
  std::string types = command("print-types").printed;
  EXPECT_NE(std::string::npos,
            types.find("5a3e0001-0001-4000-8000-000000000005: Monitor\n"));
  // Sorted by name.
  EXPECT_LT(types.find(": Monitor\n"), types.find(": Probe\n"));
  std::string factories = command("print-factories").printed;
  EXPECT_NE(std::string::npos,
            factories.find(std::string(ProbeUuid) + ": ProbeFactory\n"));
  // No schedule was loaded and no time has passed. The single event is the probe's own, first due
  // at 1000000 ns and repeated every 1000000 ns, which is 1 ms.
  Outcome events = command("print-events");
  EXPECT_EQ("Currently scheduled: \n\tEvent: 0 time: 1000000\nEvent List: \n"
            "\tEvent: 0 entry-point: period descheduled: 0 cycle-time: "
            "1000000\n",
            events.printed);
}

} // namespace
} // namespace inspection_commands_test
