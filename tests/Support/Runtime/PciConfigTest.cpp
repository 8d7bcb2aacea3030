//===- PciConfigTest.cpp - PCI configuration helpers and line data --------===//
//
// The page locks are tested with the page record in tests/Memory.
//
//===----------------------------------------------------------------------===//

#include "../ObjsysTestSupport.h"

#include "vorn/Interfaces.h"
#include "vorn/LineData.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Pci.h"
#include "vorn/Properties.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

/// A PCI Express device record as the helpers expect it, with a 256-byte
/// configuration space of its own.
struct PcieDevice {
  // obj() hands out only the address of this member, and the register helpers reach Config from
  // it, so Config must keep its place right after Super.
  vorn_Object Super;
  vorn_PCIConfig Config;
  vorn_Object *PrimaryBus;
  // 64 words of 4 bytes make 256 bytes, so the last aligned offset is 252.
  std::array<uint32_t, 64> Space;
};

// No bridge object is ever built. The registration test takes the offsets of these members as the
// expected ones, so their types and order must agree with what the registration helper records.
struct PcieBridge {
  vorn_Object Super;
  vorn_PCIConfig Config;
  vorn_Object *PrimaryBus;
  vorn_Object *SecondaryBus;
  uint8_t PrimBusId;
  uint8_t SecBusId;
  uint8_t SubBusId;
};

// Used like the bridge record, for its member offsets alone. Devices is an array of interface
// references, yet it counts as one property.
struct PcieBus {
  vorn_Object Super;
  uint8_t BusId;
  vorn_Object *ParentBridge;
  vorn_IfaceRefArray Devices;
};

/// Collects the target-category messages logged while it lives.
class TargetLog {
public:
  // Hands its own address to the logger as the context that take() gets back, so a TargetLog has
  // to stay where it was constructed until its destructor runs.
  TargetLog() { vorn_logSetAdvancedFunc(&TargetLog::take, this); }
  // Replaces the callback before Messages goes away; a message logged afterwards would otherwise
  // reach a destroyed object.
  ~TargetLog() { vorn_logSetDefaultFile(stdout); }
  std::vector<std::string> Messages;

private:
  static void take(void *self, vorn_Object *obj, unsigned category,
                   vorn_LogLevel, const char *message) {
    std::string text = message;
    // The callback has no way to fail the test itself, so it marks the text instead. The exact
    // comparison in WriteRules then fails on the added prefix.
    if (category != 2 || obj)
      text = "(wrong category or object) " + text;
    static_cast<TargetLog *>(self)->Messages.push_back(text);
  }
};

class PciConfigTest : public ::testing::Test {
protected:
  // The assignment clears the whole record, Config included, so size and pointer are set after it.
  // Words points into Dev itself, which works because the fixture keeps Dev in place for the whole
  // test.
  void SetUp() override {
    Dev = PcieDevice();
    Dev.Config.Size = sizeof(Dev.Space);
    Dev.Config.Words = Dev.Space.data();
  }
  // Replaces bits 16 to 23 of word 3, the byte at offset 0x0E, and keeps the other three bytes.
  // The value is not masked, so h must fit in 8 bits.
  void setHeaderType(uint32_t h) {
    Dev.Space[3] = (Dev.Space[3] & 0xff00ffffu) | (h << 16);
  }
  // Gives each word its own value, so that a store into the wrong word shows. The index is at most
  // 63 and is repeated in each byte without a carry: with 0x5a5a5a5a, word 3 becomes 0x59595959.
  void fill(uint32_t pattern) {
    for (uint32_t i = 0; i < Dev.Space.size(); ++i)
      Dev.Space[i] = pattern ^ (i * 0x01010101u);
  }
  vorn_Object *obj() { return &Dev.Super; }
  PcieDevice Dev;
};

// Offset 0 is the lowest byte of the word. A read at offset 1 with width 2 takes bits 8 to 23 of
// 0x11223344, which gives 0x2233, and the stores replace the same lanes while the other bytes
// stay.
TEST_F(PciConfigTest, GetAndSetUseTheByteLanes) {
  Dev.Space[0] = 0x11223344;
  EXPECT_EQ(vorn_pciGetConfig(Dev.Config, 0, 4), 0x11223344u);
  EXPECT_EQ(vorn_pciGetConfig(Dev.Config, 1, 2), 0x2233u);
  EXPECT_EQ(vorn_pciGetConfig(Dev.Config, 3, 1), 0x11u);
  EXPECT_EQ(vorn_pciGetConfig(Dev.Config, 2, 2), 0x1122u);

  vorn_pciSetConfig(Dev.Config, 2, 2, 0x1234);
  EXPECT_EQ(Dev.Space[0], 0x12343344u);
  vorn_pciSetConfig(Dev.Config, 1, 1, 0x55);
  EXPECT_EQ(Dev.Space[0], 0x12345544u);
  // Width 3 is accepted too: the low three bytes change and the 0x12 at the top remains from the
  // earlier store.
  vorn_pciSetConfig(Dev.Config, 0, 3, 0xabcdef);
  EXPECT_EQ(Dev.Space[0], 0x12abcdefu);
  EXPECT_EQ(Dev.Space[1], 0u);
}

