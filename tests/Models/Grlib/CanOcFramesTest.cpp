//===- CanOcFramesTest.cpp - CAN_OC frames, filters, FIFO and timing ------===//

#include "CanOcTestSupport.h"

namespace vorn {
namespace grlibtest::canoc::can_oc_frames {
namespace {

// Exercises the controllers in two ways: a frame is loaded into Tx and sent over the bus by a
// write to Command, or it is handed straight to a controller's receive() to test filters and the
// FIFO without a sender. Results are read back from the FIFO, the registers, the bus statistics
// and the interrupts recorded in Cpu. At infinite speed a frame arrives inside the command write;
// with that switched off it arrives when advance() reaches the end of its frame time. Counters and
// recorded interrupts add up, so table tests that check them call rebuild() for every case.
class CanOcFramesTest : public CanOcFixture {};

// Bits of the status register. An idle controller with a waiting frame reads 0x0D, which is StRx |
// StReleased | StComplete; without one it reads 0x0C.
enum : uint8_t { StRx = 1, StOverrun = 2, StReleased = 4, StComplete = 8, StBusy = 32 };

/// Frames from canoc0 to canoc1 through the bus, and the bytes the
/// receiver's FIFO then holds (none: dropped).
TEST_F(CanOcFramesTest, DeliveryBetweenControllers) {
  // In PeliCAN the FIFO holds a header, the left-aligned identifier and the data. The header has
  // 0x80 for extended, 0x40 for remote and the length below. Identifier 0x123 shifted left by 5 is
  // 0x2460, stored as 24 60; 0x1ABCDEF5 shifted left by 3 gives D5 E6 F7 A8.
  struct Case {
    const char *Name;
    bool TxPelican, RxPelican, Extended, Remote;
    uint32_t Id;
    Bytes Data;
    // The length code as loaded, not the number of bytes: code 12 stays 0x0C in the header while
    // eight data bytes are stored, and a remote frame keeps its code without any data.
    uint8_t Length;
    // BasicCAN uses two bytes ahead of the data. Identifier 0x2A5 gives 0x54 from its upper eight
    // bits; its low three bits, 5, become 0xA0, joined by 0x10 for remote and the length: 0xA2 for
    // two bytes, 0xB1 for a remote frame of length 1.
    Bytes Fifo;
  } cases[] = {
      {"PeliCAN standard", true, true, false, false, 0x123, {1, 2, 3}, 3,
       {0x03, 0x24, 0x60, 1, 2, 3}},
      {"PeliCAN extended", true, true, true, false, 0x1ABCDEF5,
       {1, 2, 3, 4, 5, 6, 7, 8}, 8,
       {0x88, 0xD5, 0xE6, 0xF7, 0xA8, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"PeliCAN standard remote", true, true, false, true, 0x123, {}, 4,
       {0x44, 0x24, 0x60}},
      {"PeliCAN extended remote", true, true, true, true, 0x1ABCDEF5, {}, 2,
       {0xC2, 0xD5, 0xE6, 0xF7, 0xA8}},
      {"length code above 8", true, true, false, false, 0x123,
       {1, 2, 3, 4, 5, 6, 7, 8}, 12, {0x0C, 0x24, 0x60, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"BasicCAN standard", false, false, false, false, 0x2A5, {0xDE, 0xAD},
       2, {0x54, 0xA2, 0xDE, 0xAD}},
      {"BasicCAN remote", false, false, false, true, 0x2A5, {}, 1,
       {0x54, 0xB1}},
      {"BasicCAN to PeliCAN", false, true, false, false, 0x2A5, {0x77}, 1,
       {0x01, 0x54, 0xA0, 0x77}},
      {"PeliCAN standard to BasicCAN", true, false, false, false, 0x2A5,
       {0x77}, 1, {0x54, 0xA1, 0x77}},
      {"extended to BasicCAN dropped", true, false, true, false, 0x1ABCDEF5,
       {0x77}, 1, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    rebuild();
    setProp(Rx, "config.interrupt", 5);
    if (c.TxPelican) {
      pelican(Tx);
      loadPelican(Tx, c.Extended, c.Remote, c.Id, c.Data, c.Length);
    } else {
      basic(Tx);
      loadBasic(Tx, c.Id, c.Remote, c.Data, c.Length);
    }
    // Every mask bit is set, so the filter lets any identifier through and a drop can come from
    // the frame format alone. The last argument enables the receive interrupt, which is a
    // different bit in each mode.
    if (c.RxPelican)
      pelican(Rx, 0, {0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF}, 0x01);
    else
      basic(Rx, 0, 0xFF, 0x02);
    wr(Tx, Command, 0x01);

    EXPECT_EQ(fifo(Rx), c.Fifo);
    // The window shows the oldest frame and reading it consumes nothing; the frame stays until the
    // release command below.
    uint64_t window = c.RxPelican ? uint64_t(TxFi) : uint64_t(BasicRx);
    for (size_t i = 0; i < c.Fifo.size(); ++i)
      EXPECT_EQ(rd(Rx, window + i), c.Fifo[i]) << i;
    bool stored = !c.Fifo.empty();
    // The counter sits under "pelican" but counts frames received in BasicCAN mode too.
    EXPECT_EQ(reg(Rx, "pelican.rxMsgCounter"), stored ? 1u : 0u);
    EXPECT_EQ(rd(Rx, Status), stored ? 0x0D : 0x0C);
    EXPECT_EQ(Cpu->IrqCalls, stored ? std::vector<std::string>{"raise(5)"}
                                    : std::vector<std::string>{});
    // A standard frame counts 44 bits and an extended one 64, plus 8 for each data byte sent.
    // Three bytes give 68, code 12 counts as eight bytes, and the dropped extended frame still
    // counts 72 because the bus did carry it.
    EXPECT_EQ(reg(Bus, "stats.sentBits"),
              (c.Extended ? 64u : 44u) +
                  (c.Remote ? 0u : 8u * std::min<unsigned>(c.Length, 8)));
    wr(Rx, Command, 0x04);
    EXPECT_EQ(reg(Rx, "fifo.usage"), 0u);
    EXPECT_EQ(rd(Rx, Status) & StRx, 0);
  }
}

TEST_F(CanOcFramesTest, BasicCanAcceptanceFilter) {
  // The code is compared with the upper eight identifier bits, so 0x12 takes 0x12 << 3 = 0x090 up
  // to 0x097. The loop runs through the whole 11-bit range to show that nothing else gets in.
  basic(Rx, 0x12, 0x00);
  std::set<uint32_t> accepted;
  for (uint32_t id = 0; id < 0x800; ++id)
    if (accepts(Rx, standard(id, {1})))
      accepted.insert(id);
  EXPECT_EQ(accepted, (std::set<uint32_t>{0x090, 0x091, 0x092, 0x093, 0x094,
                                          0x095, 0x096, 0x097}));
  EXPECT_TRUE(accepts(Rx, standard(0x097, {}, true))); // remote not filtered

  basic(Rx, 0x00, 0xFF);
  for (uint32_t id = 0; id < 0x800; ++id)
    ASSERT_TRUE(accepts(Rx, standard(id))) << id;
  // Extended frames are refused even with the filter wide open, including one whose top 11 bits
  // are 0x090.
  for (uint32_t id : {0u, 0x90u << 18, 0x1FFFFFFFu})
    EXPECT_FALSE(accepts(Rx, extended(id)));
}

TEST_F(CanOcFramesTest, PelicanAcceptanceFilters) {
  enum { Dual = 0, Single = ModeSingle };
  struct Case {
    const char *Name;
    // Dual splits the code bytes into two filters, and a match of either accepts. With {24, 6A,
    // FF, 05} the first takes identifier 0x123 and, from the low nibbles A and 5, data byte 0xA5;
    // the second starts with FF and cannot match, so the result is the first one's. With {FF, 00,
    // 24, 70} the second decides, 0x70 being the low identifier bits 0x60 plus 0x10 for RTR.
    uint8_t Mode;
    // A set mask bit means "do not compare". In the single standard filter 0x123 is 24 60, RTR is
    // bit 4 of the second byte and the four bits below it carry nothing: mask 0x0F still compares
    // RTR, 0x1F ignores it. The last two code bytes match data bytes 0 and 1 as far as the frame
    // has them.
    Bytes Code, Mask;
    // For extended frames each dual filter sees the upper 16 of the 29 identifier bits. 0x1ABCC000
    // equals 0x1ABCDEF5 down to bit 13 and passes, while flipping bit 13, the lowest one compared,
    // fails.
    vorn_CanFrame Frame;
    bool Accepted;
  } cases[] = {
      // Single filter, standard: id 0x123, data bytes 0x55 0x66.
      {"single, length 0 ignores ACR2/ACR3", Single, {0x24, 0x60, 0x55, 0x66},
       {0x00, 0x0F, 0x00, 0x00}, standard(0x123), true},
      {"single, data byte 0 matches", Single, {0x24, 0x60, 0x55, 0x66},
       {0x00, 0x0F, 0x00, 0x00}, standard(0x123, {0x55}), true},
      {"single, data byte 0 differs", Single, {0x24, 0x60, 0x55, 0x66},
       {0x00, 0x0F, 0x00, 0x00}, standard(0x123, {0x54}), false},
      {"single, data byte 1 differs", Single, {0x24, 0x60, 0x55, 0x66},
       {0x00, 0x0F, 0x00, 0x00}, standard(0x123, {0x55, 0x67}), false},
      {"single, data byte 2 is not compared", Single, {0x24, 0x60, 0x55, 0x66},
       {0x00, 0x0F, 0x00, 0x00}, standard(0x123, {0x55, 0x66, 0x99}), true},
      {"single, identifier bit 0 differs", Single, {0x24, 0x60, 0x55, 0x66},
       {0x00, 0x0F, 0x00, 0x00}, standard(0x122), false},
      {"single, RTR compared", Single, {0x24, 0x60, 0x55, 0x66},
       {0x00, 0x0F, 0x00, 0x00}, standard(0x123, {}, true), false},
      {"single, RTR masked", Single, {0x24, 0x60, 0x55, 0x66},
       {0x00, 0x1F, 0x00, 0x00}, standard(0x123, {}, true), true},
      // Dual filter, standard.
      {"dual, all masks set: standard", Dual, {0, 0, 0, 0},
       {0xFF, 0xFF, 0xFF, 0xFF}, standard(0x7FF, {1}, true), true},
      {"dual, all masks set: extended", Dual, {0, 0, 0, 0},
       {0xFF, 0xFF, 0xFF, 0xFF}, extended(0x1FFFFFFF, {1, 2}), true},
      {"dual, filter 1 with data nibbles", Dual, {0x24, 0x6A, 0xFF, 0x05},
       {0, 0, 0, 0}, standard(0x123, {0xA5}), true},
      {"dual, filter 1 data differs", Dual, {0x24, 0x6A, 0xFF, 0x05},
       {0, 0, 0, 0}, standard(0x123, {0xA4}), false},
      {"dual, filter 1 without data", Dual, {0x24, 0x6A, 0xFF, 0x05},
       {0, 0, 0, 0}, standard(0x123), true},
      {"dual, filter 1 ignores RTR", Dual, {0x24, 0x6A, 0xFF, 0x05},
       {0, 0, 0, 0}, standard(0x123, {}, true), true},
      {"dual, filter 1 identifier differs", Dual, {0x24, 0x6A, 0xFF, 0x05},
       {0, 0, 0, 0}, standard(0x124), false},
      {"dual, filter 2 with RTR", Dual, {0xFF, 0x00, 0x24, 0x70},
       {0, 0, 0, 0x0F}, standard(0x123, {}, true), true},
      {"dual, filter 2 RTR differs", Dual, {0xFF, 0x00, 0x24, 0x70},
       {0, 0, 0, 0x0F}, standard(0x123), false},
      // Extended frames: id 0x1ABCDEF5 is D5 E6 F7 A8.
      {"single extended", Single, {0xD5, 0xE6, 0xF7, 0xA8}, {0, 0, 0, 0x03},
       extended(0x1ABCDEF5), true},
      {"single extended, bit 0 differs", Single, {0xD5, 0xE6, 0xF7, 0xA8},
       {0, 0, 0, 0x03}, extended(0x1ABCDEF4), false},
      {"single extended, RTR compared", Single, {0xD5, 0xE6, 0xF7, 0xA8},
       {0, 0, 0, 0x03}, extended(0x1ABCDEF5, {}, true), false},
      {"single extended, RTR expected", Single, {0xD5, 0xE6, 0xF7, 0xAC},
       {0, 0, 0, 0x03}, extended(0x1ABCDEF5, {}, true), true},
      {"dual extended, filter 2", Dual, {0x00, 0x00, 0xD5, 0xE6},
       {0, 0, 0, 0}, extended(0x1ABCDEF5), true},
      {"dual extended, low 13 bits not compared", Dual,
       {0x00, 0x00, 0xD5, 0xE6}, {0, 0, 0, 0}, extended(0x1ABCC000, {}, true),
       true},
      {"dual extended, bit 13 differs", Dual, {0xD5, 0xE6, 0xD5, 0xE6},
       {0, 0, 0, 0}, extended(0x1ABCDEF5 ^ (1u << 13)), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    // A new controller for each case starts with an empty FIFO and reset registers; disposing of
    // it frees the name for the next.
    vorn_Object *d = create("CAN_OC", "dut");
    pelican(d, c.Mode, c.Code, c.Mask);
    EXPECT_EQ(accepts(d, c.Frame), c.Accepted);
    vorn_disposeObject(d);
  }
}

TEST_F(CanOcFramesTest, FifoFillsWithWholeFramesAndRefusesTheRest) {
  // Six BasicCAN frames of 8 bytes take 60 bytes; the seventh overruns.
  basic(Rx, 0, 0xFF, 0x12); // receive and overrun interrupts
  for (uint8_t n = 0; n < 7; ++n) {
    vorn_CanFrame f = standard(0x100 + n, {n, 1, 2, 3, 4, 5, 6, 7});
    devIface(Rx)->receive(Rx, &f);
  }
  // Each frame takes two header bytes and eight of data. The seventh would need 70 of the 64
  // bytes, so it is refused whole and does not count as a message.
  EXPECT_EQ(reg(Rx, "fifo.usage"), 60u);
  EXPECT_EQ(reg(Rx, "pelican.rxMsgCounter"), 6u);
  EXPECT_EQ(rd(Rx, Status), 0x0C | StRx | StOverrun);
  EXPECT_EQ(reg(Rx, "interrupt") & 0x09, 0x09u);
  // Six receive interrupts and one for the overrun.
  EXPECT_EQ(Cpu->IrqCalls.size(), 7u);
  // Clearing the overrun leaves the stored frames alone, so StRx stays set.
  wr(Rx, Command, 0x08); // clear data overrun
  EXPECT_EQ(rd(Rx, Status), 0x0C | StRx);

  // PeliCAN: twelve frames of 5 bytes; then length 2 (5 bytes) is refused
  // and length 1 (4 bytes) fits exactly.
  vorn_Object *p = create("CAN_OC", "peli");
  pelican(p);
  for (uint8_t n = 0; n < 12; ++n) {
    vorn_CanFrame f = standard(0x200 + n, {n, 0xEE});
    devIface(p)->receive(p, &f);
  }
  ASSERT_EQ(reg(p, "fifo.usage"), 60u);
  // Three header bytes and two of data would make 65.
  vorn_CanFrame two = standard(0x300, {1, 2});
  devIface(p)->receive(p, &two);
  EXPECT_EQ(reg(p, "fifo.usage"), 60u);
  EXPECT_EQ(rd(p, Status) & StOverrun, StOverrun);
  // An overrun still flagged does not block reception: each frame is judged by its own size, and
  // 60 + 4 is exactly 64.
  vorn_CanFrame one = standard(0x300, {0x99});
  devIface(p)->receive(p, &one);
  EXPECT_EQ(reg(p, "fifo.usage"), 64u);
  EXPECT_EQ(reg(p, "pelican.rxMsgCounter"), 13u);

  // Release three; three more wrap around the end; every frame then comes
  // out whole and in order through the window.
  for (int i = 0; i < 3; ++i)
    wr(p, Command, 0x04);
  // The three released frames freed 15 bytes, which these three fill again, now at the start of
  // the buffer.
  for (uint8_t n = 12; n < 15; ++n) {
    vorn_CanFrame f = standard(0x200 + n, {n, 0xEE});
    devIface(p)->receive(p, &f);
  }
  EXPECT_EQ(reg(p, "fifo.usage"), 64u);
  std::vector<int> order;
  for (int i = 0; i < 13; ++i) {
    // The frame with 0x99 is the one of length 1, so its header alone tells it from the others.
    bool last = rd(p, 16) == 0x01;
    order.push_back(last ? 0x99 : rd(p, 19));
    if (!last) {
      EXPECT_EQ(rd(p, 20), 0xEE);
      // Undoes the left alignment: identifier 0x203 is stored as 40 60, and 0x40 << 3 | 0x60 >> 5
      // is 0x203 again. It must agree with the data byte, or parts of two frames were mixed.
      EXPECT_EQ((rd(p, 17) << 3 | rd(p, 18) >> 5) - 0x200, order.back());
    }
    wr(p, Command, 0x04);
  }
  // Frames 0 to 2 were released earlier. 0x99 comes between 11 and 12 because it was received
  // before the last three.
  EXPECT_EQ(order, (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 10, 11, 0x99, 12,
                                     13, 14}));
  EXPECT_EQ(reg(p, "fifo.usage"), 0u);
  EXPECT_EQ(reg(p, "pelican.rxMsgCounter"), 0u);
}

TEST_F(CanOcFramesTest, ReleasingFrames) {
  pelican(Rx, 0, {0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF}, 0x01);
  for (uint8_t n = 0; n < 2; ++n) {
    // Both frames share an identifier, so the data byte is what tells which of them is in front.
    vorn_CanFrame f = standard(0x10, {n});
    devIface(Rx)->receive(Rx, &f);
  }
  ASSERT_EQ(Cpu->IrqCalls.size(), 2u);
  rd(Rx, Interrupt);
  wr(Rx, Command, 0x04); // one more waits: raised again
  EXPECT_EQ(Cpu->IrqCalls.size(), 3u);
  EXPECT_EQ(reg(Rx, "interrupt"), 0x01u);
  EXPECT_EQ(rd(Rx, Status) & StRx, StRx);
  // The second frame has moved to the front of the window.
  EXPECT_EQ(rd(Rx, 19), 1);
  wr(Rx, Command, 0x04); // the last one
  EXPECT_EQ(Cpu->IrqCalls.size(), 3u);
  EXPECT_EQ(reg(Rx, "interrupt"), 0u);
  EXPECT_EQ(rd(Rx, Status) & StRx, 0);
  wr(Rx, Command, 0x04); // empty: nothing more
  EXPECT_EQ(reg(Rx, "pelican.rxMsgCounter"), 0u);
  // Two frames of four bytes were passed over. The release on an empty FIFO moved the start no
  // further.
  EXPECT_EQ(reg(Rx, "fifo.start"), 8u);
}

TEST_F(CanOcFramesTest, ReleasingBytesSetByHand) {
  // Bytes put into the FIFO through its properties, not by reception: a
  // header announcing more data than the FIFO holds, and a counter that
  // does not count them.
  basic(Rx, 0, 0xFF, 0x02);
  // Index 1 is the second BasicCAN header byte, whose low four bits are the length.
  vorn_setValueUnsigned(Rx, "fifo.data", 0x08, 1); // eight data bytes
  // Just the two header bytes are held, so the release has to stop at the end of the stored bytes
  // instead of taking the ten that the header asks for.
  vorn_setValueUnsigned(Rx, "fifo.usage", 2, 0);
  // One too many on purpose: after the release it still says 1, yet no frame may be reported, so
  // StRx must follow the bytes and not the counter.
  vorn_setValueUnsigned(Rx, "pelican.rxMsgCounter", 2, 0);
  vorn_setValueUnsigned(Rx, "status", 0x0D, 0);
  wr(Rx, Command, 0x04); // ran empty before the data: nothing waits
  EXPECT_EQ(reg(Rx, "fifo.usage"), 0u);
  EXPECT_EQ(reg(Rx, "pelican.rxMsgCounter"), 1u);
  EXPECT_EQ(rd(Rx, Status) & StRx, 0);
  EXPECT_TRUE(Cpu->IrqCalls.empty());

  vorn_setValueUnsigned(Rx, "fifo.usage", 4, 0);
  // Counting down from 0 would wrap to a huge number, so the release has to leave it at 0.
  vorn_setValueUnsigned(Rx, "pelican.rxMsgCounter", 0, 0);
  wr(Rx, Command, 0x04);
  EXPECT_EQ(reg(Rx, "pelican.rxMsgCounter"), 0u); // does not wrap
  EXPECT_EQ(reg(Rx, "fifo.usage"), 2u);            // one two-byte frame gone
}

TEST_F(CanOcFramesTest, InfiniteSpeedSendsInsideTheCommandWrite) {
  pelican(Tx, 0, {0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF}, 0x02);
  pelican(Rx);
  loadPelican(Tx, false, false, 0x55, {9}, 1);
  rd(Tx, Interrupt); // bits 7:5 of the BasicCAN reset value
  wr(Tx, Command, 0x01);
  // No time is advanced before these checks: delivery, status and interrupt are complete when the
  // command write returns.
  EXPECT_EQ(reg(Rx, "pelican.rxMsgCounter"), 1u);
  EXPECT_EQ(rd(Tx, Status), StReleased | StComplete);
  EXPECT_EQ(rd(Tx, Interrupt), 0x02); // transmit interrupt
  EXPECT_EQ(Cpu->IrqCalls, (std::vector<std::string>{"raise(4)"}));
  wr(Tx, Command, 0x01); // again: no in-flight state to refuse it
  EXPECT_EQ(reg(Rx, "pelican.rxMsgCounter"), 2u);
}

TEST_F(CanOcFramesTest, TimedTransmission) {
  struct Case {
    bool Extended, Remote;
    uint8_t Length;
    // One bit takes a microsecond, or 50 cycles. Eight data bytes make 44 + 64 = 108 bits; a
    // remote frame of length 8 stays at 44 since it carries no data; length 15 counts as eight
    // bytes, 64 + 64 = 128.
    int64_t Cycles; ///< 50 per microsecond
  } cases[] = {
      {false, false, 8, 108 * 50}, {true, true, 0, 64 * 50},
      {false, true, 8, 44 * 50},   {false, false, 0, 44 * 50},
      {true, false, 15, 128 * 50},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Cycles);
    rebuild();
    setProp(Tx, "config.infiniteSpeed", 0);
    pelican(Tx);
    pelican(Rx);
    loadPelican(Tx, c.Extended, c.Remote, 0x7F, {1, 2, 3, 4, 5, 6, 7, 8},
                c.Length);
    wr(Tx, Command, 0x01);
    // StReleased and StComplete are both off while the frame is under way.
    EXPECT_EQ(rd(Tx, Status), StBusy);
    // One cycle short of the end, so the checks around the last step pin the delivery to the exact
    // cycle.
    advance(Cpu, c.Cycles - 1);
    EXPECT_EQ(reg(Rx, "pelican.rxMsgCounter"), 0u);
    wr(Tx, Command, 0x01);
    EXPECT_EQ(line("Attempted to start a transmission with one in-flight "
                   "already.")
                  .Level,
              voLL_Warning);
    if (!c.Remote && c.Length)
      wr(Tx, c.Extended ? 21 : 19, 0x42); // sent as it is when the event fires
    advance(Cpu, 1);
    EXPECT_EQ(reg(Rx, "pelican.rxMsgCounter"), 1u);
    EXPECT_EQ(rd(Tx, Status), StReleased | StComplete);
    if (!c.Remote && c.Length) {
      // The data follows three header bytes in a standard frame and five in an extended one, in
      // the FIFO as in the transmit window, where 19 and 21 are 16 + 3 and 16 + 5.
      EXPECT_EQ(fifo(Rx)[c.Extended ? 5 : 3], 0x42);
    }
    advance(Cpu, 100000); // the refused request sent nothing more
    EXPECT_EQ(reg(Rx, "pelican.rxMsgCounter"), 1u);
  }
}

TEST_F(CanOcFramesTest, CancellingATimedTransmission) {
  struct Case {
    const char *Name;
    // A plain function pointer, so the lambdas capture nothing and reach the controllers through
    // the fixture passed in.
    void (*Cancel)(CanOcFixture &);
  } cases[] = {
      {"abort", [](CanOcFixture &T) { wr(T.Tx, Command, 0x02); }},
      {"reset mode", [](CanOcFixture &T) { wr(T.Tx, Ctrl, 0x01); }},
      {"reset", [](CanOcFixture &T) { resetDevice(T.Tx, 1); }},
      {"connected again",
       [](CanOcFixture &T) {
         auto *bus = static_cast<vorn_CanBusIface *>(
             vorn_getInterface(T.Bus, "CanBusIface", 0));
         devIface(T.Tx)->connected(T.Tx, {T.Bus, bus});
       }},
      {"disconnected",
       [](CanOcFixture &T) { devIface(T.Tx)->disconnected(T.Tx); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    rebuild();
    setProp(Tx, "config.infiniteSpeed", 0);
    pelican(Tx, 0, {0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF}, 0x02);
    pelican(Rx);
    loadPelican(Tx, false, false, 0x7F, {1}, 1);
    wr(Tx, Command, 0x01);
    c.Cancel(*this);
    // Far beyond the 52 * 50 = 2600 cycles the frame would take, so an event left pending would
    // have fired by now.
    advance(Cpu, 100000);
    EXPECT_EQ(reg(Rx, "pelican.rxMsgCounter"), 0u);
    EXPECT_TRUE(Cpu->IrqCalls.empty()); // no transmit interrupt either
    EXPECT_EQ(rd(Tx, Status) & (StBusy | StComplete), StComplete);
  }
  // After an abort the transmitter takes the next request.
  rebuild();
  setProp(Tx, "config.infiniteSpeed", 0);
  pelican(Tx);
  pelican(Rx);
  // Nothing is loaded after the rebuild, so a standard frame without data goes out, taking 44
  // bits.
  wr(Tx, Command, 0x01);
  wr(Tx, Command, 0x02);
  wr(Tx, Command, 0x01);
  EXPECT_EQ(logged("in-flight"), 0);
  advance(Cpu, 44 * 50);
  // No time passed between the two requests, so both would be due at the same cycle; a count of 1
  // shows that the aborted one is gone.
  EXPECT_EQ(reg(Rx, "pelican.rxMsgCounter"), 1u);
}

TEST_F(CanOcFramesTest, SelfTestTransmission) {
  // Self-test mode with a filter that takes its own identifier 0x123.
  pelican(Tx, ModeSelfTest, {0x24, 0x60, 0, 0}, {0x00, 0x1F, 0xFF, 0xFF});
  pelican(Rx);
  loadPelican(Tx, false, false, 0x123, {7}, 1);
  // The self-test request delivers the frame to the sender as well as over the bus, so both FIFOs
  // hold it.
  wr(Tx, Command, 0x10);
  EXPECT_EQ(fifo(Tx), (Bytes{0x01, 0x24, 0x60, 7}));
  EXPECT_EQ(fifo(Rx), (Bytes{0x01, 0x24, 0x60, 7}));
  EXPECT_EQ(rd(Tx, Status), StRx | StReleased | StComplete);

  // Timed: one frame time later, on its own event.
  setProp(Tx, "config.infiniteSpeed", 0);
  // The transmit buffer keeps its contents, so the same frame is sent again without loading it.
  wr(Tx, Command, 0x10);
  EXPECT_EQ(rd(Tx, Status) & StBusy, StBusy);
  wr(Tx, Command, 0x10);
  EXPECT_EQ(logged("Attempted to start a self-test transmission with one "
                   "in-flight already."),
            1);
  wr(Tx, Command, 0x02); // abort leaves the self-test alone
  // One data byte makes 44 + 8 = 52 bits. The frame from the first part was not released, so each
  // counter reaches 2.
  advance(Cpu, 52 * 50);
  EXPECT_EQ(reg(Tx, "pelican.rxMsgCounter"), 2u);
  EXPECT_EQ(reg(Rx, "pelican.rxMsgCounter"), 2u);

  // Outside self-test mode the request is ignored.
  wr(Rx, Command, 0x10);
  EXPECT_EQ(reg(Tx, "pelican.rxMsgCounter"), 2u);
  // Two frames of 52 bits; neither the refused request nor the ignored one reached the bus.
  EXPECT_EQ(reg(Bus, "stats.sentBits"), 2u * 52);
}

TEST_F(CanOcFramesTest, ListenOnlyMarksStoredFramesOnly) {
  pelican(Rx, ModeListenOnly | ModeSingle, {0x24, 0x60, 0, 0},
          {0x00, 0x1F, 0xFF, 0xFF});
  vorn_CanFrame taken = standard(0x123, {1, 2, 3, 4, 5, 6, 7, 8});
  devIface(Rx)->receive(Rx, &taken);
  // The mark is written into the caller's own frame, beside the identifier, which a standard frame
  // keeps from bit 18 upwards.
  EXPECT_EQ(taken.Flags, (0x123u << 18) | VORN_CAN_RECEIVER_MARK);
  vorn_CanFrame filtered = standard(0x124);
  devIface(Rx)->receive(Rx, &filtered);
  EXPECT_EQ(filtered.Flags, 0x124u << 18);
  // With the first frame these make five of 11 bytes each, 55 in total, leaving too little room
  // for a sixth.
  for (int i = 0; i < 4; ++i) {
    vorn_CanFrame f = standard(0x123, {1, 2, 3, 4, 5, 6, 7, 8});
    devIface(Rx)->receive(Rx, &f);
  }
  vorn_CanFrame refused = standard(0x123, {1, 2, 3, 4, 5, 6, 7, 8});
  devIface(Rx)->receive(Rx, &refused); // 6 x 11 bytes do not fit
  // It passed the filter but was not stored, and so carries no mark.
  EXPECT_EQ(refused.Flags, 0x123u << 18);
  EXPECT_EQ(reg(Rx, "fifo.usage"), 55u);
}

TEST_F(CanOcFramesTest, WithoutABusTheFrameIsDropped) {
  devIface(Tx)->disconnected(Tx);
  pelican(Tx, 0, {0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF}, 0x02);
  wr(Tx, Command, 0x01);
  // The sender finishes as usual, with its transmit interrupt, although no bus took the frame; the
  // bus statistics below confirm that nothing was sent.
  EXPECT_EQ(rd(Tx, Status), StReleased | StComplete);
  EXPECT_EQ(Cpu->IrqCalls, (std::vector<std::string>{"raise(4)"}));
  EXPECT_EQ(reg(Bus, "stats.sentBits"), 0u);
}

} // namespace
} // namespace grlibtest::canoc::can_oc_frames
} // namespace vorn
