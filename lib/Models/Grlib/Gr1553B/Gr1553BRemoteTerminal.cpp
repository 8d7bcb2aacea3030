//===- Gr1553BRemoteTerminal.cpp - GR1553B remote terminal ----------------===//
//
// A command is checked against its sub-address table entry (data) or the
// mode-code control register (mode codes); the terminal then waits for
// data words (state 1, or 4 for the synchronize data word) or answers with
// its status word (state 3) 20 us later, followed for transmit commands and
// the data-word mode codes by its data (state 2). Problems found while
// preparing a command set the message-error flag, which stops the data and
// leaves only the status word. Transfers and mode codes may write entries
// into the event log ring and raise the RT event.
//
//===----------------------------------------------------------------------===//

#include "Gr1553B.h"

#include "vorn/Event.h"
#include "vorn/Logging.h"

namespace vorn {
namespace gr1553b {
namespace {

// The values 3 to 15 are the mode commands and match the Kind column in modeCode. logCommand tests
// for that range, so new kinds must respect it.
enum Kind : uint32_t {
  KindNone = 0,
  KindTransmit = 1,
  KindReceive = 2,
  KindDynamicBusControl = 3,
  KindSynchronize = 4,
  KindTransmitStatus = 5,
  KindVectorWord = 12,
  KindSyncWithWord = 13,
  KindLastCommand = 14,
  KindBitWord = 15,
};

const char *activationName(uint32_t A) {
  static const char *const Names[] = {"Illegal", "Legal", "Log", "Log+Irq"};
  return A < 4 ? Names[A] : "Invalid";
}

/// One row of the mode-code table. Shift is the position of the activation
/// pair for the own address, BcastShift for a broadcast; -1 marks a code
/// that is always legal.
struct ModeCode {
  uint32_t Kind;
  int Shift;
  int BcastShift;
  const char *Text; ///< null: nothing logged
  bool Warning;
  // A null here skips the legality check in modeCommand.
  const char *Activation; ///< name in the activation texts
};

// The marker has to be negative, since 0 is a real shift: Synchronize has its activation pair in
// bits 0 and 1.
constexpr int Always = -1;

// Rows are found by index, so their order must follow the mode codes: Table covers 0 to 8 and High
// covers 16 to 19. Other codes give null, which the caller must test. The rows are static, so the
// pointer stays valid.
const ModeCode *modeCode(unsigned Code) {
  static const ModeCode Table[] = {
      {3, 16, 16, nullptr, false, "Dynamic Bus Control"},
      {4, 0, 2, nullptr, false, "Synchronize"},
      {5, Always, Always, nullptr, false, nullptr},
      {6, 18, 20, "Mode code 3 - Initiate self test", true, "Init Self Test"},
      {7, Always, Always,
       "Mode code 4 - Transmitter shutdown : not implemented", true, nullptr},
      {8, Always, Always,
       "Mode code 5 - Override transmitter shutdown : not implemented", true,
       nullptr},
      {9, 22, 24, "Mode code 6 - Inhibit terminal flag", true,
       "Inhibit Terminal Flag"},
      {10, 22, 24, "Mode code 7 - Override inhibit terminal flag", true,
       "Override Inhibit Terminal Flag"},
      {11, 26, 28, "Mode code 8 - Reset remote terminal", true, "Reset"},
  };
  static const ModeCode High[] = {
      {12, 12, 12, "Mode code 16 - Transmit vector word", false,
       "Transmit Vector Word"},
      {13, 4, 6, "Mode code 17 - Synchronize with word", false,
       "Synchronize With Word"},
      {14, Always, Always, "Mode code 18 - Transmit last command", false,
       nullptr},
      {15, 14, 14, "Mode code 19 - Transmit BIT word", false,
       "Transmit Bit Word"},
  };
  if (Code <= 8)
    return &Table[Code];
  if (Code >= 16 && Code <= 19)
    return &High[Code - 16];
  return nullptr;
}

// From 0xF800 up the five address bits are all ones, which is address 31, the broadcast address.
bool isBroadcast(uint16_t Cmd) { return Cmd >= 0xF800; }
unsigned wordCount(uint16_t Cmd) { return (Cmd & 0x1F) ? Cmd & 0x1F : 32; }
uint32_t entryAddress(const Gr1553B &D, unsigned Sa) {
  // Table entries are 16 bytes: a control word, the transmit descriptor pointer at offset 4, the
  // receive descriptor pointer at offset 8 and one more word. Sub-address 3 lies at base + 0x30.
  return D.Regs.Rt.SubAddrTableBaseAddr + Sa * 16;
}

// RtCmd is kept on purpose, since receiveCommand hands it on as the previous command when the next
// one arrives.
void returnToIdle(Gr1553B &D) {
  D.RtState = 0;
  D.RtCmdType = KindNone;
  D.RtCmdMcActivation = 0;
}

void scheduleStatus(Gr1553B &D) {
  vorn_logDebugFunc(&D, "Scheduling status");
  // State 3 makes rtSendMessageEvent send the status. With infinite speed the event goes to the
  // stack queue, so the answer costs no simulated time.
  D.RtState = 3;
  post(D, D.RtSendMessageEvent, D.Config.InfiniteSpeed ? OnStack : WordNanos);
}

/// Writes Entry at the log position and advances it around the ring.
void writeLogEntry(Gr1553B &D, uint32_t Entry) {
  uint32_t pos = D.Regs.Rt.EventLogPos;
  if (dmaWrite(D, pos, &Entry, 1, 2))
    vorn_logDebugFunc(&D, "Event log entry updated with 0x%.8x @ 0x%.8x",
                      Entry, pos);
  else
    vorn_logError(&D, "Failed writing the event log entry 0x%.8x @ 0x%.8x",
                  Entry, pos);
  uint32_t mask = D.Regs.Rt.EventLogSizeMask;
  // Address bits set in the mask stay fixed and the others count up, which makes the ring wrap.
  // With mask 0xFFFFFFF0 and position 0x4000000C, adding 4 gives 0x40000010, and the result is
  // 0x40000000. The position advances even if the write failed.
  D.Regs.Rt.EventLogPos = (mask & pos) | (~mask & (pos + 4));
  vorn_logDebugFunc(&D, "New Event log position: 0x%.8x",
                    D.Regs.Rt.EventLogPos);
}

uint32_t timeBits(const Gr1553B &D) {
  // The low 14 bits of the register go to bits 10-23 of a log entry.
  return (D.Regs.Rt.TimeTagCtrl & 0x3FFFu) << 10;
}

/// The entry of a finished data transfer (type 0 transmit, 1 receive).
void logTransfer(Gr1553B &D, uint32_t Type, unsigned Words, bool IrqBit) {
  bool irq = (D.Regs.IrqEnable & IrqRtEvent) && IrqBit;
  bool pending = D.Regs.Irq & IrqRtEvent;
  // From the top the entry holds the interrupt bit, the type in bits 29-30, the sub-address in
  // 24-28, the time in 10-23, the broadcast bit 9 and the word count in 3-8. Receiving 4 words on
  // sub-address 3 at time 0 without an interrupt gives 0x23000020. The six-bit count has room for
  // 32.
  uint32_t entry = (irq ? 1u << 31 : 0) | Type << 29 |
                   uint32_t((D.RtCmd >> 5) & 0x1F) << 24 | timeBits(D) |
                   (isBroadcast(D.RtCmd) ? 1u << 9 : 0) | (Words & 0x3F) << 3;
  // The position is taken before writeLogEntry advances it, so it points at the entry that caused
  // the interrupt. While an event is still pending, the position of that first entry is kept and
  // no further interrupt is raised.
  if (irq && !pending)
    D.Regs.Rt.EventLogIrqPos = D.Regs.Rt.EventLogPos;
  writeLogEntry(D, entry);
  if (irq && !pending) {
    D.Regs.Irq |= IrqRtEvent;
    raiseInterrupt(D);
  }
}

/// The entry of a mode command, or of a command cut off (Result 1).
void logCommand(Gr1553B &D, uint32_t Result) {
  uint32_t act = D.RtCmdMcActivation;
  vorn_logDebugFunc(&D, "Logging command %u, activation: %s", unsigned(D.RtCmd),
                    activationName(act));
  // Activation values 0 and 1, illegal and plain legal, leave no entry. 2 asks for an entry and 3
  // for an entry with an interrupt.
  if (act != 2 && act != 3)
    return;
  uint32_t entry = act == 3 ? 1u << 31 : 0;
  uint32_t kind = D.RtCmdType;
  if (kind >= 3 && kind <= 15) {
    unsigned code = D.RtCmd & 0x1F;
    // Mode commands use type 2, with the mode code in place of the sub-address. Codes from 16 up
    // carry one data word, hence a count of 1. Code 17 at time 0 with activation 2 and result 0
    // gives 0x51000008.
    entry |= 2u << 29 | code << 24 | (code >= 16 ? 1u << 3 : 0);
  } else if (kind == KindReceive || kind == KindTransmit) {
    entry |= (kind == KindReceive ? 1u : 0u) << 29 |
             uint32_t((D.RtCmd >> 5) & 0x1F) << 24 | uint32_t(D.RtCmd & 0x1F)
                                                         << 3;
  }
  bool bc = isBroadcast(D.RtCmd);
  entry |= timeBits(D) | (bc ? 1u << 9 : 0) | (Result & 7);
  vorn_logDebugFunc(&D, "Log {Irq: %u Timel: %u Bc : %u TRes: %u}",
                    unsigned(act == 3), unsigned((entry >> 10) & 0x3FFF),
                    unsigned(bc), unsigned(Result));
  writeLogEntry(D, entry);
  // Bit 31 of the entry shows the activation alone, while the interrupt itself also needs the
  // enable bit.
  if (act == 3 && (D.Regs.IrqEnable & IrqRtEvent)) {
    D.Regs.Irq |= IrqRtEvent;
    raiseInterrupt(D);
  }
}

bool readDescriptor(Gr1553B &D, unsigned Sa, uint32_t Address) {
  if (dmaRead(D, Address, D.RtDesc, 3, 2))
    return true;
  vorn_logError(&D,
                "Failed reading transfer descriptor for sub address %u at "
                "0x%.8x",
                Sa, Address);
  // The flag is what reports the failure later: it keeps receiveData from storing and sendStatus
  // from sending data. That is why the transmit path can ignore the return value.
  D.RtStatusFlags |= FlagMessageError;
  return false;
}

void dataCommand(Gr1553B &D, uint16_t W) {
  unsigned sa = (W >> 5) & 0x1F;
  unsigned rt = W >> 11;
  if (rt != D.rtAddress()) {
    vorn_logDebugFunc(&D, "This command is for RT %u. I am %u", rt,
                      D.rtAddress());
    return;
  }
  uint32_t entry = entryAddress(D, sa);
  vorn_logDebugFunc(&D, "Reading sub address table entry @ 0x%.8x.", entry);
  uint32_t words[4];
  if (!dmaRead(D, entry, words, 4, 2)) {
    vorn_logError(&D, "Failed reading SubAddress Table Entry @ 0x%.8x", entry);
    return;
  }
  // The entry is kept for the whole transfer, because storeReceived and sendTransmitData need its
  // control word and descriptor pointers after the data has moved.
  D.RtSubAddrTableEntry.CtrlWord = words[0];
  D.RtSubAddrTableEntry.TransmitDescPtr = words[1];
  D.RtSubAddrTableEntry.ReceiveDescPtr = words[2];
  D.RtSubAddrEntryWord3 = words[3];
  vorn_logDebugFunc(&D,
                    "For sub address %u the table entry @ 0x%.8x is: 0x%.8x "
                    "0x%.8x 0x%.8x.",
                    sa, entry, words[0], words[1], words[2]);
  uint32_t ctrl = words[0];
  unsigned wc = wordCount(W);
  if (!(W & 0x400)) {
    // The state is set before the checks, so a refused command still waits for its data words.
    // receiveData then leaves memory alone and answers with the message-error status.
    D.RtState = 1;
    D.RtCmdType = KindReceive;
    unsigned limit = (ctrl >> 8) & 0x1F;
    if (!(ctrl & (1u << 15))) {
      vorn_logWarning(&D,
                      "Reception on sub address %u is disabled for table "
                      "entry 0x%.8x.",
                      sa, entry);
      D.RtStatusFlags |= FlagMessageError;
      return;
    }
    // The limit sits in bits 8-12, and 0 means no limit. A limit of 8 refuses a command with count
    // field 0, since that stands for 32 words.
    if (limit && limit < wc) {
      vorn_logWarning(&D,
                      "Not allowed to receive %u words to sub address %u. "
                      "Limit is %u",
                      wc, sa, limit);
      D.RtStatusFlags |= FlagMessageError;
      return;
    }
    uint32_t desc = D.RtSubAddrTableEntry.ReceiveDescPtr;
    if (!readDescriptor(D, sa, desc))
      return;
    vorn_logDebugFunc(&D, "Read rx descriptor @ 0x%.8x: 0x%.8x 0x%.8x 0x%.8x",
                      desc, D.RtDesc[0], D.RtDesc[1], D.RtDesc[2]);
    unsigned dv = D.RtDesc[0] >> 31, ignoreDv = (ctrl >> 17) & 1;
    // storeReceived sets bit 31 when it fills a descriptor. Finding it set means the earlier data
    // has not been released yet, and it is refused so that it is not overwritten, unless bit 17 of
    // the control word allows that.
    if (!dv || ignoreDv) {
      vorn_logWarning(&D, "Data valid: %u IgnDv: %u", dv, ignoreDv);
      return;
    }
    vorn_logWarning(&D,
                    "Data invalid (DV field = 1) and ignore data validity off "
                    "for sub address %u at 0x%.8x",
                    sa, desc);
    D.RtStatusFlags |= FlagMessageError;
    return;
  }
  D.RtState = 3;
  D.RtCmdType = KindTransmit;
  unsigned limit = ctrl & 0x1F;
  // These checks do not return early as the receive ones do. No data words will follow a transmit
  // command, so the status has to be scheduled here in either case, and the error flag makes
  // sendStatus leave out the data.
  if (!(ctrl & (1u << 7))) {
    vorn_logWarning(&D,
                    "Transmission on sub address %u is disabled for table "
                    "entry 0x%.8x.",
                    sa, entry);
    D.RtStatusFlags |= FlagMessageError;
  }
  if (limit && limit < wc) {
    vorn_logWarning(&D,
                    "Not allowed to transfer %u words to sub address %u. "
                    "Limit is %u",
                    wc, sa, limit);
    D.RtStatusFlags |= FlagMessageError;
  }
  readDescriptor(D, sa, D.RtSubAddrTableEntry.TransmitDescPtr);
  scheduleStatus(D);
}

/// The activation pair of a mode code, or 1 for one that is always legal.
uint32_t activationOf(const Gr1553B &D, const ModeCode &M, bool Broadcast) {
  int shift = Broadcast ? M.BcastShift : M.Shift;
  // Each pair has the values that activationName lists. For mode code 8 and a register value of
  // 0x08000000, the own-address shift of 26 gives 2 (log), while the broadcast shift of 28 gives 0
  // (illegal).
  return shift == Always ? 1u : (D.Regs.Rt.ModeCodeCtrl >> shift) & 3u;
}

void modeCommand(Gr1553B &D, uint16_t W) {
  unsigned sa = (W >> 5) & 0x1F, code = W & 0x1F;
  bool broadcast = (W >> 11) == 31;
  vorn_logDebugFunc(&D, "Handling mode %u code %u", sa, code);
  // Mode codes below 16 are defined with the transmit bit set. One without it is dropped before
  // any state changes, so it gets no status word.
  if (code < 16 && !(W & 0x400)) {
    vorn_logWarning(&D, "Tr bit unset for code %u. For code [0-16] shall be set",
                    code);
    return;
  }
  const ModeCode *m = modeCode(code);
  if (!m) {
    if (code == 20 || code == 21) {
      vorn_logWarning(&D, "%s",
                      code == 20 ? "Mode code 20 - Selected transmitter "
                                   "shutdown : not supported by the core"
                                 : "Mode code 21 - Override selected "
                                   "transmitter shutdown : not supported by "
                                   "the core");
      returnToIdle(D);
    } else {
      vorn_logWarning(&D, "Mode code %u - Unkown", code);
    }
    return;
  }
  D.RtCmdType = m->Kind;
  if (code != 4 && code != 5)
    D.RtCmdMcActivation = activationOf(D, *m, broadcast);
  if (m->Text) {
    if (m->Warning)
      vorn_logWarning(&D, "%s", m->Text);
    else
      vorn_logDebugFunc(&D, "%s", m->Text);
  }
  if (code == 4 || code == 5)
    return;
  bool legal = true;
  if (m->Activation) {
    if (D.RtCmdMcActivation == 0) {
      vorn_logWarning(&D, "Mode code %s: Illegal", m->Activation);
      // An illegal mode code has no effect on the registers. If a status follows, it carries the
      // message-error flag, and sendStatus then holds back any data word.
      D.RtStatusFlags |= FlagMessageError;
      legal = false;
    } else {
      vorn_logDebugFunc(&D, "Mode code %s: %s", m->Activation,
                        activationName(D.RtCmdMcActivation));
    }
  }
  if (legal) {
    switch (code) {
    case 1:
      // The time tag goes into the upper half of the register and the lower half, where
      // receiveData puts the synchronize word, is kept.
      D.Regs.Rt.Sync = (D.Regs.Rt.Sync & 0xFFFFu) |
                       uint32_t(refreshTimeTag(D)) << 16;
      break;
    case 6:
      // The inhibit flag makes statusWord leave out bit 0, but the bit in the register keeps its
      // value and shows again after mode code 7 or 8.
      D.RtInhibitTerminalFlag = 1;
      break;
    case 7:
      D.RtInhibitTerminalFlag = 0;
      break;
    case 8:
      D.RtInhibitTerminalFlag = 0;
      // Clears bits 0 and 4, the ones that statusWord turns into bits 0 and 8 of the status word.
      D.Regs.Rt.BusStatBits &= ~0x11u;
      break;
    default:
      break;
    }
  }
  // Codes from 16 up are left out because they are not finished yet: those that are logged get
  // their entry when the data word has moved, in sendData or receiveData.
  bool noDataCode = code <= 8 && code != 2;
  if (noDataCode && legal)
    logCommand(D, 0);
  // A terminal must not answer a broadcast, as several would talk at the same time, so the command
  // ends here without a status.
  if (broadcast && noDataCode) {
    if (code >= 3)
      returnToIdle(D);
    return;
  }
  if (code == 17 && legal) {
    // State 4 waits for the data word, and receiveData does the rest. An illegal code 17 does not
    // get here and goes on to the status.
    D.RtState = 4;
    return;
  }
  scheduleStatus(D);
}

void receiveCommand(Gr1553B &D, uint16_t W) {
  vorn_logDebugFunc(&D, "Received command: 0x%x", unsigned(W));
  if (D.RtState != 0) {
    vorn_logError(&D, "A new command issued before the completion of the "
                      "previous one");
    // Drops the answer still pending for the old command. The log call must come before RtCmd is
    // overwritten, since it builds the entry from the old command.
    vorn_eventDeschedule(D.RtSendMessageEvent);
    logCommand(D, 1);
  }
  // The previous command feeds the broadcast-received bit of the next status and the answer to
  // mode code 18.
  D.RtPreviousCommand = D.RtCmd;
  D.RtCmd = W;
  // This assignment also clears the message-error flag of the last command, so each command starts
  // with the busy bit at most.
  D.RtStatusFlags = uint16_t(D.Regs.Rt.BusStatBits & FlagBusy);
  // A busy terminal answers with its status without decoding the command, so neither the
  // sub-address table nor the mode registers are touched.
  if (D.RtStatusFlags) {
    scheduleStatus(D);
    return;
  }
  unsigned sa = (W >> 5) & 0x1F;
  if (sa != 0 && sa != 31)
    dataCommand(D, W);
  else
    modeCommand(D, W);
}

void storeReceived(Gr1553B &D, const vorn_Mil1553Msg &Msg) {
  unsigned expected = wordCount(D.RtCmd);
  unsigned got = Msg.WordCount ? Msg.WordCount : 32;
  if (got != expected)
    vorn_logError(&D, "Received %u words. Expected %u.", got, expected);
  // The smaller count wins, so a message that is too long cannot run past the announced length and
  // one that is too short is not read beyond its end.
  unsigned n = got < expected ? got : expected;
  uint32_t buffer = D.RtDesc[1];
  vorn_logDebugFunc(&D, "Storing %d bytes @ 0x%.8x", int(n * 2), buffer);
  if (!Msg.Data || !dmaWrite(D, buffer, Msg.Data, n, 1))
    vorn_logError(&D, "RT: Failed to write received data @ 0x%.8x, size: %d.",
                  buffer, int(n * 2));
  // Bits 3-8 take the word count and bit 31 marks the descriptor as filled; the mask keeps the
  // rest. With 4 words a zero word becomes 0x80000020.
  D.RtDesc[0] = (D.RtDesc[0] & 0x7FFFFE07u) | n << 3 | 0x80000000u;
  uint32_t desc = D.RtSubAddrTableEntry.ReceiveDescPtr;
  if (dmaWrite(D, desc, D.RtDesc, 3, 2))
    vorn_logDebugFunc(&D, "Updated the rx descriptor @ 0x%.8x.", desc);
  else
    vorn_logError(&D, "RT: Failed to update the rx descriptor @ 0x%.8x.", desc);
  unsigned sa = (D.RtCmd >> 5) & 0x1F;
  uint32_t pointer = entryAddress(D, sa) + 8;
  // The table entry moves on to the next descriptor, which word 2 links to. This has to follow the
  // descriptor write above, which still needs the address of the current one.
  D.RtSubAddrTableEntry.ReceiveDescPtr = D.RtDesc[2];
  if (!dmaWrite(D, pointer, &D.RtDesc[2], 1, 2))
    vorn_logError(&D,
                  "RT: Failed to update the rx descriptor pointer for sub "
                  "addr %u @ 0x%.8x.",
                  sa, pointer);
  uint32_t ctrl = D.RtSubAddrTableEntry.CtrlWord;
  // Bit 14 of the control word enables logging. The interrupt can be asked for by bit 13, for the
  // whole sub-address, or by bit 30 of this descriptor.
  if (ctrl & (1u << 14))
    logTransfer(D, 1, n, (ctrl & (1u << 13)) || (D.RtDesc[0] & (1u << 30)));
}

void receiveData(Gr1553B &D, const vorn_Mil1553Msg &Msg) {
  vorn_logDebugFunc(&D, "Received data (size: %u)", unsigned(Msg.WordCount));
  if (D.RtState == 4) {
    // A message without data counts as the word 0, and the synchronization still takes place.
    uint16_t word = Msg.WordCount && Msg.Data ? Msg.Data[0] : 0;
    D.Regs.Rt.Sync = uint32_t(refreshTimeTag(D)) << 16 | word;
    bool broadcast = isBroadcast(D.RtCmd);
    // The shifts repeat the row for code 17 in modeCode, so the two places must be changed
    // together. The register is read again here, when the data arrives.
    D.RtCmdMcActivation =
        (D.Regs.Rt.ModeCodeCtrl >> (broadcast ? 6 : 4)) & 3u;
    vorn_logDebugFunc(&D, "Mode code Synchronize With Word: %s",
                      activationName(D.RtCmdMcActivation));
    logCommand(D, 0);
    if (broadcast)
      returnToIdle(D);
    else
      scheduleStatus(D);
    return;
  }
  if (D.RtState == 1) {
    // With a flag set the data is thrown away and RtDesc is not used, as it may not have been
    // read. The status goes out either way.
    if (D.RtStatusFlags == 0)
      storeReceived(D, Msg);
    scheduleStatus(D);
    return;
  }
  vorn_logWarning(&D, "Not a receive data state");
}

/// The broadcast-received bit reports the command before; unlike the other
/// flags it does not hold back the data of the command being served.
uint16_t statusWord(Gr1553B &D) {
  // Transmit status repeats the last status as it was sent, without building it from the current
  // flags. sendStatus then saves the same word again, so a repeated request gets the same answer.
  if (D.RtCmdType == KindTransmitStatus)
    return D.RtPreviousStatusWord;
  uint32_t flags = D.RtStatusFlags;
  if (isBroadcast(D.RtPreviousCommand))
    flags |= FlagBroadcastReceived;
  uint32_t bits = D.Regs.Rt.BusStatBits;
  // The own address goes to bits 11-15 and register bits 2 and 3 pass straight through. Bit 1
  // appears just in answer to dynamic bus control, bit 4 moves to bit 8, and bit 0 yields to the
  // inhibit flag. Address 5 with register bits 0x11 and no flags gives 0x2901.
  uint32_t word = flags | (bits & 0xC) | D.rtAddress() << 11 |
                  (D.RtCmdType == KindDynamicBusControl ? bits & 2 : 0) |
                  (bits & 0x10) << 4 | (D.RtInhibitTerminalFlag ? 0 : bits & 1);
  return uint16_t(word);
}

// Sends the status and decides whether data follows. Commands that do not transmit end here, the
// others enter state 2 and post the same event again, which then leads to sendData.
void sendStatus(Gr1553B &D) {
  uint16_t word = statusWord(D);
  vorn_logDebugFunc(&D, "Sending status: 0x%x", unsigned(word));
  sendOnBus(D, voMT_Stat, &word, 1);
  D.RtPreviousStatusWord = word;
  uint32_t kind = D.RtCmdType;
  bool withData = kind == KindTransmit || kind == KindVectorWord ||
                  kind == KindLastCommand || kind == KindBitWord;
  if (!withData) {
    returnToIdle(D);
    return;
  }
  if (D.RtStatusFlags) {
    vorn_logDebugFunc(&D, "Error in status flags (%u): Data not sent.",
                      unsigned(D.RtStatusFlags));
    returnToIdle(D);
    return;
  }
  D.RtState = 2;
  // The delay covers the whole data block, for example 640 us for a count field of 0, which means
  // 32 words. The mode codes send one word.
  int64_t delay = kind == KindTransmit ? int64_t(wordCount(D.RtCmd)) * WordNanos
                                       : WordNanos;
  post(D, D.RtSendMessageEvent, D.Config.InfiniteSpeed ? OnStack : delay);
}

// Sends the block, then updates the descriptor, then the table pointer and at last the log, so a
// log interrupt comes after memory is up to date.
void sendTransmitData(Gr1553B &D) {
  unsigned n = wordCount(D.RtCmd);
  // If the read fails, zeros go out in the announced number, so the controller still gets a block
  // of the length it expects.
  uint16_t words[32] = {};
  uint32_t buffer = D.RtDesc[1];
  if (!dmaRead(D, buffer, words, n, 1))
    vorn_logError(&D, "Failed reading %u words @ 0x%.8x", n, buffer);
  vorn_logDebugFunc(&D, "Sending data: %u words read from 0x%.8x.", n, buffer);
  sendOnBus(D, voMT_Data, words, n);
  D.RtDesc[0] = (D.RtDesc[0] & 0x7C000207u) | n << 3 |
                (D.Regs.Rt.TimeTagCtrl & 0xFFu) << 10 | 0x80000000u;
  // The address of the current descriptor is taken before the pointer below moves on to the next
  // one in the chain.
  uint32_t desc = D.RtSubAddrTableEntry.TransmitDescPtr;
  if (dmaWrite(D, desc, D.RtDesc, 3, 2))
    vorn_logDebugFunc(&D, "Updated the tx descriptor @ 0x%.8x.", desc);
  else
    vorn_logError(&D, "RT: Failed to update the tx descriptor @ 0x%.8x.", desc);
  unsigned sa = (D.RtCmd >> 5) & 0x1F;
  uint32_t pointer = entryAddress(D, sa) + 4;
  D.RtSubAddrTableEntry.TransmitDescPtr = D.RtDesc[2];
  if (!dmaWrite(D, pointer, &D.RtDesc[2], 1, 2))
    vorn_logError(&D,
                  "RT: Failed to update the tx descriptor pointer for sub "
                  "addF %u @ 0x%.8x.",
                  sa, pointer);
  uint32_t ctrl = D.RtSubAddrTableEntry.CtrlWord;
  // The transmit side has its own control bits: 6 for logging and 5 for the interrupt, which bit
  // 30 of the descriptor can also request.
  if (ctrl & (1u << 6))
    logTransfer(D, 0, n, (ctrl & (1u << 5)) || (D.RtDesc[0] & (1u << 30)));
}

void sendData(Gr1553B &D) {
  uint16_t word;
  switch (D.RtCmdType) {
  case KindTransmit:
    sendTransmitData(D);
    break;
  case KindVectorWord:
    // The register holds two words: the vector word in the lower half and the BIT word in the
    // upper half.
    word = uint16_t(D.Regs.Rt.StatWord);
    vorn_logDebugFunc(&D, "Sending Vector Word: 0x%.4x", unsigned(word));
    sendOnBus(D, voMT_Data, &word, 1);
    logCommand(D, 0);
    break;
  case KindLastCommand:
    // RtCmd already holds the mode command that asks for this, so the last command is the one that
    // receiveCommand moved aside.
    word = D.RtPreviousCommand;
    vorn_logDebugFunc(&D, "Sending last command: 0x%.4x", unsigned(word));
    sendOnBus(D, voMT_Data, &word, 1);
    break;
  case KindBitWord:
    word = uint16_t(D.Regs.Rt.StatWord >> 16);
    vorn_logDebugFunc(&D, "Sending BIT Word: 0x%.4x", unsigned(word));
    sendOnBus(D, voMT_Data, &word, 1);
    logCommand(D, 0);
    break;
  default:
    vorn_logWarning(&D,
                    "Calling transmit on a command that does not transfer "
                    "data (%u)",
                    unsigned(D.RtCmdType));
    break;
  }
  // Each kind ends in idle, the unexpected ones included, so the next command is not taken for an
  // interruption.
  returnToIdle(D);
}

} // namespace

void rtReceive(Gr1553B &D, const vorn_Mil1553Msg &Msg) {
  switch (Msg.MsgType) {
  case voMT_Cmd:
    // Just the first word counts as the command, and an empty message is ignored.
    if (Msg.WordCount && Msg.Data)
      receiveCommand(D, Msg.Data[0]);
    return;
  case voMT_Data:
    receiveData(D, Msg);
    return;
  case voMT_Stat:
    vorn_logWarning(&D, "Received Status Code. I'm not supposed to.");
    return;
  default:
    return;
  }
}

// One event serves both halves of an answer, and the state tells them apart: 3 is the status, 2
// the data after it.
void rtSendMessageEvent(Gr1553B &D) {
  if (D.RtState == 3)
    sendStatus(D);
  else if (D.RtState == 2)
    sendData(D);
  else
    vorn_logWarning(&D, "Send message event executing while not in a send "
                        "state");
}

} // namespace gr1553b
} // namespace vorn
