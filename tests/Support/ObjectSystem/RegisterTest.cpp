//===- RegisterTest.cpp - Register banks, registers and their fields ------===//

#include "../RegisterTestDevice.h"

#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Registers.h"
#include "vorn/Support/NewObjectSystem.h"
#include "vorn/Support/RegisterBank.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace vorn;
using regtest::RegisterFixture;

namespace {

// Adds register banks, registers and bit fields to a device class and checks the folded masks and
// reset values, field access, description records and refusals. Registers are declared by their
// offset into this plain struct, so a test can compare what the field functions return with what
// the members hold. The fixture registers the class and its bank first; a test then adds registers
// and fields, and creates a device where it needs memory to act on. The model callbacks leave
// their counts in one shared static. Header must stay the first member, because the casts between
// vorn_Object and BankDevice rely on it.
struct BankDevice {
  vorn_Object Header;
  uint16_t Ctrl;
  uint16_t Wide;
  uint32_t Arr[2];
  uint64_t Full;
  uint8_t Plain;
};

/// What the model functions of the test registers were called with.
struct ModelCalls {
  int Reads = 0;
  int Writes = 0;
  uint64_t Written = 0;
  // Starts at -1 because 0 is a valid element index and could not show that no writer has run.
  int WrittenIndex = -1;
};

// The model callbacks receive nothing but the object and the access, so their counts live in one
// static that outlasts a test. SetUp clears it, and so does each row of the field access test.
ModelCalls &calls() {
  static ModelCalls c;
  return c;
}

// calloc zeroes the device, so an element that no test has stored to reads as 0; the array test
// relies on this for Arr[0].
vorn_Object *createBankDevice(const char *, int32_t, const vorn_CreateArg *) {
  BankDevice *dev = static_cast<BankDevice *>(std::calloc(1, sizeof(*dev)));
  return dev ? &dev->Header : nullptr;
}

// The pointer handed out was that of Header, which is also the start of the calloc block, so it
// can go straight to free.
void disposeBankDevice(void *obj) { std::free(obj); }

BankDevice *bankDevice(vorn_Object *obj) {
  return reinterpret_cast<BankDevice *>(obj);
}

// Reading CTRL clears its low nibble: a side effect only read may have.
vorn_Propval ctrlReader(void *obj, int) {
  ++calls().Reads;
  BankDevice *dev = static_cast<BankDevice *>(obj);
  uint16_t value = dev->Ctrl;
  // The value was copied before this line, so a read of 0xabcd returns 0xabcd and leaves 0xabc0 in
  // the device. A get that wrongly called the reader would show up in the stored value as well as
  // in the count.
  dev->Ctrl &= 0xfff0;
  return vorn_unsignedPropval(voTY_U16, value);
}

void ctrlWriter(void *obj, vorn_Propval val, int idx) {
  ++calls().Writes;
  calls().Written = vorn_asUnsigned(val);
  calls().WrittenIndex = idx;
  // The model stores the element itself; a writer that merely counted would leave the device
  // unchanged after a write.
  static_cast<BankDevice *>(obj)->Ctrl = static_cast<uint16_t>(val.u64);
}

// A model that hands out more bits than its 16-bit register has.
vorn_Propval wideReader(void *, int) {
  // The value is tagged as 64 bits wide and has bit 16 set, so the caller has to cut it to the 16
  // bits of WIDE, which gives 0xabcd.
  return vorn_unsignedPropval(voTY_U64, 0x1abcd);
}

// Gives every test a fresh class with one empty bank named "regs". Fields belong to registers and
// registers to the bank, so tests build from the class downwards and create devices last.
class RegisterTest : public RegisterFixture {
protected:
  void SetUp() override {
    RegisterFixture::SetUp();
    // The counts are static and would otherwise carry over from the test that ran before.
    calls() = ModelCalls();
    Cls = registerClass("RegBankDevice", createBankDevice, disposeBankDevice);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use Cls and
    // Bank without checking them again.
    ASSERT_NE(Cls, nullptr);
    Bank = vorn_addRegisterBank(Cls, "regs");
    ASSERT_NE(Bank, nullptr);
  }

