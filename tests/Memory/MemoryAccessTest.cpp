//===- MemoryAccessTest.cpp - The plain memory access functions -----------===//
//
// The functions run against a real memory space and RAM, the recording test
// device, and a small fake assembler.
//
//===----------------------------------------------------------------------===//

#include "MemoryTestSupport.h"

#include "vorn/MemoryAccess.h"

#include <cstring>

using namespace vorn;
using namespace vorn::memtest;

namespace {

// A processor-like object with an assembler: "bad" does not assemble, all
// other text gives the word 0x01020304.
struct AsmObject {
  // Super has to stay the first member. The library hands the delete callback a plain void pointer
  // to the object, and the cast back to AsmObject is right only because both start at the same
  // address.
  vorn_Object Super;
};

// Returns the number of bytes put into out, or -1 when it refuses. The size check comes before the
// copy, so a buffer with room for fewer than four bytes is left untouched.
int asmAssemble(void *, int, const char *text, uint64_t size, uint8_t *out) {
  if (std::strcmp(text, "bad") == 0 || size < 4)
    return -1;
  const uint8_t word[4] = {1, 2, 3, 4};
  std::memcpy(out, word, 4);
  return 4;
}
// The text lives in one static buffer, so a result holds only until the next successful call; copy
// it if two are needed. A length other than 4 or a first byte of 0xff gives null, which lets a
// test choose the failure path by its input.
const char *asmDisassemble(void *, int, uint64_t length, const uint8_t *b) {
  static char text[64];
  if (length != 4 || b[0] == 0xff)
    return nullptr;
  std::snprintf(text, sizeof(text), "insn %02x%02x%02x%02x", b[0], b[1], b[2],
                b[3]);
  return text;
}

// Registered under the name "AssemblerIface" and passed on as a bare pointer, so the compiler
// cannot check its shape: the callers inside the library go by the position of each slot, not by
// the names used here.
struct FakeAssembler {
  int (*assembleInstruction)(void *, int, const char *, uint64_t, uint8_t *);
  const char *(*disassembleInstruction)(void *, int, uint64_t,
                                        const uint8_t *);
  void (*reserved)();
  void *rest[5];
} AsmIface = {asmAssemble, asmDisassemble, nullptr, {}};

// SetUp runs this before each test, but the class must be registered only once per process, hence
// the static flag. The flag is set before the registration, so a failure is reported in one test
// and not tried again. ASSERT_NE needs a function returning void, and it leaves only this
// function.
void registerAsmClassOnce() {
  static bool done = false;
  if (done)
    return;
  done = true;
  vorn_Class *cls = vorn_registerClass(
      "TestAsm",
      [](const char *, int32_t, const vorn_CreateArg *) -> vorn_Object * {
        // The caller gets the address of the embedded Super; the delete callback below receives
        // that same address and frees the whole AsmObject.
        return &(new AsmObject())->Super;
      },
      [](void *obj) { delete static_cast<AsmObject *>(obj); });
  ASSERT_NE(cls, nullptr);
  vorn_addInterface(cls, "AssemblerIface", "AssemblerIface", &AsmIface, 0, "");
}

class MemoryAccessTest : public MemoryTest {
protected:
  // The base fixture is set up first, so the object system is ready when the class is registered.
  void SetUp() override {
    MemoryTest::SetUp();
    registerAsmClassOnce();
  }
};

TEST_F(MemoryAccessTest, SubWordHelpers) {
  // Size is the base-2 logarithm of the width in bytes, and Offset counts from the most
  // significant byte. With {0, 1}, one byte at offset 1 of 0x11223344 is 0x22, and writing 0xAB
  // there gives 0x11AB3344. A halfword at the odd offset 1 is not served: it reads as 0 and a
  // write leaves the word as it was.
  struct Case {
    int Size, Offset;
    uint32_t Read32;
    uint32_t Write32; // of 0xAB into 0x11223344
  } cases[] = {
      {0, 0, 0x11, 0xAB223344}, {0, 1, 0x22, 0x11AB3344},
      {0, 3, 0x44, 0x112233AB}, {1, 0, 0x1122, 0x00AB3344},
      {1, 2, 0x3344, 0x112200AB}, {1, 1, 0, 0x11223344},
      {2, 0, 0x11223344, 0x000000AB},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Size << "/" << c.Offset);
    EXPECT_EQ(vorn_normaliseRead32(0x11223344, c.Size, c.Offset), c.Read32);
    EXPECT_EQ(vorn_normaliseWrite32(0x11223344, 0xAB, c.Size, c.Offset),
              c.Write32);
  }
  EXPECT_EQ(vorn_normaliseRead16(0x1234, 0, 0), 0x12);
  EXPECT_EQ(vorn_normaliseRead16(0x1234, 0, 1), 0x34);
  EXPECT_EQ(vorn_normaliseRead16(0x1234, 1, 0), 0x1234);
  // Size 2 means four bytes, which do not fit in a halfword, so the read gives 0.
  EXPECT_EQ(vorn_normaliseRead16(0x1234, 2, 0), 0);
  EXPECT_EQ(vorn_normaliseWrite16(0x1234, 0xAB, 0, 0), 0xAB34);
  EXPECT_EQ(vorn_normaliseWrite16(0x1234, 0xAB, 0, 1), 0x12AB);
  EXPECT_EQ(vorn_normaliseWrite16(0x1234, 0xABCD, 1, 0), 0xABCD);
}

