//===- GrSpwRouterWindowTest.cpp - The AHB configuration window -----------===//

#include "GrSpwRouterTestSupport.h"

namespace vorn {
namespace routertest {
namespace {

using WindowTest = RouterTest;

// The read starts with 0x1234 in the transaction and must return it untouched. The final read
// gives 0x21000000 without bit 4, which proves that the refused write of 0x10 had no effect.
TEST_F(WindowTest, DisabledWindowLeavesTheTransactionAlone) {
  setProp("config.ahbCfgEnabled", 0);
  EXPECT_EQ(0x1234u, rd(0xA00, 2, 0x1234));
  EXPECT_EQ(1, loggedAt(voLL_Error,
                        "Received read transaction on AHB configuration port "
                        "(offset 0xa00), but the port is disabled."));
  wr(0xA00, 0x10);
  EXPECT_EQ(1, loggedAt(voLL_Error,
                        "Received write transaction on AHB configuration port "
                        "(offset 0xa00), but the port is disabled."));
  setProp("config.ahbCfgEnabled", 1);
  EXPECT_EQ(4u << 27 | 4u << 22, rd(0xA00));
}

// The enable register at 0xA10 keeps bit 0 alone, so all ones read back as 1. It has to accept
// writes while the others are refused, or the area could not be opened again. The same write of
// 0x2E to port 1 control is tried in both states: first the register stays at 0x2C, then it takes
// the value.
TEST_F(WindowTest, WriteDisableRefusesAllButTheEnableRegister) {
  wr(0xA10, 0);
  EXPECT_EQ(0u, rd(0xA10));
  wr(0x804, 0x2E);
  EXPECT_EQ(1, loggedAt(voLL_Warning,
                        "Write to configuration area disabled. Write one to "
                        "configuration write enable register to enable"));
  EXPECT_EQ(0x2Cu, ctrl(1));
  wr(0xA10, 0xFFFFFFFF);
  EXPECT_EQ(1u, rd(0xA10));
  wr(0x804, 0x2E);
  EXPECT_EQ(0x2Eu, ctrl(1));
}

// One write then one read per case: the value read back and the report
// that goes with it.
TEST_F(WindowTest, RegisterWritesTable) {
  // Writing all ones shows which bits a register can hold. Port control at 0x804 returns
  // 0xFF007FEF, so bit 4 and bits 15 to 23 do not stick. The write to 0xA00 leaves out bit 7,
  // because that bit would reset the router. Port setup entries start with the bit of their own
  // address: 0x00C belongs to address 3 and reads 1 << 3 = 8.
  struct Case {
    uint64_t Offset;
    uint32_t Write;
    uint32_t Expect;
    const char *Report; // null: no error or warning
  } cases[] = {
      {0x00C, 0, 0x00000008, nullptr},         // port setup of address 3
      {0x0A0, 0, 0, nullptr},                  // address 40
      {0x0A0, 0xFFFFFFFF, 0xFFFFFFFF, nullptr},
      {0x3FC, 0x12, 0x12, nullptr},            // address 255
      {0x480, 0xFFFFFFFF, 7, nullptr},         // routing entry of 32
      {0x7FC, 5, 5, nullptr},                  // routing entry of 255
      {0x804, 0x00200004, 0x00000004, nullptr}, // bit 21 needs static routing
      {0x804, 0xFFFFFFFF, 0xFF007FEF, nullptr},
      {0x814, 0xFFFFFFFF, 0xFF007FEF, nullptr}, // AMBA port 5, same masks
      {0x800, 0xFFFFFFFF, 0x200, nullptr},      // port 0: bit 9 only
      {0x900, 0xFFFFFFFF, 0x3FF, nullptr},
      {0x920, 0xFFFFFFFF, 0x3FF, nullptr},      // timer reload of port 8
      {0x980, 0xFFFFFFFF, 0xFFFF8000, nullptr},
      {0x984, 0xFFFFFFFF, 0x3F, nullptr},
      {0xA00, 0xFFFFFF7F, 4u << 27 | 4u << 22 | 0x78, nullptr},
      {0xA08, 0x12345678, 0x78, nullptr},
      {0x806, 0x2E, 0x2E, nullptr}, // an unaligned offset inside a range
      {0x824, 0xFFFFFFFF, 0, "Access to an invalid port 9"},
      {0x8A4, 0xFFFFFFFF, 0, "Access to an invalid port 9"},
      {0x924, 0xFFFFFFFF, 0, "Access to an invalid port 9"},
      {0x9A4, 0xFFFFFFFF, 0, "Access to an invalid port 9"},
      {0x000, 1, 0, "Invalid IO offset 0x0"},
      {0x404, 1, 0, "Invalid IO offset 0x404"},
      {0x07D, 1, 0, "Invalid IO offset 0x7d"}, // after the last word
      {0x801, 1, 0, "Invalid IO offset 0x801"},
      {0xA01, 1, 0, "Invalid IO offset 0xa01"},
      {0xA18, 1, 0, "Invalid IO offset 0xa18"},
      {0xA04, 1, 0, "TimeCode register not implemented"},
      {0xA0C, 1, 0, "Initialization divisor register not implemented"},
      {0xA14, 1, 0, "Timer prescaler reload register not implemented"},
  };
  for (const Case &c : cases) {
    // A fresh router per case keeps a value written by one row from showing up in the next.
    rebuild();
    wr(c.Offset, c.Write);
    EXPECT_EQ(c.Expect, rd(c.Offset)) << std::hex << c.Offset;
    int reports = 0;
    for (const LogLine &l : Log)
      reports += l.Level <= voLL_Warning;
    if (c.Report) {
      // The write and the read each report once, which makes two. The total below must also be
      // two, so no other error or warning may come with them.
      EXPECT_EQ(2, logged(c.Report)) << std::hex << c.Offset;
      EXPECT_EQ(2, reports) << std::hex << c.Offset;
    } else {
      EXPECT_EQ(0, reports) << std::hex << c.Offset;
    }
  }
}

// Address 8 is the last one with a port and reads 1 << 8. Address 9 reads 0 through the window,
// yet its register still holds 1 << 9 after the write, as the property shows.
TEST_F(WindowTest, PhysicalPortSetupBeyondTheCountIsADebugMessage) {
  EXPECT_EQ(0x100u, rd(0x020));
  EXPECT_EQ(0u, rd(0x024));
  EXPECT_EQ(1, loggedAt(voLL_Debug, "Access to invalid port 9"));
  wr(0x024, 0xFF);
  EXPECT_EQ(0x200u, prop("regs.portSetup", 9));
  EXPECT_EQ(0, errorCount());
}

// The table above makes the same write without this property and loses bit 21.
TEST_F(WindowTest, StaticRoutingBitNeedsStaticRoutingEnabled) {
  setProp("config.staticRoutingEnabled", 1);
  wr(0x804, 0x00200004);
  EXPECT_EQ(0x00200004u, ctrl(1));
}

TEST_F(WindowTest, ConfigurationStatusWriteRule) {
  // Bit 2 is write-one-to-clear; nothing in the router sets it.
  vorn_setValueUnsigned(Router, "regs.routerCfgSt", 4u << 27 | 4u << 22 | 4u, 0);
  // 0x14 holds bits 4 and 2: bit 4 is stored as written, while the one in bit 2 clears that bit.
  wr(0xA00, 0x14);
  EXPECT_EQ(4u << 27 | 4u << 22 | 0x10u, rd(0xA00));
  wr(0xA00, 0x80);
  EXPECT_EQ(4u << 27 | 4u << 22, rd(0xA00)) << "reset clears sa, leaves bit 7";
}

TEST_F(WindowTest, ResetThroughTheWindowPutsSpaceWirePortsInErrorReset) {
  attach(0);
  settle();
  ASSERT_EQ(voSLS_Run, prop("internal.spwSpwLinkState", 0));
  wr(0xA00, 0x80);
  EXPECT_EQ(voSLS_ErrorReset, prop("internal.spwSpwLinkState", 0));
  // Bits 14:12 hold the link state. They go from 5 in Run to 0 in ErrorReset, and bit 15 stays
  // set.
  EXPECT_EQ(0x8000u, status(1));
}

TEST_F(WindowTest, StatusWriteClearsOnlyTheWriteOneToClearBits) {
  attach(0);
  settle();
  ASSERT_EQ(0x5000u, status(1) & 0x7000u);
  setProp("regs.portStatus", status(1) | 0x0006001F, 1);
  // Of the bits in 0x5010 only bit 4 can be cleared by a write, so the low bits go from 0x1F to
  // 0x0F while the link state of 5 in bits 14:12 survives.
  wr(0x884, 0x00005010);
  EXPECT_EQ(0x0006800Fu | 0x5000u, status(1));
  wr(0x884, 0xFFFFFFFF);
  EXPECT_EQ(0x0000D000u, status(1));
  // Port 0 has other rules: bits 24 and 18 are cleared, but the low byte stays, although the same
  // bits 0 to 4 were cleared on port 1.
  setProp("regs.portStatus", 0x01040000 | 0xFF, 0);
  wr(0x880, 0xFFFFFFFF);
  EXPECT_EQ(0xFFu, status(0));
}

// The top two bits of the status register select the port type: 0x80008000 gives 2, the FIFO type,
// and 0xC0008000 gives 3, which is unknown. Writes to the control and status registers of such
// ports are reported, and control keeps 0x2C.
TEST_F(WindowTest, PortTypesWithoutRegisterWrites) {
  setProp("regs.portStatus", 0x80008000u, 5);
  wr(0x814, 0xFFFFFFFF);
  wr(0x894, 0xFFFFFFFF);
  EXPECT_EQ(2, loggedAt(voLL_Error, "Fifo port not handled"));
  setProp("regs.portStatus", 0xC0008000u, 6);
  wr(0x818, 0xFFFFFFFF);
  EXPECT_EQ(1, loggedAt(voLL_Error, "Unknown port type"));
  EXPECT_EQ(1, loggedAt(voLL_Debug, "Unexpeted field value 3 in register "
                                    "PortStatus[6].pt field"));
  EXPECT_EQ(0x2Cu, ctrl(5));
  EXPECT_EQ(0x2Cu, ctrl(6));
}

TEST_F(WindowTest, AccessSizeOtherThanAWordIsReportedAndDoneAsAWord) {
  EXPECT_EQ(4u << 27 | 4u << 22, rd(0xA00, 1));
  EXPECT_EQ(1, loggedAt(voLL_Error, "Invalid read transaction of size 1"));
  // Size 0 stands for one byte but the write is done as a word. The register holds eight bits, as
  // its row in the table shows, so 0x1AB becomes 0xAB.
  wr(0xA08, 0x1AB, 0);
  EXPECT_EQ(1, loggedAt(voLL_Error, "Invalid write transaction of size 0"));
  EXPECT_EQ(0xABu, rd(0xA08));
}

} // namespace
} // namespace routertest
} // namespace vorn
