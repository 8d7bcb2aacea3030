//===- AssemblyLoaderTest.cpp - Model trees from assembly documents -------===//

#include "Smp2SimFixture.h"

#include "Smp2Runtime/AssemblyLoader.h"
#include "Smp2Runtime/FieldPath.h"

#include "Smp/IAggregate.h"

namespace {

// Builds small assembly documents as text, loads them with the "load-assembly" command and checks
// the status, the error, the printed lines and the models, links and field values left in the
// simulator. The text helpers nest: link and value fragments go into instance(), instances into
// assembly(), and load() turns the whole into a document whose path the command gets. Loaded
// models and their ids stay in the simulator between loads. Tests that loop over cases therefore
// rebuild it for each row, while others load twice on purpose to see how two assemblies meet.
const char *const Head =
    "<?xml version=\"1.0\"?>\n"
    "<Assembly:Assembly xmlns:xlink=\"x\" xmlns:xsi=\"s\">\n";
// The default root of assembly(). It spells out the same uuid as BoardUuid, so the two have to
// change together.
const char *const BoardRoot =
    "<Model xlink:title=\"board\"/>"
    "<Implementation>5a3e0001-0001-4000-8000-000000000103</Implementation>\n";
// These three uuids must have registered factories, or every load that names them fails. The
// bad-document cases rely on the opposite: the uuids ending in 9ff and 9fe must stay unregistered.
const char *const ProbeUuid = "5a3e0001-0001-4000-8000-000000000104";
const char *const MonitorUuid = "5a3e0001-0001-4000-8000-000000000105";
const char *const BoardUuid = "5a3e0001-0001-4000-8000-000000000103";

// The body lands inside the element after its container, so it can hold nested instances, links or
// field values alike. The arguments are pasted in unescaped and must already be valid XML text.
std::string instance(const std::string &id, const std::string &name,
                     const std::string &uuid, const std::string &body = "",
                     const std::string &container = "Models") {
  std::string text = "<ModelInstance Id=\"" + id + "\" Name=\"" + name +
                     "\"><Implementation>" + uuid + "</Implementation>";
  // An empty container name leaves the whole element out instead of writing an empty title. The
  // depth-first test uses this to get an instance that the loader drops.
  if (!container.empty())
    text += "<Container xlink:title=\"" + container + "\"/>";
  return text + body + "</ModelInstance>\n";
}

// The root text comes before the instances and has to bring both the Model and the Implementation
// element, because nothing else supplies them.
std::string assembly(const std::string &body,
                     const std::string &root = BoardRoot) {
  return Head + root + body + "</Assembly:Assembly>\n";
}

// Resolves only in a document that also holds an instance with the id "probe". Used without one,
// it becomes the "provider of no instance" case.
const std::string InterfaceLink =
    "<Link xsi:type=\"Assembly:InterfaceLink\"><Reference "
    "xlink:title=\"Probe\"/>"
    "<Provider xlink:href=\"#probe\"/></Link>";
// The source goes into the href as given, so that callers can try "#nobody", "probe" and
// "a.xml#probe". The id is fixed at "link1", the key under which the tests ask the simulator for
// the link.
std::string fieldLink(const std::string &source) {
  return "<Link xsi:type=\"Assembly:FieldLink\" Id=\"link1\" Name=\"l\">"
         "<Source xlink:href=\"" +
         source +
         "\"/><Output xlink:title=\"value\"/><Input xlink:title=\"input\"/>"
         "</Link>";
}

class Smp2AssemblyLoaderTest : public smp2test::Smp2SimFixture {
protected:
  // A test that loads a second assembly passes another file name, which keeps its two documents
  // apart.
  Outcome load(const std::string &text, const char *name = "a.asm.xml") {
    return command("load-assembly", {{"path", document(name, text)}});
  }
  // Null means either that the id is unknown or that its component is no model; the cast does not
  // tell the two apart.
  Smp::IModel *byId(const char *id) {
    return dynamic_cast<Smp::IModel *>(sim()->getComponentByXMLId(id));
  }
};

// The rows follow the load from the outside in: the root element, its implementation, the creation
// of the root and of a child, and last the ends of the links.
TEST_F(Smp2AssemblyLoaderTest, BadDocumentsFailWithTheirMessage) {
  struct Case {
    const char *what;
    std::string text;
    // Compared as a whole, not searched for, so a change in the wording of a message shows up
    // here.
    std::string error;
  } cases[] = {
      {"other root", "<Other><Model xlink:title=\"b\"/></Other>",
       "Assembly:Assembly/Model does not exist"},
      {"no implementation",
       std::string(Head) + "<Model xlink:title=\"b\"/></Assembly:Assembly>",
       "Assembly:Assembly/Implementation does not exist"},
      {"empty name",
       assembly("", std::string("<Model xlink:title=\"\"/><Implementation>") +
                        BoardUuid + "</Implementation>"),
       std::string("Could not create '' with '") + BoardUuid + "'"},
      {"unknown implementation",
       assembly("", "<Model xlink:title=\"b\"/><Implementation>"
                    "5a3e0001-0001-4000-8000-0000000009ff</Implementation>"),
       "Could not create 'b' with '5a3e0001-0001-4000-8000-0000000009ff'"},
      {"unknown child implementation",
       assembly(instance("x", "xname", "5a3e0001-0001-4000-8000-0000000009fe")),
       "Could not create 'xname' with '5a3e0001-0001-4000-8000-0000000009fe'"},
      {"provider of no instance",
       assembly(instance("monitor", "monitor", MonitorUuid, InterfaceLink)),
       "Provider '#probe' names no model instance of this assembly"},
      {"source of no instance",
       assembly(
           instance("monitor", "monitor", MonitorUuid, fieldLink("#nobody"))),
       "Source '#nobody' names no model instance of this assembly"},
      {"source with a file name",
       assembly(instance("probe", "probe", ProbeUuid) +
                instance("monitor", "monitor", MonitorUuid,
                         fieldLink("a.xml#probe"))),
       "Source 'a.xml#probe' names no model instance of this assembly"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Each document on a fresh simulator: a failed load leaves its root.
    TearDown();
    // The test framework has already called SetUp once before the body and calls TearDown once
    // after it. The pair in this order closes the previous simulator and opens the next, which
    // keeps the calls balanced.
    SetUp();
    Outcome outcome = load(c.text);
    EXPECT_EQ(-1, outcome.status);
    EXPECT_EQ(c.error, outcome.error);
  }
}

// Two kinds of failure are told apart: a file that cannot be opened is named in quotes, while a
// syntax error is given as path, line and column before the parser's text.
TEST_F(Smp2AssemblyLoaderTest, UnreadableDocumentsNameTheFileAndThePlace) {
  Outcome missing =
      command("load-assembly", {{"path", "/nonexistent/board.asm.xml"}});
  EXPECT_EQ(-1, missing.status);
  EXPECT_EQ("could not open '/nonexistent/board.asm.xml'", missing.error);
  // The slash of the second line's empty element has no '>': the parser
  // stops at the line end after it, line 2, column 26.
  std::string path = document("cut.asm.xml", "<Assembly:Assembly>\n"
                                             "  <Model xlink:title=\"b\"/\n");
  Outcome cut = command("load-assembly", {{"path", path}});
  EXPECT_EQ(-1, cut.status);
  EXPECT_EQ(path + ":2:26: Error parsing start element tag", cut.error);
  EXPECT_EQ(nullptr, sim()->getComponentByXMLId("b"));
}

TEST_F(Smp2AssemblyLoaderTest, ModelsAreCreatedDepthFirstBeforePublishing) {
  // "inner" is itself a board because its children need a parent that can hold them. "lost" has no
  // container and is dropped, and "under" goes with it although its own description is complete.
  std::string inner =
      instance("inner", "inner", BoardUuid,
               instance("deep", "deep", ProbeUuid) +
                   instance("lost", "lost", BoardUuid,
                            instance("under", "under", ProbeUuid), ""));
  Outcome outcome =
      load(assembly(instance("probe", "probe", ProbeUuid) + inner +
                    instance("monitor", "monitor", MonitorUuid)));
  ASSERT_EQ(0, outcome.status) << outcome.error;
  // A find result of 0 means that the output begins with this text. "deep" standing before
  // "monitor" is what shows the depth-first order, and "Publishing Models" after both shows that
  // the tree is complete before any model is published.
  EXPECT_EQ(0u,
            outcome.printed.find("Created model: board\nCreated model: probe\n"
                                 "Created model: inner\nCreated model: deep\n"
                                 "Created model: monitor\nPublishing Models\n"))
      << outcome.printed;
  // Searched for on its own, since the run of lines above leaves no room for it between the
  // created models.
  EXPECT_NE(std::string::npos,
            outcome.printed.find(
                "Empty container name for child node is not allowed\n"));
  EXPECT_EQ(nullptr, byId("lost"));
  EXPECT_EQ(nullptr, byId("under"));
  ASSERT_NE(nullptr, byId("deep"));
  // Connected is the state after publishing and configuring, so the load command has taken the
  // nested model through all phases before it returns.
  EXPECT_EQ(Smp::MSK_Connected, byId("deep")->GetState());
  EXPECT_EQ(std::string("inner"), byId("deep")->GetParent()->GetName());
  // A lookup by id ignores a file name before the '#'. A link's Source is stricter: 'a.xml#probe'
  // is refused there.
  EXPECT_EQ(byId("deep"), byId("file.asm.xml#deep"));
}

// A value that cannot be set is only reported, unlike a link end that names no instance, which
// fails the load.
TEST_F(Smp2AssemblyLoaderTest, AValueThatCannotBeSetNamesItsFieldAndInstance) {
  struct Case {
    const char *what;
    // The first row's misspelling is the point of the case; correcting it would turn the row into
    // a valid assignment.
    const char *field;
    const char *value;
  } cases[] = {
      {"misspelt field", "mailboxAdress", "0x40100000"},
      {"text no number reads", "mailboxAddress", "zz"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    std::string value = std::string("<FieldValue><Field xlink:title=\"") +
                        c.field + "\"/><Value><Value>" + c.value +
                        "</Value></Value></FieldValue>";
    Outcome outcome =
        load(assembly(instance("probe", "probe", ProbeUuid, value)));
    // The load goes on with the field at its default.
    ASSERT_EQ(0, outcome.status) << outcome.error;
    EXPECT_NE(std::string::npos,
              outcome.printed.find(std::string("FieldValue ") + c.field +
                                   " of probe not set\n"))
        << outcome.printed;
    // Both rows read the correctly spelt field. Its default is 0, so a value that got through by
    // mistake, such as 0x40100000, would show.
    EXPECT_EQ(0u, sim()->getModelPublisher(byId("probe"))
                      ->getFieldValue("mailboxAddress", 0, 0, nullptr)
                      .value.uInt32Value);
  }
}

TEST_F(Smp2AssemblyLoaderTest, LinksAndValuesAreApplied) {
  // Two complete values and two incomplete ones. The third has no Value element at all and the
  // fourth has an empty one; each gets a message of its own, checked below, and neither stops the
  // load.
  std::string values =
      "<FieldValue><Field xlink:title=\"mailboxAddress\"/><Value><Value>"
      "0x40100000</Value></Value></FieldValue>"
      "<FieldValue><Field xlink:title=\"selfSchedule\"/><Value><Value>false"
      "</Value></Value></FieldValue>"
      "<FieldValue><Field xlink:title=\"count\"/></FieldValue>"
      "<FieldValue><Field xlink:title=\"count\"/><Value/></FieldValue>";
  // The field link names its source as "probe" without a '#', which must resolve like "#probe".
  // The EventLink is of a kind that this test expects nothing from except that the load still
  // succeeds.
  Outcome outcome =
      load(assembly(instance("probe", "probe", ProbeUuid, values) +
                    instance("monitor", "monitor", MonitorUuid,
                             InterfaceLink + fieldLink("probe") +
                                 "<Link xsi:type=\"Assembly:EventLink\"/>")));
  ASSERT_EQ(0, outcome.status) << outcome.error;
  EXPECT_NE(std::string::npos,
            outcome.printed.find("Field or Value node is empty! \n"));
  EXPECT_NE(std::string::npos, outcome.printed.find("ValueNode is empty! \n"));
  Smp::IModel *probe = byId("probe");
  // The loader makes the simulator the root's parent.
  EXPECT_EQ("/Simulator/board/probe", vorn::smp2::helper::getPath(probe));
  // The leading '#' is accepted in a lookup too, so an href can be used as an id unchanged.
  auto *monitor = dynamic_cast<Smp::IAggregate *>(byId("#monitor"));
  ASSERT_NE(nullptr, monitor);
  Smp::IReference *reference =
      monitor->GetReference(const_cast<char *>("Probe"));
  ASSERT_EQ(1u, reference->GetComponents()->size());
  EXPECT_EQ(probe, (*reference->GetComponents())[0]);
  vorn::smp2::PublishedModel *receiver = sim()->getModelPublisher(probe);
  // The hexadecimal text has to arrive as a number. The field's default is 0, so this value can
  // only come from the document.
  EXPECT_EQ(0x40100000u,
            receiver->getFieldValue("mailboxAddress", 0, 0, nullptr)
                .value.uInt32Value);
  EXPECT_EQ(
      0u,
      receiver->getFieldValue("selfSchedule", 0, 0, nullptr).value.uInt8Value);
  // No own period: the probe waits for a schedule.
  EXPECT_TRUE(sim()->getScheduler()->getEventData().empty());
  // Found by the link's Id attribute; its Name, "l", plays no part in the lookup.
  vorn::smp2::helper::FieldLink *link = sim()->getFieldLink("link1");
  ASSERT_NE(nullptr, link);
  // The size is in bytes: the "input" field is a 32-bit number, which makes 4.
  EXPECT_EQ(4u, link->size);
}

TEST_F(Smp2AssemblyLoaderTest, IncompleteInstancesAndLinksAreLeftOut) {
  // Each one is left out with its message; the load goes on.
  struct Case {
    // The extra instance has the id "x" in every row and follows a valid "probe", which must
    // survive whatever happens to its neighbour.
    const char *what;
    std::string instances;
    // Matched as one unbroken run, so the neighbouring lines fix where the message appears. An
    // empty name leaves two spaces in "model  with", and an empty uuid leaves one before the line
    // end. In the row without an Implementation element the run shows that nothing is printed
    // between creation and publishing.
    const char *printed;
    // Whether "x" itself exists afterwards. In the last row only the link is left out and its
    // model stays.
    bool created;
  } cases[] = {
      {"empty name", instance("x", "", ProbeUuid),
       "Created model: probe\nerror: can't create model  with uuid "
       "5a3e0001-0001-4000-8000-000000000104\nPublishing Models\n",
       false},
      {"empty implementation",
       "<ModelInstance Id=\"x\" Name=\"xname\"><Implementation/>"
       "<Container xlink:title=\"Models\"/></ModelInstance>",
       "Created model: probe\nerror: can't create model xname with uuid \n"
       "Publishing Models\n",
       false},
      {"no implementation",
       "<ModelInstance Id=\"x\" Name=\"xname\">"
       "<Container xlink:title=\"Models\"/></ModelInstance>",
       "Created model: probe\nPublishing Models\n", false},
      {"field link without output",
       instance("x", "x", MonitorUuid,
                "<Link xsi:type=\"Assembly:FieldLink\" Id=\"link1\" "
                "Name=\"l\"><Source xlink:href=\"#probe\"/>"
                "<Input xlink:title=\"input\"/></Link>"),
       "Publishing model: x\nOne of the key nodes is not set \n"
       "Configuring Models\n",
       true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Outcome outcome =
        load(assembly(instance("probe", "probe", ProbeUuid) + c.instances));
    ASSERT_EQ(0, outcome.status) << outcome.error;
    EXPECT_NE(std::string::npos, outcome.printed.find(c.printed))
        << outcome.printed;
    EXPECT_EQ(c.created, byId("x") != nullptr);
    EXPECT_NE(nullptr, byId("probe"));
    EXPECT_EQ(nullptr, sim()->getFieldLink("link1"));
  }
}

// The names differ, so the two instances clash in their id alone, and the name tells which of them
// the id finds.
TEST_F(Smp2AssemblyLoaderTest, TheLaterOfTwoEqualIdsWins) {
  Outcome outcome = load(assembly(instance("p", "first", ProbeUuid) +
                                  instance("p", "second", ProbeUuid)));
  ASSERT_EQ(0, outcome.status) << outcome.error;
  EXPECT_EQ(std::string("second"), byId("p")->GetName());
}

// The second root needs a name of its own, since a taken root name fails the load. The ids of the
// first assembly are dropped, not merged with the new ones.
TEST_F(Smp2AssemblyLoaderTest, ASecondAssemblyReplacesTheIds) {
  ASSERT_EQ(0, load(assembly(instance("probe", "probe", ProbeUuid))).status);
  ASSERT_NE(nullptr, byId("probe"));
  std::string other = std::string("<Model xlink:title=\"board2\"/>"
                                  "<Implementation>") +
                      BoardUuid + "</Implementation>";
  ASSERT_EQ(0,
            load(assembly(instance("m", "m", MonitorUuid), other), "b.asm.xml")
                .status);
  EXPECT_EQ(nullptr, byId("probe"));
  EXPECT_NE(nullptr, byId("m"));
}

// "init" brings the simulator to Standby before the second load. The new models must catch up to
// Connected on their own, while the first assembly's models and the simulator's state stay as they
// are.
TEST_F(Smp2AssemblyLoaderTest, AnAssemblyAfterInitRunsItsOwnModelsThrough) {
  ASSERT_EQ(0, load(assembly(instance("probe", "probe", ProbeUuid))).status);
  ASSERT_EQ(0, command("init").status);
  ASSERT_EQ(Smp::SSK_Standby, sim()->GetState());
  std::string other = std::string("<Model xlink:title=\"board2\"/>"
                                  "<Implementation>") +
                      BoardUuid + "</Implementation>";
  std::string value = "<FieldValue><Field xlink:title=\"input\"/><Value>"
                      "<Value>7</Value></Value></FieldValue>";
  Outcome outcome = load(
      assembly(instance("m", "m", MonitorUuid, value), other), "b.asm.xml");
  ASSERT_EQ(0, outcome.status) << outcome.error;
  // Only the new models go through the phases, in tree order.
  EXPECT_NE(std::string::npos,
            outcome.printed.find("Publishing Models\n"
                                 "Publishing model: board2\n"
                                 "Publishing model: m\n"))
      << outcome.printed;
  EXPECT_NE(std::string::npos,
            outcome.printed.find("Connecting model: board2\n"
                                 "Connecting model: m\n"));
  // The text is a part of the creation line and of each phase's line for a model, so this one
  // search rules out that any phase touched the old probe.
  EXPECT_EQ(std::string::npos, outcome.printed.find("model: probe"));
  Smp::IModel *monitor = byId("m");
  ASSERT_NE(nullptr, monitor);
  EXPECT_EQ(Smp::MSK_Connected, monitor->GetState());
  EXPECT_EQ(Smp::MSK_Connected, sim()->GetModel(const_cast<char *>("board2"))
                                    ->GetState());
  // Field values from the document are applied on this late path as well.
  EXPECT_EQ(7u, sim()->getModelPublisher(monitor)
                    ->getFieldValue("input", 0, 0, nullptr)
                    .value.uInt32Value);
  EXPECT_EQ(Smp::MSK_Connected,
            sim()->GetModel(const_cast<char *>("board"))->GetState());
  EXPECT_EQ(Smp::SSK_Standby, sim()->GetState());
}

// The probe's implementation cannot hold children. The instance below it is passed over without
// failing the load, and the root still goes on to publishing.
TEST_F(Smp2AssemblyLoaderTest, ARootThatIsNoCompositeTakesNoInstances) {
  std::string root = std::string("<Model xlink:title=\"solo\"/>"
                                 "<Implementation>") +
                     ProbeUuid + "</Implementation>";
  Outcome outcome = load(assembly(instance("m", "m", MonitorUuid), root));
  ASSERT_EQ(0, outcome.status) << outcome.error;
  EXPECT_EQ(0u,
            outcome.printed.find("Created model: solo\nPublishing Models\n"));
  EXPECT_EQ(nullptr, byId("m"));
}

// Both documents have the same default root, "board". The count of one shows that the refused root
// did not enter the simulator's list of models.
TEST_F(Smp2AssemblyLoaderTest, ARootNameTakenFailsWithoutALeak) {
  ASSERT_EQ(0, load(assembly("")).status);
  Outcome again = load(assembly(""), "b.asm.xml");
  EXPECT_EQ(-1, again.status);
  EXPECT_EQ(1u, sim()->GetModels()->size());
}

} // namespace
