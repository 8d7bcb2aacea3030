//===- MemoryMappedRegistersTest.cpp - Register directory and storage -----===//

#include "../RegisterTestDevice.h"

#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/MemTransaction.h"
#include "vorn/MemoryMappedRegisters.h"
#include "vorn/Notifications.h"
#include "vorn/Objsys.h"
#include "vorn/Support/NewObjectSystem.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace vorn;

namespace memory_mapped_registers_test {
namespace {

using namespace regtest;

//===----------------------------------------------------------------------===//
// A second model whose single bank holds the descriptors tools must not
// trust: odd sizes, missing storage, a storage offset before the record.
//===----------------------------------------------------------------------===//

struct EdgeDevice {
  // The header has to stay the first member: the callbacks below receive a vorn_Object pointer and
  // cast it straight to EdgeDevice, which only works while both share one address.
  vorn_Object Header;
  vorn_MemoryMappedRegister32 Odd;
  vorn_MemoryMappedRegister32 NoStorage;
  vorn_MemoryMappedRegister16 Half;
  // Both counters are bumped by the callbacks below and reset by the tests, so a test can tell
  // which access form ran and also that none ran.
  int Transactions;
  int IndexedReads;
};

// Serves as both the read and the write handler of each edge register. The fixed 0x77 differs from
// the 0x55 of edgeRead, so the value that comes back from a read shows which of the two was
// called.
void edgeTransaction(vorn_Object *obj, vorn_MemTransaction *t) {
  ++reinterpret_cast<EdgeDevice *>(obj)->Transactions;
  t->Value = 0x77;
}

// The register index is ignored, so each register with indexed access reads as 0x55.
uint64_t edgeRead(vorn_Object *obj, uint32_t) {
  ++reinterpret_cast<EdgeDevice *>(obj)->IndexedReads;
  return 0x55;
}

// Builds on transactionRegister and then sets Read as well, so each descriptor carries both access
// forms whatever its flags say. That way the flags alone decide which form is used. The five
// constants have bits above the low 16, which lets the HALF entry show how values are cut to two
// bytes.
vorn_RegisterMetaData edgeRegister(const char *name, uint32_t size,
                                   uint32_t flags, uint32_t storageFlags,
                                   int32_t storageOffset) {
  vorn_RegisterMetaData d = transactionRegister(
      name, "", size, flags,
      {0x12345678, 0xffff0000, 0xabcd0000, 0x0f0f0f0f, 0xf0f0f0f0},
      edgeTransaction, edgeTransaction, storageFlags, storageOffset);
  d.Read = edgeRead;
  return d;
}

// Order matters here: the auto-init test refers to HALF as EdgeRegisters[6]. ODD and ZERO share
// one storage record and differ only in size, 3 and 0. NOSTORE has a usable offset but a storage
// flag of 0, and BEFORE has the flag but an offset of -8.
const vorn_RegisterMetaData EdgeRegisters[] = {
    edgeRegister("ODD", 3, 0x800, 1, offsetof(EdgeDevice, Odd)),
    edgeRegister("ZERO", 0, 0x800, 1, offsetof(EdgeDevice, Odd)),
    edgeRegister("NOSTORE", 4, 0x800, 0, offsetof(EdgeDevice, NoStorage)),
    edgeRegister("BEFORE", 4, 0x800, 1, -8),
    edgeRegister("BOTH", 4, 0x800 | 0x1000, 0, 0),
    edgeRegister("NOACCESS", 4, 0, 0, 0),
    edgeRegister("HALF", 2, 0x1000, 1, offsetof(EdgeDevice, Half)),
};

// The register count is taken from the array, so an added entry is picked up without a second
// edit.
const vorn_RegisterBankMetaData EdgeBank = {
    "edge", "", 1, sizeof(EdgeRegisters) / sizeof(EdgeRegisters[0]),
    EdgeRegisters};

// Reports one bank and returns the same one for any index, which fits as long as the count stays
// 1.
vorn_RegisterIface EdgeIface = {
    [](vorn_Object *) -> int32_t { return 1; },
    [](vorn_Object *, uint64_t) { return &EdgeBank; }};

// calloc leaves the whole record zero, so counters, register values and MetaData pointers start at
// 0 or null. The tests rely on that when they expect Odd.MetaData to be null. If the allocation
// fails, the result is null.
vorn_Object *createEdge(const char *, int32_t, const vorn_CreateArg *) {
  EdgeDevice *dev = static_cast<EdgeDevice *>(std::calloc(1, sizeof(*dev)));
  return dev ? &dev->Header : nullptr;
}

/// Collects the error messages of the logging engine.
std::vector<std::string> &loggedErrors() {
  // The function-local static is built on first use and then lives until the program ends, so
  // messages carry over from test to test unless SetUp clears them.
  static std::vector<std::string> errors;
  return errors;
}

// Lower levels are dropped, so the tests can compare the whole list without being upset by
// informational messages.
void collectErrors(void *, vorn_Object *, unsigned, vorn_LogLevel level,
                   const char *message) {
  if (level == voLL_Error)
    loggedErrors().push_back(message);
}

class MemoryMappedRegistersTest : public RegisterFixture {
protected:
  // The base fixture goes first. The register directory is purged so that nothing learned about an
  // earlier test's objects is used again, and the message list is emptied before the collector is
  // installed. A failed assertion here makes GoogleTest skip the test body, so tests may use Dev
  // without checking it.
  void SetUp() override {
    RegisterFixture::SetUp();
    purgeRegisterCache();
    loggedErrors().clear();
    vorn_logSetAdvancedFunc(collectErrors, nullptr);
    ASSERT_NE(registerDeviceClass(), nullptr);
    Dev = vorn_createObject("RegTestDevice", "dev0", nullptr);
    ASSERT_NE(Dev, nullptr);
  }
  // Logging goes back to stdout before the base fixture tears down, so messages from that stage no
  // longer reach collectErrors.
  void TearDown() override {
    vorn_logSetDefaultFile(stdout);
    RegisterFixture::TearDown();
  }

