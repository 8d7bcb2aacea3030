//===- DMATest.cpp - The DMA controller ------------------------------------===//

#include "P2020TestSupport.h"

namespace vorn {
namespace p2020test {
namespace {

// Drives the DMA model through its registers and compares the memory it leaves behind. Tests
// program a channel's attributes, addresses and count, then write the mode register twice, first
// with the start bit clear and then set, because a transfer begins on the rising edge; some use
// the single-write start instead. The outcome is read from the channel's status register, the
// general status register at 0x300, the stub interrupt controller and the log. Error bits stay set
// until written with 1, so tests that go on after an error clear them first.
constexpr uint32_t Attr = 0x00040000; // transaction type 4

// Connects the controller to the memory of MemoryTest, for data as well as descriptors, and gives
// channel 0 interrupt 20. Other channels need their own config.interrupt entry where a test
// expects an interrupt.
class DMATest : public MemoryTest {
protected:
  void SetUp() override {
    MemoryTest::SetUp();
    Dma = create("DMA", "dma");
    Irq = stub<StubIrq>("P2020StubIrq", "pic");
    connect(Dma, "irqCtrl", &Irq->Super, "IrqCtrlIface");
    connect(Dma, "memAccess", Ms, "MemAccessIface");
    setProp(Dma, "config.interrupt", 20, 0);
  }
  // Channel blocks are 0x80 bytes apart from 0x100: the status register of channel 1 is at 0x184.
  // Channel 3 ends just below the general status register at 0x300.
  static uint64_t reg(unsigned Channel, uint32_t Offset) {
    return 0x100 + 0x80 * Channel + Offset;
  }
  void pattern(uint32_t At, size_t N, uint8_t Seed) {
    std::vector<uint8_t> b(N);
    for (size_t i = 0; i < N; ++i)
      b[i] = uint8_t(Seed + i);
    putBytes(At, b);
  }
  void link(uint32_t At, uint32_t Src, uint32_t Dst, uint32_t Count,
            uint32_t Next) {
    // The word order is the descriptor layout the model reads: source attributes and address,
    // destination attributes and address, a zero word, next link, byte count, a zero word. At 32
    // bytes each, consecutive links lie 0x20 apart.
    const uint32_t w[8] = {Attr, Src, Attr, Dst, 0, Next, Count, 0};
    for (unsigned i = 0; i < 8; ++i)
      put32(At + 4 * i, w[i]);
  }
  vorn_Object *Dma = nullptr;
  StubIrq *Irq = nullptr;
};

TEST_F(DMATest, DirectModeCopiesOnTheRisingStart) {
  pattern(0x1000, 64, 1);
  write(Dma, reg(0, 0x10), Attr);
  write(Dma, reg(0, 0x14), 0x1000);
  write(Dma, reg(0, 0x18), Attr);
  write(Dma, reg(0, 0x1C), 0x2000);
  write(Dma, reg(0, 0x20), 64);
  write(Dma, reg(0, 0x00), 0x04);
  // Programming the registers with the start bit clear must not move data yet.
  EXPECT_NE(getBytes(0x2000, 64), getBytes(0x1000, 64));
  write(Dma, reg(0, 0x00), 0x05);
  EXPECT_EQ(getBytes(0x2000, 64), getBytes(0x1000, 64));
  EXPECT_EQ(read(Dma, reg(0, 0x20)), 0u);
  EXPECT_EQ(read(Dma, reg(0, 0x04)) & 4, 0u);
  // The start bit stays set after the transfer, so software has to clear it before it can start
  // another.
  EXPECT_EQ(read(Dma, reg(0, 0x00)), 0x05u);
  EXPECT_EQ(read(Dma, 0x300), 0u);
  // No rising edge: nothing happens.
  write(Dma, reg(0, 0x20), 64);
  write(Dma, reg(0, 0x00), 0x05);
  EXPECT_EQ(read(Dma, reg(0, 0x20)), 64u);
}

TEST_F(DMATest, ChainOfThreeLinks) {
  pattern(0x1000, 48, 0x10);
  link(0x8000, 0x1000, 0x3000, 16, 0x8020);
  link(0x8020, 0x1010, 0x3010, 16, 0x8040);
  // Bit 0 of the next-link word marks the last link; without it the model would go on to another
  // descriptor.
  link(0x8040, 0x1020, 0x3020, 16, 0x1);
  write(Dma, reg(1, 0x0C), 0x8000);
  write(Dma, reg(1, 0x00), 0x100); // end-of-links interrupt, chaining
  // The table is indexed by channel, and must be filled before the start, because the transfer and
  // its interrupt complete within that write.
  setProp(Dma, "config.interrupt", 21, 1);
  write(Dma, reg(1, 0x00), 0x101);
  EXPECT_EQ(getBytes(0x3000, 48), getBytes(0x1000, 48));
  EXPECT_EQ(read(Dma, reg(1, 0x04)), 0x8u) << "end of links";
  EXPECT_EQ(Irq->Calls, std::vector<std::string>{"raise(21)"});
  // Each channel reports in its own byte, channel 0 in the highest, so the end-of-links bit of
  // channel 1 lies eight bits lower.
  EXPECT_EQ(read(Dma, 0x300), 0x08000000u >> 8);
}

TEST_F(DMATest, LoopingChainEndsWithATransferError) {
  link(0x8000, 0x1000, 0x3000, 4, 0x8020);
  // Links back to the first descriptor, so no end mark is ever met.
  link(0x8020, 0x1000, 0x3000, 4, 0x8000);
  write(Dma, reg(0, 0x0C), 0x8000);
  // Bit 0x40 enables the error interrupt expected below; with bit 0x04 clear the channel runs in
  // chaining mode.
  write(Dma, reg(0, 0x00), 0x40);
  write(Dma, reg(0, 0x00), 0x41);
  EXPECT_EQ(read(Dma, reg(0, 0x04)), 0x80u);
  EXPECT_EQ(Irq->Calls, std::vector<std::string>{"raise(20)"});
  EXPECT_EQ(read(Dma, 0x300), 0x80000000u);
  EXPECT_EQ(logged("the chain loops"), 1);

  // In extended chaining the looping list also ends with the link error.
  Log.clear();
  // Writing 1 clears the error; left set, it would block the next start.
  write(Dma, reg(0, 0x04), 0x80);
  // A list descriptor: word 1 is the next list, here the end mark, and word 3 the first link of
  // this list. The chain at 0x8000 still loops.
  for (unsigned i = 0; i < 8; ++i)
    put32(0x9000 + 4 * i, i == 1 ? 0x1 : i == 3 ? 0x8000 : 0);
  // Selects extended chaining with single-write start, so writing the list address at 0x34 sets
  // the channel going without an edge on the start bit.
  write(Dma, reg(0, 0x00), 0x30);
  write(Dma, reg(0, 0x34), 0x9000);
  EXPECT_EQ(read(Dma, reg(0, 0x04)), 0x80u);
  EXPECT_EQ(logged("Failed to deal with link descriptors!"), 1);

  // A list that loops back is cut the same way.
  Log.clear();
  write(Dma, reg(0, 0x04), 0x80);
  // Ends the chain after one link, which leaves the list as the only loop.
  link(0x8000, 0x1000, 0x3000, 4, 0x1);
  // Word 1 now points at this very list.
  for (unsigned i = 0; i < 8; ++i)
    put32(0x9000 + 4 * i, i == 1 ? 0x9000 : i == 3 ? 0x8000 : 0);
  write(Dma, reg(0, 0x00), 0x30);
  write(Dma, reg(0, 0x34), 0x9000);
  EXPECT_EQ(read(Dma, reg(0, 0x04)), 0x80u);
  EXPECT_EQ(logged("the lists loop"), 1);
}

TEST_F(DMATest, ProgrammingErrorsAndRestart) {
  // Transaction type 7 is refused before any access, with the programming error 0x10 in place of
  // the transfer error 0x80.
  write(Dma, reg(0, 0x10), 0x00070000);
  write(Dma, reg(0, 0x18), Attr);
  write(Dma, reg(0, 0x20), 4);
  write(Dma, reg(0, 0x00), 0x44);
  write(Dma, reg(0, 0x00), 0x45);
  EXPECT_EQ(read(Dma, reg(0, 0x04)), 0x10u);
  EXPECT_EQ(logged("SATR register is not set correctly 7!"), 1);
  // The general register shows this error in the same bit as the transfer error of the looping
  // chain, although the channel status differs.
  EXPECT_EQ(read(Dma, 0x300), 0x80000000u);

  // A transfer error blocks the next start until SR bit 7 is cleared.
  vorn_Object *lone = create("DMA", "dma1");
  connect(lone, "memAccess", create("P2020StubDeadBus", "dead"),
          "MemAccessIface");
  write(lone, reg(0, 0x10), Attr);
  write(lone, reg(0, 0x14), 0x1000);
  write(lone, reg(0, 0x18), Attr);
  write(lone, reg(0, 0x1C), 0x2000);
  write(lone, reg(0, 0x20), 4);
  write(lone, reg(0, 0x00), 0x44);
  write(lone, reg(0, 0x00), 0x45);
  EXPECT_EQ(read(lone, reg(0, 0x04)), 0x80u);
  EXPECT_EQ(logged("Memory read failed"), 1);
  // A proper falling and rising edge, so the refusal below is due to the pending error alone.
  write(lone, reg(0, 0x00), 0x44);
  write(lone, reg(0, 0x00), 0x45);
  EXPECT_EQ(logged("Channel 0 is not in Idel state, can not start transfer"),
            1);
  // The count has not grown, so the blocked start did not touch the bus.
  EXPECT_EQ(logged("Memory read failed"), 1);
  write(lone, reg(0, 0x04), 0x80);
  write(lone, reg(0, 0x00), 0x44);
  write(lone, reg(0, 0x00), 0x45);
  EXPECT_EQ(logged("Memory read failed"), 2) << "started again";
  EXPECT_EQ(read(Dma, 0x300), 0x80000000u) << "DGSR error stays";
  resetDevice(Dma);
  EXPECT_EQ(read(Dma, reg(0, 0x00)), 0x08000000u);
  // A reset restores the mode register but leaves the general status as it was.
  EXPECT_EQ(read(Dma, 0x300), 0x80000000u);
  write(Dma, 0x300, 0);
  EXPECT_EQ(logged("Write to read-only DMA general status register"), 1);
  // Unlike an unknown CCSRGU offset, an invalid offset here replaces the value passed in with 0.
  EXPECT_EQ(read(Dma, 0x4, 0x77), 0u);
  EXPECT_EQ(logged("Invalid address 0x4, the mapping is incorrect"), 1);
}

TEST_F(DMATest, ExtendedDirectWithASourceStride) {
  pattern(0x1000, 64, 0x40);
  write(Dma, reg(2, 0x10), Attr | 0x01000000);
  write(Dma, reg(2, 0x14), 0x1000);
  write(Dma, reg(2, 0x18), Attr);
  write(Dma, reg(2, 0x1C), 0x4000);
  write(Dma, reg(2, 0x20), 16);
  // Block size in bits 12 to 23 and distance in the low 12 bits: 4 bytes every 16. The 16-byte
  // count thus takes four blocks, from offsets 0, 16, 32 and 48.
  write(Dma, reg(2, 0x40), 0x00004010);
  write(Dma, reg(2, 0x00), 0x24);
  write(Dma, reg(2, 0x00), 0x25);
  std::vector<uint8_t> expected;
  for (uint32_t at : {0u, 16u, 32u, 48u})
    for (uint32_t i = 0; i < 4; ++i)
      expected.push_back(uint8_t(0x40 + at + i));
  EXPECT_EQ(getBytes(0x4000, 16), expected);
}

TEST_F(DMATest, SingleWriteStartsInDirectMode) {
  pattern(0x1000, 8, 0x70);
  write(Dma, reg(3, 0x10), Attr);
  write(Dma, reg(3, 0x18), Attr);
  write(Dma, reg(3, 0x20), 8);
  write(Dma, reg(3, 0x14), 0x1000);
  write(Dma, reg(3, 0x00), 0x404); // direct, single write, DAR starts
  // Must come last: this write starts the copy with whatever the other registers hold at that
  // moment.
  write(Dma, reg(3, 0x1C), 0x5000);
  EXPECT_EQ(getBytes(0x5000, 8), getBytes(0x1000, 8));
}

// The byte count register keeps its 26 bits, written or loaded from a
// link descriptor.
TEST_F(DMATest, TheByteCountHoldsTwentySixBits) {
  write(Dma, reg(0, 0x20), 0xFFFFFFFF);
  EXPECT_EQ(read(Dma, reg(0, 0x20)), 0x03FFFFFFu);
  pattern(0x1000, 32, 0x20);
  // Masked to 26 bits, 0xFC000010 becomes 0x10, or 16 bytes.
  link(0x8000, 0x1000, 0x3000, 0xFC000010, 0x1);
  write(Dma, reg(0, 0x0C), 0x8000);
  write(Dma, reg(0, 0x00), 0x00);
  write(Dma, reg(0, 0x00), 0x01);
  // The end-of-links bit stays clear because the mode lacks the 0x100 that ChainOfThreeLinks sets.
  EXPECT_EQ(read(Dma, reg(0, 0x04)), 0u);
  EXPECT_EQ(getBytes(0x3000, 16), getBytes(0x1000, 16));
  // The source holds 32 bytes of pattern, so a copy running past the 16th would show here.
  EXPECT_EQ(getBytes(0x3010, 16), std::vector<uint8_t>(16, 0));
}

// The largest count, as a guest may write it: 26 bits of it move in
// pieces of 64 KiB at most. A buffer of the count would have taken 4 GiB
// before the first access.
TEST_F(DMATest, AHugeCountMovesInBoundedPieces) {
  StubSink *sink = stub<StubSink>("P2020StubSink", "sink");
  vorn_Object *dma = create("DMA", "dma1");
  connect(dma, "memAccess", &sink->Super, "MemAccessIface");
  write(dma, reg(0, 0x10), 0x00050000);
  write(dma, reg(0, 0x18), 0x00050000);
  write(dma, reg(0, 0x14), 0);
  write(dma, reg(0, 0x1C), 0x01000000);
  write(dma, reg(0, 0x20), 0xFFFFFFFF);
  write(dma, reg(0, 0x00), 0x4);
  write(dma, reg(0, 0x00), 0x5);
  EXPECT_EQ(read(dma, reg(0, 0x04)), 0u);
  EXPECT_EQ(read(dma, reg(0, 0x20)), 0u);
  // The sink counts reads and writes together, hence twice the masked count.
  EXPECT_EQ(sink->Bytes, 2 * uint64_t(0x03FFFFFF));
  EXPECT_LE(sink->Largest, 0x10000u);
}

// Distance runs from the start of one block to the start of the next, not across the gap between
// them.
struct Stride {
  uint32_t Size, Distance;
};

/// What a copy gives by its definition: every source byte read, in
/// stream order, then written; blocks of Size bytes Distance apart on a
/// side with a stride while a whole block remains.
std::vector<uint64_t> sideAddresses(uint32_t Base, uint32_t Size,
                                    uint32_t Distance, uint32_t Count) {
  std::vector<uint64_t> out;
  uint64_t at = Base;
  uint32_t done = 0;
  // A Size of 0 means no stride; entering the loop with it would never advance done.
  if (Size)
    for (; Count - done >= Size; done += Size, at += Distance)
      for (uint32_t i = 0; i < Size; ++i)
        out.push_back(at + i);
  // The rest that fills no whole block, or the entire count without a stride. With 0x15008 bytes
  // in blocks of 0xC0, 448 blocks leave 8 bytes, read from Base + 0x1C000.
  for (uint32_t i = 0; done + i < Count; ++i)
    out.push_back(at + i);
  return out;
}

// Copies of more than one piece, plain and strided, overlapping or not,
// end as one buffer of the whole count would leave them.
TEST_F(DMATest, CopiesOfManyPiecesEndAsOneBufferWould) {
  struct Case {
    const char *Name;
    uint32_t Src, Dst, Count, Ssr, Dsr;
  } cases[] = {
      {"plain, apart", 0x10000, 0x60000, 0x24000, 0, 0},
      {"plain, destination over the source's end", 0x10000, 0x18000, 0x24000,
       0, 0},
      {"plain, destination over the source's start", 0x18000, 0x10000,
       0x24000, 0, 0},
      {"source blocks of 0xC0 every 0x100", 0x10000, 0x60000, 0x15008,
       0x000C0100, 0},
      {"destination blocks of 0x30 every 0x40", 0x10000, 0x60000, 0x11010, 0,
       0x00030040},
      {"both strided", 0x10000, 0x60000, 0x12345, 0x00100020, 0x000C0010},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    pattern(0x10000, 0x70000, 0x5A);
    std::vector<uint8_t> before = getBytes(0, 0xE0000);
    Stride src = {(c.Ssr >> 12) & 0xFFF, c.Ssr & 0xFFF};
    Stride dst = {(c.Dsr >> 12) & 0xFFF, c.Dsr & 0xFFF};
    std::vector<uint64_t> from =
        sideAddresses(c.Src, src.Size, src.Distance, c.Count);
    std::vector<uint64_t> to =
        sideAddresses(c.Dst, dst.Size, dst.Distance, c.Count);
    // Bytes are taken from the untouched snapshot and not from expected, which gives overlapping
    // copies the result of reading everything before writing.
    std::vector<uint8_t> expected = before;
    for (size_t i = 0; i < from.size(); ++i)
      expected[to[i]] = before[from[i]];
    write(Dma, reg(0, 0x04), 0xFF);
    write(Dma, reg(0, 0x10), Attr | (c.Ssr ? 0x01000000 : 0));
    write(Dma, reg(0, 0x18), Attr | (c.Dsr ? 0x01000000 : 0));
    write(Dma, reg(0, 0x14), c.Src);
    write(Dma, reg(0, 0x1C), c.Dst);
    write(Dma, reg(0, 0x20), c.Count);
    write(Dma, reg(0, 0x40), c.Ssr);
    write(Dma, reg(0, 0x44), c.Dsr);
    // Also clears the start bit left by the previous case, so the next write is a rising edge
    // again.
    write(Dma, reg(0, 0x00), 0x24); // extended direct
    write(Dma, reg(0, 0x00), 0x25);
    EXPECT_EQ(read(Dma, reg(0, 0x04)), 0u);
    EXPECT_EQ(read(Dma, reg(0, 0x20)), 0u);
    // Compares the whole region, so a write into a stride gap or past the end fails as well.
    EXPECT_TRUE(getBytes(0, 0xE0000) == expected);
  }
}

} // namespace
} // namespace p2020test
} // namespace vorn
