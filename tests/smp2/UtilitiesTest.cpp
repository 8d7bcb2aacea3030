//===- UtilitiesTest.cpp - Model inspector and model integration ----------===//

#include "Smp2SimFixture.h"

#include "Smp2Runtime/Utilities/ModelInspector.h"
#include "Smp2Runtime/Utilities/ModelIntegration.h"

#include "Smp/IAggregate.h"
#include "Smp/IComposite.h"
#include "Smp/Management/IManagedContainer.h"
#include "Smp2Runtime/Uuid.h"

#include <iostream>

namespace utilities_test {
namespace {

using Smp::Utilities::ModelInspector;
using Smp::Utilities::ModelIntegration;

// Runs the model inspector and the model integration helpers on a monitor, a probe and a board
// created from the sample library's types. The inspector writes to standard output, so its reports
// are captured and compared as whole texts; the integration helpers report refusals through the
// logger, so those are read back from the log. The fixture owns the three components, and
// references and containers merely point to them.
char *text(const char *s) { return const_cast<char *>(s); }

class Smp2UtilitiesTest : public smp2test::Smp2SimFixture {
protected:
  // Creates a component from its type's Uuid and hands ownership to made; the returned pointer is
  // valid until TearDown. The text must be a well-formed Uuid, as the parse result is dereferenced
  // at once.
  Smp::IComponent *create(const char *uuid) {
    Smp::IComponent *component =
        sim()->CreateInstance(*vorn::smp2::parseUuid(uuid));
    made.emplace_back(component);
    return component;
  }
  // Flushes std::cout, not the runtime's own stream, because the inspector prints there.
  std::string inspect(const std::function<void()> &body) {
    std::cout.flush();
    testing::internal::CaptureStdout();
    body();
    std::cout.flush();
    return testing::internal::GetCapturedStdout();
  }
  /// The messages logged as errors.
  std::vector<std::string> errors() {
    std::vector<std::string> result;
    // Keeps the order of logging, so a comparison with a list also checks the sequence.
    for (const auto &entry : log.entries())
      if (entry.Level == voLL_Error)
        result.push_back(entry.Message);
    return result;
  }
  // The components go first, while the simulator that created them still exists.
  void TearDown() override {
    made.clear();
    Smp2SimFixture::TearDown();
  }

  std::vector<std::unique_ptr<Smp::IComponent>> made;
  Smp::IComponent *monitor = nullptr;
  Smp::IComponent *probe = nullptr;
  Smp::IComponent *board = nullptr;
  void SetUp() override {
    Smp2SimFixture::SetUp();
    smp->LoggingFlags = vorn::eventtest::AllDebug;
    board = create("5a3e0001-0001-4000-8000-000000000103");
    probe = create("5a3e0001-0001-4000-8000-000000000104");
    monitor = create("5a3e0001-0001-4000-8000-000000000105");
  }
};

TEST_F(Smp2UtilitiesTest, InspectorReports) {
  // Links the probe to the monitor, so that the aggregation part of the report has a component to
  // list. No simulator is needed for this step.
  ModelIntegration::AddToReference(probe, monitor, text("Probe"), nullptr,
                                   sim()->GetLogger());
  EXPECT_EQ("\nInspect Model of type Monitor\n"
            "Model monitor [Watches the probe]\n"
            "\nTest Dynamic Invocation: Model does not implement "
            "IDynamicInvocation\n"
            "\nTest Persistence: Model does not implement IPersist\n"
            "\nTest Aggregation: Model implements IAggregate\n"
            "    Reference Probe [The probe watched]\n"
            "        Component probe [Guest mailbox probe]\n"
            "\nTest Composition: Model does not implement IComposite\n\n",
            inspect([&] {
              ModelInspector::InspectModel(dynamic_cast<Smp::IModel *>(monitor),
                                           text("Monitor"));
            }));
  EXPECT_EQ("\nTest Dynamic Invocation: Model implements IDynamicInvocation\n",
            inspect([&] {
              ModelInspector::TestDIncovation(
                  dynamic_cast<Smp::IModel *>(probe));
            }));
  // Both containers are still empty, so no component lines follow their names.
  EXPECT_EQ("\nTest Composition: Model implements IComposite\n"
            "    Container Models [Models of the board]\n"
            "    Container Devices [Devices of the board]\n",
            inspect([&] {
              ModelInspector::TestComposition(
                  dynamic_cast<Smp::IModel *>(board));
            }));
  auto *reference =
      dynamic_cast<Smp::IAggregate *>(monitor)->GetReference(text("Probe"));
  // The second argument is the indentation in spaces: 2 puts the reference at column 2 and its
  // component four further in, at 6. The full report above starts at 4 and reaches 8.
  EXPECT_EQ("  Reference Probe [The probe watched]\n"
            "      Component probe [Guest mailbox probe]\n",
            inspect([&] { ModelInspector::ShowReference(reference, 2); }));
  // A null container prints nothing at all, while a null model is answered with a message.
  EXPECT_EQ("", inspect([] { ModelInspector::ShowContainer(nullptr, 2); }));
  EXPECT_EQ("No model to inspect\n",
            inspect([] { ModelInspector::InspectModel(nullptr, text("x")); }));
}

TEST_F(Smp2UtilitiesTest, IntegrationRefusalsAreLoggedOnce) {
  Smp::Services::ILogger *logger = sim()->GetLogger();
  // Each of these five calls lacks a different piece: a composite parent, the named container, an
  // aggregate consumer, the named reference, an event provider.
  ModelIntegration::AddToContainer(probe, monitor, text("Models"), sim(),
                                   logger);
  ModelIntegration::AddToContainer(probe, board, text("Other"), sim(), logger);
  ModelIntegration::AddToReference(probe, board, text("Probe"), sim(), logger);
  ModelIntegration::AddToReference(probe, monitor, text("Other"), sim(),
                                   logger);
  ModelIntegration::AddToEventSource(probe, text("done"), monitor, text("sink"),
                                     sim(), logger);
  std::vector<std::string> expected = {
      "Simulator: Parent 'monitor' is no Composite",
      "Simulator: Container 'Other' not found",
      "Simulator: Consumer 'board' is no Aggregate",
      "Simulator: Consumer 'monitor' has no Reference 'Other'",
      "Simulator: Provider 'probe' is not an EventProvider",
  };
  // Comparing the whole list shows that every refusal logs exactly one error, in the order of the
  // calls.
  EXPECT_EQ(expected, errors());
  // Without a logger the same refusals are silent.
  log.clear();
  // Repeats the first refused call; the null logger must be tolerated, not dereferenced.
  ModelIntegration::AddToContainer(probe, monitor, text("Models"), sim(),
                                   nullptr);
  EXPECT_TRUE(errors().empty());
  // The step that succeeds adds the child.
  ModelIntegration::AddToContainer(probe, board, text("Models"), sim(), logger);
  EXPECT_TRUE(errors().empty());
  Smp::IContainer *models =
      dynamic_cast<Smp::IComposite *>(board)->GetContainer(text("Models"));
  // One component means that the refused calls before added nothing to the board. The assertion
  // also guards the index access below.
  ASSERT_EQ(1u, models->GetComponents()->size());
  // The board's container holds, but does not own, the probe.
  EXPECT_EQ(probe, (*models->GetComponents())[0]);
}

} // namespace
} // namespace utilities_test
