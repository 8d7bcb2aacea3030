//===- DiagnosticsEngineTest.cpp - Reporter of line diagnostics -----------===//

#include "vorn/Support/DiagnosticsEngine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace vorn;

namespace {

// Records every call, with the formatted message, into a shared journal.
class RecordingClient : public DiagnosticsClient {
public:
  RecordingClient(std::vector<std::string> &journal, std::string id)
      : Journal(journal), Id(std::move(id)) {}

  void warning(const char *fileName, unsigned line, const char *format,
               va_list args) override {
    record("warning", fileName, line, format, args);
  }
  void error(const char *fileName, unsigned line, const char *format,
             va_list args) override {
    record("error", fileName, line, format, args);
  }
  void setColor(bool) override {}
  ~RecordingClient() override { Journal.push_back(Id + " destroyed"); }

private:
  void record(const char *kind, const char *fileName, unsigned line,
              const char *format, va_list args) {
    char buffer[256];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    Journal.push_back(Id + " " + kind + " " + fileName + ":" +
                      std::to_string(line) + " " + buffer);
  }

  std::vector<std::string> &Journal;
  std::string Id;
};

std::string stripColours(std::string text) {
  for (const char *code : {"\033[31m", "\033[33m", "\033[0m"}) {
    for (size_t at; (at = text.find(code)) != std::string::npos;)
      text.erase(at, std::string(code).size());
  }
  return text;
}

TEST(DiagnosticsEngine, NullFileNameLeadsWithTheLine) {
  DiagnosticsEngine engine(nullptr);
  EXPECT_EQ(engine.FileName, "");
  ASSERT_EQ(engine.Clients.size(), 1u);
  ::testing::internal::CaptureStderr();
  engine.error(3, "msg");
  EXPECT_EQ(stripColours(::testing::internal::GetCapturedStderr()),
            "3: error: msg\n");
}

TEST(DiagnosticsEngine, DefaultEngineReportsInColour) {
  DiagnosticsEngine engine;
  ASSERT_EQ(engine.Clients.size(), 1u);
  auto *client = dynamic_cast<StdErrDiagClient *>(engine.Clients[0].get());
  ASSERT_NE(client, nullptr);
  EXPECT_TRUE(client->useColor);
}

TEST(DiagnosticsEngine, FileNameGoesToEveryMessage) {
  DiagnosticsEngine engine("setup.vs");
  ::testing::internal::CaptureStderr();
  engine.warn(9, "unused %s", "x");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "setup.vs:9: \033[33mwarning\033[0m: unused x\n");
}

TEST(DiagnosticsEngine, EveryClientGetsEveryMessageInOrder) {
  std::vector<std::string> journal;
  {
    DiagnosticsEngine engine("f.vs");
    engine.Clients.clear();
    engine.Clients.push_back(std::make_unique<RecordingClient>(journal, "A"));
    engine.Clients.push_back(std::make_unique<RecordingClient>(journal, "B"));
    engine.error(1, "%s=%d", "x", 42);
    engine.warn(2, "%d%%", 50);
  }
  EXPECT_EQ(journal, (std::vector<std::string>{
                         "A error f.vs:1 x=42",
                         "B error f.vs:1 x=42",
                         "A warning f.vs:2 50%",
                         "B warning f.vs:2 50%",
                         "B destroyed",
                         "A destroyed",
                     }));
}

TEST(DiagnosticsEngine, CollectingClientReplacesTheStandardOne) {
  DiagnosticsEngine engine("in.vs");
  engine.Clients.clear();
  engine.Clients.push_back(std::make_unique<StringDiagClient>());
  ::testing::internal::CaptureStderr();
  engine.error(4, "oops");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  auto &collector = static_cast<StringDiagClient &>(*engine.Clients[0]);
  EXPECT_EQ(collector.text, "in.vs:4: \033[31merror\033[0m: oops\n");
}

TEST(DiagnosticsEngine, WithoutClientsReportsNothing) {
  DiagnosticsEngine engine;
  engine.Clients.clear();
  ::testing::internal::CaptureStderr();
  engine.error(1, "lost");
  engine.warn(1, "lost");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

} // namespace
