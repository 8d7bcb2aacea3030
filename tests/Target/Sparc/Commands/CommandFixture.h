//===- CommandFixture.h - A LEON5 and its memory for the command tests ----===//
//
// One processor "cpu0" of the LEON5 class per test (SparcBoard.h), its
// memory path wired straight to a fake: 64 KiB of words from 0x40000000, one host page per
// 4 KiB, probe giving the page and read and write moving words. Commands
// run through the object's command table, as the interpreter runs them.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_TARGET_SPARC_COMMANDS_COMMANDFIXTURE_H
#define VORN_TESTS_TARGET_SPARC_COMMANDS_COMMANDFIXTURE_H

#include "Support/CommandTestSupport.h"
#include "Support/ModelCommandSupport.h"
#include "Support/TextLines.h"
#include "Target/Sparc/SparcBoard.h"
#include "Target/Sparc/SparcRegisterAccess.h"

#include "vorn/MemAccess.h"
#include "vorn/Objsys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {
namespace sparctest {

using sparcboard::RamBase;
constexpr uint32_t RamSize = 0x10000;

struct FakeMemory {
  vorn_Object Header{};
  std::vector<uint32_t> Words = std::vector<uint32_t>(RamSize / 4);
  vorn_MemAccessIface Iface{};

  FakeMemory() {
    Iface.read = read;
    Iface.write = write;
    Iface.fetch = read;
    Iface.probe = probe;
  }
  static FakeMemory *of(void *obj) {
    return reinterpret_cast<FakeMemory *>(obj);
  }
  static bool inside(uint64_t pa) {
    return pa >= RamBase && pa < uint64_t(RamBase) + RamSize;
  }
  uint32_t *page(uint64_t pa) {
    return Words.data() + ((pa - RamBase) >> 12) * 1024;
  }
  static void probe(void *obj, vorn_MemTransaction *mt) {
    if (!inside(mt->Pa)) {
      mt->Page = nullptr;
      mt->Flags |= voMT_Failed;
      return;
    }
    mt->Page = of(obj)->page(mt->Pa);
  }
  static void read(void *obj, vorn_MemTransaction *mt) {
    probe(obj, mt);
    mt->Value = mt->Page ? of(obj)->Words[(mt->Pa - RamBase) / 4] : 0;
  }
  static void write(void *obj, vorn_MemTransaction *mt) {
    probe(obj, mt);
    if (mt->Page)
      of(obj)->Words[(mt->Pa - RamBase) / 4] = uint32_t(mt->Value);
  }
  uint32_t &at(uint32_t addr) { return Words[(addr - RamBase) / 4]; }
};

class CommandTest : public ::testing::Test {
protected:
  void SetUp() override {
    sparcboard::SparcBoard board;
    ASSERT_NO_FATAL_FAILURE(
        sparcboard::addLeon5(board, sparcboard::Wiring::None));
    Cpu = board.Cpu;
    Obj = &Cpu->Super.Super.Super;
    Cpu->MemAccessL2.Obj = &Memory.Header;
    Cpu->MemAccessL2.Iface = &Memory.Iface;
  }
  void TearDown() override {
    if (vorn_objectForName("cpu0"))
      vorn_disposeObject(Obj);
  }

  /// Runs class command \p name; Error gets the interpreter's error text.
  cmdtest::CommandOutcome run(const char *name,
                              std::vector<vorn_CmdArg> args = {}) {
    return cmdtest::captureOutcome(
        [&] { return modeltest::invoke(Obj, name, args, &Error); });
  }

  vorn_Object *Obj = nullptr;
  cpu_t *Cpu = nullptr;
  FakeMemory Memory;
  std::string Error;
};

using cmdtest::intArg;
using cmdtest::pathArg;
using cmdtest::textArg;

using testtext::linesOf;

} // namespace sparctest
} // namespace vorn

#endif
