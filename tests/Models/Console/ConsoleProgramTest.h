//===- ConsoleProgramTest.h - Consoles that start a program -----*- C++ -*-===//
//
// The UI and xterm consoles start a child program and hear from it through
// the I/O thread. The fixture plays the simulation thread: it connects a
// recording serial stub as the UART, dispatches the stub processor's
// thread-safe callbacks and waits, never longer than a few seconds, for
// what the child does.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_MODELS_CONSOLE_CONSOLEPROGRAMTEST_H
#define VORN_TESTS_MODELS_CONSOLE_CONSOLEPROGRAMTEST_H

#include "GrlibTestSupport.h"

#include "vorn/AsyncIO.h"

#include "../../Support/TempDir.h"

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vorn {
namespace grlibtest {

class ConsoleProgramTest : public GrlibTest {
protected:
  void SetUp() override {
    GrlibTest::SetUp();
    Cpu = cpu("cpu0");
  }
  void TearDown() override {
    disposeConsoles();
    GrlibTest::TearDown();
  }

  /// A console, disposed before the processor it listens through.
  vorn_Object *console(const char *Cls, const char *Name) {
    vorn_Object *con = create(Cls, Name);
    if (con)
      Consoles.push_back(con);
    return con;
  }
  void disposeConsoles() {
    for (auto c = Consoles.rbegin(); c != Consoles.rend(); ++c)
      vorn_disposeObject(*c);
    Consoles.clear();
    awaitAsyncRemovals();
  }
  /// A listener removed inside its own callback is freed later by the I/O
  /// thread, which then still reaches the processor's queue. A removal made
  /// here waits until the thread has freed every removed listener, so the
  /// processor may go afterwards.
  void awaitAsyncRemovals() {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    auto ignore = [](void *) {};
    EXPECT_EQ(vorn_asyncSocketAdd(&Cpu->Head.Super, fds[0], voASF_Read,
                                  ignore, nullptr),
              fds[0]);
    vorn_asyncSocketRemove(fds[0], voASF_Read);
    close(fds[0]);
    close(fds[1]);
  }

  /// Loads a console plug-in once per process.
  static void load(const char *Plugin) {
    static std::set<std::string> loaded;
    if (loaded.insert(Plugin).second) {
      ASSERT_EQ(vorn_loadPlugin(Plugin), 0) << Plugin;
    }
  }

  /// A serial stub on the console's port, as a UART would be.
  StubSerial *attachUart(vorn_Object *Console) {
    StubSerial *s = serial("uart0");
    s->Clock = &Cpu->Head.Super;
    EXPECT_EQ(vorn_connect(&s->Super, "uart", Console, "SerialIface"), 0);
    return s;
  }

  static void send(vorn_Object *Console, const std::string &Bytes) {
    auto *iface = static_cast<vorn_SerialIface *>(
        vorn_getInterface(Console, "SerialIface", 0));
    ASSERT_NE(iface, nullptr);
    for (char c : Bytes)
      iface->write(Console, uint8_t(c));
  }

  /// One dispatch of the thread-safe callbacks, as the processor makes.
  void dispatch() { vorn_eventTriggerThreadSafeCallbacks(&Cpu->Head.Super); }

  /// Waits up to \p Seconds for \p Done, dispatching when asked to.
  bool waitFor(const std::function<bool()> &Done, bool Dispatch = false,
               int Seconds = 5) {
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      if (Dispatch)
        dispatch();
      if (Done())
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return Done();
  }

  static std::string received(const StubSerial *S) {
    std::string text;
    for (const auto &b : S->Bytes)
      text.push_back(char(b.first));
    return text;
  }

  test::TempDir Dir;
  StubCpu *Cpu = nullptr;
  std::vector<vorn_Object *> Consoles;
};

} // namespace grlibtest
} // namespace vorn

#endif
