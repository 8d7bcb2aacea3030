//===- B1553BrmRemoteTerminalTest.cpp - The B1553BRM as terminal 3 --------===//
//
// A scripted controller puts commands and data on the real bus; the trace
// shows what the terminal answers and when.
//
//===----------------------------------------------------------------------===//

#include "B1553BrmTestSupport.h"

namespace vorn {
namespace brmtest {
namespace {

// A descriptor has four words. Receive subaddresses use indexes 0 to 31, transmit subaddresses 32
// to 63, receive mode codes start at 64 and transmit mode codes at 96. Transmit subaddress 5 is
// index 37, at word 0x494.
constexpr unsigned Table = 0x400; // descriptor table

// Fixture with the core as terminal 3 and a scripted controller. Messages are played by hand: the
// test sends a command, runs for the time of its data words and then sends the data.
class BrmTerminal : public BrmTest {
protected:
  void SetUp() override {
    BrmTest::SetUp();
    setUpTerminal();
  }
  // The default control value has both channels on (0x1800) and the interrupt log enabled
  // (0x0002). The log pointer is 0, so log entries land from word 0 on.
  void setUpTerminal(uint16_t Ctrl = 0x1802) {
    Bc = dev("bc");
    devAsController(Bc);
    asTerminal(Brm, 3);
    write(Brm, 0x04, (3u << 11) | 0x0100);
    // In terminal mode register 0x20 holds the start of the descriptor table. It is set before the
    // channels are switched on, so that no message can meet a wrong table.
    write(Brm, 0x20, Table);
    write(Brm, 0x0C, 0xFFFF);
    write(Brm, 0x00, Ctrl);
  }
  // Starts over with a fresh core. Bc has to be fetched anew as well, which setUpTerminal() does.
  void again(uint16_t Ctrl = 0x1802) {
    rebuild();
    setUpTerminal(Ctrl);
  }
  void descriptor(unsigned Index, std::vector<uint16_t> Words) {
    putWords(Table + 4 * Index, Words);
  }
  std::vector<uint16_t> descriptorAt(unsigned Index) {
    return words(Table + 4 * Index, 4);
  }