TEST_F(PciConfigTest, SetIgnoresBitsBeyondTheField) {
  Dev.Space[0] = 0x11223344;
  // Only 0x55 fits the one-byte field. If the 0xff above it were not cut off, it would spill into
  // the byte at offset 2, which must stay 0x22.
  vorn_pciSetConfig(Dev.Config, 1, 1, 0xff55);
  EXPECT_EQ(Dev.Space[0], 0x11225544u);
}

// The access ends at 252 + 4 = 256, exactly the size of the space, so the bounds check must accept
// an end equal to Size.
TEST_F(PciConfigTest, LastWordIsInRange) {
  Dev.Space[63] = 0xcafef00d;
  EXPECT_EQ(vorn_pciGetConfig(Dev.Config, 252, 4), 0xcafef00du);
  vorn_pciSetConfig(Dev.Config, 252, 4, 0x01020304);
  EXPECT_EQ(Dev.Space[63], 0x01020304u);
  EXPECT_EQ(vorn_readPCIeConfigRegister(obj(), 252).u32, 0x01020304u);
}

// The fatal line goes to standard error only when the log is sent there.
#define EXPECT_FATAL(stmt, text)                                               \
  EXPECT_DEATH(                                                                \
      {                                                                        \
        vorn_logSetDefaultFile(stderr);                                        \
        stmt;                                                                  \
      },                                                                       \
      text)

TEST_F(PciConfigTest, OutOfRangeAccessesStop) {
  const char *get = "Getting PCI config word for bad PCI config offset";
  const char *set = "Setting PCI config word for bad PCI config offset";
  // EXPECT_DEATH runs its statement in a child process, so redirecting the log there leaves the
  // log of this process alone.
  EXPECT_FATAL(vorn_pciGetConfig(Dev.Config, 253, 4), get);
  // In 32 bits 0xfffffffe + 4 wraps round to 2, so a check that merely compares that sum with the
  // size would let this offset through.
  EXPECT_FATAL(vorn_pciGetConfig(Dev.Config, 0xfffffffeu, 4), get);
  // Bytes 0 to 4 lie inside the space, so it is the width of 5 that is refused here.
  EXPECT_FATAL(vorn_pciGetConfig(Dev.Config, 0, 5), get);
  EXPECT_FATAL(vorn_pciSetConfig(Dev.Config, 255, 2, 0), set);
  EXPECT_FATAL(vorn_readPCIeConfigRegister(obj(), 253), get);
  // The register write stops with the getter's message, because it reads the configuration space
  // before it stores.
  EXPECT_FATAL(vorn_writePCIeConfigRegister(obj(), 254, 0), get);
  // Twelve bytes leave words 0 to 2. Word 1, the target of the write, is still in range, but word
  // 3 with the header type is not, and the write rules depend on it.
  Dev.Config.Size = 12;
  EXPECT_FATAL(vorn_writePCIeConfigRegister(obj(), 4, 0), get);
}

// An offset inside a word shifts the word down: offset 6 lies in word 1, two bytes up, so
// 0xaabbccdd >> 16 gives 0xaabb.
TEST_F(PciConfigTest, ReadRegisterShiftsWithoutMasking) {
  Dev.Space[1] = 0xaabbccdd;
  vorn_Propval v = vorn_readPCIeConfigRegister(obj(), 4);
  EXPECT_EQ(v.Typ, voTY_U32);
  EXPECT_EQ(v.u32, 0xaabbccddu);
  EXPECT_EQ(vorn_readPCIeConfigRegister(obj(), 6).u32, 0xaabbu);
}

