//===- B1553BrmTestSupport.h - Fixture of the B1553BRM tests ----*- C++ -*-===//
//
// The controller plug-in and the real 1553 bus are loaded from the build
// tree. Beside them the tests register "BrmTestClock", a 50 MHz time source
// (1 us is 50 cycles) that is also the interrupt controller and records
// every raised line with its time; "BrmTestRam", a memory that takes the
// controller's 16-bit block transfers and fails every access at or above
// 0xF0000000; and "BrmTestDev", a scripted 1553 device that writes every
// message it gets into one trace with its time ("20000 rt5 <- cmd 0x2824
// f1") and may answer inside the call.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_MODELS_GRLIB_B1553BRM_B1553BRMTESTSUPPORT_H
#define VORN_TESTS_MODELS_GRLIB_B1553BRM_B1553BRMTESTSUPPORT_H

#include "vorn/DeviceIface.h"
#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/IrqIface.h"
#include "vorn/Logging.h"
#include "vorn/MemAccess.h"
#include "vorn/MemTransaction.h"
#include "vorn/Mil1553Iface.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"
#include "vorn/Time.h"

#include "../ScriptedModelTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace brmtest {

// Each test gets a fresh clock, RAM, bus and one core, wired together by build(), while plug-ins
// and classes are registered once per process by setUpOnce(). Registers are reached through the
// core's own memory interface with read() and write(), and core memory is read and changed
// directly in the RAM's map with word() and its relatives. Time moves forward in run(), which
// dispatches the due events, so nothing timed happens until a test calls it. The core starts off
// the bus: a test gives it a role with asController() or asTerminal().
constexpr uint64_t ClockHz = 50000000;
constexpr uint32_t Page = 0x40000000; // the core memory's AHB address

using Clock = test::RecordingClock;

/// The clock of the running test, for the device trace.
inline Clock *TheClock = nullptr;

// Super comes first, so the object pointer handed to the hooks can be cast to Ram. An address
// missing from Words reads as zero; Failures counts the refused accesses.
struct Ram {
  vorn_Object Super;
  std::map<uint64_t, uint16_t> Words; ///< by byte address
  unsigned Failures = 0;
};

// One list for all devices, so the order of its lines is the order of delivery across the whole
// bus.
inline std::vector<std::string> &trace() {
  static std::vector<std::string> t;
  return t;
}

// The mask keeps the text at six characters and a terminator, which fits the buffer.
inline std::string hex4(unsigned W) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04x", W & 0xFFFFu);
  return text;
}

// Bus and Rt hold the last connection made through devConnect; Rt stays at -2 until then. An empty
// OnReceive leaves a device that just traces.
struct Dev {
  vorn_Object Super;
  vorn_Mil1553BusIfaceRef Bus = {nullptr, nullptr};
  int Rt = -2;
  std::function<void(Dev &, const vorn_Mil1553Msg &)> OnReceive;

  // Needs a connected device, since Bus starts out null. The message points into the local Words,
  // so its data lives no longer than this call.
  void send(uint32_t Type, std::vector<uint16_t> Words, uint32_t Flags = 0) {
    vorn_Mil1553Msg msg = {};
    msg.WordCount = uint8_t(Words.size());
    msg.MsgType = Type;
    msg.Data = Words.data();
    msg.Flags = Flags;
    Bus.Iface->send(Bus.Obj, this, &msg);
  }
};

inline uint64_t nowNs() {
  // Yields 0 between tests and during a rebuild, when there is no clock to ask.
  return TheClock ? vorn_getNanos(&TheClock->Super) : 0;
}

/// A command word.
constexpr uint16_t cmd(unsigned Rt, unsigned Tr, unsigned Sa, unsigned Wc) {
  // cmd(5, 0, 1, 4) is 0x2800 | 0x20 | 4 = 0x2824. The fields are not masked: a count of 32 would
  // spill into Sa, so 32 words are passed as 0, as the 1553 standard encodes them.
  return uint16_t(Rt << 11 | Tr << 10 | Sa << 5 | Wc);
}

// --- Class hooks ---------------------------------------------------------

inline void ramAccess(void *Obj, vorn_MemTransaction *Mt, bool Write) {
  Ram *r = static_cast<Ram *>(Obj);
  // The low two bits of Size are the log2 of the unit width and the rest is the unit count: Size
  // 17 is four units of two bytes. A count of 0 means a single unit.
  unsigned width = 1u << (Mt->Size & 3);
  uint64_t units = Mt->Size >> 2;
  EXPECT_EQ(2u, width) << "the core moves 16-bit words";
  EXPECT_EQ(voIT_Device, Mt->InitiatorType);
  // Just the start address is compared, so a block fails as a whole, with nothing copied.
  if (Mt->Pa >= 0xF0000000u) {
    ++r->Failures;
    Mt->Flags |= voMT_Failed;
    return;
  }
  // Value carries the address of a host buffer here, even for a single unit, and not the data
  // itself.
  auto *buffer = reinterpret_cast<uint16_t *>(Mt->Value);
  for (uint64_t k = 0; k < (units ? units : 1); ++k) {
    uint64_t at = Mt->Pa + 2 * k;
    if (Write)
      r->Words[at] = buffer[k];
    else
      buffer[k] = r->Words.count(at) ? r->Words[at] : 0;
  }
}
inline void ramRead(void *Obj, vorn_MemTransaction *Mt) {
  ramAccess(Obj, Mt, false);
}
inline void ramWrite(void *Obj, vorn_MemTransaction *Mt) {
  ramAccess(Obj, Mt, true);
}

