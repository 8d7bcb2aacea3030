//===- B1553BrmBusController.cpp - The B1553BRM as bus controller ---------===//
//
// The controller walks a chain of eight-word command blocks in core
// memory, one "message" event per block. A transfer block is classified
// into a 1553 transfer format and driven through the transfer state
// machine: every command, data block or status word sent or received moves
// the phase, and the phase says what comes next (a word group sent one
// word time later, a time-out while a terminal must answer, the end of the
// transfer). A failed transfer is retried by the retry opcodes, on the
// other bus when the control register asks for it; the block is then
// written back with its condition bits and status words.
//
// The phase moves before the words it follows go out, so that a terminal
// that answers inside the bus call finds the controller waiting for it.
//
//===----------------------------------------------------------------------===//

#include "B1553Brm.h"
#include "TransferStateMachine.h"

#include "vorn/Event.h"
#include "vorn/Logging.h"

#include <cmath>

namespace vorn {
namespace brm {

namespace {

// Word offsets within a command block. B.CommandBlock is filled and written back as eight
// consecutive words, so these values are the layout in core memory and cannot be reordered.
enum : unsigned {
  CbControl = 0,
  CbCommand1 = 1,
  CbCommand2 = 2,
  CbData = 3,
  CbStatus1 = 4,
  CbStatus2 = 5,
  CbBranch = 6,
  CbTimer = 7,
};

// Bits of the control word, which holds the opcode in 15:12, the retry count in 11:10, the bus
// choice in 9, the RT-to-RT mark in 8 and the condition bits in 7:1. A protocol error sets bit 0
// as well, which lies outside CondAny; its bit 7 is what makes the conditional opcodes see it.
enum : uint16_t {
  CbRtToRt = 1u << 8,
  CbBusSelect = 1u << 9,
  CondNoResponse = 1u << 7,
  CondProtocolError = (1u << 7) | 1u,
  CondAny = 0xFEu, // condition bits 7:1
};

const char *msgTypeName(uint32_t Type) {
  switch (Type) {
  case voMT_Cmd:
    return "voMT_Cmd";
  case voMT_Data:
    return "voMT_Data";
  case voMT_Stat:
    return "voMT_Stat";
  default:
    return "Unkown event";
  }
}

// The top four bits of the control word of the block loaded last; 0x7400 gives 7. advance and
// handleError rely on it, so the block must stay in place until the chain has moved on.
unsigned opcode(const B1553Brm &B) { return B.CommandBlock[CbControl] >> 12; }

bool isRetryOpcode(unsigned Op) { return Op == 7 || Op == 8 || Op == 9; }

// Declared ahead because handleError and processPhase call each other: a retry re-enters the phase
// machine, and the error phase enters the error handling.
void processPhase(B1553Brm &B);

/// Moves the chain on: a taken branch or the next block, "message" Delay
/// nanoseconds later (on the stack queue for 0).
void advance(B1553Brm &B, int64_t Delay) {
  unsigned op = opcode(B);
  bool condition = B.CommandBlock[CbControl] & CondAny;
  // Opcodes 5 and 8 branch unconditionally, 6 and 9 when a condition bit is set in the local copy
  // of the block. The conditions are therefore those of the last attempt, since handleError clears
  // them before a retry.
  bool branch = op == 5 || op == 8 || ((op == 6 || op == 9) && condition);
  if (branch) {
    B.BrmBcCommandBlockPointer = B.CommandBlock[CbBranch];
    vorn_logDebugFunc(&B, "Branch at 0x%x",
                      unsigned(B.BrmBcCommandBlockPointer));
  } else {
    // The next block follows directly, eight words on. The pointer is 16 bits wide and wraps with
    // the core's word address space: 0xFFF8 leads to 0x0000.
    B.BrmBcCommandBlockPointer = uint16_t(B.BrmBcCommandBlockPointer + 8);
  }
  if (Delay > 0)
    postNanos(B, B.MessageEvent, Delay);
  else
    postStack(B, B.MessageEvent);
}

// Ends the chain with an interrupt. The start and active bits are cleared first, so they already
// read as stopped when the interrupt goes out.
void stopWith(B1553Brm &B, unsigned Interrupt) {
  bcStop(B);
  raiseMessageInterrupt(B, Interrupt);
}

// Finishes a block by writing it back with its conditions and status words. It has to run before
// advance, which replaces the pointer used here as the destination. A failed write is logged and
// the chain still goes on.
void postProcess(B1553Brm &B) {
  uint16_t at = B.BrmBcCommandBlockPointer;
  vorn_logDebugFunc(&B, "Store command block at address 0x%lx",
                    (unsigned long)(B.AmbaAhbPageAddress | (uint32_t(at) * 2)));
  if (!writeCore(B, at, B.CommandBlock, 8))
    vorn_logError(&B, "Failed to store command block");
  // Covers interrupt bits 11:0, among them the IrqWordCount bit that receptionFailed sets without
  // raising the line; the line for it is raised below, once the block is finished.
  bool pending = B.BrmPendingInterrupt & 0x0FFF;
  if ((B.CommandBlock[CbControl] & 0xFF) || pending)
    writeLogEntry(B);
  if (pending) {
    writeLogEntry(B);
    raiseLine(B);
  }
}

// Common end of a failed attempt: either starts the same transfer again or, with no retries left,
// stores the block and moves the chain on. It is reached from bad receptions, from the error phase
// and from a transfer that finished with condition bits set.
void handleError(B1553Brm &B) {
  vorn_logDebugFunc(&B, "Handling Transaction Error");
  // Both events belong to the failed attempt. Left scheduled, they could send a word or report a
  // time-out in the middle of the retry.
  vorn_eventDeschedule(B.TimeOutEvent);
  vorn_eventDeschedule(B.SendMessageEvent);
  unsigned op = opcode(B);
  unsigned allowed = 0;
  if (isRetryOpcode(op)) {
    // Bits 11:10 give the number of retries, with 0 standing for 4. Control word 0x7400 allows one
    // retry, 0x7000 allows four. For opcodes without retry the limit stays 0, so the first failure
    // is final.
    allowed = (B.CommandBlock[CbControl] >> 10) & 3u;
    if (allowed == 0)
      allowed = 4;
  }
  // The counter runs upwards from the 0 set in executeTransfer. With a limit of 2 the transfer
  // goes out at most three times: the first attempt and two retries.
  if (B.MilRetriesLeft < allowed) {
    ++B.MilRetriesLeft;
    vorn_logDebugFunc(&B, "Attempt milbus transaction #%u",
                      unsigned(B.MilRetriesLeft));
    B.ProtocolPhase = vorn_mil1553InitialState(B.TransferType);
    // Drops the conditions of the failed attempt and keeps opcode, retry count and bus choice. If
    // they stayed, a successful retry would still look failed when it reaches the idle phase.
    B.CommandBlock[CbControl] = uint16_t(B.CommandBlock[CbControl] & 0xFF00u);
    // Flips the channel on each retry, so a transfer begun on channel A is tried on A, B, A and so
    // on. The choice in the control word is untouched, and the next block starts from its own.
    if (B.BrmControl & CtrlPingPong)
      B.MilSelectedBus ^= 1u;
    processPhase(B);
    return;
  }
  postProcess(B);
  advance(B, 0);
}

/// Moves the phase after a message of Type went by, then acts on it.
void feed(B1553Brm &B, uint32_t Type) {
  uint32_t next = vorn_mil1553BusState(B.TransferType, B.ProtocolPhase, Type);
  // A message that leaves the phase unchanged is ignored. Processing the phase again would
  // schedule its send or time-out event a second time.
  if (next == B.ProtocolPhase)
    return;
  if (next == voBS_Error) {
    vorn_logError(&B,
                  "Error: event %s in [transaction type: %s, state %s] lead "
                  "to error state.",
                  msgTypeName(Type),
                  vorn_mil1553TransferTypeName(B.TransferType),
                  vorn_mil1553BusStateName(B.ProtocolPhase));
  } else {
    vorn_logDebugFunc(&B,
                      "Notified event %s in [transaction type: %s, state %s] "
                      "lead to state %s",
                      msgTypeName(Type),
                      vorn_mil1553TransferTypeName(B.TransferType),
                      vorn_mil1553BusStateName(B.ProtocolPhase),
                      vorn_mil1553BusStateName(next));
  }
  // The phase must be stored before processPhase, which reads it from B. That call may finish the
  // block or begin a retry, so callers cannot assume the phase or the selected bus is unchanged
  // afterwards.
  B.ProtocolPhase = next;
  processPhase(B);
}

// Nanoseconds to wait for a terminal's status: 20000 plus a wait chosen by two register bits. The
// totals are 29000 with neither bit, 41000 with CtrlLongTimeOut, 34000 with OpsExtendedTimeOut and
// 50000 with both.
unsigned timeOutNanos(const B1553Brm &B) {
  bool extended = B.BrmOperationAndStatus & OpsExtendedTimeOut;
  bool longer = B.BrmControl & CtrlLongTimeOut;
  unsigned wait = extended ? (longer ? 30000 : 14000) : (longer ? 21000 : 9000);
  return 20000 + wait;
}

/// Data words of the transfer: one for a mode command, else the count.
unsigned transferWords(const B1553Brm &B) {
  uint16_t cw = B.CommandBlock[CbCommand1];
  if (vorn_mil1553CmdIsModeCode(cw))
    return 1;
  // A count field of 0 means 32 words, so the result lies between 1 and 32 and fits the 32-word
  // buffer in bcSendEvent.
  unsigned count = vorn_mil1553CmdCountOrCode(cw);
  return count ? count : 32;
}

// Acts on the phase just entered by scheduling what comes next; the words themselves are sent
// later by bcSendEvent. It is called once per phase entry, from feed, or directly where the phase
// was set by hand.
void processPhase(B1553Brm &B) {
  vorn_logDebugFunc(&B, "Processing Milbus Transaction : %s",
                    vorn_mil1553BusStateName(B.ProtocolPhase));
  switch (B.ProtocolPhase) {
  // Idle is the end of a transfer. Condition bits at this point come from a time-out or from flags
  // in a status word, and for opcodes 7 to 9 they count as a failure worth a retry. Other opcodes
  // store the block with the bits set and go on.
  case voBS_Idle:
    if (B.CommandBlock[CbControl] & CondAny) {
      vorn_logDebugFunc(&B, "Transaction completed with condition bits set");
      if (isRetryOpcode(opcode(B))) {
        vorn_logDebugFunc(&B, "Condition codes set, retrying transaction");
        handleError(B);
        return;
      }
    }
    postProcess(B);
    advance(B, 0);
    return;
  case voBS_ReceiveCommand:
  case voBS_TransmitCommand:
    vorn_logDebugFunc(&B,
                      "Scheduling Command Transmission [In %uns, WordsCount: "
                      "%u]",
                      unsigned(WordNanos), 1u);
    postNanos(B, B.SendMessageEvent, WordNanos);
    return;
  // The controller now waits for a terminal. bcReceive or handleError cancels this event; if
  // neither does, bcTimeOutEvent ends the wait.
  case voBS_ReceiveStatus:
  case voBS_TransmitStatus: {
    unsigned t = timeOutNanos(B);
    postNanos(B, B.TimeOutEvent, t);
    vorn_logDebugFunc(&B, "Timeout %u ns started", t);
    return;
  }
  case voBS_BcTransmitData: {
    unsigned n = transferWords(B);
    vorn_logDebugFunc(&B,
                      "Scheduling Data Transmission [In %uns, WordsCount: %u]",
                      unsigned(n * WordNanos), n);
    // The block is sent when its time on the bus has passed: three data words go out 60000 ns
    // after the phase was entered.
    postNanos(B, B.SendMessageEvent, int64_t(n) * WordNanos);
    return;
  }
  case voBS_Error:
    B.CommandBlock[CbControl] =
        uint16_t(B.CommandBlock[CbControl] | CondProtocolError);
    handleError(B);
    return;
  default:
    return; // the terminal's data
  }
}

// Derives the transfer format from the RT-to-RT bit, the command words and the broadcast setting.
// Broadcast is judged by command 1, which in an RT-to-RT transfer addresses the receiver. With
// CtrlBroadcast off, address 31 is treated like an ordinary terminal.
uint32_t classify(B1553Brm &B) {
  uint16_t cw1 = B.CommandBlock[CbCommand1], cw2 = B.CommandBlock[CbCommand2];
  bool broadcast = isBroadcast(B, cw1);
  bool tx1 = vorn_mil1553CmdTransmit(cw1);
  if (B.CommandBlock[CbControl] & CbRtToRt) {
    bool tx2 = vorn_mil1553CmdTransmit(cw2);
    if (!tx1 && tx2)
      return broadcast ? voTT_BcastDataRTtoRT : voTT_DataRTtoRT;
    vorn_logWarning(&B, "Command word 1 shall be receive. Command word 2 "
                        "shall be transfer");
    vorn_logWarning(&B, "Command word 1 TR: %u", unsigned(tx1));
    vorn_logWarning(&B, "Command word 2 TR: %u", unsigned(tx2));
    return voTT_Unknown;
  }
  if (vorn_mil1553CmdIsModeCode(cw1)) {
    unsigned code = vorn_mil1553CmdCountOrCode(cw1);
    // Mode codes below 16 carry no data word, and with CtrlCircular2 set on the bus controller
    // none do. Code 2 is thus a transfer without data, while code 17 with TR 0 normally becomes a
    // controller-to-terminal transfer of one word.
    if (!(code & 0x10) || (B.BrmControl & CtrlCircular2)) {
      if (!tx1)
        vorn_logWarning(&B,
                        "For mode code 00000 to 01111 (no data) TR shall be "
                        "set to 1");
      return broadcast ? voTT_BcastModeNoData : voTT_ModeNoData;
    }
    if (!broadcast)
      return tx1 ? voTT_ModeRTtoBC : voTT_ModeBCtoRT;
    if (tx1) {
      vorn_logWarning(&B,
                      "A broadcast mode code cannot be transfer (command: %u, "
                      "TR: %u, Addr: %u)",
                      code, unsigned(tx1), vorn_mil1553CmdAddress(cw1));
      return voTT_Unknown;
    }
    return voTT_BcastModeBCtoRT;
  }
  if (!tx1)
    return broadcast ? voTT_BcastDataBCtoRT : voTT_DataBCtoRT;
  if (broadcast) {
    vorn_logWarning(&B, "Transfer command should not be broadcast");
    return voTT_Unknown;
  }
  return voTT_DataRTtoBC;
}

void executeTransfer(B1553Brm &B) {
  // The type has to be stored before the transfer runs, because handleError takes the initial
  // phase of a retry from it.
  uint32_t type = classify(B);
  B.TransferType = type;
  B.ProtocolPhase = vorn_mil1553InitialState(type);
  B.MilRetriesLeft = 0;
  B.MilSelectedBus = (B.CommandBlock[CbControl] & CbBusSelect) ? 1 : 0;
  vorn_logDebugFunc(&B, "Initiating tansfer type %s",
                    vorn_mil1553TransferTypeName(type));
  if (B.CommandBlock[CbControl] & CbRtToRt) {
    uint16_t cw1 = B.CommandBlock[CbCommand1], cw2 = B.CommandBlock[CbCommand2];
    if (vorn_mil1553CmdTransmit(cw1) || !vorn_mil1553CmdTransmit(cw2)) {
      vorn_logWarning(&B, "In a RT to RT transfer the command1.TR should 0 "
                          "and command2.TR should be 1");
      stopWith(B, IrqBcFormat);
    }
  }
  processPhase(B);
}

// Format must take four values in this order: the raw word, then its terminal address, TR bit and
// count or mode code.
void logCommand(B1553Brm &B, const char *Format, uint16_t W) {
  vorn_logDebugFunc(&B, Format, unsigned(W), vorn_mil1553CmdAddress(W),
                    vorn_mil1553CmdTransmit(W), vorn_mil1553CmdCountOrCode(W));
}

// The bus is chosen by exclusion: with channel A selected (1) the message is marked as not on B,
// and the other way round.
uint32_t sendFlags(const B1553Brm &B) {
  return B.MilSelectedBus ? VORN_MIL1553_NOT_ON_B : VORN_MIL1553_NOT_ON_A;
}

/// A reception that cannot be used: the error handling, with the pending
/// bit of a failed reception unless it was an unexpected data block.
void receptionFailed(B1553Brm &B, bool Pending, bool Data) {
  if (Pending)
    B.BrmPendingInterrupt = uint16_t(B.BrmPendingInterrupt | (1u << IrqWordCount));
  if (Data)
    vorn_logWarning(&B, "Handle of received data failed");
  handleError(B);
}

// Pairs of status word bit and the condition bit it sets in the control word. Status 0x0808 comes
// from terminal 1 with bit 3 set, so condition bit 5 (0x20) is raised.
const uint8_t ConditionOfStatusBit[][2] = {
    {8, 1}, {9, 2}, {2, 3}, {0, 4}, {3, 5}, {10, 6}};

} // namespace

// Starts the chain at the current block pointer, which must already be in place. The first block
// is loaded by the posted message event, not inside this call.
void bcStart(B1553Brm &B) {
  B.BrmControl = uint16_t(B.BrmControl | CtrlStart);
  B.BrmOperationAndStatus = uint16_t(B.BrmOperationAndStatus | OpsBcActive);
  postStack(B, B.MessageEvent);
}

// Cancels both events that move the chain from block to block, so no further block is loaded
// through an event already queued.
void bcStop(B1553Brm &B) {
  B.BrmControl = uint16_t(B.BrmControl & ~CtrlStart);
  B.BrmOperationAndStatus = uint16_t(B.BrmOperationAndStatus & ~OpsBcActive);
  vorn_eventDeschedule(B.MessageEvent);
  vorn_eventDeschedule(B.MinorFrameEvent);
}

// Loads the block at the pointer and carries out its opcode. The block is read again on each
// visit, so a change in memory takes effect when the chain returns to it.
void bcMessageEvent(B1553Brm &B) {
  uint16_t at = B.BrmBcCommandBlockPointer;
  vorn_logDebugFunc(&B, "Loading command block at address 0x%lx",
                    (unsigned long)(B.AmbaAhbPageAddress | (uint32_t(at) * 2)));
  if (!readCore(B, at, B.CommandBlock, 8)) {
    // Without its block the chain cannot go on; going on with the old one
    // could loop without time passing.
    vorn_logError(&B, "Failed to read command block");
    bcStop(B);
    return;
  }
  const uint16_t *cb = B.CommandBlock;
  vorn_logDebugFunc(&B, "  Control=0x%x [OP: %u]", unsigned(cb[CbControl]),
                    opcode(B));
  logCommand(B, "  Command1=0x%x [RT: %u, TX: %u, DwcMode: %u]",
             cb[CbCommand1]);
  logCommand(B, "  Command2=0x%x [RT: %u, TX: %u, DwcMode: %u]",
             cb[CbCommand2]);
  vorn_logDebugFunc(&B, "  Data=%u", unsigned(cb[CbData]));
  switch (opcode(B)) {
  case 0:
    stopWith(B, IrqBcEnd);
    return;
  case 1: {
    int64_t delay = 0;
    if (B.MsgToMsgTimerFreq) {
      // Converts timer counts to nanoseconds, rounding up so that the wait is not cut short: one
      // count at 3 MHz gives 334 ns. The product is formed in 64 bits because it exceeds 32 bits
      // from a count of 5. With no timer frequency the delay is 0.
      uint64_t n = uint64_t(cb[CbTimer]) * 1000000000u;
      delay = int64_t((n + B.MsgToMsgTimerFreq - 1) / B.MsgToMsgTimerFreq);
    }
    vorn_logDebugFunc(&B, "OPCODE: skip - Timer value: %u -> Next in %lu",
                      unsigned(cb[CbTimer]), (unsigned long)delay);
    advance(B, delay);
    return;
  }
  case 3:
    B.BrmBuiltinTestRegister = 0;
    [[fallthrough]];
  case 2:
    // The same block again, one word time later, so that a chain that
    // waits here lets the simulation go on.
    postNanos(B, B.MessageEvent, WordNanos);
    return;
  // Opcodes 4 to 9 run the same transfer and differ in what follows. 4 goes to the next block, 5
  // branches, 6 branches on a condition; 7, 8 and 9 do the same three things after using up their
  // retries. handleError and advance make these distinctions.
  case 4:
  case 5:
  case 6:
  case 7:
  case 8:
  case 9:
    executeTransfer(B);
    return;
  case 10:
    raiseMessageInterrupt(B, IrqBcCommand);
    advance(B, 0);
    return;
  case 13:
    stopWith(B, IrqBcHalted);
    return;
  case 14:
    vorn_eventDeschedule(B.MessageEvent);
    B.MinorFrameReload = cb[CbTimer];
    // If a minor frame is still running, its event stays queued and the chain waits here until the
    // frame ends; the handler then takes up the new reload value. Otherwise the new frame begins
    // at once.
    if (!vorn_eventIsScheduled(B.MinorFrameEvent))
      postStack(B, B.MinorFrameEvent);
    return;
  // Opcodes 11, 12 and 15 end up here. The start and active bits stay set.
  default:
    return; // parked: no further block, no interrupt
  }
}

// Runs at a frame boundary: starts the next frame if opcode 14 left a reload value, then moves the
// chain past that block.
void bcMinorFrameEvent(B1553Brm &B) {
  long now = long(nowNanos(B));
  if (B.MinorFrameReload && B.MinorFrameTimerFreq) {
    // Reload counts to nanoseconds, in single precision and cut to a whole number: 10 counts at 1
    // MHz last 10000 ns.
    float nanos = float(B.MinorFrameReload) * 1e9f / float(B.MinorFrameTimerFreq);
    auto length = uint64_t(nanos);
    postNanos(B, B.MinorFrameEvent, int64_t(length));
    // The reload value serves one frame. Each further frame needs another opcode 14 block.
    B.MinorFrameReload = 0;
    vorn_logDebugFunc(&B, "Minor frame starting at %ld; will last for %lu",
                      now, (unsigned long)length);
  } else {
    vorn_logDebugFunc(&B, "Minor frame starting at %ld; no timer set", now);
  }
  advance(B, 0);
}

// Sends what the current phase calls for, one word time or one data block after processPhase
// scheduled it.
void bcSendEvent(B1553Brm &B) {
  uint16_t *cb = B.CommandBlock;
  switch (B.ProtocolPhase) {
  case voBS_BcTransmitData: {
    vorn_logDebugFunc(&B, ">>>> Bus Controller sending Data");
    unsigned n = transferWords(B);
    uint16_t words[32] = {};
    vorn_logDebugFunc(&B,
                      "Loading Data Block of size %u at %u (AMBA: 0x%lx))", n,
                      unsigned(cb[CbData]),
                      (unsigned long)(B.AmbaAhbPageAddress |
                                      (uint32_t(cb[CbData]) * 2)));
    // A failed read is logged and does not stop the transfer; the data block is sent all the same.
    if (!readCore(B, cb[CbData], words, n))
      vorn_logError(&B, "Failed to load data block");
    // Taken before feed, which may reach handleError and flip the selected bus; this message
    // belongs to the attempt that scheduled it.
    uint32_t flags = sendFlags(B);
    feed(B, voMT_Data);
    sendOnBus(B, voMT_Data, words, n, flags);
    return;
  }
  case voBS_TransmitCommand:
  case voBS_ReceiveCommand: {
    bool tx = B.ProtocolPhase == voBS_TransmitCommand;
    vorn_logDebugFunc(&B, tx ? ">>>> Bus Controller sending Tx Command"
                             : ">>>> Bus Controller sending Rx Command");
    bool rtToRt = B.TransferType == voTT_DataRTtoRT ||
                  B.TransferType == voTT_BcastDataRTtoRT;
    // In an RT-to-RT transfer command 1 goes to the receiving terminal and command 2 to the
    // transmitting one. Other formats use command 1 in either phase.
    uint16_t word = tx && rtToRt ? cb[CbCommand2] : cb[CbCommand1];
    B.BrmCurrentCommand = word;
    uint32_t flags = sendFlags(B);
    feed(B, voMT_Cmd);
    sendOnBus(B, voMT_Cmd, &word, 1, flags);
    return;
  }
  default:
    vorn_logError(&B, "Send for phase %s is unexpected",
                  vorn_mil1553BusStateName(B.ProtocolPhase));
    return;
  }
}

void bcTimeOutEvent(B1553Brm &B) {
  vorn_logWarning(&B, "Timeout on RT reception");
  // The no-response bit is part of CondAny. Setting the phase to idle by hand therefore gives
  // opcodes 7 to 9 a retry, while the others store the block with the bit set.
  B.CommandBlock[CbControl] =
      uint16_t(B.CommandBlock[CbControl] | CondNoResponse);
  B.ProtocolPhase = voBS_Idle;
  processPhase(B);
}

// Takes a terminal's answer. Messages in the error or idle phase are logged and dropped without
// touching the block; in other phases a message that does not fit the transfer goes to handleError
// through receptionFailed.
void bcReceive(B1553Brm &B, const vorn_Mil1553Msg &Msg) {
  static const char *const Types[] = {"voMT_Cmd", "voMT_Data", "voMT_Stat"};
  vorn_logDebugFunc(&B, "<<<< BC core received message type: %s",
                    Msg.MsgType < 3 ? Types[Msg.MsgType] : "Unkown event");
  if (B.ProtocolPhase == voBS_Error) {
    vorn_logError(&B, "Received a message while in protocol error");
    return;
  }
  if (B.ProtocolPhase == voBS_Idle) {
    vorn_logError(&B, "Received a message while idle");
    return;
  }
  if (Msg.Reserved) {
    vorn_logWarning(&B, "Received message with error: %u",
                    unsigned(Msg.Reserved));
    receptionFailed(B, true, false);
    return;
  }
  uint16_t *cb = B.CommandBlock;
  unsigned count = Msg.WordCount ? Msg.WordCount : 32;
  switch (Msg.MsgType) {
  case voMT_Data: {
    vorn_logDebugFunc(&B, "Received data at %ld [ns]", long(nowNanos(B)));
    // The terminal has answered, so the wait is over whether or not the data turns out to be
    // usable.
    vorn_eventDeschedule(B.TimeOutEvent);
    if (B.ProtocolPhase != voBS_RtTransmitDataToBc) {
      vorn_logWarning(&B,
                      "Received unexpected data while in phase %s of transfer "
                      "type %s",
                      vorn_mil1553BusStateName(B.ProtocolPhase),
                      vorn_mil1553TransferTypeName(B.TransferType));
      receptionFailed(B, false, true);
      return;
    }
    // The length must match the command exactly, with 0 read as 32 on both sides. This check comes
    // before the write, so a block of the wrong length does not reach core memory.
    if (count != transferWords(B) || !Msg.Data) {
      receptionFailed(B, true, true);
      return;
    }
    if (!writeCore(B, cb[CbData], Msg.Data, count))
      vorn_logError(&B,
                    "Failed to write message data - handle logic not "
                    "implemented");
    vorn_logDebugFunc(&B, "Message data stored at 0x%lx",
                      (unsigned long)(B.AmbaAhbPageAddress |
                                      (uint32_t(cb[CbData]) * 2)));
    feed(B, voMT_Data);
    return;
  }
  case voMT_Stat: {
    uint16_t word = Msg.WordCount && Msg.Data ? Msg.Data[0] : 0;
    vorn_logDebugFunc(&B, "Received status 0x%x at %ld [ns]", unsigned(word),
                      long(nowNanos(B)));
    // The receiving terminal's status shows that the data between the two terminals has gone by,
    // so the data step is fed first. Entering a status phase that way arms the time-out, which is
    // why the event is cancelled after this and not before.
    if (B.TransferType == voTT_DataRTtoRT &&
        B.ProtocolPhase == voBS_RtTransmitDataToRt)
      feed(B, voMT_Data);
    vorn_eventDeschedule(B.TimeOutEvent);
    unsigned slot, expected;
    bool rtToRt = B.TransferType == voTT_DataRTtoRT ||
                  B.TransferType == voTT_BcastDataRTtoRT;
    // The transmitting terminal's status goes to the first slot, and in an RT-to-RT transfer it
    // must come from the address in command 2. The receiver's status then takes the second slot
    // and is checked against command 1. Transfers with a single terminal use the first slot and
    // command 1.
    if (B.ProtocolPhase == voBS_TransmitStatus) {
      slot = CbStatus1;
      expected = vorn_mil1553CmdAddress(rtToRt ? cb[CbCommand2] : cb[CbCommand1]);
    } else if (B.ProtocolPhase == voBS_ReceiveStatus) {
      slot = B.TransferType == voTT_DataRTtoRT ? CbStatus2 : CbStatus1;
      expected = vorn_mil1553CmdAddress(cb[CbCommand1]);
    } else {
      vorn_logWarning(&B,
                      "Received unexpected status word %u while in phase %s "
                      "of transfer type %s",
                      unsigned(word), vorn_mil1553BusStateName(B.ProtocolPhase),
                      vorn_mil1553TransferTypeName(B.TransferType));
      receptionFailed(B, true, false);
      return;
    }
    unsigned from = vorn_mil1553CmdAddress(word);
    if (from != expected) {
      vorn_logWarning(&B,
                      "Received status from wrong terminal (expected: %u, "
                      "received %u)",
                      expected, from);
      receptionFailed(B, true, false);
      return;
    }
    // The word is stored and its flags are turned into condition bits before feed, because feed
    // may complete the transfer, write the block back and choose the branch from those bits.
    cb[slot] = word;
    for (const auto &bits : ConditionOfStatusBit)
      if (word & (1u << bits[0]))
        cb[CbControl] = uint16_t(cb[CbControl] | (1u << bits[1]));
    feed(B, voMT_Stat);
    return;
  }
  case voMT_Cmd:
    vorn_logError(&B, "Received command as Bus Controller at %ld [ns]",
                  long(nowNanos(B)));
    feed(B, voMT_Cmd);
    return;
  default:
    return;
  }
}

void bcBusIdle(B1553Brm &B) {
  if (mode(B) != 0) {
    vorn_logError(&B, "I shall only receive bus idle state notifications when "
                      "configured as BC");
    return;
  }
  // Receivers of a broadcast send no status, so no later message shows that the
  // terminal-to-terminal data has ended. The idle bus takes that part and completes the data
  // phase.
  if (B.TransferType == voTT_BcastDataRTtoRT &&
      B.ProtocolPhase == voBS_RtTransmitDataToRt)
    feed(B, voMT_Data);
}

} // namespace brm
} // namespace vorn