// Each row is one register write on a freshly filled space. The row gives the target word before
// and after, and the message expected; the words around the target must not change.
TEST_F(PciConfigTest, WriteRules) {
  struct Case {
    uint32_t HeaderType;
    uint32_t Offset;
    uint32_t Old;
    // In a type 1 header the upper half at 0x1C is cleared by writing ones, and the lower half is
    // read-only: 0xf0f0 & ~0x3030 gives 0xc0c0, while 0x1234 stays.
    uint32_t Value;
    // For type 1 at 0x24 the low four bits of each half keep their old value: old 0x000f000f with
    // 0x12345670 written gives 0x123f567f. A type 0 header takes the full value there.
    uint32_t Expected;
    const char *Error; // null: no message
  };
  // At 0x04 the lower half takes the written value and ones in the upper half clear bits:
  // 0x8010ffff with 0x00100146 written becomes 0x80000146. At 0x30 both header types refuse the
  // write, but only type 1 logs a message.
  const Case cases[] = {
      {0, 0x00, 0x12345678, 0xffffffff, 0x12345678,
       "Write to vendor and device id is illegal."},
      {0, 0x04, 0xffff0007, 0xffff0000, 0x00000000, nullptr},
      {0, 0x04, 0x8010ffff, 0x00100146, 0x80000146, nullptr},
      {0, 0x08, 0x06040001, 0, 0x06040001,
       "Write to class code and revision id is illegal."},
      {0, 0x10, 0x0000000c, 0xfffff000, 0xfffff000, nullptr},
      {0, 0x1C, 0x12345678, 0xabcdef01, 0xabcdef01, nullptr},
      {1, 0x1C, 0xf0f01234, 0x30305678, 0xc0c01234, nullptr},
      {0, 0x24, 0x12345678, 0xffffffff, 0xffffffff, nullptr},
      {1, 0x24, 0x00010001, 0xffffffff, 0xfff1fff1, nullptr},
      {1, 0x24, 0x000f000f, 0x12345670, 0x123f567f, nullptr},
      {0, 0x2C, 0x11112222, 0x33334444, 0x11112222,
       "Write to SubsystemVendorID register is illegal."},
      {1, 0x2C, 0x11112222, 0x33334444, 0x33334444, nullptr},
      {0, 0x30, 0x11112222, 0x33334444, 0x11112222, nullptr},
      {1, 0x30, 0x11112222, 0x33334444, 0x11112222,
       "Write to Upper(Base)IOLimitIOBase register is illegal."},
      {0, 0x34, 0x00000040, 0x00000080, 0x00000040,
       "Write to CapPointer register is illegal."},
      {0, 0x3C, 0x00000100, 0xffffff0b, 0x0000010b, nullptr},
      {1, 0x3C, 0x00000100, 0x1234560b, 0x1234000b, nullptr},
      {2, 0x3C, 0x00000100, 0x1234560b, 0x1234560b, nullptr},
      {0, 0x40, 0x11111111, 0x22222222, 0x22222222, nullptr},
      {0, 0xFC, 0x11111111, 0x22222222, 0x22222222, nullptr},
      // Unaligned offsets take the default rule even inside the header.
      {0, 0x02, 0x12345678, 0xabcd, 0xabcd0000, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "offset 0x" << std::hex << c.Offset
                                    << " header type " << c.HeaderType);
    // The fill must come first, as it overwrites word 3 and with it the header type.
    fill(0x5a5a5a5a);
    setHeaderType(c.HeaderType);
    // Taken before Old is stored, so the copy is only good for comparing the words other than the
    // target.
    const std::array<uint32_t, 64> before = Dev.Space;
    // Rounds an unaligned offset down to the word that holds it: 0x02 is checked in word 0.
    uint32_t w = c.Offset / 4;
    // Storing Old in word 3 would wipe out the header type just set, so that word is left out here
    // and has a test of its own.
    if (w != 3)
      Dev.Space[w] = c.Old;
    std::vector<std::string> messages;
    {
      // The log lives just for the write, and its messages are copied out before it is destroyed
      // at the end of the block.
      TargetLog log;
      vorn_writePCIeConfigRegister(obj(), c.Offset, c.Value);
      messages = log.Messages;
    }
    if (w != 3) {
      EXPECT_EQ(Dev.Space[w], c.Expected);
    }
    if (c.Error) {
      // Must stop on a wrong count, since the next check reads messages[0].
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0], c.Error);
    } else {
      EXPECT_TRUE(messages.empty());
    }
    for (uint32_t i = 0; i < Dev.Space.size(); ++i) {
      if (i != w) {
        EXPECT_EQ(Dev.Space[i], before[i]) << "word " << i;
      }
    }
  }
}

// Of 0xffffff10 only the low byte 0x10 is stored. The header type in bits 16 to 23 stays 1, so a
// register write cannot change which rules apply to later writes.
TEST_F(PciConfigTest, HeaderWordTakesOnlyTheCacheLineSize) {
  Dev.Space[3] = 0x00010008; // header type 1, cache line 8
  vorn_writePCIeConfigRegister(obj(), 0x0C, 0xffffff10);
  EXPECT_EQ(Dev.Space[3], 0x00010010u);
}

// --- Registration helpers -------------------------------------------------

struct PropExpect {
  const char *Name;
  vorn_Type Kind;
  size_t Offset;
};