// A message of type 0 with the word 0x2824 and flags 1 becomes "cmd 0x2824 f1". The type is
// checked before it indexes the table, so an unknown one prints "?".
inline std::string describe(const vorn_Mil1553Msg &Msg) {
  static const char *kinds[] = {"cmd", "data", "stat"};
  std::string text = Msg.MsgType < 3 ? kinds[Msg.MsgType] : "?";
  for (unsigned i = 0; i < Msg.WordCount; ++i)
    text += " " + hex4(Msg.Data[i]);
  if (Msg.Flags)
    text += " f" + std::to_string(Msg.Flags);
  return text;
}

inline void devConnect(void *Obj, vorn_Mil1553BusIfaceRef Bus, int Rt) {
  static_cast<Dev *>(Obj)->Bus = Bus;
  static_cast<Dev *>(Obj)->Rt = Rt;
}
inline void devDisconnect(void *, vorn_Mil1553BusIfaceRef, int) {}
inline void devReceive(void *Obj, vorn_Mil1553Msg *Msg) {
  Dev &d = *static_cast<Dev *>(Obj);
  // Traced before OnReceive runs, so whatever a reply sent from inside the call causes is listed
  // after the message that caused it.
  trace().push_back(std::to_string(nowNs()) + " " + d.Super.Name + " <- " +
                    describe(*Msg));
  if (d.OnReceive)
    d.OnReceive(d, *Msg);
}
inline void devIdle(void *, vorn_Mil1553BusIdleInfo *) {}

inline vorn_MemAccessIface &ramIface() {
  // Static, because the class keeps using the table after registration.
  static vorn_MemAccessIface i = {nullptr, ramRead, ramWrite, nullptr,
                                  nullptr, nullptr, nullptr};
  return i;
}
inline vorn_Mil1553DevIface &devIface() {
  static vorn_Mil1553DevIface i = {devConnect, devDisconnect, devReceive,
                                   devIdle};
  return i;
}

inline void setUpOnce() {
  static bool done = false;
  if (done)
    return;
  // Set before the loading, so a failed load is not repeated by the tests that follow.
  done = true;
  ASSERT_EQ(0, vorn_loadPlugin(VORN_BRM_PLUGIN));
  ASSERT_EQ(0, vorn_loadPlugin(VORN_BUS_PLUGIN));
  ASSERT_NE(nullptr, test::registerRecordingClock<ClockHz>("BrmTestClock"));
  vorn_Class *ram = test::registerPlainClass<Ram>("BrmTestRam");
  ASSERT_NE(nullptr, ram);
  vorn_addInterface(ram, "MemAccessIface", "MemAccessIface", &ramIface(), 0,
                    "");
  vorn_Class *dev = test::registerPlainClass<Dev>("BrmTestDev");
  ASSERT_NE(nullptr, dev);
  vorn_addInterface(dev, "Mil1553DevIface", "Mil1553DevIface", &devIface(), 0,
                    "");
}

using LogLine = test::LevelledLine;

class BrmTest : public test::LoggedModelTest {
protected:
  void SetUp() override {
    // The classes must exist before build() creates objects of them, and the log is collected
    // first so that messages from the construction are seen too.
    setUpOnce();
    trace().clear();
    collectLog();
    build();
  }
  void TearDown() override {
    // Dropped before the objects go, so nowNs() cannot reach a clock that is gone.
    TheClock = nullptr;
    vorn_objsysClearObjects();
    vorn_logSetAdvancedFunc(nullptr, nullptr);
    trace().clear();
  }
  /// A fresh set of objects, for the next case of a table.
  void rebuild() {
    TheClock = nullptr;
    // Devices made with dev() go as well; a table case has to create and connect them again.
    vorn_objsysClearObjects();
    Log.clear();
    trace().clear();
    build();
  }
  // The clock and the RAM come before the core because brm() wires it to both.
  void build() {
    Clk = reinterpret_cast<Clock *>(create("BrmTestClock", "clock"));
    TheClock = Clk;
    Mem = reinterpret_cast<Ram *>(create("BrmTestRam", "ram"));
    Bus = create("MilStd1553Bus", "milbus");
    Brm = brm("brm0");
  }
  vorn_Object *brm(const char *Name) {
    vorn_Object *b = create("B1553BRM", Name);
    vorn_setTimeSource(b, &Clk->Super);
    EXPECT_EQ(0, vorn_connect(b, "irqCtrl", &Clk->Super.Super, "IrqCtrlIface"));
    EXPECT_EQ(0, vorn_connect(b, "memAccess", &Mem->Super, "MemAccessIface"));
    // Gives the core the page that word(), putWords() and words() use by default, so both sides
    // look at the same memory.
    write(b, 0x108, Page);
    return b;
  }

