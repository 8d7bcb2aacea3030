//===- RamRomTest.cpp - RAM, ROM and the placeholder device ---------------===//

#include "MemoryTestSupport.h"

#include "vorn/DeviceIface.h"

#include <cstring>
#include <vector>

using namespace vorn;
using namespace vorn::memtest;

namespace {

class RamRomTest : public MemoryTest {
protected:
  void single(vorn_Object *obj, bool write, vorn_MemTransaction &mt) {
    vorn_MemAccessIface *iface = accessOf(obj);
    (write ? iface->write : iface->read)(obj, &mt);
  }
  uint64_t readUnit(vorn_Object *obj, uint64_t offset, uint64_t size) {
    vorn_MemTransaction mt = transaction(offset, size);
    single(obj, false, mt);
    return mt.Value;
  }
  void writeUnit(vorn_Object *obj, uint64_t offset, uint64_t size,
                 uint64_t value) {
    vorn_MemTransaction mt = transaction(offset, size, value);
    single(obj, true, mt);
  }
  std::vector<uint8_t> bytes(vorn_Object *obj, uint64_t at, uint32_t n) {
    std::vector<uint8_t> out(n);
    EXPECT_EQ(bytesOf(obj)->readBytes(obj, out.data(), at, n, 0), int(n));
    return out;
  }
  static const vorn_ResetIface *resetOf(vorn_Object *obj) {
    return static_cast<const vorn_ResetIface *>(
        vorn_getInterface(obj, "ResetIface", 0));
  }
};

TEST_F(RamRomTest, RamKeepsTargetOrder) {
  vorn_Object *ram = memory("Ram", "ram0", 0x1000);
  writeUnit(ram, 0, 2, 0x11223344);
  writeUnit(ram, 4, 2, 0x55667788);
  struct Case {
    uint64_t Offset, Size, Value;
  } cases[] = {
      {0, 0, 0x11},
      {1, 0, 0x22},
      {2, 0, 0x33},
      {3, 0, 0x44},
      {0, 1, 0x1122},
      {2, 1, 0x3344},
      {3, 1, 0x3344}, // aligned down
      {0, 2, 0x11223344},
      {6, 2, 0x55667788},
      // A single double-word is the host word: the word at the lower
      // address in the low half.
      {0, 3, 0x5566778811223344ull},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.Offset << " size "
                                    << c.Size);
    EXPECT_EQ(readUnit(ram, c.Offset, c.Size), c.Value);
  }
  EXPECT_EQ(bytes(ram, 0, 8),
            (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                  0x88}));
  writeUnit(ram, 1, 0, 0xaa);
  writeUnit(ram, 6, 1, 0xbbcc);
  EXPECT_EQ(bytes(ram, 0, 8),
            (std::vector<uint8_t>{0x11, 0xaa, 0x33, 0x44, 0x55, 0x66, 0xbb,
                                  0xcc}));
}

TEST_F(RamRomTest, AccessesOutsideTheStorageDoNothing) {
  vorn_Object *ram = memory("Ram", "ram0", 0x1000);
  vorn_setValueU16(ram, "ws", 3, 0);
  writeUnit(ram, 0xffc, 2, 0x010203aa);
  vorn_MemTransaction last = transaction(0xfff, 0);
  single(ram, false, last);
  EXPECT_EQ(last.Value, 0xaau);
  EXPECT_NE(last.Page, nullptr);
  EXPECT_EQ(last.Cycles, 3u);

  vorn_MemTransaction beyond = transaction(0x1000, 0, 0x77);
  single(ram, false, beyond);
  EXPECT_EQ(beyond.Value, 0u);
  EXPECT_EQ(beyond.Page, nullptr);
  EXPECT_EQ(beyond.Cycles, 3u);
  vorn_MemTransaction store = transaction(0x1000, 2, 0x77);
  single(ram, true, store);
  EXPECT_EQ(store.Page, nullptr);

  uint32_t block[2] = {1, 2};
  vorn_MemTransaction tail = transaction(0xffc, (2 << 2) | 2);
  tail.Value = reinterpret_cast<uint64_t>(block);
  single(ram, false, tail);
  EXPECT_EQ(tail.Value, 0u);
  EXPECT_EQ(block[0], 1u);
  uint8_t dst[8];
  EXPECT_EQ(bytesOf(ram)->readBytes(ram, dst, 0xffc, 8, 0), -1);
  EXPECT_TRUE(logged("readBytes: out of bounds"));
  EXPECT_EQ(bytesOf(ram)->writeBytes(ram, 0x1000, 1, dst, 0), -1);
  EXPECT_TRUE(logged("writeBytes: out of bounds"));
}