// Looks up each wanted property by name, so the order of registration does not matter and further
// properties of the class are no failure.
void expectProps(vorn_Class *cls, const std::vector<PropExpect> &want) {
  // Room for 64 properties; the vector is then cut to the number that the call reports.
  std::vector<vorn_PropInfo> infos(64);
  int n = vorn_propInfoForClass(cls, 0, uint32_t(infos.size()), infos.data());
  infos.resize(size_t(n));
  for (const PropExpect &w : want) {
    SCOPED_TRACE(w.Name);
    auto it = std::find_if(infos.begin(), infos.end(), [&](const auto &i) {
      return std::string(i.Name) == w.Name;
    });
    // Returns from this helper before the end iterator would be dereferenced. The calling test
    // carries on with its next class.
    ASSERT_NE(it, infos.end());
    EXPECT_EQ(it->Typ, w.Kind);
    EXPECT_EQ(it->Count, 1u);
    EXPECT_EQ(it->Offset, w.Offset);
  }
}

class PcieRegistrationTest : public objsys_test::RegistryTest {};

TEST_F(PcieRegistrationTest, DeviceBridgeAndBusProperties) {
  vorn_Class *dev = deviceClass("PcieDev");
  vorn_pciExpressDeviceRegister(dev);
  expectProps(dev, {{"primaryBus", voTY_Obj, offsetof(PcieDevice, PrimaryBus)}});

  vorn_Class *bridge = deviceClass("PcieBridge");
  vorn_pciExpressBridgeRegister(bridge);
  expectProps(bridge,
              {{"primaryBus", voTY_Obj, offsetof(PcieBridge, PrimaryBus)},
               {"primBusId", voTY_U8, offsetof(PcieBridge, PrimBusId)},
               {"secBusId", voTY_U8, offsetof(PcieBridge, SecBusId)},
               {"subBusId", voTY_U8, offsetof(PcieBridge, SubBusId)},
               {"secondaryBus", voTY_Obj,
                offsetof(PcieBridge, SecondaryBus)}});

  vorn_Class *bus = deviceClass("PcieBus");
  vorn_pciExpressBusRegister(bus);
  expectProps(bus, {{"busId", voTY_U8, offsetof(PcieBus, BusId)},
                    {"pcieDevices", voTY_IfaceRefArray,
                     offsetof(PcieBus, Devices)},
                    {"parentBridge", voTY_Obj,
                     offsetof(PcieBus, ParentBridge)}});
}

// --- Line data --------------------------------------------------------------

const std::vector<std::string> &recordedLines() {
  // Static, because line() returns pointers into these strings, which have to stay valid after it
  // returns. The last entry has no newline and must come back without one.
  static const std::vector<std::string> lines = {"boot\n", "ready\n", "> "};
  return lines;
}

uint64_t lineCount(void *) { return recordedLines().size(); }
// An index at or past the end gives null instead of reading outside the vector.
const char *line(void *, uint64_t index) {
  return index < recordedLines().size() ? recordedLines()[index].c_str()
                                        : nullptr;
}

// Both functions ignore their object argument, so each object whose class has this interface
// reports the same three lines.
vorn_LineDataLoggerIface LoggerIface = {lineCount, line};

class LineDataTest : public objsys_test::RegistryTest {};

TEST_F(LineDataTest, ReachesTheLoggerInterface) {
  vorn_Class *cls = deviceClass("Logger");
  vorn_addInterface(cls, "LineDataLoggerIface", "LineDataLoggerIface",
                    &LoggerIface, 0, "");
  vorn_Object *logger = vorn_createObject("Logger", "log0", nullptr);
  ASSERT_NE(logger, nullptr);
  EXPECT_EQ(vorn_lineDataGetLineCount(logger), 3u);
  EXPECT_STREQ(vorn_lineDataGetLine(logger, 1), "ready\n");
  EXPECT_STREQ(vorn_lineDataGetLine(logger, 2), "> ");
  // Index 3 equals the line count and is the first one out of range.
  EXPECT_EQ(vorn_lineDataGetLine(logger, 3), nullptr);
}

// An object without the interface and a null object are treated alike: a count of 0 and a null
// line, with no failure.
TEST_F(LineDataTest, ObjectWithoutTheInterfaceHasNoLines) {
  deviceClass("Plain");
  vorn_Object *plain = vorn_createObject("Plain", "plain0", nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(vorn_lineDataGetLineCount(plain), 0u);
  EXPECT_EQ(vorn_lineDataGetLine(plain, 0), nullptr);
  EXPECT_EQ(vorn_lineDataGetLineCount(nullptr), 0u);
  EXPECT_EQ(vorn_lineDataGetLine(nullptr, 0), nullptr);
}

} // namespace