  std::vector<std::string> errors() const {
    std::vector<std::string> lines;
    for (const LogLine &l : Log)
      if (l.Level == voLL_Error)
        lines.push_back(l.Text);
    return lines;
  }

  Dev *dev(const char *Name) {
    return reinterpret_cast<Dev *>(create("BrmTestDev", Name));
  }

  static vorn_Mil1553BusIface *busIface(vorn_Object *B) {
    return static_cast<vorn_Mil1553BusIface *>(
        vorn_getInterface(B, "Mil1553BusIface", 0));
  }
  static vorn_Mil1553DevIface *brmIface(vorn_Object *B) {
    return static_cast<vorn_Mil1553DevIface *>(
        vorn_getInterface(B, "Mil1553DevIface", 0));
  }
  void asController(vorn_Object *B) {
    busIface(Bus)->setBusController(Bus, {B, brmIface(B)});
  }
  void asTerminal(vorn_Object *B, int Rt) {
    busIface(Bus)->connect(Bus, Rt, {B, brmIface(B)});
  }
  void devAsController(Dev *D) {
    busIface(Bus)->setBusController(Bus, {&D->Super, &devIface()});
  }
  void devAsTerminal(Dev *D, int Rt) {
    busIface(Bus)->connect(Bus, Rt, {&D->Super, &devIface()});
  }

  static uint64_t read(vorn_Object *B, uint64_t Offset,
                       uint64_t Initial = 0xDEADBEEF, uint32_t Flags = 0) {
    vorn_MemTransaction mt = {};
    mt.Va = mt.Pa = mt.Offset = Offset;
    mt.Size = 2;
    // A recognisable start value shows whether the core wrote Value at all; Cycles starts at 99
    // for the same reason, so the check for 0 proves that the core set it.
    mt.Value = Initial;
    mt.Flags = Flags;
    mt.Cycles = 99;
    auto *a = static_cast<vorn_MemAccessIface *>(
        vorn_getInterface(B, "MemAccessIface", 0));
    a->read(B, &mt);
    EXPECT_EQ(0u, mt.Cycles);
    return mt.Value;
  }
  static void write(vorn_Object *B, uint64_t Offset, uint64_t Value) {
    vorn_MemTransaction mt = {};
    mt.Va = mt.Pa = mt.Offset = Offset;
    mt.Size = 2;
    mt.Value = Value;
    auto *a = static_cast<vorn_MemAccessIface *>(
        vorn_getInterface(B, "MemAccessIface", 0));
    a->write(B, &mt);
  }
  static uint64_t prop(vorn_Object *B, const char *Name, int Idx = 0) {
    return vorn_readValueUnsigned(B, Name, Idx);
  }
  static void setProp(vorn_Object *B, const char *Name, uint64_t V,
                      int Idx = 0) {
    vorn_writeValueUnsigned(B, Name, V, Idx);
  }

  /// Core memory word W of the page at Base.
  uint16_t &word(unsigned W, uint32_t Base = Page) {
    // Word 3 of the default page is at 0x40000006. A word not yet written is created as zero, and
    // the reference writes straight into the RAM.
    return Mem->Words[uint64_t(Base) + 2 * W];
  }
  void putWords(unsigned W, std::vector<uint16_t> Words,
                uint32_t Base = Page) {
    for (size_t i = 0; i < Words.size(); ++i)
      word(unsigned(W + i), Base) = Words[i];
  }
  std::vector<uint16_t> words(unsigned W, unsigned N, uint32_t Base = Page) {
    std::vector<uint16_t> out;
    for (unsigned i = 0; i < N; ++i)
      out.push_back(word(W + i, Base));
    return out;
  }

  /// Runs the clock Nanos ahead, dispatching due events.
  void run(uint64_t Nanos) {
    vorn_TimeSource *ts = &Clk->Super;
    // Multiplied before dividing, since ClockHz / 1000000000 alone would be 0: 20000 ns give 1000
    // cycles.
    int64_t target = ts->Steps + int64_t(Nanos * ClockHz / 1000000000u);
    for (;;) {
      int64_t next = vorn_eventGetFirstTime(ts);
      if (next > target)
        break;
      // Time stands at the event's own due time while its handler runs. The next event is looked
      // up afresh each round, so one posted by a handler still runs if it is due by the target,
      // the target itself included.
      ts->Steps = next;
      vorn_eventTrigger(ts, next);
    }
    ts->Steps = target;
  }
  uint64_t now() const { return vorn_getNanos(&Clk->Super); }

  Clock *Clk = nullptr;
  Ram *Mem = nullptr;
  vorn_Object *Bus = nullptr;
  vorn_Object *Brm = nullptr;
};

} // namespace brmtest
} // namespace vorn

#endif
