//===- Smp2SimFixture.h - Smp2Sim with the sample models --------*- C++ -*-===//
//
// An Smp2Sim object "smp" on the test clock with the sample models'
// factories imported (no prebuilt tree), documents written into files of
// the test's scratch directory, and command runs that give status, error
// and console text.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_SMP2_SMP2SIMFIXTURE_H
#define VORN_TESTS_SMP2_SMP2SIMFIXTURE_H

#include "Smp2TestSupport.h"

#include "Support/ModelCommandSupport.h"

#include "Smp2Runtime/Smp2Sim.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace smp2test {

class Smp2SimFixture : public SimulatorTest {
public:
  void SetUp() override {
    SimulatorTest::SetUp();
    simulator.reset();
    vorn::smp2::registerSmp2Sim();
    vorn_CreateArg args[] = {{"timesource", {}}, {nullptr, {}}};
    args[0].Val.Typ = voTY_Obj;
    args[0].Val.Obj = clock;
    smp = vorn_createObject("Smp2Sim", "smp", args);
    ASSERT_NE(smp, nullptr);
    std::string models =
        std::string(VORN_SMP2_LIB_DIR) + "/libVORNSmp2SampleModels.so";
    captureConsole([&] {
      ASSERT_EQ(
          0, run("import", {vorn::modeltest::pathArg("path", models.c_str())}));
    });
  }
  void TearDown() override {
    captureConsole([] { vorn_objsysClear(); });
    SimulatorTest::TearDown();
  }

  vorn::smp2::Simulator *sim() {
    return reinterpret_cast<vorn::smp2::Smp2Sim *>(smp)->simulator;
  }

  struct Outcome {
    int status;
    std::string error;
    std::string printed;
  };
  int run(const char *command, std::vector<vorn_CmdArg> args = {},
          std::string *error = nullptr) {
    return vorn::modeltest::invoke(smp, command, std::move(args), error);
  }
  /// Runs \p command with string arguments, capturing the console.
  Outcome command(const char *name,
                  std::vector<std::pair<const char *, std::string>> args = {}) {
    std::vector<vorn_CmdArg> list;
    // "file" is the one path parameter among the commands run so.
    for (const auto &arg : args)
      list.push_back(
          std::string(arg.first) == "file"
              ? vorn::modeltest::pathArg(arg.first, arg.second.c_str())
              : vorn::modeltest::stringArg(arg.first, arg.second.c_str()));
    Outcome outcome{};
    outcome.printed = captureConsole(
        [&] { outcome.status = run(name, list, &outcome.error); });
    return outcome;
  }
  /// Advances the clock by \p nanos with the console captured.
  std::string captureConsoleRun(uint64_t nanos) {
    return captureConsole([&] { advance(nanos); });
  }
  /// Writes \p text into the scratch file \p name; its path.
  std::string document(const std::string &name, const std::string &text) {
    const char *dir = std::getenv("VORN_TEST_TMP");
    std::string path =
        std::string(dir ? dir : "/tmp") + "/smp2_" +
        ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
        name;
    std::ofstream(path) << text;
    return path;
  }

  vorn_Object *smp = nullptr;
};

} // namespace smp2test

#endif