TEST_F(RamRomTest, BlockDoubleWordsAreTargetValues) {
  struct Case {
    uint32_t Flags;
    std::vector<uint8_t> Memory;
  } cases[] = {
      {0, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}},
      {voMT_LittleEndian, {0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Flags);
    vorn_Object *ram = memory("Ram", "ram0", 0x1000);
    uint64_t value = 0x1122334455667788ull, back = 0;
    vorn_MemTransaction w = transaction(0x10, (1 << 2) | 3);
    w.Value = reinterpret_cast<uint64_t>(&value);
    w.Flags = c.Flags;
    single(ram, true, w);
    vorn_MemTransaction r = transaction(0x10, (1 << 2) | 3);
    r.Value = reinterpret_cast<uint64_t>(&back);
    r.Flags = c.Flags;
    single(ram, false, r);
    EXPECT_EQ(back, value);
    EXPECT_EQ(bytes(ram, 0x10, 8), c.Memory);
    vorn_objsysClearObjects();
  }
}

TEST_F(RamRomTest, BlocksOfBytesAndWordsKeepTargetOrder) {
  // Blocks written as one transaction read back unit by unit as the
  // initiator's values, whatever the start, length or page crossing.
  struct Case {
    uint64_t Offset;
    unsigned Code;
    uint64_t Units;
    uint32_t Flags;
  } cases[] = {
      {0, 0, 1, 0},      {1, 0, 3, 0},
      {3, 0, 9, 0},      {0xffd, 0, 4101, 0},
      {2, 0, 7, voMT_LittleEndian},
      {0, 2, 1, 0},      {0xff8, 2, 5, 0},
      {8, 2, 3, voMT_LittleEndian},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.Offset << " code "
                                    << c.Code << " units " << c.Units);
    vorn_Object *ram = memory("Ram", "ram0", 0x3000);
    vorn_setValueU16(ram, "ws", 2, 0);
    uint64_t width = uint64_t(1) << c.Code;
    std::vector<uint8_t> in(c.Units * width), out(in.size(), 0xee);
    for (size_t i = 0; i < in.size(); ++i)
      in[i] = uint8_t(i * 7 + 1);
    vorn_MemTransaction w = transaction(c.Offset, (c.Units << 2) | c.Code);
    w.Value = reinterpret_cast<uint64_t>(in.data());
    w.Flags = c.Flags;
    single(ram, true, w);
    EXPECT_EQ(w.Cycles, 2u);
    EXPECT_NE(w.Page, nullptr);
    for (uint64_t k = 0; k < c.Units; ++k) {
      uint64_t value = 0;
      std::memcpy(&value, in.data() + k * width, size_t(width));
      if (c.Code == 2 && (c.Flags & voMT_LittleEndian))
        value = __builtin_bswap32(uint32_t(value));
      ASSERT_EQ(readUnit(ram, c.Offset + k * width, c.Code), value) << k;
    }
    vorn_MemTransaction r = transaction(c.Offset, (c.Units << 2) | c.Code);
    r.Value = reinterpret_cast<uint64_t>(out.data());
    r.Flags = c.Flags;
    single(ram, false, r);
    EXPECT_EQ(out, in);
    EXPECT_EQ(r.Cycles, 2u);
    EXPECT_EQ(r.Page, w.Page);
    vorn_objsysClearObjects();
  }
}

TEST_F(RamRomTest, ExchangeSwapsOneUnit) {
  vorn_Object *ram = memory("Ram", "ram0", 0x1000);
  writeUnit(ram, 8, 2, 0xaaaa5555);
  vorn_MemTransaction x = transaction(8, 2, 0x12345678);
  accessOf(ram)->exchange(ram, &x);
  EXPECT_EQ(x.Value, 0xaaaa5555u);
  EXPECT_EQ(readUnit(ram, 8, 2), 0x12345678u);
  uint32_t buffer[2] = {};
  vorn_MemTransaction block = transaction(8, (2 << 2) | 2);
  block.Value = reinterpret_cast<uint64_t>(buffer);
  accessOf(ram)->exchange(ram, &block);
  EXPECT_TRUE(block.Flags & voMT_Failed);
  EXPECT_EQ(readUnit(ram, 8, 2), 0x12345678u);
}