  // Returns null if the class can't be registered, which callers turn into a fatal assertion. Call
  // it at most once per test: the class name and the object name are fixed, and the registry
  // refuses a name that is already taken.
  vorn_Object *createEdgeDevice() {
    vorn_Class *cls = registerClass("RegEdgeDevice", createEdge, disposeDevice);
    if (!cls)
      return nullptr;
    vorn_addInterface(cls, "RegisterIface", "vorn::RegisterIface", &EdgeIface,
                      0, "");
    return vorn_createObject("RegEdgeDevice", "edge0", nullptr);
  }

  // Created afresh in SetUp for each test. The fixture keeps only the pointer and does not dispose
  // the object itself.
  vorn_Object *Dev = nullptr;
};

TEST_F(MemoryMappedRegistersTest, StorageRecordsGetEightPropertiesEach) {
  // Only a source of offsets. No object of this type is created, because adding register
  // properties needs nothing but the class and numbers.
  struct Device32 {
    vorn_Object Header;
    uint32_t Before;
    vorn_MemoryMappedRegister32 Sdcfg[2];
    vorn_MemoryMappedRegister32 Single;
  };
  vorn_Class *cls = registerClass("SdramController", createDevice,
                                  disposeDevice);
  ASSERT_NE(cls, nullptr);
  // A count above 1 appends the index to the name, giving SDCFG0 and SDCFG1, while a count of 1
  // keeps the bare name SDCTL.
  vorn_addMemoryMappedRegister32(cls, "SDCFG", offsetof(Device32, Sdcfg), 2,
                                 "SDRAM configuration");
  vorn_addMemoryMappedRegister32(cls, "SDCTL", offsetof(Device32, Single), 1,
                                 "SDRAM control");
  // A count of zero or below adds no property at all, neither NONE nor NONE0.
  vorn_addMemoryMappedRegister32(cls, "NONE", 0, 0, "nothing");
  vorn_addMemoryMappedRegister32(cls, "NEG", 0, -1, "nothing");
  NativeClass *native = NativeClass::of(cls);

  // The order of the suffixes is the order of the fields in the record, because the loop below
  // turns the index into an offset. The empty suffix stands for the value itself.
  const char *const suffixes[] = {
      "",           "ReadMask",  "WriteMask",  "ColdResetValue",
      "ResetValue", "ResetMask", "ForcedBits", "ForcedFlippedBits"};
  const struct {
    const char *Instance;
    size_t Record;
    const char *Doc;
  } instances[] = {
      {"SDCFG0", offsetof(Device32, Sdcfg), "SDRAM configuration"},
      {"SDCFG1", offsetof(Device32, Sdcfg) + sizeof(vorn_MemoryMappedRegister32),
       "SDRAM configuration"},
      {"SDCTL", offsetof(Device32, Single), "SDRAM control"},
  };
  for (const auto &inst : instances)
    for (size_t f = 0; f < 8; ++f) {
      std::string name = std::string(inst.Instance) + suffixes[f];
      SCOPED_TRACE(name);
      const Property *prop = native->findProperty(name.c_str());
      ASSERT_NE(prop, nullptr);
      // Each field of a 32-bit record is 4 bytes wide. For SDCFG1ResetValue f is 4, so the
      // property lies 16 bytes into the second record, that is at offsetof(Sdcfg) + sizeof(record)
      // + 16.
      EXPECT_EQ(prop->Offset, inst.Record + 4 * f);
      EXPECT_EQ(prop->getKind(), voTY_U32);
      EXPECT_EQ(prop->getLength(), 1u);
      EXPECT_EQ(prop->Doc, inst.Doc);
    }
  // The array's bare name, an index on a single register and the bookkeeping fields MetaData and
  // PreRead must not turn into properties.
  for (const char *absent : {"SDCFG", "SDCTL0", "NONE", "NONE0", "NEG",
                             "SDCFG0MetaData", "SDCFG0PreRead"})
    EXPECT_FALSE(native->hasProperty(absent)) << absent;
}

TEST_F(MemoryMappedRegistersTest, EveryWidthStepsByItsOwnSize) {
  vorn_Class *cls = registerClass("Widths", createDevice, disposeDevice);
  ASSERT_NE(cls, nullptr);
  vorn_addMemoryMappedRegister8(cls, "B", 100, 2, "");
  vorn_addMemoryMappedRegister16(cls, "H", 400, 2, "");
  vorn_addMemoryMappedRegister64(cls, "D", 800, 2, "");
  // Offsets are base plus whole records plus field index times width. ForcedFlippedBits is field
  // 7, so B0 has it at 100 + 7 * 1. ResetMask is field 5, at 400 + 5 * 2 = 410 for H0. ForcedBits
  // is field 6, at 800 + 6 * 8 = 848 for D0.
  struct Case {
    const char *Name;
    uint64_t Offset;
    vorn_Type Kind;
  } cases[] = {
      {"B0ForcedFlippedBits", 100 + 7, voTY_U8},
      {"B1", 100 + sizeof(vorn_MemoryMappedRegister8), voTY_U8},
      {"H0ResetMask", 400 + 10, voTY_U16},
      {"H1WriteMask", 400 + sizeof(vorn_MemoryMappedRegister16) + 4,
       voTY_U16},
      {"D0ForcedBits", 800 + 48, voTY_U64},
      {"D1ReadMask", 800 + sizeof(vorn_MemoryMappedRegister64) + 8, voTY_U64},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    const Property *prop = NativeClass::of(cls)->findProperty(c.Name);
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(prop->Offset, c.Offset);
    EXPECT_EQ(prop->getKind(), c.Kind);
  }
}

TEST_F(MemoryMappedRegistersTest, AutoInitFillsRecordsCutToTheirWidth) {
  TestDevice *dev = device(Dev);
  // These two get nonzero marks beforehand, since a zero could not show whether auto-init had
  // cleared them.
  dev->Status.PreWrite = 42;
  dev->Status.Reserved[3] = 7;
  vorn_autoInitRegisters(Dev, &Banks[0]);
  const vorn_MemoryMappedRegister32 &rec = dev->Status;
  EXPECT_EQ(rec.Value, 0x1234u);
  EXPECT_EQ(rec.ColdResetValue, 0x1234u);
  EXPECT_EQ(rec.ResetMask, 0xff00u);
  EXPECT_EQ(rec.ResetValue, 0x5600u);
  EXPECT_EQ(rec.ReadMask, 0xffffu);
  EXPECT_EQ(rec.WriteMask, 0x00ffu);
  EXPECT_EQ(rec.ForcedBits, 0u);
  EXPECT_EQ(rec.ForcedFlippedBits, 0u);
  // The record points at the descriptor in the table itself, not at a copy, so the table has to
  // outlive the device.
  EXPECT_EQ(rec.MetaData, &DefaultRegisters[1]);
  // Ids and reserved words stay as they were.
  EXPECT_EQ(rec.PreWrite, 42);
  EXPECT_EQ(rec.Reserved[3], 7u);

  vorn_Object *edge = createEdgeDevice();
  ASSERT_NE(edge, nullptr);
  EdgeDevice *e = reinterpret_cast<EdgeDevice *>(edge);
  // Marks for the two records that must be skipped, so that a write of any reset value to them
  // would be noticed.
  e->Odd.Value = 0xdead;
  e->NoStorage.Value = 0xbeef;
  vorn_autoInitRegisters(edge, &EdgeBank);
  // Two bytes of 0x12345678 are kept, the low ones: 0x5678. The masks are cut the same way, so
  // 0x0f0f0f0f becomes 0x0f0f, and the two constants whose bits are all in the upper half,
  // 0xffff0000 and 0xabcd0000, end up as 0.
  EXPECT_EQ(e->Half.Value, 0x5678u);
  EXPECT_EQ(e->Half.ResetMask, 0x0000u);
  EXPECT_EQ(e->Half.ResetValue, 0x0000u);
  EXPECT_EQ(e->Half.ReadMask, 0x0f0fu);
  EXPECT_EQ(e->Half.WriteMask, 0xf0f0u);
  EXPECT_EQ(e->Half.MetaData, &EdgeRegisters[6]);
  // Sizes 3 and 0 and a record without the storage flag are skipped; so is
  // one that would lie before the object record.
  EXPECT_EQ(e->Odd.Value, 0xdeadu);
  EXPECT_EQ(e->Odd.MetaData, nullptr);
  EXPECT_EQ(e->NoStorage.Value, 0xbeefu);

  // A null object or a null bank must be tolerated. Returning without a crash is the whole check.
  vorn_autoInitRegisters(nullptr, &Banks[0]);
  vorn_autoInitRegisters(Dev, nullptr);
}

// Results are compared as pointers, so a lookup has to return the table's own descriptor. An alias
// such as STAT or SR leads to the same descriptor as the register's main name, and names are
// matched with case, which is why ctrl finds nothing.
TEST_F(MemoryMappedRegistersTest, LookupByBankNameAndAlias) {
  struct Case {
    // Null means that no bank was named and all of them are searched. A bank name that is given
    // but unknown fails and does not fall back to the other banks.
    const char *Bank;
    const char *Name;
    const vorn_RegisterMetaData *Expected;
  } cases[] = {
      {"default", "CTRL", &DefaultRegisters[0]},
      {nullptr, "CTRL", &DefaultRegisters[0]},
      {nullptr, "STAT", &DefaultRegisters[1]},
      {"default", "SR", &DefaultRegisters[1]},
      // A name two banks share: the later bank wins without a bank name.
      {nullptr, "ID", &OtherRegisters[0]},
      {"default", "ID", &DefaultRegisters[3]},
      {"other", "ID", &OtherRegisters[0]},
      {"other", "CTRL", nullptr},
      {"nobank", "CTRL", nullptr},
      {nullptr, "ctrl", nullptr},
      {nullptr, "NOPE", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.Bank ? c.Bank : "<any>") + "/" + c.Name);
    EXPECT_EQ(vorn_registerGetMetaData(Dev, c.Bank, c.Name), c.Expected);
  }
  // A name that isn't found is an ordinary result: the four failing lookups above must not have
  // logged an error.
  EXPECT_TRUE(loggedErrors().empty());
}

// The directory remembers that an object has no register interface. Three different calls on the
// same object therefore yield one message, and only a purge makes the next lookup report it again.
TEST_F(MemoryMappedRegistersTest, MissingInterfaceIsLoggedOncePerPurge) {
  ASSERT_NE(registerClass("Plain", createPlain, disposeDevice), nullptr);
  vorn_Object *plain = vorn_createObject("Plain", "plain0", nullptr);
  ASSERT_NE(plain, nullptr);
  uint64_t value = 0;
  EXPECT_EQ(vorn_registerGetMetaData(plain, nullptr, "CTRL"), nullptr);
  EXPECT_EQ(vorn_registerRead(plain, nullptr, "CTRL", &value, nullptr), 0);
  EXPECT_EQ(vorn_registerWrite(plain, "default", "CTRL", 1), 0);
  EXPECT_EQ(loggedErrors(),
            std::vector<std::string>{"Does not implement the RegisterIface"});
  purgeRegisterCache();
  EXPECT_EQ(vorn_registerGetMetaData(plain, nullptr, "CTRL"), nullptr);
  EXPECT_EQ(loggedErrors().size(), 2u);
}

// Needs the registry to purge the directory when it disposes an object.
TEST_F(MemoryMappedRegistersTest, DisposingAnObjectPurgesTheDirectory) {
  ASSERT_NE(registerClass("Plain", createPlain, disposeDevice), nullptr);
  vorn_Object *plain = vorn_createObject("Plain", "plain0", nullptr);
  vorn_Object *other = vorn_createObject("Plain", "plain1", nullptr);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(vorn_registerGetMetaData(plain, nullptr, "CTRL"), nullptr);
  EXPECT_EQ(loggedErrors().size(), 1u);
  // The object disposed here is not the one being looked up. A second message for plain therefore
  // shows that the entire directory was dropped and not just the entries of the disposed object.
  vorn_disposeObject(other);
  EXPECT_EQ(vorn_registerGetMetaData(plain, nullptr, "CTRL"), nullptr);
  EXPECT_EQ(loggedErrors().size(), 2u);
}

TEST_F(MemoryMappedRegistersTest, ReadAndWriteChooseTheAccessByFlags) {
  TestDevice *dev = device(Dev);
  // The fields are set directly in the device record, so the reads below are checked against
  // values that did not come from a register write.
  dev->Ctrl = 0x1f;
  dev->Status.Value = 0xcafe;
  uint64_t value = 0;
  uint32_t size = 0;

  EXPECT_EQ(vorn_registerRead(Dev, nullptr, "CTRL", &value, &size), 1);
  EXPECT_EQ(value, 0x1fu);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(vorn_registerWrite(Dev, "default", "CTRL", 5), 1);
  EXPECT_EQ(dev->Ctrl, 5u);

  // SR is an alias of the two-byte status register and goes through a transaction, unlike CTRL
  // above. The size pointer may be null when the caller doesn't need the size.
  EXPECT_EQ(vorn_registerRead(Dev, nullptr, "SR", &value, nullptr), 1);
  EXPECT_EQ(value, 0xcafeu);
  // LastTransaction is the device's copy of the request it was given. Its Value is still 0
  // although the read returns 0xcafe, so a read must hand over a zeroed value and no leftover
  // data. Initiator and addresses are empty too, and the probe flag marks the access as a tool's.
  const vorn_MemTransaction &t = dev->LastTransaction;
  EXPECT_EQ(t.Size, 2u);
  EXPECT_EQ(t.Offset, 0x24u);
  EXPECT_EQ(t.InitiatorType, voIT_Unknown);
  EXPECT_EQ(t.Flags, uint32_t(voMT_Probe));
  EXPECT_EQ(t.Initiator, nullptr);
  EXPECT_EQ(t.Va, 0u);
  EXPECT_EQ(t.Pa, 0u);
  EXPECT_EQ(t.Value, 0u);

  EXPECT_EQ(vorn_registerWrite(Dev, nullptr, "STATUS", 0xbeef), 1);
  EXPECT_EQ(dev->Status.Value, 0xbeefu);
  EXPECT_EQ(dev->LastTransaction.Value, 0xbeefu);
  EXPECT_EQ(dev->LastTransaction.Flags, uint32_t(voMT_Probe));

  // A refused transaction stores nothing and fails.
  dev->Refuse = true;
  // Marks that a refused read must leave alone: the output parameters are written on success only.
  value = 0x1111;
  size = 0;
  EXPECT_EQ(vorn_registerRead(Dev, nullptr, "STATUS", &value, &size), 0);
  EXPECT_EQ(value, 0x1111u);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(vorn_registerWrite(Dev, nullptr, "STATUS", 1), 0);
  EXPECT_EQ(dev->Status.Value, 0xbeefu);

  // An unknown register fails in the same way as a refused one, with result 0.
  EXPECT_EQ(vorn_registerRead(Dev, nullptr, "NOPE", &value, &size), 0);
  EXPECT_EQ(vorn_registerWrite(Dev, nullptr, "NOPE", 1), 0);
}

TEST_F(MemoryMappedRegistersTest, UntrustedDescriptorsAreNotAccessed) {
  vorn_Object *edge = createEdgeDevice();
  ASSERT_NE(edge, nullptr);
  EdgeDevice *e = reinterpret_cast<EdgeDevice *>(edge);
  // The expected value tells the path taken: 0x77 comes from the transaction, 0x55 from the
  // indexed read, and 0 means the output was left at its starting value. The two counters confirm
  // that no other callback ran on the way.
  struct Case {
    const char *Name;
    int Result;
    uint64_t Value;
    int Transactions, IndexedReads;
  } cases[] = {
      // Sizes that no transaction can carry are refused before one is made.
      {"ODD", 0, 0, 0, 0},
      {"ZERO", 0, 0, 0, 0},
      {"BOTH", 1, 0x77, 1, 0}, // the transaction form wins
      {"NOACCESS", 0, 0, 0, 0},
      {"HALF", 1, 0x55, 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    // All cases share one device, so the counters have to start at zero each time for the expected
    // numbers to hold per case.
    e->Transactions = 0;
    e->IndexedReads = 0;
    uint64_t value = 0;
    EXPECT_EQ(vorn_registerRead(edge, nullptr, c.Name, &value, nullptr),
              c.Result);
    EXPECT_EQ(value, c.Value);
    EXPECT_EQ(e->Transactions, c.Transactions);
    EXPECT_EQ(e->IndexedReads, c.IndexedReads);
  }
  e->Transactions = 0;
  // Writes follow the same rule as reads: an impossible size or a missing access flag fails before
  // the device is called.
  EXPECT_EQ(vorn_registerWrite(edge, nullptr, "ODD", 1), 0);
  EXPECT_EQ(vorn_registerWrite(edge, nullptr, "NOACCESS", 1), 0);
  EXPECT_EQ(e->Transactions, 0);
}

TEST_F(MemoryMappedRegistersTest, EnablingPublishesAndStoresTheId) {
  TestDevice *dev = device(Dev);
  struct Case {
    void (*Enable)(vorn_Object *, const char *, const char *);
    const char *Suffix;
    // A pointer to member lets the same loop body inspect a different slot of the record for each
    // function.
    int64_t vorn_MemoryMappedRegister32::*Slot;
  } cases[] = {
      {vorn_memoryMappedRegisterEnablePreRead, ".preRead",
       &vorn_MemoryMappedRegister32::PreRead},
      {vorn_memoryMappedRegisterEnablePostRead, ".postRead",
       &vorn_MemoryMappedRegister32::PostRead},
      {vorn_memoryMappedRegisterEnablePreWrite, ".preWrite",
       &vorn_MemoryMappedRegister32::PreWrite},
      {vorn_memoryMappedRegisterEnablePostWrite, ".postWrite",
       &vorn_MemoryMappedRegister32::PostWrite},
      {vorn_memoryMappedRegisterEnablePreReset, ".preReset",
       &vorn_MemoryMappedRegister32::PreReset},
      {vorn_memoryMappedRegisterEnablePostReset, ".postReset",
       &vorn_MemoryMappedRegister32::PostReset},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Suffix);
    // Clearing the whole record drops the id stored by the previous case, which would otherwise
    // spoil the sum check below.
    std::memset(&dev->Status, 0, sizeof(dev->Status));
    c.Enable(Dev, "default", "STATUS");
    int64_t id = dev->Status.*c.Slot;
    EXPECT_GE(id, 1);
    std::string name = std::string("vorn.register.STATUS") + c.Suffix;
    // Publishing a name for an object that already has it returns the existing id, so this call
    // works as a lookup and proves both the name and the object the id belongs to.
    EXPECT_EQ(vorn_publishNotification(name.c_str(), Dev), id);
    // Enabling again stores the same id; no other slot is touched.
    c.Enable(Dev, nullptr, "STATUS");
    EXPECT_EQ(dev->Status.*c.Slot, id);
    // With the record cleared beforehand, the sum of all six slots equals id only if the other
    // five still hold 0.
    int64_t sum = dev->Status.PreRead + dev->Status.PostRead +
                  dev->Status.PreWrite + dev->Status.PostWrite +
                  dev->Status.PreReset + dev->Status.PostReset;
    EXPECT_EQ(sum, id);
  }
}

TEST_F(MemoryMappedRegistersTest, NotificationEnabledThroughAnAliasNamesIt) {
  TestDevice *dev = device(Dev);
  // The id goes into the storage of STATUS, but the notification is named after the alias that was
  // passed in, so code listening under the main name gets a different id.
  vorn_memoryMappedRegisterEnablePostWrite(Dev, nullptr, "STAT");
  int64_t id = dev->Status.PostWrite;
  EXPECT_GE(id, 1);
  EXPECT_EQ(vorn_publishNotification("vorn.register.STAT.postWrite", Dev), id);
  EXPECT_NE(vorn_publishNotification("vorn.register.STATUS.postWrite", Dev),
            id);

  // Each object has its own notification.
  vorn_Object *dev1 = vorn_createObject("RegTestDevice", "dev1", nullptr);
  ASSERT_NE(dev1, nullptr);
  vorn_memoryMappedRegisterEnablePostWrite(dev1, nullptr, "STAT");
  EXPECT_NE(device(dev1)->Status.PostWrite, id);
  EXPECT_GE(device(dev1)->Status.PostWrite, 1);
}

TEST_F(MemoryMappedRegistersTest, EnablingWithoutAStorageRecordStoresNothing) {
  vorn_Object *edge = createEdgeDevice();
  ASSERT_NE(edge, nullptr);
  EdgeDevice *e = reinterpret_cast<EdgeDevice *>(edge);
  // A copy of the complete record, compared byte by byte afterwards, catches a stray write to any
  // field and not only to the expected slot.
  EdgeDevice before = *e;
  for (const char *name : {"ODD", "NOSTORE", "BEFORE", "NOPE"})
    vorn_memoryMappedRegisterEnablePreWrite(edge, nullptr, name);
  EXPECT_EQ(std::memcmp(&before, e, sizeof(before)), 0);
  // Unknown registers and banks change nothing either.
  vorn_memoryMappedRegisterEnablePreWrite(Dev, "other", "STATUS");
  EXPECT_EQ(device(Dev)->Status.PreWrite, 0);
}

TEST_F(MemoryMappedRegistersTest, ForEachDeviceVisitsObjectsWithRegisters) {
  ASSERT_NE(registerClass("Plain", createPlain, disposeDevice), nullptr);
  ASSERT_NE(vorn_createObject("Plain", "plain0", nullptr), nullptr);
  vorn_Object *dev1 = vorn_createObject("RegTestDevice", "dev1", nullptr);
  ASSERT_NE(dev1, nullptr);
  std::vector<vorn_Object *> seen;
  // A lambda without captures converts to the plain function pointer the interface takes, so the
  // result list has to travel through the void pointer.
  vorn_forEachDeviceWithRegisters(
      [](vorn_Object *obj, void *arg) {
        static_cast<std::vector<vorn_Object *> *>(arg)->push_back(obj);
      },
      &seen);
  // Objects come in creation order, and plain0 is left out since its class has no register
  // interface.
  EXPECT_EQ(seen, (std::vector<vorn_Object *>{Dev, dev1}));
  vorn_forEachDeviceWithRegisters(nullptr, nullptr);
}

} // namespace
} // namespace memory_mapped_registers_test
