//===- MMIOModelTest.cpp - The class "MMIOModel" and its one register -----===//

#include "SampleLog.h"

#include "vorn/Interfaces.h"
#include "vorn/MemAccess.h"
#include "vorn/MemTransaction.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

using test::LogLine;
using test::sampleLog;

class MMIOModelTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test::loadSamplePlugin("SimpleMMIOModel"); }
  void SetUp() override {
    test::startSampleLog();
    Model = vorn_createObject("MMIOModel", "mmio", nullptr);
    ASSERT_NE(Model, nullptr);
    Access = static_cast<vorn_MemAccessIface *>(
        vorn_getInterface(Model, "MemAccessIface", 0));
    ASSERT_NE(Access, nullptr);
  }
  void TearDown() override { vorn_disposeObject(Model); }

  void writeRegA(uint32_t Value) {
    vorn_Propval V = {};
    V.Typ = voTY_U32;
    V.u32 = Value;
    vorn_writeValue(Model, "regA", V, 0);
  }

  vorn_Object *Model = nullptr;
  vorn_MemAccessIface *Access = nullptr;
};

TEST_F(MMIOModelTest, OnlyReadAndWriteAreServed) {
  EXPECT_EQ(Access->fetch, nullptr);
  EXPECT_EQ(Access->exchange, nullptr);
  EXPECT_EQ(Access->mapped, nullptr);
  EXPECT_EQ(Access->getCapabilities, nullptr);
  EXPECT_EQ(Access->probe, nullptr);
}

TEST_F(MMIOModelTest, PropertyReachesTheRegisterBothWays) {
  writeRegA(0xCAFEF00Du);
  vorn_Propval V = vorn_readValue(Model, "regA", 0);
  EXPECT_EQ(V.Typ, voTY_U32);
  EXPECT_EQ(V.u32, 0xCAFEF00Du);
  EXPECT_EQ(sampleLog(), (std::vector<LogLine>{
                             {voLL_Info, "writing register a"},
                             {voLL_Info, "reading register a"}}));
}

struct AccessCase {
  bool Write;
  uint64_t Offset;
  uint64_t Value;     // written, or the value the transaction starts with
  uint64_t Expected;  // the transaction's value afterwards
  uint32_t RegA;      // the register afterwards
  LogLine Line;
};

TEST_F(MMIOModelTest, AccessTable) {
  const AccessCase Cases[] = {
      {false, 0, 0xFFFFFFFFFFFFFFFFull, 0x12345678u, 0x12345678u,
       {voLL_Info, "reading register a"}},
      // No register: 0, not what the initiator's record held.
      {false, 4, 0x55, 0, 0x12345678u,
       {voLL_Error, "read from non-existing register"}},
      {false, 1, 0x55, 0, 0x12345678u,
       {voLL_Error, "read from non-existing register"}},
      {true, 0, 0xAAAABBBBCCCCDDDDull, 0xAAAABBBBCCCCDDDDull, 0xCCCCDDDDu,
       {voLL_Info, "writing register a"}},
      {true, 8, 0x99, 0x99, 0x12345678u,
       {voLL_Error, "write to non-existing register"}},
  };
  for (const AccessCase &C : Cases) {
    SCOPED_TRACE(testing::Message() << (C.Write ? "write" : "read") << " at "
                                    << C.Offset);
    writeRegA(0x12345678u);
    sampleLog().clear();
    vorn_MemTransaction Mt = {};
    Mt.Offset = C.Offset;
    Mt.Value = C.Value;
    Mt.Size = 2; // one word
    Mt.Cycles = 7;
    (C.Write ? Access->write : Access->read)(Model, &Mt);
    EXPECT_EQ(Mt.Value, C.Expected);
    EXPECT_EQ(Mt.Cycles, 1u);
    EXPECT_EQ(vorn_getValue(Model, "regA", 0).u32, C.RegA);
    EXPECT_EQ(sampleLog(), std::vector<LogLine>{C.Line});
  }
}

} // namespace
} // namespace vorn