TEST_F(RamRomTest, ThePageIsTheHostStorageForDirectAccess) {
  vorn_Object *ram = memory("Ram", "ram0", 0x3000);
  writeUnit(ram, 0x1008, 2, 0xfeedf00d);
  vorn_MemTransaction mt = transaction(0x1008, 2);
  single(ram, false, mt);
  ASSERT_NE(mt.Page, nullptr);
  uint32_t direct;
  std::memcpy(&direct, static_cast<uint8_t *>(mt.Page) + 8, 4);
  EXPECT_EQ(direct, 0xfeedf00du);
  vorn_MemTransaction probe = transaction(0x2000, 2);
  accessOf(ram)->probe(ram, &probe);
  EXPECT_EQ(static_cast<uint8_t *>(probe.Page),
            static_cast<uint8_t *>(mt.Page) + 0x1000);
}

TEST_F(RamRomTest, ResetsAndResizingKeepOrDropTheContents) {
  vorn_Object *ram = memory("Ram", "ram0", 0x2000);
  writeUnit(ram, 0x100, 2, 0x12345678);
  vorn_MemTransaction mt = transaction(0x100, 2);
  single(ram, false, mt);
  void *page = mt.Page;

  resetOf(ram)->reset(ram, 1);
  EXPECT_EQ(readUnit(ram, 0x100, 2), 0x12345678u);
  resetOf(ram)->reset(ram, 0);
  EXPECT_EQ(readUnit(ram, 0x100, 2), 0u);
  // The storage stayed where a processor may still point.
  vorn_MemTransaction again = transaction(0x100, 2);
  single(ram, false, again);
  EXPECT_EQ(again.Page, page);

  writeUnit(ram, 0x100, 2, 0x12345678);
  vorn_writeValueU64(ram, "size", 0x4000, 0);
  EXPECT_EQ(vorn_getValueU64(ram, "size", 0), 0x4000u);
  EXPECT_EQ(readUnit(ram, 0x100, 2), 0u);
  EXPECT_EQ(readUnit(ram, 0x3ffc, 2), 0u);
  vorn_MemTransaction grown = transaction(0x3ffc, 2);
  single(ram, false, grown);
  EXPECT_NE(grown.Page, nullptr);
}

TEST_F(RamRomTest, ABadSizeArgumentRefusesTheObject) {
  vorn_CreateArg args[2] = {};
  args[0].Key = "size";
  args[0].Val.Typ = voTY_String;
  args[0].Val.String = "big";
  EXPECT_EQ(vorn_createObject("Ram", "ram0", args), nullptr);
  EXPECT_TRUE(logged("creating RAM with bad size arg"));
  EXPECT_EQ(vorn_objectForName("ram0"), nullptr);
  EXPECT_EQ(vorn_createObject("Rom", "rom0", args), nullptr);
  EXPECT_TRUE(logged("creating ROM with bad size arg"));
  EXPECT_EQ(vorn_objectForName("rom0"), nullptr);
  // Other arguments are still ignored.
  args[0].Key = "colour";
  EXPECT_NE(vorn_createObject("Ram", "ram1", args), nullptr);
}

TEST_F(RamRomTest, ASizeNoSpaceCanMapIsRefused) {
  vorn_Object *ram = memory("Ram", "ram0", 0x1000);
  uint32_t word = 0x12345678;
  ASSERT_EQ(bytesOf(ram)->writeBytes(ram, 0, 4, &word, 2), 4);
  vorn_writeValue(ram, "size",
                  vorn_unsignedPropval(voTY_U64, (uint64_t(1) << 36) + 1), 0);
  EXPECT_TRUE(logged("refused 68719476737 bytes of storage for 'ram0': at "
                     "most 68719476736 bytes can be mapped"));
  EXPECT_EQ(vorn_getValueU64(ram, "size", 0), 0x1000u);
  EXPECT_EQ(readUnit(ram, 0, 2), 0x12345678u);
}