TEST_F(MemoryAccessTest, BytesAndPhysicalAccessesReachRam) {
  vorn_MemSpace *ms = space();
  vorn_Object *ram = memory("Ram", "ram0", 0x1000);
  ASSERT_EQ(map(ms, 0x40000000, 0x1000, ram), 0);

  const unsigned char in[4] = {0xde, 0xad, 0xbe, 0xef};
  // The byte functions return the number of bytes moved, while the physical ones return 0 for
  // success.
  EXPECT_EQ(vorn_memoryWrite(ms, 0x40000010, in, 4, 0), 4);
  uint32_t word = 0;
  EXPECT_EQ(vorn_memoryReadPhys32(ms, 0x40000010, &word), 0);
  // Memory is big-endian: the bytes de ad be ef, lowest address first, form 0xdeadbeef, and the
  // halfword two bytes further on is 0xbeef.
  EXPECT_EQ(word, 0xdeadbeefu);
  uint16_t half = 0;
  EXPECT_EQ(vorn_memoryReadPhys16(ms, 0x40000012, &half), 0);
  EXPECT_EQ(half, 0xbeef);

  EXPECT_EQ(vorn_memoryWritePhys32(ms, 0x40000020, 0x01020304), 0);
  EXPECT_EQ(vorn_memoryWritePhys16(ms, 0x40000024, 0x0506), 0);
  unsigned char out[6] = {};
  // Read from the RAM object itself, so the address is an offset into it: 0x20 here is 0x40000020
  // in the space.
  EXPECT_EQ(vorn_memoryRead(ram, out, 0x20, 6, 0), 6);
  const unsigned char expected[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(std::memcmp(out, expected, 6), 0);

  // Nothing mapped: the failure bit.
  EXPECT_EQ(vorn_memoryReadPhys32(ms, 0x50000000, &word), 1);
  EXPECT_EQ(vorn_memoryWritePhys32(ms, 0x50000000, 1), 1);

  // Four words in one transaction.
  uint32_t words[4] = {};
  // The 2 is the logarithm of the element size and the 4 is the number of elements. The result
  // counts words, not the 16 bytes they take.
  EXPECT_EQ(vorn_memoryReadData(ms, 0x40000010, words, 2, 4, 0), 4);
  EXPECT_EQ(words[0], 0xdeadbeefu);
  // Starting at 0x40000018, element 2 is the word at 0x40000020 and element 3 the one at
  // 0x40000024. Only the halfword 0x0506 was written there, so it fills the upper half and the
  // rest is still zero.
  EXPECT_EQ(vorn_memoryReadData(ms, 0x40000018, words, 2, 4, 0), 4);
  EXPECT_EQ(words[2], 0x01020304u);
  EXPECT_EQ(words[3], 0x05060000u);
  uint32_t back[4] = {7, 8, 9, 10};
  EXPECT_EQ(vorn_memoryWriteData(ms, 0x40000100, back, 2, 4, 0), 4);
  // 0x4000010c is 0x40000100 plus three words, the place of the last element.
  EXPECT_EQ(vorn_memoryReadPhys32(ms, 0x4000010c, &word), 0);
  EXPECT_EQ(word, 10u);

  vorn_MemTransaction mt = transaction(0x40000100, 2);
  EXPECT_EQ(vorn_memoryReadTransaction(ms, &mt), 0);
  EXPECT_EQ(mt.Value, 7u);
  mt = transaction(0x60000000, 2);
  EXPECT_EQ(vorn_memoryReadTransaction(ms, &mt), 1);
}

TEST_F(MemoryAccessTest, NonMemoryObjectsAreRefused) {
  TestDevice *dev = testDevice("dev0");
  // Start values that no read would leave by chance show that a refused read does not touch its
  // result.
  uint32_t word = 0x5555;
  uint16_t half = 0x55;
  EXPECT_EQ(vorn_memoryReadPhys32(dev, 0, &word), -1);
  EXPECT_EQ(word, 0x5555u);
  EXPECT_EQ(vorn_memoryReadPhys16Little(dev, 0, &half), -1);
  EXPECT_EQ(half, 0x55);
  EXPECT_EQ(vorn_memoryWritePhys32Little(dev, 0, 1), -1);
  uint32_t buf[2];
  EXPECT_EQ(vorn_memoryReadData(dev, 0, buf, 2, 2, 0), -1);
  vorn_MemTransaction mt = transaction(0, 2);
  // The transaction functions report failure as 1, not -1, and accept a null object in the same
  // way.
  EXPECT_EQ(vorn_memoryWriteTransaction(dev, &mt), 1);
  EXPECT_EQ(vorn_memoryExchangeTransaction(nullptr, &mt), 1);
  EXPECT_TRUE(dev->Seen.empty());

  EXPECT_EQ(vorn_memoryRead(dev, buf, 0, 4, 0), -1);
  EXPECT_TRUE(logged("could not find interface memif"));
  // Both calls log the same text, so without clearing the log the first message would satisfy the
  // second check.
  Log.clear();
  EXPECT_EQ(vorn_memoryWrite(dev, 0, buf, 4, 0), -1);
  EXPECT_TRUE(logged("could not find interface memif"));
}

TEST_F(MemoryAccessTest, MappingThroughNamedInterfaces) {
  vorn_MemSpace *ms = space();
  TestDevice *dev = testDevice("dev0");
  EXPECT_EQ(vorn_memoryMapNamedIface(ms, 0x80000000, 0x100, &dev->Super,
                                     "MemAccessIface", 0),
            0);
  uint32_t word = 0;
  EXPECT_EQ(vorn_memoryReadPhys32(ms, 0x80000010, &word), 0);
  ASSERT_EQ(dev->Seen.size(), 1u);
  // The device sees the offset within its mapping: 0x80000010 less the base 0x80000000.
  EXPECT_EQ(dev->Seen[0].Offset, 0x10u);
  EXPECT_EQ(dev->Seen[0].Size, 2u);

  // A little-endian physical access carries the flag to the device.
  EXPECT_EQ(vorn_memoryReadPhys32Little(ms, 0x80000010, &word), 0);
  ASSERT_EQ(dev->Seen.size(), 2u);
  EXPECT_TRUE(dev->Seen[1].Flags & voMT_LittleEndian);

  vorn_Object *ram = memory("Ram", "ram0", 0x1000);
  EXPECT_EQ(vorn_memoryMap(ms, 0x1000, 0x1000, ram, 0), 0);
  EXPECT_EQ(vorn_memoryWritePhys32(ms, 0x1000, 0xcafe), 0);
}

TEST_F(MemoryAccessTest, MappingMistakes) {
  vorn_MemSpace *ms = space();
  TestDevice *dev = testDevice("dev0");
  vorn_Object *ram = memory("Ram", "ram0", 0x1000);
  struct Case {
    const char *Name;
    std::function<int()> Call;
    const char *Message;
  } cases[] = {
      {"null space", [&] { return vorn_memoryMap(nullptr, 0, 1, ram, 0); },
       "invalid memory space object passed to vorn_memoryMap()"},
      {"null object", [&] { return vorn_memoryMap(ms, 0, 1, nullptr, 0); },
       "invalid object passed to vorn_memoryMap()"},
      {"not a space", [&] { return vorn_memoryMap(ram, 0, 1, &dev->Super, 0); },
       "does not implement MemorySpaceIface"},
      {"itself",
       [&] {
         // The space does have a MemAccessIface of its own, so the name lookup alone would not
         // stop this mapping; the check for the same object must.
         return vorn_memoryMapNamedIface(ms, 0, 0x1000, &ms->Super,
                                         "MemAccessIface", 0);
       },
       "memory space may not recursively map itself"},
      {"missing name",
       [&] {
         return vorn_memoryMapNamedIface(ms, 0, 0x1000, &dev->Super, "Nope",
                                         0);
       },
       "does not implement 'Nope'"},
      {"missing index",
       [&] {
         // The index is part of the lookup and of the message, which reads 'Nope[2]' instead of
         // 'Nope'.
         return vorn_memoryMapNamedIface2(ms, 0, 0x1000, &dev->Super, "Nope",
                                          2, 0);
       },
       "does not implement 'Nope[2]'"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    Log.clear();
    EXPECT_EQ(c.Call(), -1);
    EXPECT_TRUE(logged(c.Message));
  }
  EXPECT_TRUE(dev->Seen.empty());
}

TEST_F(MemoryAccessTest, AssemblerCalls) {
  vorn_Object *as = vorn_createObject("TestAsm", "asm0", nullptr);
  ASSERT_NE(as, nullptr);
  // The four bytes are joined with the first as the most significant; a refusal by the assembler
  // gives 0.
  EXPECT_EQ(vorn_assemble(as, "nop"), 0x01020304u);
  EXPECT_EQ(vorn_assemble(as, "bad"), 0u);
  const char *text = vorn_disassembleAuto(as, 0x0a0b0c0d);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "insn 0a0b0c0d");
  // The word is split the same way, so its top byte 0xff arrives as b[0] and the fake returns
  // null.
  EXPECT_EQ(vorn_disassembleAuto(as, 0xff000000), nullptr);

  TestDevice *dev = testDevice("dev0");
  EXPECT_EQ(vorn_assemble(dev, "nop"), 0u);
  EXPECT_TRUE(logged("object lacks AssemblerIface"));
  EXPECT_EQ(vorn_disassembleAuto(dev, 0), nullptr);
  EXPECT_EQ(vorn_disassemble(dev, 0), nullptr);
  EXPECT_TRUE(logged("object lacks CpuIface"));
}

} // namespace