  // The writer comes before the reader, in the order vorn_addRegister takes them; a register with
  // just a reader needs an explicit nullptr for the writer.
  vorn_Register *addU16(const char *name, uint32_t offset,
                        vorn_PropWriter wr = nullptr,
                        vorn_PropReader rd = nullptr) {
    return vorn_addRegister(Bank, name, offset, voTY_U16, 1, wr, rd,
                            "A 16-bit register", 0, 0);
  }

  vorn_Object *newDevice(const char *name = "dev0") {
    vorn_Object *obj = vorn_createObject("RegBankDevice", name, nullptr);
    // The ASSERT macros return without a value and cannot be used in a function that returns a
    // pointer, so callers assert on the result themselves.
    EXPECT_NE(obj, nullptr);
    return obj;
  }

  vorn_Class *Cls = nullptr;
  vorn_RegisterBank *Bank = nullptr;
};

// Bit 0 of a field's flags makes it writable and bit 1 makes it take part in a warm reset. A
// (reset 3, flags 1) gives 0x0003 and B (reset 1, flags 2) gives 0x0100, so the cold value is
// 0x0103. The write mask holds just A, and the warm value and warm mask hold just B.
TEST_F(RegisterTest, FieldsFoldIntoMasksAndResetValues) {
  vorn_Register *reg = addU16("CTRL", offsetof(BankDevice, Ctrl));
  ASSERT_NE(reg, nullptr);
  vorn_addField(reg, "A", 0x000f, 3, 1, "Field A");
  vorn_addField(reg, "B", 0x0f00, 1, 2, "Field B");
  EXPECT_EQ(vorn_getRegisterReadMask(reg), 0x0f0fu);
  EXPECT_EQ(vorn_getRegisterWriteMask(reg), 0x000fu);
  EXPECT_EQ(vorn_getRegisterColdResetValue(reg), 0x0103u);
  EXPECT_EQ(vorn_getRegisterWarmResetValue(reg), 0x0100u);
  EXPECT_EQ(reg->WarmResetMask, 0x0f00u);
  EXPECT_STREQ(vorn_getRegisterName(reg), "CTRL");
  EXPECT_STREQ(vorn_getRegisterDocs(reg), "A 16-bit register");
}

TEST_F(RegisterTest, OneFieldFoldsByItsMaskAndIsRecordedAsARun) {
  struct Case {
    const char *What;
    vorn_Type Type;
    uint64_t Mask, Reset;
    int Flags;
    // The expected words follow from the mask's lowest bit. For mask 0xa and reset 3, that bit is
    // bit 1 and two bits are set, so the recorded run is 0x6; the reset value becomes 3 << 1 = 0x6
    // and is then cut by 0xa to 0x2. A reset value that is too wide is cut the same way: 0x1ff <<
    // 4 under 0x00f0 leaves 0xf0.
    uint64_t Recorded, Cold, WarmValue, WarmMask, Write;
  } cases[] = {
      // The recorded field is the run from the lowest bit; the folded words
      // keep the gaps, and the reset value is shifted, not spread over them.
      {"mask with gaps", voTY_U8, 0xa, 3, 3, 0x6, 0x2, 0x2, 0xa, 0xa},
      {"reset wider than the field", voTY_U16, 0x00f0, 0x1ff, 0, 0x00f0, 0xf0,
       0, 0, 0},
      {"all 64 bits", voTY_U64, ~uint64_t(0), 0x8000000000000001ULL, 1,
       ~uint64_t(0), 0x8000000000000001ULL, 0, 0, ~uint64_t(0)},
      {"top bit only", voTY_U64, 0x8000000000000000ULL, 1, 2,
       0x8000000000000000ULL, 0x8000000000000000ULL, 0x8000000000000000ULL,
       0x8000000000000000ULL, 0},
      {"empty mask", voTY_U32, 0, 0xffffffff, 3, 0, 0, 0, 0, 0},
      {"flags above bit 1 carry nothing", voTY_U32, 0x30, 1, 0xfc, 0x30, 0x10,
       0, 0, 0},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    // Each row needs its own register name, since a name the bank already has is refused and the
    // masks would add up if rows shared one register.
    std::string name = "R" + std::to_string(n++);
    vorn_Register *reg = vorn_addRegister(Bank, name.c_str(), 8, c.Type, 1,
                                          nullptr, nullptr, "doc", 0, 0);
    ASSERT_NE(reg, nullptr);
    vorn_addField(reg, "F", c.Mask, c.Reset, c.Flags, "");
    // Fatal, because the next line indexes the first field.
    ASSERT_EQ(reg->FieldType.m_Fields.size(), 1u);
    EXPECT_EQ(reg->FieldType.m_Fields[0].m_Mask, c.Recorded);
    // The read mask and the cold value take the field whatever its flags are; the two flag bits
    // decide just about the warm and write words.
    EXPECT_EQ(reg->ReadMask, c.Mask);
    EXPECT_EQ(reg->ColdResetValue, c.Cold);
    EXPECT_EQ(reg->WarmResetValue, c.WarmValue);
    EXPECT_EQ(reg->WarmResetMask, c.WarmMask);
    EXPECT_EQ(reg->WriteMask, c.Write);
  }
}

// Get and Set act on the stored element and call no model function, while Read and Write go
// through the reader and the writer. Each row starts from 0xabcd, in which LO is 0xd, B is 0xb and
// HI is 0xa. Setting B to 7 clears 0x0f00 and puts in 0x0700, giving 0xa7cd; setting it to 0x1f
// keeps the low four bits and gives 0xafcd.
TEST_F(RegisterTest, FieldAccessMergesIntoTheElement) {
  vorn_Register *reg = addU16("CTRL", offsetof(BankDevice, Ctrl), ctrlWriter,
                              ctrlReader);
  ASSERT_NE(reg, nullptr);
  vorn_addField(reg, "LO", 0x000f, 0, 1, "");
  vorn_addField(reg, "B", 0x0f00, 0, 1, "");
  vorn_addField(reg, "HI", 0xf000, 0, 1, "");
  // An empty mask has no lowest bit to shift by, so this field must be handled before any search
  // for one; it reads as 0 and stores nothing.
  vorn_addField(reg, "NONE", 0, 0, 1, "");
  vorn_Object *obj = newDevice();
  ASSERT_NE(obj, nullptr);

  enum Op { Get, Set, Read, Write };
  struct Case {
    const char *What;
    Op Operation;
    const char *Field;
    uint64_t Value;
    uint64_t Result;   // the field value, for Get and Read
    uint16_t Stored;   // the element afterwards
    int Reads, Writes; // model calls made
  } cases[] = {
      {"get", Get, "B", 0, 0xb, 0xabcd, 0, 0},
      {"set", Set, "B", 7, 0, 0xa7cd, 0, 0},
      {"set cuts the value to the field", Set, "B", 0x1f, 0, 0xafcd, 0, 0},
      {"set of an absent field stores back", Set, "XYZ", 7, 0, 0xabcd, 0, 0},
      {"get of an absent field", Get, "XYZ", 0, 0, 0xabcd, 0, 0},
      {"an empty mask is never shifted", Get, "NONE", 0, 0, 0xabcd, 0, 0},
      {"set through an empty mask", Set, "NONE", 5, 0, 0xabcd, 0, 0},
      {"read goes through the reader", Read, "HI", 0, 0xa, 0xabc0, 1, 0},
      // The merge starts from the stored value, not from a read.
      {"write goes through the writer", Write, "LO", 2, 0, 0xabc2, 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    // Sets, writes and even reads change the element, so each row starts from the same value and
    // with cleared counts.
    bankDevice(obj)->Ctrl = 0xabcd;
    calls() = ModelCalls();
    // Stays 0 for Set and Write, whose rows also expect 0, so one check after the switch serves
    // all four operations.
    uint64_t result = 0;
    switch (c.Operation) {
    case Get:
      result = vorn_getFieldValue(obj, "CTRL", 0, c.Field);
      break;
    case Set:
      // The result is 1 even for an absent field or an empty mask: it tells that the register was
      // found, not that a bit changed.
      EXPECT_EQ(vorn_setFieldValue(obj, "CTRL", 0, c.Field, c.Value), 1);
      break;
    case Read:
      result = vorn_readFieldValue(obj, "CTRL", 0, c.Field);
      break;
    case Write:
      EXPECT_EQ(vorn_writeFieldValue(obj, "CTRL", 0, c.Field, c.Value), 1);
      // The writer is given the whole merged element, 0xabc2, and not the field value 2.
      EXPECT_EQ(calls().Written, c.Stored);
      break;
    }
    EXPECT_EQ(result, c.Result);
    EXPECT_EQ(bankDevice(obj)->Ctrl, c.Stored);
    EXPECT_EQ(calls().Reads, c.Reads);
    EXPECT_EQ(calls().Writes, c.Writes);
  }

  // Registers no bank has.
  EXPECT_EQ(vorn_setFieldValue(obj, "NOPE", 0, "B", 1), 0);
  EXPECT_EQ(vorn_writeFieldValue(obj, "NOPE", 0, "B", 1), 0);
  // The getters answer 0 here, which a caller cannot tell from a field that holds 0; the setters'
  // result does make the difference visible.
  EXPECT_EQ(vorn_getFieldValue(obj, "NOPE", 0, "B"), 0u);
  EXPECT_EQ(vorn_readFieldValue(obj, "NOPE", 0, "B"), 0u);
}

TEST_F(RegisterTest, FieldsSeeOnlyTheRegistersWidth) {
  vorn_Register *reg =
      addU16("WIDE", offsetof(BankDevice, Wide), nullptr, wideReader);
  ASSERT_NE(reg, nullptr);
  vorn_addField(reg, "TOP", 0xf000, 0, 1, "");
  // This field lies wholly above bit 15. Taken from the uncut 0x1abcd it would read as 1, so the
  // expected 0 shows that the value is cut to the register's width before the field is extracted.
  vorn_addField(reg, "BEYOND", 0xf0000, 0, 1, "");
  vorn_Object *obj = newDevice();
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(vorn_readFieldValue(obj, "WIDE", 0, "TOP"), 0xau);
  EXPECT_EQ(vorn_readFieldValue(obj, "WIDE", 0, "BEYOND"), 0u);

  // The same on a value in memory.
  uint16_t value = 0xabcd;
  EXPECT_EQ(reg->getField(&value, "TOP"), 0xau);
  // Bits outside the field survive: 0xabcd with TOP set to 3 becomes 0x3bcd. An absent name leaves
  // the value alone.
  reg->setField(&value, "TOP", 0x3);
  EXPECT_EQ(value, 0x3bcdu);
  reg->setField(&value, "ABSENT", 0x1);
  EXPECT_EQ(value, 0x3bcdu);
}

// A field as wide as the word is the limit case for mask arithmetic: computing (1 << width) - 1
// would shift by 64, which C++ leaves undefined. The pattern has a different digit in every
// nibble, so a lost or moved part would show.
TEST_F(RegisterTest, AFieldOfAllSixtyFourBits) {
  vorn_Register *reg = vorn_addRegister(Bank, "FULL", offsetof(BankDevice, Full),
                                        voTY_U64, 1, nullptr, nullptr, "", 0, 0);
  ASSERT_NE(reg, nullptr);
  vorn_addField(reg, "ALL", ~uint64_t(0), 0, 1, "");
  vorn_Object *obj = newDevice();
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(vorn_setFieldValue(obj, "FULL", 0, "ALL", 0xfedcba9876543210ULL),
            1);
  EXPECT_EQ(bankDevice(obj)->Full, 0xfedcba9876543210ULL);
  EXPECT_EQ(vorn_getFieldValue(obj, "FULL", 0, "ALL"), 0xfedcba9876543210ULL);
}

// A count of 1 or less makes a single register with one instance; from 2 on, the count is the
// number of elements. The rows all use the offset of Arr, so registers may overlap in memory as
// long as their names differ.
TEST_F(RegisterTest, CountSelectsASingleRegisterOrAnArray) {
  struct Case {
    const char *Name;
    int32_t Count;
    uint64_t Instances;
  } cases[] = {{"SINGLE", 1, 1}, {"ZERO", 0, 1}, {"NEGATIVE", -3, 1},
               {"ARR", 2, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    vorn_Register *reg = vorn_addRegister(
        Bank, c.Name, offsetof(BankDevice, Arr), voTY_U32, c.Count, nullptr,
        nullptr, "", 0, 0);
    ASSERT_NE(reg, nullptr);
    EXPECT_EQ(reg->getNumRegInstances(), c.Instances);
    const vorn_RegisterInfo *info = vorn_getRegisterInfo(Cls, c.Name);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->NumInstances, c.Instances);
  }

  vorn_addField(vorn_getRegister(Bank, "ARR"), "HIGH", 0xff000000, 0, 1, "");
  vorn_Object *obj = newDevice();
  ASSERT_NE(obj, nullptr);
  bankDevice(obj)->Arr[1] = 0x12345678;
  // HIGH is the top byte, so 0x12345678 reads as 0x12, and storing 0xab changes that byte alone.
  // Arr[0] must stay 0, which shows that the index selects the element.
  EXPECT_EQ(vorn_getFieldValue(obj, "ARR", 1, "HIGH"), 0x12u);
  EXPECT_EQ(vorn_setFieldValue(obj, "ARR", 1, "HIGH", 0xab), 1);
  EXPECT_EQ(bankDevice(obj)->Arr[1], 0xab345678u);
  EXPECT_EQ(bankDevice(obj)->Arr[0], 0u);
  // An element outside the array reads as 0 and is not stored.
  EXPECT_EQ(vorn_getFieldValue(obj, "ARR", 2, "HIGH"), 0u);
}

TEST_F(RegisterTest, RegisterIsAPropertyOfItsName) {
  vorn_Register *reg = addU16("CTRL", offsetof(BankDevice, Ctrl), ctrlWriter,
                              ctrlReader);
  ASSERT_NE(reg, nullptr);
  NativeClass *cls = NativeClass::of(Cls);
  const Property *prop = cls->findProperty("CTRL");
  ASSERT_NE(prop, nullptr);
  // The property points at the register's own type object and not at a copy, so fields added to
  // the register later are seen through the property too.
  EXPECT_EQ(prop->Type, &reg->FieldType);
  EXPECT_EQ(prop->Offset, offsetof(BankDevice, Ctrl));
  EXPECT_EQ(prop->Doc, "A 16-bit register");
  EXPECT_EQ(prop->getKind(), voTY_U16);
  EXPECT_EQ(prop->writerFn(), ctrlWriter);
  EXPECT_EQ(prop->readerFn(), ctrlReader);
  EXPECT_TRUE(registers::isRegister(cls, "CTRL"));
  EXPECT_FALSE(registers::isRegister(cls, "Name"));

  vorn_Object *obj = newDevice();
  ASSERT_NE(obj, nullptr);
  // The ordinary property setter finds the register by its name as well; the value ends up in Ctrl
  // whether it is stored directly or through ctrlWriter.
  vorn_setValueU16(obj, "CTRL", 0x1234, 0);
  EXPECT_EQ(bankDevice(obj)->Ctrl, 0x1234u);
}

TEST_F(RegisterTest, BadRegistersAreRefused) {
  ASSERT_NE(addU16("CTRL", offsetof(BankDevice, Ctrl)), nullptr);
  // Gives the existing register a known state, so that the checks after the loop can tell whether
  // a refused add touched it.
  vorn_addField(vorn_getRegister(Bank, "CTRL"), "A", 0xf, 1, 1, "");
  struct Case {
    const char *What;
    vorn_RegisterBank *Bank;
    const char *Name;
    vorn_Type Type;
    const char *Doc;
  } cases[] = {
      {"null bank", nullptr, "R1", voTY_U32, "doc"},
      {"null name", Bank, nullptr, voTY_U32, "doc"},
      {"null description", Bank, "R2", voTY_U32, nullptr},
      {"signed type", Bank, "R3", voTY_I16, "doc"},
      {"real type", Bank, "R4", voTY_Double, "doc"},
      {"invalid type", Bank, "R5", voTY_Invalid, "doc"},
      {"duplicate name", Bank, "CTRL", voTY_U32, "doc"},
  };
  // X covers bits that A does not. Had the refused duplicate passed its table on to CTRL, the read
  // mask would be 0xff instead of 0xf and there would be two fields.
  const vorn_FieldInfo fields[] = {{"X", "", 0xf0, 1, 1},
                                   {nullptr, nullptr, 0, 0, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(vorn_addRegister(c.Bank, c.Name, 0, c.Type, 1, nullptr,
                               nullptr, c.Doc, 0, 0),
              nullptr);
    EXPECT_EQ(vorn_addRegisterWithFields(c.Bank, c.Name, 0, c.Type, 1,
                                         nullptr, nullptr, c.Doc, 0, 0,
                                         fields),
              nullptr);
  }
  // Nothing was added to the existing register or the class.
  const vorn_Register *ctrl = vorn_getRegister(Bank, "CTRL");
  EXPECT_EQ(ctrl->ReadMask, 0xfu);
  EXPECT_EQ(ctrl->FieldType.m_Fields.size(), 1u);
  EXPECT_EQ(Bank->Registers.size(), 1u);
  for (const char *name : {"R1", "R2", "R3", "R4", "R5"})
    EXPECT_FALSE(NativeClass::of(Cls)->hasProperty(name)) << name;
  // Lookup answers null for a null bank and compares names with their case, so "ctrl" does not
  // find CTRL.
  EXPECT_EQ(vorn_getRegister(nullptr, "CTRL"), nullptr);
  EXPECT_EQ(vorn_getRegister(Bank, "ctrl"), nullptr);
  vorn_addField(nullptr, "A", 1, 0, 0, ""); // a failed add's null result
}

// The table carries no length; the entry with a null name ends it. C stands behind that entry and
// must be ignored, or the read mask would be 0xff0f. A null table is accepted too and gives a
// register without fields.
TEST_F(RegisterTest, FieldTablesEndAtANullName) {
  const vorn_FieldInfo fields[] = {
      {"A", "Field A", 0x000f, 3, 1},
      {"B", "Field B", 0x0f00, 1, 2},
      {nullptr, nullptr, 0, 0, 0},
      {"C", "after the end", 0xf000, 0, 1},
  };
  vorn_Register *reg = vorn_addRegisterWithFields(
      Bank, "CTRL", offsetof(BankDevice, Ctrl), voTY_U16, 1, nullptr, nullptr,
      "doc", 0, 0, fields);
  ASSERT_NE(reg, nullptr);
  EXPECT_EQ(reg->FieldType.m_Fields.size(), 2u);
  EXPECT_EQ(reg->ReadMask, 0x0f0fu);
  EXPECT_EQ(reg->ColdResetValue, 0x0103u);

  vorn_Register *bare = vorn_addRegisterWithFields(
      Bank, "BARE", offsetof(BankDevice, Wide), voTY_U16, 1, nullptr, nullptr,
      "doc", 0, 0, nullptr);
  ASSERT_NE(bare, nullptr);
  EXPECT_TRUE(bare->FieldType.m_Fields.empty());
}

TEST_F(RegisterTest, DescriptionRecords) {
  const vorn_FieldInfo fields[] = {
      {"A", "Field A", 0x000f, 3, 1},
      {"B", "Field B", 0x0f00, 1, 2},
      {nullptr, nullptr, 0, 0, 0},
  };
  ASSERT_NE(vorn_addRegisterWithFields(Bank, "CTRL", offsetof(BankDevice, Ctrl),
                                       voTY_U16, 1, nullptr, nullptr,
                                       "Control", 0, 0, fields),
            nullptr);
  ASSERT_NE(addU16("BARE", offsetof(BankDevice, Wide)), nullptr);

  const vorn_RegisterInfo *info = vorn_getRegisterInfo(Cls, "CTRL");
  ASSERT_NE(info, nullptr);
  EXPECT_STREQ(info->Name, "CTRL");
  EXPECT_STREQ(info->Doc, "Control");
  EXPECT_EQ(info->NumInstances, 1u);
  EXPECT_EQ(info->Reserved0, 0u);
  EXPECT_EQ(info->Reserved1, 0u);
  EXPECT_EQ(info->ColdResetValue, 0x0103u);
  EXPECT_EQ(info->WarmResetMask, 0x0f00u);
  EXPECT_EQ(info->WarmResetValue, 0x0100u);
  EXPECT_EQ(info->ReadMask, 0x0f0fu);
  EXPECT_EQ(info->WriteMask, 0x000fu);
  // Both checks are fatal because the lines below index the field array.
  ASSERT_EQ(info->NumFields, 2u);
  ASSERT_NE(info->Fields, nullptr);
  EXPECT_STREQ(info->Fields[0].Name, "A");
  EXPECT_STREQ(info->Fields[0].Doc, "Field A");
  EXPECT_EQ(info->Fields[0].Mask, 0x000fu);
  EXPECT_EQ(info->Fields[0].Flags, 1u);
  EXPECT_STREQ(info->Fields[1].Name, "B");
  // B was declared with flags 2, but its record shows 0: the record passes on the writable bit,
  // and the warm reset part is found in WarmResetMask.
  EXPECT_EQ(info->Fields[1].Flags, 0u);

  // One record per thread, refilled by the next call.
  const vorn_RegisterInfo *again = vorn_getRegisterInfo(Cls, "BARE");
  // The earlier pointer now describes BARE, so a caller that needs two records at once has to copy
  // the first before asking for the second.
  EXPECT_EQ(again, info);
  EXPECT_STREQ(info->Name, "BARE");
  EXPECT_EQ(info->NumFields, 0u);
  // Without fields the pointer is null and not an empty table, so NumFields has to be looked at
  // first.
  EXPECT_EQ(info->Fields, nullptr);

  EXPECT_EQ(vorn_getRegisterInfo(Cls, "NOPE"), nullptr);
  EXPECT_EQ(vorn_getRegisterBankInfo(Cls, "nope"), nullptr);
}

// Registers and banks are added against the alphabet, ZETA before ALPHA and "regs" before "aaa",
// so a list in order of creation would fail.
TEST_F(RegisterTest, BanksAndRegistersAreListedInNameOrder) {
  ASSERT_NE(addU16("ZETA", offsetof(BankDevice, Ctrl)), nullptr);
  ASSERT_NE(addU16("ALPHA", offsetof(BankDevice, Wide)), nullptr);
  vorn_RegisterBank *late = vorn_addRegisterBank(Cls, "aaa");
  ASSERT_NE(late, nullptr);
  // A second bank with the same name is refused with null, and the first one stays in place, as
  // the next line checks.
  EXPECT_EQ(vorn_addRegisterBank(Cls, "regs"), nullptr);
  EXPECT_EQ(vorn_getRegisterBank(Cls, "regs"), Bank);
  EXPECT_EQ(vorn_getRegisterBank(Cls, "none"), nullptr);
  EXPECT_STREQ(vorn_getRegisterBankName(late), "aaa");

  const vorn_ModelRegisterBankInfo *model = vorn_getModelRegisterBankInfo(Cls);
  ASSERT_NE(model, nullptr);
  ASSERT_EQ(model->NumBanks, 2u);
  EXPECT_STREQ(model->BankNames[0], "aaa");
  EXPECT_STREQ(model->BankNames[1], "regs");

  const vorn_RegisterBankInfo *bank = vorn_getRegisterBankInfo(Cls, "regs");
  ASSERT_NE(bank, nullptr);
  EXPECT_STREQ(bank->Name, "regs");
  EXPECT_EQ(bank->Reserved, 0u);
  ASSERT_EQ(bank->NumRegisters, 2u);
  EXPECT_STREQ(bank->RegisterNames[0], "ALPHA");
  EXPECT_STREQ(bank->RegisterNames[1], "ZETA");

  const vorn_RegisterBankInfo *empty = vorn_getRegisterBankInfo(Cls, "aaa");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->NumRegisters, 0u);
  EXPECT_EQ(empty->RegisterNames, nullptr);

  // The registers of every bank are found through the class.
  EXPECT_EQ(registers::findRegister(NativeClass::of(Cls), "ALPHA"),
            vorn_getRegister(Bank, "ALPHA"));
}

// A known class without banks still gets a record, with a count of 0 and a null list; null as the
// result is kept for names that were not found.
TEST_F(RegisterTest, AClassWithoutBanks) {
  vorn_Class *bare = registerClass("NoBanks", createBankDevice,
                                   disposeBankDevice);
  ASSERT_NE(bare, nullptr);
  const vorn_ModelRegisterBankInfo *model = vorn_getModelRegisterBankInfo(bare);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->NumBanks, 0u);
  EXPECT_EQ(model->BankNames, nullptr);
  EXPECT_EQ(vorn_getRegisterInfo(bare, "CTRL"), nullptr);
  EXPECT_FALSE(registers::isRegister(NativeClass::of(bare), "CTRL"));
}

TEST_F(RegisterTest, DescriptionRecordsArePerThread) {
  ASSERT_NE(addU16("FIRST", offsetof(BankDevice, Ctrl)), nullptr);
  ASSERT_NE(addU16("SECOND", offsetof(BankDevice, Wide)), nullptr);
  const vorn_RegisterInfo *mine = vorn_getRegisterInfo(Cls, "FIRST");
  ASSERT_NE(mine, nullptr);

  const vorn_RegisterInfo *theirs = nullptr;
  // The name is copied inside the thread, because the record belongs to that thread and need not
  // outlive it. After the join, theirs is compared as an address and not read through.
  std::string theirName;
  std::thread other([&] {
    theirs = vorn_getRegisterInfo(Cls, "SECOND");
    if (theirs)
      theirName = theirs->Name;
  });
  other.join();
  EXPECT_NE(theirs, nullptr);
  EXPECT_NE(theirs, mine);
  EXPECT_EQ(theirName, "SECOND");
  // The other thread did not overwrite this thread's record.
  EXPECT_STREQ(mine->Name, "FIRST");
}

using RegisterDeathTest = RegisterTest;

// GoogleTest runs each of these statements in a child process, so the class and bank here are the
// same for the next check. A width of 12 and a name that is already an ordinary property stop the
// program, while the name of an existing register is answered with null. The clash is tried both
// as a single register and as an array.
TEST_F(RegisterDeathTest, MisuseStops) {
  EXPECT_DEATH(
      {
        Register reg(Bank, "ODD", 12, "");
        (void)reg;
      },
      "Bits not \\[8, 16, 32, 64\\]");
  vorn_addScalarProperty(Cls, "Plain", offsetof(BankDevice, Plain), voTY_U8,
                         "an ordinary property");
  EXPECT_DEATH(addU16("Plain", offsetof(BankDevice, Plain)),
               "already a property");
  EXPECT_DEATH(vorn_addRegister(Bank, "Plain", offsetof(BankDevice, Plain),
                                voTY_U8, 2, nullptr, nullptr, "", 0, 0),
               "already a property");
}

// Needs the registry to drop a class's banks when it destroys the class.
TEST(RegisterLifetimeTest, BanksGoWithTheirClass) {
  // The test destroys a class itself, so it does without the fixture and starts from a cleared
  // registry.
  vorn_objsysClear();
  vorn_Class *cls =
      vorn_registerClass("RegGone", createBankDevice, disposeBankDevice);
  ASSERT_NE(cls, nullptr);
  ASSERT_NE(vorn_addRegisterBank(cls, "regs"), nullptr);
  const NativeClass *gone = NativeClass::of(cls);
  // Destroys the class; from here on, gone is a key for the lookup and must not be read through.
  vorn_objsysClear();
  // Only the address is compared: a later class may be made there.
  bool forgotten = registers::getRegisterBanks(gone) == nullptr;
  // Called after the answer has been taken, so it cannot hide entries left behind. If some were,
  // it removes them, and a later class made at the same address does not inherit these banks.
  registers::forgetClass(gone);
  EXPECT_TRUE(forgotten);
}

} // namespace
