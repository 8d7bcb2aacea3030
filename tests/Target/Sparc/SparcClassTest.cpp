//===- SparcClassTest.cpp - The object-system class of a SPARC processor --===//

#include "SparcTestSupport.h"

#include "Target/Common/CpuOperations.h"
#include "Target/Sparc/Class/SparcClass.h"
#include "Target/Sparc/SparcLifecycle.h"
#include "Target/Sparc/SparcRegisters.h"
#include "Target/Sparc/SparcTraps.h"

#include "vorn/BinaryTranslationIface.h"
#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"

#include <gtest/gtest.h>

using namespace vorn;

// The class's run slots need an interpreter; this one only counts.
vorn_CpuExitReason emu__emulate(void *obj, int64_t endSteps) {
  // Jumps straight to the requested end. Starting at step 0, step(Obj, 5) therefore leaves the
  // step count at 5.
  sparc::sparcCpu(obj)->Super.Super.Steps = endSteps;
  return voCER_Normal;
}

namespace {

// Passes the create arguments on unchanged, then applies reset kind 0, so an object made by name
// is already in its cold state when a test gets it.
vorn_Object *createTestSparc(const char *name, int32_t argc,
                             const vorn_CreateArg *args) {
  void *cpu = sparc::create(name, argc, args);
  sparc::reset(cpu, 0);
  return static_cast<vorn_Object *>(cpu);
}

// Gives each test a fresh object of one shared class, so register and state changes do not carry
// over from test to test.
class SparcClassTest : public ::testing::Test {
protected:
  void SetUp() override {
    // SetUp runs before each test, but the class name may be registered only once per process; the
    // function-local static sees to that.
    static vorn_Class *cls =
        sparc::createClass("TestSparc", createTestSparc, sparc::dispose);
    ASSERT_NE(cls, nullptr);
    Obj = vorn_createObject("TestSparc", "tsparc0", nullptr);
    ASSERT_NE(Obj, nullptr);
  }
  void TearDown() override { vorn_disposeObject(Obj); }
  cpu_t *cpu() { return sparc::sparcCpu(Obj); }
  vorn_Object *Obj = nullptr;
};

TEST_F(SparcClassTest, IsAProcessorWithItsFastCallRecord) {
  EXPECT_TRUE(vorn_isCpu(Obj));
  auto *vt = static_cast<const vorn_CpuVTable *>(vorn_getVTable(Obj));
  ASSERT_NE(vt, nullptr);
  // Compares addresses: the record for fast calls and the lookup by name must lead to the same
  // table, or the two ways of calling could differ.
  EXPECT_EQ(vt->Cpu, &sparc::cpuIface());
  EXPECT_EQ(vt->Cpu, vorn_getInterface(Obj, "CpuIface", 0));
  EXPECT_NE(vt->InvalidAccess, nullptr);
  EXPECT_NE(vt->Clock, nullptr);
  EXPECT_EQ(static_cast<void *>(vt->Translation),
            vorn_getInterface(Obj, "BinaryTranslationIface", 0));
  vt->Cpu->setPc(Obj, 0x40000000);
  EXPECT_EQ(vt->Cpu->getPc(Obj), 0x40000000u);
  EXPECT_EQ(vt->Cpu->getSteps(Obj), 0);
  // Goes through the table into the counting interpreter above, which stores the end step.
  EXPECT_EQ(vt->Cpu->step(Obj, 5), voCER_Normal);
  EXPECT_EQ(vt->Cpu->getSteps(Obj), 5);
}

TEST_F(SparcClassTest, TheInterfacesAreRegisteredByName) {
  for (const char *name :
       {"CpuIface", "IrqIface", "SparcIface", "MemoryIface",
        "InvalidMemAccessIface", "ObjectIface", "ClockIface", "ResetIface",
        "PowerIface", "BinaryTranslationIface", "CodePatternIface",
        "RegisterIface"})
    EXPECT_NE(vorn_getInterface(Obj, name, 0), nullptr) << name;
  auto *sparc =
      static_cast<const vorn_SparcIface *>(vorn_getInterface(Obj, "SparcIface", 0));
  EXPECT_EQ(sparc->getWindowCount(Obj), 8);
}

TEST_F(SparcClassTest, TheTranslationSwitchIsKeptInTheProcessor) {
  auto *vt = static_cast<const vorn_CpuVTable *>(vorn_getVTable(Obj));
  ASSERT_NE(vt->Translation, nullptr);
  const vorn_BinaryTranslationControlIface &bt = *vt->Translation;
  ASSERT_TRUE(bt.enableBinaryTranslator && bt.disableBinaryTranslator &&
              bt.setThreshold);
  // Translation is on from creation. Each switch is then checked in the processor's own field, not
  // only through the interface.
  EXPECT_EQ(cpu()->BinaryTranslationEnabled, 1u);
  bt.disableBinaryTranslator(Obj);
  EXPECT_EQ(cpu()->BinaryTranslationEnabled, 0u);
  // A second disable must leave 0: the switch is a plain flag, neither a toggle nor a nesting
  // count.
  bt.disableBinaryTranslator(Obj);
  EXPECT_EQ(cpu()->BinaryTranslationEnabled, 0u);
  bt.enableBinaryTranslator(Obj);
  EXPECT_EQ(cpu()->BinaryTranslationEnabled, 1u);
  bt.setThreshold(Obj, 40);
  EXPECT_EQ(cpu()->BinaryTranslationThreshold, 40u);
  // Without a translator the run time's operations keep their results and
  // find no fragment.
  ASSERT_TRUE(bt.translateInstructions && bt.translateBlock && bt.chainBlocks &&
              bt.disassembleBlock);
  // The last argument, 7, comes back as given. The other three calls answer with their own values
  // for "nothing there": 0, -1 and null.
  EXPECT_EQ(bt.translateInstructions(Obj, 0x40000000, 0x40000000, 7), 7);
  EXPECT_EQ(bt.translateBlock(Obj, 0x40000000, 0x40000000), 0);
  EXPECT_EQ(bt.chainBlocks(Obj, 0x40000000, 0x40000010, 1), -1);
  EXPECT_EQ(bt.disassembleBlock(Obj, 0x40000000), nullptr);
}

TEST_F(SparcClassTest, RegisterPropertiesKeepTheInvariants) {
  // After the cold reset: supervisor, traps off, window 0.
  EXPECT_EQ(vorn_getValueUnsigned(Obj, "psr", 0), 0x80u);
  // Bits 23 to 20 are the condition codes, which the processor keeps outside its psr field.
  // Writing 0x00F000A3 leaves 0xA3 there (S, ET and window 3), and the read below joins both parts
  // again.
  vorn_setValueUnsigned(Obj, "psr", 0x00F000A3, 0);
  EXPECT_EQ(cpu()->psr, 0xA3u);
  // The window pointer must follow the CWP field. If it stayed at window 0, register accesses
  // would use the wrong window.
  EXPECT_EQ(cpu()->gpr_map_win, cpu()->gpr_map[3]);
  EXPECT_EQ(vorn_getValueUnsigned(Obj, "psr", 0), 0x00F000A3u);

  // Writing pc also moves npc to pc + 4, here 0x40000014. Writing npc leaves pc alone, so a caller
  // that wants both must write pc first.
  vorn_setValueUnsigned(Obj, "pc", 0x40000010, 0);
  EXPECT_EQ(vorn_getValueUnsigned(Obj, "npc", 0), 0x40000014u);
  vorn_setValueUnsigned(Obj, "npc", 0x40000100, 0);
  EXPECT_EQ(vorn_getValueUnsigned(Obj, "pc", 0), 0x40000010u);
  EXPECT_EQ(vorn_getValueUnsigned(Obj, "npc", 0), 0x40000100u);

  EXPECT_EQ(vorn_getValueUnsigned(Obj, "i_pc", 0), uintptr_t(&cpu()->RebindPC));
  // Whatever number is written, the pointer must still be the address of RebindPC; a raw value
  // stored there would be followed as an instruction pointer.
  vorn_setValueUnsigned(Obj, "i_pc", 1234, 0);
  EXPECT_EQ(cpu()->i_pc, &cpu()->RebindPC);

  // The last argument of the property calls is the element index, here register 5 of the array.
  vorn_setValueUnsigned(Obj, "gprs", 77, 5);
  EXPECT_EQ(cpu()->gprs[5], 77u);
  vorn_setValueUnsigned(Obj, "wim", 0x1FF, 0);
  EXPECT_EQ(cpu()->wim, 0x1FFu) << "the plain property has no mask";
  // Set directly in the record, so the read shows that the property name is bound to this very
  // counter.
  cpu()->Super.Stats.TrapsRaised = 3;
  EXPECT_EQ(vorn_getValueUnsigned(Obj, "stats.raisedTraps", 0), 3u);
  vorn_setValueUnsigned(Obj, "extraRegs", 9, 31);
  EXPECT_EQ(cpu()->ExtraRegs[31], 9u);
}

TEST_F(SparcClassTest, CommonAndReferenceProperties) {
  for (const char *name :
       {"CPUId", "stickyFlags", "memSpace", "memAccess", "memReset",
        "memAccessL2", "memory", "irqClient", "devices", "pendingInterrupts",
        "cwp", "mmuCtxtCount", "fsrInit", "config.logCallAndJump"})
    EXPECT_TRUE(vorn_objectHasProp(Obj, name)) << name;
  EXPECT_EQ(vorn_getPropType(Obj, "memAccessL2"), voTY_IfaceRef);
  EXPECT_EQ(vorn_getPropType(Obj, "pendingInterrupts"), voTY_U16);
  EXPECT_EQ(vorn_getPropLength(Obj, "g"), 8);
}

TEST_F(SparcClassTest, ErrorModeTrapHoldsTheTrapUntilTheReset) {
  // With no error mode the property gives -1, which no trap number can be.
  EXPECT_EQ(vorn_getValueSigned(Obj, "errorModeTrap", 0), -1);
  // A trap taken while ET is clear puts a SPARC processor in error mode instead of entering a
  // handler. This way of raising it returns to the caller, so no jump buffer is set up.
  cpu()->psr &= ~PsrEt;
  sparc::raiseTrapNoJmp(Obj, 0x2b);
  EXPECT_EQ(cpu()->Super.State, voCS_Halted);
  EXPECT_EQ(vorn_getValueSigned(Obj, "errorModeTrap", 0), 0x2b);
  // A halt of another kind is no error mode.
  sparc::reset(Obj, 0);
  cpu()->Super.State = voCS_Halted;
  // The halted state alone is not enough, and the 0x2b of the earlier trap must have gone with the
  // reset.
  EXPECT_EQ(vorn_getValueSigned(Obj, "errorModeTrap", 0), -1);
}

} // namespace
