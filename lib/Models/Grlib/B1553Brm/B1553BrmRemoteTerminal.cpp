//===- B1553BrmRemoteTerminal.cpp - The B1553BRM as remote terminal -------===//
//
// For each command the terminal checks the channel and the legalization
// registers, stamps the time tag, loads the command's descriptor and runs a
// small phase machine per command kind: receive data, send the status word
// (one word time after the command or the last data word), send data
// (their count of word times after the status), complete. Completion
// writes the message information word and the time tag in front of the
// data, advances the buffer pointers of the buffer mode, writes the
// descriptor back and raises the interrupts the message pended.
//
// Mode commands complete like data commands: without a data word the
// status ends them, a data word from the controller is answered with the
// status, and a data word to the controller follows the status, taken from
// the descriptor's buffer as a one-word data block. Broadcasts get no
// status.
//
//===----------------------------------------------------------------------===//

#include "B1553Brm.h"

#include "vorn/Event.h"
#include "vorn/Logging.h"

namespace vorn {
namespace brm {

namespace {

enum : uint16_t {
  DescCountShift = 8,
  DescBufferInterrupt = 1u << 7,
  DescAccessInterrupt = 1u << 6,
  DescBroadcastInterrupt = 1u << 5,
  DescBufferA = 1u << 2,
  DescBroadcastBuffer = 1u << 0,
};

enum BufferMode { Indexed, PingPong, Circular1, Circular2 };

const char *const PhaseNames[] = {"Error", "SendData", "ReceiveData",
                                  "SendStatus", "Complete"};

const char *phaseName(uint32_t Phase) {
  return Phase <= PhaseComplete ? PhaseNames[Phase] : "Unknown";
}

const char *msgTypeName(uint32_t Type) {
  static const char *const Names[] = {"voMT_Cmd", "voMT_Data", "voMT_Stat"};
  return Type < 3 ? Names[Type] : "Unkown event";
}

BufferMode bufferMode(const B1553Brm &B) {
  if (B.BrmControl & CtrlCircular)
    return (B.BrmControl & CtrlCircular2) ? Circular2 : Circular1;
  return (B.BrmControl & CtrlPingPong) ? PingPong : Indexed;
}

/// Next phase of the kind after a message of Type; PhaseError for pairs
/// the kind does not know.
uint32_t nextPhase(const B1553Brm &B, uint32_t Type) {
  uint32_t p = B.RtPhase;
  bool broadcast = isBroadcast(B, B.RtReceivedCommand);
  switch (B.RtCommandKind) {
  case KindReceive:
  case KindModeReceive:
    if (p == PhaseReceiveData && Type == voMT_Data)
      return B.RtCommandKind == KindModeReceive && broadcast ? PhaseComplete
                                                             : PhaseSendStatus;
    if (p == PhaseSendStatus && Type == voMT_Stat)
      return PhaseComplete;
    if (p == PhaseComplete && Type == voMT_Stat)
      return PhaseComplete;
    if ((p == PhaseError || p == PhaseComplete) && Type == voMT_Cmd)
      return PhaseReceiveData;
    return PhaseError;
  case KindTransmit:
  case KindModeTransmit:
    if (p == PhaseSendStatus && Type == voMT_Stat)
      return PhaseSendData;
    if (p == PhaseSendData && Type == voMT_Data)
      return PhaseComplete;
    if ((p == PhaseError || p == PhaseComplete) && Type == voMT_Cmd)
      return PhaseSendStatus;
    return PhaseError;
  case KindBroadcastReceive:
    if (p == PhaseReceiveData && Type == voMT_Data)
      return PhaseComplete;
    if (p == PhaseComplete && Type == voMT_Stat)
      return PhaseComplete;
    if ((p == PhaseError || p == PhaseComplete) && Type == voMT_Cmd)
      return PhaseReceiveData;
    return PhaseError;
  case KindMode:
    if (p == PhaseSendStatus && Type == voMT_Stat)
      return PhaseComplete;
    if ((p == PhaseError || p == PhaseComplete) && Type == voMT_Cmd)
      return PhaseSendStatus;
    return PhaseError;
  default:
    return PhaseError;
  }
}

void processPhase(B1553Brm &B);

void feed(B1553Brm &B, uint32_t Type) {
  uint32_t next = nextPhase(B, Type);
  vorn_logDebugFunc(&B, "Notify %s : %s -> %s", msgTypeName(Type),
                    phaseName(B.RtPhase), phaseName(next));
  if (next == B.RtPhase)
    return;
  B.RtPhase = next;
  processPhase(B);
}

bool illegal(const B1553Brm &B) { return B.RtMessageFlags & RtMsgIllegal; }

/// Where the data words of the current message go or come from.
uint16_t dataAddress(const B1553Brm &B, bool Receive) {
  const uint16_t *d = B.RtDescriptor;
  switch (bufferMode(B)) {
  case Indexed:
    if (Receive && isBroadcast(B, B.RtReceivedCommand) &&
        (d[0] & DescBroadcastBuffer))
      return uint16_t(d[3] + 2);
    return uint16_t(d[1] + 2);
  case PingPong:
    return uint16_t(((d[0] & DescBufferA) ? d[1] : d[2]) + 2);
  case Circular1:
    return uint16_t(d[2] + 2);
  default:
    return d[2];
  }
}

void receiveData(B1553Brm &B, const vorn_Mil1553Msg &Msg) {
  if (illegal(B)) {
    vorn_logDebugFunc(&B, "As the command is illegal, data reception is "
                          "inhibited");
    feed(B, voMT_Data);
    return;
  }
  unsigned expected = dataWordsOf(B.BrmCurrentCommand);
  unsigned got = Msg.WordCount ? Msg.WordCount : 32;
  unsigned count = got < expected ? got : expected;
  const uint16_t *d = B.RtDescriptor;
  switch (bufferMode(B)) {
  case Indexed:
    vorn_logDebugFunc(&B, "Received data using Buffer:Index mode");
    break;
  case PingPong:
    vorn_logDebugFunc(&B,
                      "Received data using Buffer:PingPong mode (Selected "
                      "Buffer: %s)",
                      (d[0] & DescBufferA) ? "A" : "B");
    break;
  case Circular1:
    vorn_logDebugFunc(&B, "Received data using Buffer:Circular1 mode (%u, %u, "
                          "%u)",
                      unsigned(d[1]), unsigned(d[2]), unsigned(d[3]));
    break;
  case Circular2:
    vorn_logDebugFunc(&B, "Received data using Buffer:Circular2 mode (%u, %u, "
                          "%u)",
                      unsigned(d[1]), unsigned(d[2]), unsigned(d[3]));
    break;
  }
  if (Msg.Data && count)
    storeBlock(B, dataAddress(B, true), Msg.Data, count);
  if (got != expected) {
    vorn_logWarning(&B, "Received words %u, expected %u", got, expected);
    B.RtMessageFlags = uint16_t(B.RtMessageFlags | RtMsgWordCount);
    pendInterrupt(B, IrqWordCount);
  }
  feed(B, voMT_Data);
}

bool legal(B1553Brm &B, uint16_t W) {
  bool modeCode = vorn_mil1553CmdIsModeCode(W);
  unsigned which = modeCode ? vorn_mil1553CmdCountOrCode(W)
                            : vorn_mil1553CmdSubaddress(W);
  unsigned index = (modeCode ? 8 : 0) + (isBroadcast(B, W) ? 4 : 0) +
                   (vorn_mil1553CmdTransmit(W) ? 2 : 0) + (which >= 16 ? 1 : 0);
  return !(B.BrmRtLegalizationRegisters[index] & (1u << (which % 16)));
}

void acceptCommand(B1553Brm &B, uint16_t W) {
  B.RtMessageFlags = 0;
  B.RtReceivedCommand = W;
  bool isLegal = legal(B, W);
  if (isLegal) {
    B.BrmCurrentCommand = W;
  } else {
    pendInterrupt(B, IrqIllegal);
    B.RtMessageFlags = uint16_t(B.RtMessageFlags | RtMsgIllegal);
  }
  B.TimeTagCmd = timeTag(B);

  uint16_t at = descriptorAddress(B, W);
  vorn_logDebugFunc(&B, "Loading descriptor at location %u (AMBA addr: 0x%lx)",
                    unsigned(at),
                    (unsigned long)(B.AmbaAhbPageAddress | (uint32_t(at) * 2)));
  if (!readCore(B, at, B.RtDescriptor, 4))
    vorn_logError(&B, "Failed to load descriptor block");
  vorn_logDebugFunc(&B, " - Indx: %u", unsigned(B.RtDescriptor[0] >> 8));
  vorn_logDebugFunc(&B, " - Intx: %u", unsigned((B.RtDescriptor[0] >> 7) & 1));

  bool broadcast = isBroadcast(B, W);
  if (isLegal) {
    if (broadcast && (B.RtDescriptor[0] & DescBroadcastInterrupt)) {
      vorn_logDebugFunc(&B, "Raised BCRCV interrupt");
      pendInterrupt(B, IrqBroadcast);
    }
    if (B.RtDescriptor[0] & DescAccessInterrupt)
      pendInterrupt(B, IrqAccess);
    else
      vorn_logDebugFunc(&B, "Iwa: %u", 0u);
  }

  bool tx = vorn_mil1553CmdTransmit(W);
  const char *kind;
  vorn_logDebugFunc(nullptr, "CmdTypeDetection(): Cmd=0x%x TR=%u MX=%u",
                    unsigned(W), unsigned(tx),
                    unsigned(vorn_mil1553CmdIsModeCode(W)));
  if (vorn_mil1553CmdIsModeCode(W)) {
    if (vorn_mil1553CmdCountOrCode(W) >= 16) {
      B.RtCommandKind = tx ? KindModeTransmit : KindModeReceive;
      B.RtPhase = tx ? PhaseSendStatus : PhaseReceiveData;
      kind = tx ? "ModeCode Data Transmit" : "ModeCode Data Receive";
    } else {
      B.RtCommandKind = KindMode;
      // A broadcast mode command is not answered.
      B.RtPhase = broadcast ? PhaseComplete : PhaseSendStatus;
      kind = "ModeCode";
    }
  } else if (tx) {
    B.RtCommandKind = KindTransmit;
    B.RtPhase = PhaseSendStatus;
    kind = "Data Transmit";
  } else {
    bool asBroadcast = broadcast;
    B.RtCommandKind = asBroadcast ? KindBroadcastReceive : KindReceive;
    B.RtPhase = PhaseReceiveData;
    kind = asBroadcast ? "Broadcast Data Receive" : "Data Receive";
  }
  vorn_logDebugFunc(&B, "Command %s accepted, phase : %s", kind,
                    phaseName(B.RtPhase));
  processPhase(B);
}

void complete(B1553Brm &B) {
  vorn_logDebugFunc(&B, "Message Postprocessing of command 0x%x",
                    unsigned(B.BrmCurrentCommand));
  uint16_t w = B.RtReceivedCommand;
  uint16_t *d = B.RtDescriptor;
  bool transmit = vorn_mil1553CmdTransmit(w);
  unsigned field = vorn_mil1553CmdCountOrCode(w);
  unsigned n = dataWordsOf(w);
  bool broadcastBuffer =
      isBroadcast(B, w) && (d[0] & DescBroadcastBuffer) != 0;
  BufferMode bm = bufferMode(B);

  uint16_t block;
  switch (bm) {
  case Indexed:
    block = (!transmit && broadcastBuffer) ? d[3] : d[1];
    break;
  case PingPong:
    block = (d[0] & DescBufferA) ? d[1] : d[2];
    break;
  case Circular1:
    block = d[2];
    break;
  default:
    block = d[3];
    break;
  }
  uint16_t miw = uint16_t((field << 11) | (B.ReceivedOnBusA ? 1u << 9 : 0) |
                          (B.RtMessageFlags & (RtMsgIllegal | RtMsgWordCount)));
  vorn_logDebugFunc(&B, "Updating Miw/TimeTag at %u (MIW=0x%x,TimeTag=%u)",
                    unsigned(block), unsigned(miw), unsigned(B.TimeTagCmd));
  storeBlock(B, block, &miw, 1);
  storeBlock(B, uint16_t(block + 1), &B.TimeTagCmd, 1);

  bool bufferEnd = false;
  switch (bm) {
  case Indexed:
    if (!transmit) {
      uint16_t &pointer = broadcastBuffer ? d[3] : d[1];
      pointer = uint16_t(pointer + ((n + 2) % 256));
      unsigned count = d[0] >> DescCountShift;
      unsigned left = (count + 255) % 256;
      d[0] = uint16_t((d[0] & 0xFFu) | (left << DescCountShift));
      bufferEnd = count == 1;
    }
    break;
  case PingPong:
    break;
  case Circular1:
    d[2] = uint16_t(d[2] + n + 2);
    if (d[2] >= d[3]) {
      d[2] = d[1];
      bufferEnd = true;
    }
    break;
  case Circular2: {
    uint16_t length = uint16_t(d[0] >> DescCountShift);
    uint16_t m = d[3];
    uint16_t next = uint16_t((m & ~length) | ((m + 2) & length));
    vorn_logDebugFunc(&B, "Updating MIB Pointer %u -> %u (MIB Len: %u)",
                      unsigned(m), unsigned(next), unsigned(length));
    d[3] = next;
    if (next & length) {
      d[2] = uint16_t(d[2] + n);
    } else {
      vorn_logDebugFunc(&B, "MIB Wraps");
      d[2] = d[1];
      bufferEnd = true;
    }
    break;
  }
  }
  if (bufferEnd && (d[0] & DescBufferInterrupt))
    pendInterrupt(B, IrqBufferEnd);

  uint16_t at = descriptorAddress(B, w);
  vorn_logDebugFunc(&B, "Storing descriptor at location %u (AMBA addr: 0x%lx)",
                    unsigned(at),
                    (unsigned long)(B.AmbaAhbPageAddress | (uint32_t(at) * 2)));
  if (!writeCore(B, at, d, 4))
    vorn_logError(&B, "Failed to store descriptor block");

  if (B.BrmPendingInterrupt & 0x0FFF) {
    writeLogEntry(B);
    raiseLine(B);
  }
}

void processPhase(B1553Brm &B) {
  vorn_logDebugFunc(&B, "Processing Phase %s", phaseName(B.RtPhase));
  switch (B.RtPhase) {
  case PhaseSendStatus:
    postNanos(B, B.SendMessageEvent, WordNanos);
    return;
  case PhaseSendData:
    if (illegal(B)) {
      vorn_logDebugFunc(&B, "Send data inhibited");
      feed(B, voMT_Data);
      return;
    }
    postNanos(B, B.SendMessageEvent,
              int64_t(dataWordsOf(B.BrmCurrentCommand)) * WordNanos);
    return;
  case PhaseComplete:
    complete(B);
    return;
  case PhaseError:
  case PhaseReceiveData:
    return;
  default:
    vorn_logError(&B, "Command Phase in an invalid state (%u)",
                  unsigned(B.RtPhase));
    return;
  }
}

void sendStatus(B1553Brm &B) {
  vorn_logDebugFunc(&B, ">>>> %ld [ns] RT core send status",
                    long(nowNanos(B)));
  uint16_t status = uint16_t(rtAddress(B) << 11);
  if (illegal(B)) {
    vorn_logDebugFunc(&B, "Notify of illegal command in status word");
    status = uint16_t(status | (1u << 10));
  }
  vorn_logDebugFunc(&B, "Status Word: 0x%x (RT=%u, StatusRegister=0x%x)",
                    unsigned(status), rtAddress(B),
                    unsigned(B.BrmRt1553abStatusWordRegister));
  sendOnBus(B, voMT_Stat, &status, 1, 0);
  if (B.BrmRt1553abStatusWordRegister & 0x8000u)
    B.BrmRt1553abStatusWordRegister = 0x8000u;
  feed(B, voMT_Stat);
}

void sendData(B1553Brm &B) {
  vorn_logDebugFunc(&B, ">>>> %ld [ns] RT core send data", long(nowNanos(B)));
  const uint16_t *d = B.RtDescriptor;
  uint16_t from = dataAddress(B, false);
  switch (bufferMode(B)) {
  case Indexed:
    vorn_logDebugFunc(&B, "Indexed Mode, data read from %u", unsigned(from));
    break;
  case PingPong:
    vorn_logDebugFunc(&B, "PingPong Mode, data read from %u (Buffer: %s)",
                      unsigned(from), (d[0] & DescBufferA) ? "A" : "B");
    break;
  case Circular1:
    vorn_logDebugFunc(&B, "Circular 1 Mode, data read from %u", unsigned(from));
    break;
  case Circular2:
    vorn_logDebugFunc(&B, "Circular 2 Mode, data read from %u", unsigned(from));
    break;
  }
  unsigned n = dataWordsOf(B.BrmCurrentCommand);
  uint16_t words[32] = {};
  vorn_logDebugFunc(&B, "Loading Data Block of size %u at %u (AMBA: 0x%lx))",
                    n, unsigned(from),
                    (unsigned long)(B.AmbaAhbPageAddress |
                                    (uint32_t(from) * 2)));
  if (n && !readCore(B, from, words, n))
    vorn_logError(&B, "Failed to load data block");
  sendOnBus(B, voMT_Data, words, n, 0);
  feed(B, voMT_Data);
}

} // namespace

void rtReceive(B1553Brm &B, const vorn_Mil1553Msg &Msg) {
  vorn_logDebugFunc(&B, "<<<< %ld [ns] RT core received message type: %s",
                    long(nowNanos(B)), msgTypeName(Msg.MsgType));
  bool onA = (B.BrmControl & CtrlChannelA) && !(Msg.Flags & VORN_MIL1553_NOT_ON_A);
  bool onB = (B.BrmControl & CtrlChannelB) && !(Msg.Flags & VORN_MIL1553_NOT_ON_B);
  if (!onA && !onB) {
    vorn_logWarning(&B, "Message can't be received because inhibited or no "
                        "active channels:");
    vorn_logWarning(&B, "ChannelA active: %u Message sent on ChannelA: %u",
                    unsigned((B.BrmControl & CtrlChannelA) != 0),
                    unsigned(!(Msg.Flags & VORN_MIL1553_NOT_ON_A)));
    vorn_logWarning(&B, "ChannelB active: %u Message sent on ChannelB: %u",
                    unsigned((B.BrmControl & CtrlChannelB) != 0),
                    unsigned(!(Msg.Flags & VORN_MIL1553_NOT_ON_B)));
    return;
  }
  B.ReceivedOnBusA = onA ? 1 : 0;
  if (Msg.MsgType == voMT_Cmd) {
    if (!Msg.Data || !Msg.WordCount)
      return;
    acceptCommand(B, Msg.Data[0]);
    return;
  }
  if (B.RtCommandKind == KindNone) {
    vorn_logWarning(&B, "Received %s while command type is %u",
                    msgTypeName(Msg.MsgType), 0u);
    return;
  }
  if (Msg.MsgType == voMT_Stat) {
    vorn_logWarning(&B, "I shall not receive status messages");
    return;
  }
  if (Msg.MsgType == voMT_Data)
    receiveData(B, Msg);
}

void rtSendEvent(B1553Brm &B) {
  switch (B.RtPhase) {
  case PhaseSendStatus:
    sendStatus(B);
    return;
  case PhaseSendData:
    sendData(B);
    return;
  default:
    vorn_logWarning(&B, "SendMessage event but command phase is not a send "
                        "one");
    return;
  }
}

} // namespace brm
} // namespace vorn