TEST_F(RamRomTest, RomRefusesOrdinaryWrites) {
  vorn_Object *rom = memory("Rom", "rom0", 0x1000);
  uint32_t word = 0xcafebabe;
  ASSERT_EQ(bytesOf(rom)->writeBytes(rom, 0x20, 4, &word, 2), 4);
  EXPECT_EQ(readUnit(rom, 0x20, 2), 0xcafebabeu);

  vorn_MemTransaction plain = transaction(0x20, 2, 1);
  plain.Pa = 0x10000020;
  single(rom, true, plain);
  EXPECT_EQ(readUnit(rom, 0x20, 2), 0xcafebabeu);
  EXPECT_TRUE(logged("wrote to ROM @ 0x10000020"));
  EXPECT_EQ(plain.Page, nullptr);

  vorn_MemTransaction debugger = transaction(0x20, 2, 2);
  debugger.Flags = 0x4000;
  single(rom, true, debugger);
  EXPECT_EQ(readUnit(rom, 0x20, 2), 2u);
  // What a debugger writes as a double-word reads back unchanged.
  vorn_MemTransaction dword = transaction(0x28, 3, 0x0102030405060708ull);
  dword.Flags = 0x4000;
  single(rom, true, dword);
  EXPECT_EQ(readUnit(rom, 0x28, 3), 0x0102030405060708ull);

  vorn_MemTransaction swap = transaction(0x20, 2, 9);
  accessOf(rom)->exchange(rom, &swap);
  EXPECT_TRUE(logged("atomic exchange to ROM"));
  EXPECT_EQ(swap.Value, 9u);
  EXPECT_EQ(readUnit(rom, 0x20, 2), 2u);
}

TEST_F(RamRomTest, AProcessorWritingRomHearsOfIt) {
  vorn_Object *rom = memory("Rom", "rom0", 0x1000);
  vorn_Object *obj = vorn_createObject("TestCpu", "cpu0", nullptr);
  reinterpret_cast<TestCpu *>(obj)->Pc = 0x40001234;
  vorn_MemTransaction mt = transaction(0x10, 2, 1, obj);
  calls().clear();
  single(rom, true, mt);
  EXPECT_TRUE(logged("my pc = 0x40001234"));
  EXPECT_EQ(calls(), std::vector<std::string>{"cpu0:invalid-write"});
}

TEST_F(RamRomTest, RomWriteProbesGetNoHostPage) {
  vorn_Object *rom = memory("Rom", "rom0", 0x1000);
  struct Case {
    uint32_t Flags;
    bool Page;
  } cases[] = {{0, true}, {0x10000, false}, {0x14000, true}, {0x4000, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Flags);
    vorn_MemTransaction mt = transaction(0x40, 2);
    mt.Flags = c.Flags;
    accessOf(rom)->probe(rom, &mt);
    EXPECT_EQ(mt.Page != nullptr, c.Page);
  }
}

TEST_F(RamRomTest, RomContentsSurviveResets) {
  vorn_Object *rom = memory("Rom", "rom0", 0x1000);
  EXPECT_EQ(resetOf(rom), nullptr);
  auto *caps = accessOf(rom)->getCapabilities(rom);
  EXPECT_EQ(caps->Kind, voMK_ROM);
  EXPECT_EQ(caps->TransactionBaseSizes, 0x00ffu);
  vorn_Object *ram = memory("Ram", "ram0", 0x1000);
  caps = accessOf(ram)->getCapabilities(ram);
  EXPECT_EQ(caps->Kind, voMK_RAM);
  EXPECT_EQ(caps->TransactionBaseSizes, 0xffffu);
  EXPECT_EQ(caps->LargeTransactions, 1u);
  EXPECT_TRUE(vorn_isMemory(ram));
  EXPECT_TRUE(vorn_isMemory(rom));
}

TEST_F(RamRomTest, ThePlaceholderLogsAndAnswersZero) {
  vorn_Object *dummy = vorn_createObject("PlaceholderDevice", "unmod0", nullptr);
  ASSERT_NE(dummy, nullptr);
  vorn_MemTransaction mt = transaction(0x80000010, 2, 0x55);
  mt.Offset = 0x10;
  mt.Cycles = 4;
  accessOf(dummy)->read(dummy, &mt);
  EXPECT_EQ(mt.Value, 0u);
  EXPECT_EQ(mt.Cycles, 4u);
  ASSERT_FALSE(Log.empty());
  EXPECT_EQ(Log.back().Category, 2u);
  EXPECT_EQ(Log.back().Level, voLL_Info);
  EXPECT_EQ(Log.back().Text,
            "read va=80000010 pa=80000010 offset=10 size=2");
  vorn_MemTransaction w = transaction(0x80000010, 2, 0x55);
  accessOf(dummy)->write(dummy, &w);
  EXPECT_TRUE(logged("write va=80000010 pa=80000010 offset=80000010 value=55 "
                     "size=2"));
}

} // namespace
