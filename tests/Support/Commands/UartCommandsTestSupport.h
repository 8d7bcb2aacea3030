//===- UartCommandsTestSupport.h - A UART line for its commands -*- C++ -*-===//
//
// Class "TestUart": a UART reduced to its serial output, the "tx" interface
// reference. Its line runs to a recording "TestSerialEnd" named console0;
// a counting processor is the UART's time source. Every class comes from a
// fresh registry per test.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_SUPPORT_UARTCOMMANDSTESTSUPPORT_H
#define VORN_TESTS_SUPPORT_UARTCOMMANDSTESTSUPPORT_H

#include "../CommandTestSupport.h"
#include "../CountingCpuSupport.h"
#include "../ObjsysTestSupport.h"
#include "../SerialEndSupport.h"

#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/SerialIface.h"
#include "vorn/Support/BuiltinModels.h"
#include "vorn/Support/CommandLine/Interpreter.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace vorn {
namespace uarttest {

struct TestUart {
  vorn_Object Super;
  vorn_IfaceRef Tx;
};

inline vorn_Object *createUart(const char *, int32_t, const vorn_CreateArg *) {
  return &(new TestUart())->Super;
}
inline void disposeUart(void *obj) { delete static_cast<TestUart *>(obj); }

class UartLineTest : public objsys_test::RegistryTest {
protected:
  void SetUp() override {
    RegistryTest::SetUp();
    serialtest::seen().clear();
    matchermodel::registerMatcher();
    pcaplogger::registerUartPcapLogger();
    cputest::registerCountingCpu();
    ASSERT_NE(serialtest::registerSerialEnd(), nullptr);
    vorn_Class *uart = vorn_registerClass("TestUart", createUart, disposeUart);
    ASSERT_NE(uart, nullptr);
    vorn_addInterfaceReference(uart, "tx", VORN_OFFSETOF(TestUart, Tx),
                               "SerialIface", 1, 0, nullptr, nullptr, "");
    Uart = vorn_createObject("TestUart", "uart0", nullptr);
    Console = vorn_createObject("TestSerialEnd", "console0", nullptr);
    Cpu = vorn_createObject("CountingCpu", "cpu0", nullptr);
    ASSERT_TRUE(Uart && Console && Cpu);
    vorn_setTimeSource(Uart, Cpu);
    ASSERT_EQ(vorn_connect(Uart, "tx", Console, "SerialIface"), 0);
    Interp.clearError();
  }

  cmdtest::CommandOutcome run(const char *command,
                              std::initializer_list<vorn_CmdArg> list) {
    Interp.clearError();
    return cmdtest::runCommand(&Interp, command, cmdtest::args(list));
  }
  vorn_CmdArg uartArg(vorn_Object *obj = nullptr) {
    return cmdtest::objectArg("uart", obj ? obj : Uart);
  }

  vorn_IfaceRef tx() { return reinterpret_cast<TestUart *>(Uart)->Tx; }
  vorn_IfaceRef outOf(vorn_Object *obj) {
    vorn_Propval v = vorn_readValue(obj, "out", 0);
    return v.Typ == voTY_IfaceRef ? v.IfaceRef : vorn_IfaceRef{};
  }
  /// The UART transmits \p text; then the current instruction completes.
  void transmit(const std::string &text) {
    vorn_IfaceRef ref = tx();
    auto *serial = static_cast<const vorn_SerialIface *>(ref.Iface);
    for (char c : text)
      serial->write(ref.Obj, uint8_t(c));
    cputest::counting(Cpu)->finishInstruction();
  }
  std::string consoleText() const {
    std::string text;
    for (const std::string &entry : serialtest::seen())
      if (entry.rfind("console0:", 0) == 0)
        text += entry.substr(9);
    return text;
  }

  cl::Interpreter Interp;
  vorn_Object *Uart = nullptr;
  vorn_Object *Console = nullptr;
  vorn_Object *Cpu = nullptr;
};

} // namespace uarttest
} // namespace vorn

#endif