  Dev *Bc = nullptr;
};

TEST_F(BrmTerminal, ReceiveInIndexedModeUsesUpTheBuffer) {
  // The upper byte of the control word is the index count, here 1, and 0x0080 asks for an
  // interrupt when it runs out.
  descriptor(3, {0x0180, 0x0100, 0, 0});
  run(6400);
  Bc->send(voMT_Cmd, {cmd(3, 0, 3, 4)});
  run(80000);
  Bc->send(voMT_Data, {0xA1, 0xA2, 0xA3, 0xA4});
  run(100000);
  // The data is sent at 86400 and the status word takes another 20 us.
  EXPECT_EQ(std::vector<std::string>({"106400 bc <- stat 0x1800"}), trace());
  EXPECT_EQ(std::vector<uint16_t>({0xA1, 0xA2, 0xA3, 0xA4}), words(0x102, 4));
  EXPECT_EQ(std::vector<uint16_t>({uint16_t(4 << 11 | 1 << 9), 100}),
            words(0x100, 2))
      << "message information word and time tag";
  // The count is down to 0, and the pointer has moved by two words of message information plus
  // four of data, from 0x100 to 0x106.
  EXPECT_EQ(std::vector<uint16_t>({0x0080, 0x0106, 0, 0}), descriptorAt(3));
  EXPECT_EQ(0x0100u, prop(Brm, "BrmPendingInterrupt"));
  ASSERT_EQ(1u, Clk->Raised.size());
  EXPECT_EQ(106400u, Clk->Raised[0].second);
  // The second word of the log entry is the address of the descriptor, 0x400 + 4 * 3.
  EXPECT_EQ(std::vector<uint16_t>({0x0100, Table + 12}), words(0, 2))
      << "log entry";
  EXPECT_TRUE(errors().empty());
}

TEST_F(BrmTerminal, IndexCountAlreadyZeroWrapsWithoutInterrupt) {
  descriptor(3, {0x0080, 0x0100, 0, 0});
  Bc->send(voMT_Cmd, {cmd(3, 0, 3, 1)});
  run(20000);
  Bc->send(voMT_Data, {0xA1});
  run(100000);
  // The count goes from 0x00 to 0xFF. The interrupt belongs to the step from 1 to 0, so this
  // message raises none.
  EXPECT_EQ(std::vector<uint16_t>({0xFF80, 0x0103, 0, 0}), descriptorAt(3));
  EXPECT_EQ(0u, prop(Brm, "BrmPendingInterrupt"));
  EXPECT_TRUE(Clk->Raised.empty());
}

// A set bit makes a command illegal. Registers 0 and 1 cover receive subaddresses, 2 and 3
// transmit, 10 and 11 transmit mode codes, with sixteen per register: receive subaddress 17 is bit
// 1 of register 1.
TEST_F(BrmTerminal, LegalizationRegistersMakeCommandsIllegal) {
  struct Case {
    unsigned Register;
    uint16_t Bits;
    uint16_t Command;
    bool Illegal;
  } cases[] = {
      {0, 0x0008, cmd(3, 0, 3, 2), true},
      {1, 0x0002, cmd(3, 0, 17, 2), true},
      {0, 0x0008, cmd(3, 0, 4, 2), false},
      {2, 0x0008, cmd(3, 0, 3, 2), false}, // the transmit register
      {0, 0x0008, cmd(3, 1, 3, 2), false},
      {2, 0x0008, cmd(3, 1, 3, 2), true},
      {10, 0x0004, cmd(3, 1, 0, 2), true}, // mode code 2
      {11, 0x0002, cmd(3, 1, 31, 17), true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Command);
    again();
    write(Brm, 0x40 + 4 * c.Register, c.Bits);
    putWords(0x100, {0, 0, 0x77, 0x77});
    // All 128 descriptors point to the same buffer, so each row finds its results at 0x100
    // whatever command it uses.
    for (unsigned i = 0; i < 512; i += 4)
      putWords(Table + i, {0, 0x0100, 0, 0});
    bool transmit = vorn_mil1553CmdTransmit(c.Command);
    Bc->send(voMT_Cmd, {c.Command});
    if (!transmit) {
      run(40000);
      Bc->send(voMT_Data, {0x55, 0x66});
    }
    run(2000000);
    ASSERT_FALSE(trace().empty());
    // Bit 10 is the error bit of the status word: an illegal command is answered with 0x1C00
    // instead of 0x1800.
    uint16_t status = uint16_t(3 << 11 | (c.Illegal ? 1 << 10 : 0));
    EXPECT_EQ("stat " + hex4(status),
              trace()[0].substr(trace()[0].find("<- ") + 3));
    EXPECT_EQ(c.Illegal ? 0x0080u : 0u,
              prop(Brm, "BrmPendingInterrupt") & 0x0080);
    // An illegal command is answered but not kept as the current command, which stays 0 on a fresh
    // core.
    EXPECT_EQ(c.Illegal ? 0u : c.Command, prop(Brm, "BrmCurrentCommand"));
    if (!transmit) {
      EXPECT_EQ(c.Illegal ? 0x77u : 0x55u, word(0x102)) << "data stored";
    }
    if (transmit && c.Illegal) {
      EXPECT_EQ(1u, trace().size()) << "no data after an illegal transmit";
    }
    EXPECT_EQ(c.Illegal ? 0x10u : 0u, word(0x100) & 0x10) << "illegal flag";
  }
}

TEST_F(BrmTerminal, TransmitOf32WordsFollowsTheStatus) {
  descriptor(32 + 5, {0, 0x0200, 0, 0});
  for (unsigned i = 0; i < 32; ++i)
    word(0x202 + i) = uint16_t(0xB000 + i);
  // A word count of 0 asks for 32 words.
  Bc->send(voMT_Cmd, {cmd(3, 1, 5, 0)});
  run(1000000);
  ASSERT_EQ(2u, trace().size());
  EXPECT_EQ("20000 bc <- stat 0x1800", trace()[0]);
  // The data arrives 32 * 20 us after the status: 20000 + 640000 = 660000.
  std::string data = "660000 bc <- data";
  for (unsigned i = 0; i < 32; ++i)
    data += " " + hex4(0xB000 + i);
  EXPECT_EQ(data, trace()[1]);
  // The count field repeats the command's 0 and not the number 32. Bit 9 marks channel A.
  EXPECT_EQ(uint16_t(0 << 11 | 1 << 9), word(0x200));
  EXPECT_EQ(0x0200u, descriptorAt(37)[1]) << "a transmit keeps its pointer";
  EXPECT_TRUE(errors().empty());
}

TEST_F(BrmTerminal, ChannelsFilterMessages) {
  // Flag 1 is channel B, enabled by 0x0800, and flag 2 is channel A, enabled by 0x1000. A message
  // without a flag is treated as one on channel A.
  struct Case {
    uint16_t Ctrl;
    uint32_t Flags;
    bool Taken;
    uint16_t OnA; // the information word's bit 9
  } cases[] = {
      {0x1000, 1, false, 0}, {0x1800, 1, true, 0}, {0x1000, 2, true, 1},
      {0x0800, 2, false, 0}, {0x1800, 0, true, 1}, {0x0000, 0, false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.Ctrl) + " " + std::to_string(c.Flags));
    again(c.Ctrl);
    descriptor(32 + 1, {0, 0x0200, 0, 0});
    Bc->send(voMT_Cmd, {cmd(3, 1, 1, 1)}, c.Flags);
    run(1000000);
    EXPECT_EQ(c.Taken ? 2u : 0u, trace().size());
    EXPECT_EQ(c.Taken ? 0 : 1,
              logged("Message can't be received because inhibited or no "
                     "active channels:"));
    if (c.Taken) {
      EXPECT_EQ(uint16_t(1 << 11 | c.OnA << 9), word(0x200));
    }
  }
}

TEST_F(BrmTerminal, ModeCommandsComplete) {
  struct Case {
    uint16_t Command;
    std::vector<uint16_t> Data; // from the controller
    std::vector<std::string> Trace;
    unsigned Descriptor;
  } cases[] = {
      {cmd(3, 1, 0, 2), {}, {"20000 bc <- stat 0x1800"}, 96 + 2},
      {cmd(3, 0, 0, 17), {0x1234},
       {"40000 bc <- stat 0x1800"}, 64 + 17},
      {cmd(3, 1, 31, 18), {},
       {"20000 bc <- stat 0x1800", "40000 bc <- data 0xc000"}, 96 + 18},
      {cmd(3, 1, 0, 19), {},
       {"20000 bc <- stat 0x1800", "40000 bc <- data 0xc000"}, 96 + 19},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Command);
    again();
    // Descriptor bit 0x0040 asks for an interrupt on each access, which appears as pending bit
    // 0x0400.
    descriptor(c.Descriptor, {0x0040, 0x0300, 0, 0});
    // Data starts two words into the buffer. Codes 18 and 19 send this word, code 17 overwrites
    // it, and code 2 leaves it alone.
    word(0x302) = 0xC000;
    Bc->send(voMT_Cmd, {c.Command});
    if (!c.Data.empty()) {
      run(20000);
      Bc->send(voMT_Data, c.Data);
    }
    run(1000000);
    EXPECT_EQ(c.Trace, trace());
    EXPECT_TRUE(errors().empty()) << errors().front();
    // Completion: information word, pending access interrupt raised.
    EXPECT_EQ(uint16_t(vorn_mil1553CmdCountOrCode(c.Command) << 11 | 1 << 9),
              word(0x300));
    EXPECT_EQ(0x0400u, prop(Brm, "BrmPendingInterrupt"));
    EXPECT_EQ(1u, Clk->Raised.size());
    if (!c.Data.empty()) {
      EXPECT_EQ(c.Data[0], word(0x302));
    }
  }
}

TEST_F(BrmTerminal, WordCountErrorIsFlagged) {
  descriptor(2, {0, 0x0100, 0, 0});
  Bc->send(voMT_Cmd, {cmd(3, 0, 2, 4)});
  run(20000);
  // Two words come although the command announced four. They are stored, and the third place stays
  // 0.
  Bc->send(voMT_Data, {1, 2});
  run(100000);
  EXPECT_EQ(1, logged("Received words 2, expected 4"));
  EXPECT_EQ(std::vector<uint16_t>({1, 2, 0}), words(0x102, 3));
  // The count field keeps the four words of the command, and bit 2 flags the mismatch.
  EXPECT_EQ(uint16_t(4 << 11 | 1 << 9 | 1 << 2), word(0x100));
  EXPECT_EQ(0x0800u, prop(Brm, "BrmPendingInterrupt"));
  EXPECT_EQ(1u, Clk->Raised.size());
}

TEST_F(BrmTerminal, BufferModes) {
  struct Case {
    const char *Name;
    uint16_t Ctrl;
    // Ping-pong takes the first buffer when bit 0x0004 is set and the second when it is clear. The
    // circular modes read these words as start, current position and, in mode 1, end. In mode 2
    // the last word points to a separate ring for the information words.
    std::vector<uint16_t> Desc;
    unsigned Data; // where the two words land
    unsigned Miw;
    std::vector<uint16_t> After;
    // In mode 1 a message of 2 + 2 words at 0x11C reaches the end 0x120 and wraps to 0x100. In
    // mode 2 the information ring decides: 0x206 + 2 leaves its eight words, so both pointers
    // return to their start.
    bool BufferEnd;
  } cases[] = {
      {"ping-pong A", 0x1806, {0x0004, 0x100, 0x200, 0}, 0x102, 0x100,
       {0x0004, 0x100, 0x200, 0}, false},
      {"ping-pong B", 0x1806, {0x0000, 0x100, 0x200, 0}, 0x202, 0x200,
       {0x0000, 0x100, 0x200, 0}, false},
      {"circular 1", 0x1902, {0x0080, 0x100, 0x110, 0x120}, 0x112, 0x110,
       {0x0080, 0x100, 0x114, 0x120}, false},
      {"circular 1 wraps", 0x1902, {0x0080, 0x100, 0x11C, 0x120}, 0x11E,
       0x11C, {0x0080, 0x100, 0x100, 0x120}, true},
      {"circular 2", 0x1982, {0x0780, 0x100, 0x108, 0x200}, 0x108, 0x200,
       {0x0780, 0x100, 0x10A, 0x202}, false},
      {"circular 2 wraps", 0x1982, {0x0780, 0x100, 0x108, 0x206}, 0x108,
       0x206, {0x0780, 0x100, 0x100, 0x200}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    again(c.Ctrl);
    descriptor(6, c.Desc);
    Bc->send(voMT_Cmd, {cmd(3, 0, 6, 2)});
    run(40000);
    Bc->send(voMT_Data, {0xE1, 0xE2});
    run(100000);
    EXPECT_EQ(std::vector<uint16_t>({0xE1, 0xE2}), words(c.Data, 2));
    EXPECT_EQ(uint16_t(2 << 11 | 1 << 9), word(c.Miw));
    EXPECT_EQ(c.After, descriptorAt(6));
    EXPECT_EQ(c.BufferEnd ? 0x0100u : 0u, prop(Brm, "BrmPendingInterrupt"));
  }
}

TEST_F(BrmTerminal, BroadcastsGetNoStatus) {
  again(0x1812);
  // The fourth word is the buffer for broadcasts. The data must land there, behind two words of
  // message information, and not in the buffer at 0x100.
  descriptor(2, {0x0021, 0x0100, 0, 0x0180});
  Bc->send(voMT_Cmd, {cmd(31, 0, 2, 2)});
  run(40000);
  Bc->send(voMT_Data, {0xF1, 0xF2});
  run(100000);
  EXPECT_TRUE(trace().empty());
  EXPECT_EQ(std::vector<uint16_t>({0xF1, 0xF2}), words(0x182, 2))
      << "the broadcast buffer";
  // Just the broadcast pointer is checked for its move: 0x180 + 2 + 2 = 0x184.
  EXPECT_EQ(0x0184u, descriptorAt(2)[3]);
  EXPECT_EQ(0x0200u, prop(Brm, "BrmPendingInterrupt"));
  EXPECT_TRUE(errors().empty());
}

TEST_F(BrmTerminal, BroadcastModeCommandsCompleteWithoutStatus) {
  struct Case {
    uint16_t Command;
    std::vector<uint16_t> Data;
    unsigned Descriptor;
  } cases[] = {
      {cmd(31, 1, 0, 1), {}, 96 + 1},        // synchronize
      {cmd(31, 0, 0, 17), {0x4321}, 64 + 17}, // synchronize with data
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Command);
    // Control bit 0x0010 has to be on for the terminal to accept address 31.
    again(0x1812);
    descriptor(c.Descriptor, {0x0040, 0x0300, 0, 0});
    Bc->send(voMT_Cmd, {c.Command});
    if (!c.Data.empty()) {
      run(20000);
      Bc->send(voMT_Data, c.Data);
    }
    run(1000000);
    EXPECT_TRUE(trace().empty());
    EXPECT_EQ(uint16_t(vorn_mil1553CmdCountOrCode(c.Command) << 11 | 1 << 9),
              word(0x300));
    // Code 1 brings no data word, so the place for it stays 0.
    EXPECT_EQ(c.Data.empty() ? 0u : 0x4321u, word(0x302));
    EXPECT_EQ(1u, Clk->Raised.size());
    EXPECT_TRUE(errors().empty()) << errors().front();
  }
}

TEST_F(BrmTerminal, ControllerAndTerminalOfTheSameKind) {
  // A second core as bus controller on the same bus, its memory on
  // another page.
  constexpr uint32_t BcPage = 0x40100000;
  vorn_Object *bc = brm("brm1");
  // With its own page the second core can use the same word offsets as the terminal without
  // touching its descriptors or buffers.
  write(bc, 0x108, BcPage);
  asController(bc);
  descriptor(1, {0, 0x0100, 0, 0});
  descriptor(32 + 2, {0, 0x0200, 0, 0});
  putWords(0x202, {0x5A01, 0x5A02, 0x5A03});
  // Two transfers at words 0x40 and 0x48 and a stop block at 0x50. Their status words therefore
  // come back at 0x44 and 0x4C.
  putWords(0x40, {0x4000, cmd(3, 0, 1, 2), 0, 0x80, 0, 0, 0, 0,
                  0x4000, cmd(3, 1, 2, 3), 0, 0x90, 0, 0, 0, 0, 0x0000},
           BcPage);
  putWords(0x80, {0x1111, 0x2222}, BcPage);
  write(bc, 0x20, 0x40);
  write(bc, 0x00, 0x8000);
  run(1000000);
  // The controller's data at 0x80 on its own page must appear in the terminal's buffer at 0x102,
  // after the two information words. The next check covers the other direction.
  EXPECT_EQ(std::vector<uint16_t>({0x1111, 0x2222}), words(0x102, 2));
  EXPECT_EQ(std::vector<uint16_t>({0x5A01, 0x5A02, 0x5A03}),
            words(0x90, 3, BcPage));
  EXPECT_EQ(uint16_t(3 << 11), word(0x44, BcPage));
  EXPECT_EQ(uint16_t(3 << 11), word(0x4C, BcPage));
  // Unchanged control words show that neither transfer failed, for instance by running into the
  // time-out.
  EXPECT_EQ(0x4000u, word(0x40, BcPage));
  EXPECT_EQ(0x4000u, word(0x48, BcPage));
  EXPECT_TRUE(errors().empty()) << errors().front();
}

} // namespace
} // namespace brmtest
} // namespace vorn
