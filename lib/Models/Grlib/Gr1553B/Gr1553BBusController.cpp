//===- Gr1553BBusController.cpp - GR1553B transfer lists and transfers ----===//
//
// Two lists of 16-byte elements in target memory: the primary list, whose
// transfers start on a grid of slots, and the asynchronous list, whose
// transfers fill a waiting primary slot when they end before it does. An
// element with word 0 bit 31 set is a branch word, any other a transfer
// descriptor. The scheduler walks both lists up to their next descriptors
// and starts at most one transfer; a transfer runs as the command, data and
// status steps of the bus-transfer state machine, each command 20 us and
// each block of N data words N x 20 us after the step before it, and its
// completion writes the result word, may raise the BC event and runs the
// scheduler again from the stack queue.
//
// A step enters its next bus state before its words go out, so a terminal
// that answers inside the bus call finds the controller waiting for it.
//
//===----------------------------------------------------------------------===//

#include "Gr1553B.h"

#include "TransferStateMachine.h"

#include "vorn/Event.h"
#include "vorn/Logging.h"

#include <algorithm>
#include <cstdio>

namespace vorn {
namespace gr1553b {

// Word 1 holds the word count or mode code in bits 0-4, the first sub-address in bits 5-9, the
// transmit bit in bit 10, the first terminal address in bits 11-15 and the second sub-address in
// bits 16-20. For example 0x00000822 gives terminal 1, transmit bit 0, sub-address 1, count 2 and
// no second sub-address, hence voTT_DataBCtoRT. Combinations that match no rule become
// voTT_Unknown, which initiate refuses to start.
uint32_t bcTransferTypeOf(uint32_t W1) {
  unsigned rt1 = (W1 >> 11) & 0x1F, tr = (W1 >> 10) & 1, sa1 = (W1 >> 5) & 0x1F;
  unsigned mc = W1 & 0x1F, sa2 = (W1 >> 16) & 0x1F;
  // Sub-addresses 0 and 31 mark a mode command, so the low five bits are then a mode code and not
  // a word count.
  bool mode = sa1 == 0 || sa1 == 31;
  // Address 31 is the broadcast address of MIL-STD-1553. No receiver answers a broadcast with a
  // status word, so these transfers have types of their own.
  if (rt1 == 31) {
    if (mode)
      return tr ? voTT_BcastModeNoData : voTT_BcastModeBCtoRT;
    if (sa2 == 0)
      return voTT_BcastDataBCtoRT;
    return sa2 == 31 ? voTT_Unknown : voTT_BcastDataRTtoRT;
  }
  if (!mode) {
    // A second sub-address of zero means the controller is one end of the transfer, and the
    // transmit bit gives the direction. Otherwise two terminals talk to each other and word 1 must
    // describe the receiving one, with its transmit bit clear.
    if (sa2 == 0)
      return tr ? voTT_DataRTtoBC : voTT_DataBCtoRT;
    return tr ? voTT_Unknown : voTT_DataRTtoRT;
  }
  // Mode codes 0 to 8 carry no data word. The accepted codes from 16 up carry one, and the
  // transmit bit must agree with its direction.
  if (tr && mc <= 8)
    return voTT_ModeNoData;
  if (tr && (mc == 16 || mc == 18 || mc == 19))
    return voTT_ModeRTtoBC;
  if (!tr && (mc == 17 || mc == 20 || mc == 21))
    return voTT_ModeBCtoRT;
  return voTT_Unknown;
}

namespace {

const char *stateName(uint32_t S) { return vorn_mil1553BusStateName(S); }
const char *typeName(uint32_t T) { return vorn_mil1553TransferTypeName(T); }

/// Words of data the controller sends in state "BC Transmit Data".
unsigned bcDataWords(const Gr1553B &D) {
  // A mode code sits where the word count would be, so it must not be read as a length: mode code
  // 17 still sends a single word.
  if (D.BcTransferType == voTT_ModeBCtoRT ||
      D.BcTransferType == voTT_BcastModeBCtoRT)
    return 1;
  // A count field of 0 stands for 32 words, so the result lies between 1 and 32 and fits the word
  // buffer in bcSendMessageEvent.
  unsigned wc = D.BcTlDesc[1] & 0x1F;
  return wc ? wc : 32;
}

void writeResult(Gr1553B &D) {
  // The result is the fourth word of the 16-byte element, so it lands 12 bytes after the
  // descriptor address.
  uint32_t address = D.BcTlDescAddr + 12;
  if (dmaWrite(D, address, &D.BcTlDesc[3], 1, 2))
    vorn_logDebugFunc(&D, "Transfer descriptor updated with result 0x%.8x @ 0x%.8x",
                      D.BcTlDesc[3], address);
  else
    vorn_logError(&D, "Failed updating transfer descriptor status @ 0x%.8x",
                  address);
}

// Ends the current transfer in a fixed order: result to memory, suspend conditions, event,
// clearing of the descriptor, then the next scheduler run. Both the suspend test and the event
// need the descriptor words, so the clearing has to stay behind them.
void completeTransfer(Gr1553B &D) {
  vorn_logDebugFunc(&D, "* Transaction %s complete at %lu",
                    typeName(D.BcTransferType),
                    static_cast<unsigned long>(now(D)));
  writeResult(D);
  uint32_t w0 = D.BcTlDesc[0];
  // The low two bits of the result word carry the failure code, and zero means the transfer
  // succeeded.
  bool failed = (D.BcTlDesc[3] & 3) != 0;
  // Bit 26 of word 0 asks for a suspend on failure, bit 25 for one on success. The list to halt is
  // found by comparing the descriptor address with the current slots, which startPrimary and
  // startAsync set before they call initiate. The asynchronous list is stopped with state 0, while
  // the primary list goes to state 3 and can be resumed.
  if ((failed && (w0 & (1u << 26))) || (!failed && (w0 & (1u << 25)))) {
    if (D.BcTlDescAddr == D.Regs.Bc.AsyncListCurrentSlot)
      D.setAsyncState(0);
    else if (D.BcTlDescAddr == D.Regs.Bc.TransListCurrentSlot)
      D.setPrimaryState(3);
  }
  // The event needs both the enable bit and bit 27 of this descriptor. The ring position is stored
  // before the interrupt is raised, so a handler that runs at once already finds it.
  if ((D.Regs.IrqEnable & IrqBcEvent) && (w0 & (1u << 27))) {
    D.Regs.Bc.TrigIrqRingPos = D.BcTlDescAddr;
    D.Regs.Irq |= IrqBcEvent;
    raiseInterrupt(D);
  }
  for (uint32_t &w : D.BcTlDesc)
    w = 0;
  // The scheduler is posted and not called, because this code can run deep inside a bus call or
  // inside the scheduler itself, as with a dummy transfer.
  post(D, D.ScheduleEvent, OnStack);
}

/// What entering a state does, once the state is stored.
void actOnState(Gr1553B &D, uint32_t S) {
  switch (S) {
  case voBS_Idle:
    // Reaching idle is what ends a transfer, so every other path into idle must also see to the
    // completion, as abandon does.
    completeTransfer(D);
    break;
  case voBS_ReceiveCommand:
    vorn_logDebugFunc(&D, "Receive-Command scheduled in %u ns",
                      unsigned(WordNanos));
    // The command goes out when this event fires. bcSendMessageEvent then picks the words from the
    // bus state, so the state must already be stored when the event is posted.
    post(D, D.BcSendMessageEvent, WordNanos);
    break;
  case voBS_TransmitCommand:
    vorn_logDebugFunc(&D, "Transmit-Command scheduled in %u ns",
                      unsigned(WordNanos));
    post(D, D.BcSendMessageEvent, WordNanos);
    break;
  case voBS_BcTransmitData: {
    unsigned n = bcDataWords(D);
    vorn_logDebugFunc(&D, "Data transfer (%u words) scheduled in %uns", n,
                      unsigned(n * WordNanos));
    // The delay covers the whole block, for example 4 words give 80 us. The count comes from the
    // same function that bcSendMessageEvent uses, which keeps the timing and the words sent in
    // step.
    post(D, D.BcSendMessageEvent, int64_t(n) * WordNanos);
    break;
  }
  default:
    break; // waits for the terminal
  }
}

/// Stores S as the bus state; false when it already was.
bool storeState(Gr1553B &D, uint32_t S) {
  if (S == D.BcBusState)
    return false;
  vorn_logDebugFunc(&D, "State change %s => %s", stateName(D.BcBusState),
                    stateName(S));
  D.BcBusState = S;
  // The counter lets sendStep notice that a state was left during a bus call, even if the same
  // state was entered again.
  ++D.BcStateChanges;
  return true;
}

// Re-entering the current state does nothing, so an event that leaves the state unchanged cannot
// post a second send or complete a transfer twice.
void enterState(Gr1553B &D, uint32_t S) {
  if (storeState(D, S))
    actOnState(D, S);
}

/// The transition the state machine refuses: the transfer is abandoned.
void abandon(Gr1553B &D, uint32_t Msg) {
  vorn_logError(&D,
                "Error: event %d in [transaction type: %s, state %s] lead to "
                "error state.",
                int(Msg), typeName(D.BcTransferType), stateName(D.BcBusState));
  D.BcTlDesc[3] &= ~3u;
  // An idle bus has no transfer to finish, so only the error is logged in that case. Otherwise
  // idle is stored first, because the scheduler run posted by the completion returns at once while
  // the bus is busy.
  if (D.BcBusState != voBS_Idle) {
    storeState(D, voBS_Idle);
    completeTransfer(D);
  }
}

// Takes an event from the bus, asks the state machine for the next state and carries out that
// state's action. Messages the controller sends itself go through sendStep, which has to split
// storing the state from acting on it.
void feed(Gr1553B &D, uint32_t Msg) {
  uint32_t next = vorn_mil1553BusState(D.BcTransferType, D.BcBusState, Msg);
  if (next == voBS_Error)
    abandon(D, Msg);
  else
    enterState(D, next);
}

/// Sends one word group of the transfer and steps the state machine.
void sendStep(Gr1553B &D, uint32_t Type, uint16_t *Words, unsigned Count) {
  // The next state is worked out before sending, since a reply inside the bus call may change the
  // state it depends on.
  uint32_t next = vorn_mil1553BusState(D.BcTransferType, D.BcBusState, Type);
  if (next == voBS_Error) {
    // The words still go out when the state machine refuses the step, and the transfer is
    // abandoned after the bus call returns.
    sendOnBus(D, Type, Words, Count);
    abandon(D, Type);
    return;
  }
  bool changed = storeState(D, next);
  // The mark is taken after the state is stored, so it counts this step's own change. If it stands
  // at 8 here and a terminal answers inside sendOnBus, the count becomes 9 or more.
  uint64_t mark = D.BcStateChanges;
  sendOnBus(D, Type, Words, Count);
  // The action is due when this step changed the state and nothing has changed it since. If a
  // nested answer moved the machine on, that answer has already run the action of its own state,
  // and acting here would post a send that belongs to a past step.
  if (changed && mark == D.BcStateChanges && D.BcBusState == next)
    actOnState(D, next);
}

/// The words as "0x%x " each, into Text (room for 32 words).
const char *hexWords(char (&Text)[256], const uint16_t *Words,
                     unsigned Count) {
  size_t used = 0;
  Text[0] = 0;
  // The longest word prints as 7 characters, so 32 words take 224 plus the terminator and fit in
  // 256. snprintf returns the length it wanted, so the bound on used also ends the loop after a
  // truncated write.
  for (unsigned i = 0; i < Count && used < sizeof Text; ++i)
    used += size_t(std::snprintf(Text + used, sizeof Text - used, "0x%x ",
                                 unsigned(Words[i])));
  return Text;
}

// Takes over a descriptor and starts it. The caller must have set the list's current slot and its
// state 1 beforehand, because a dummy or invalid descriptor ends within this call and may change
// that state again.
void initiate(Gr1553B &D, uint32_t Address, const uint32_t *W) {
  D.BcTlDescAddr = Address;
  D.BcTlDesc[0] = W[0];
  D.BcTlDesc[1] = W[1];
  D.BcTlDesc[2] = W[2];
  // The result starts from zero and not from the word in memory, so codes left by an earlier run
  // of the same descriptor cannot leak into this one.
  D.BcTlDesc[3] = 0;
  uint32_t w1 = W[1];
  // Bit 31 of word 1 marks a dummy transfer. It completes at once with result 0 and leaves the bus
  // idle, yet it still passes through the suspend and event checks of completeTransfer.
  if (w1 & (1u << 31)) {
    vorn_logDebugFunc(&D, "Dummy transfer");
    D.BcTransferStart = now(D);
    completeTransfer(D);
    return;
  }
  uint32_t type = bcTransferTypeOf(w1);
  unsigned rt1 = (w1 >> 11) & 0x1F, sa1 = (w1 >> 5) & 0x1F, tr = (w1 >> 10) & 1;
  unsigned rt2 = (w1 >> 21) & 0x1F, sa2 = (w1 >> 16) & 0x1F;
  if (type == voTT_Unknown) {
    vorn_logWarning(&D, "Invalid transfer descriptor:");
    vorn_logWarning(&D,
                    "IsDesc: %u Dum: %u RT-AD1: %u RT-SA1: %u TR: %u RT-AD2: "
                    "%u RT-SA2: %u",
                    (W[0] >> 31) ? 0u : 1u, w1 >> 31, rt1, sa1, tr, rt2, sa2);
    vorn_logWarning(&D, "Stopping shedule.");
    // An undefined transfer type gets failure code 1 and halts the list it came from, whatever its
    // suspend bits say. The bus has not left idle, so the scheduler is posted directly and can go
    // on with the other list.
    D.BcTlDesc[3] = (D.BcTlDesc[3] & ~3u) | 1u;
    writeResult(D);
    if (Address == D.Regs.Bc.AsyncListCurrentSlot)
      D.setAsyncState(0);
    else if (Address == D.Regs.Bc.TransListCurrentSlot)
      D.setPrimaryState(3);
    post(D, D.ScheduleEvent, OnStack);
    return;
  }
  D.BcTransferType = type;
  D.BcTransferStart = now(D);
  vorn_logDebugFunc(&D,
                    "* Bus transaction %s starting at %lu (RtAd1 %u RtSa1 %u "
                    "TR %u RtAd2 %u RtSa2 %u)",
                    typeName(type),
                    static_cast<unsigned long>(D.BcTransferStart), rt1, sa1,
                    tr, rt2, sa2);
  // The initial state is a command state that posts the first send, so nothing reaches the bus
  // within this call.
  enterState(D, vorn_mil1553InitialState(type));
}

/// Reads one list element; logs it as read.
bool readElement(Gr1553B &D, uint32_t Address, uint32_t *W) {
  if (!dmaRead(D, Address, W, 4, 2))
    return false;
  vorn_logDebugFunc(&D,
                    "Read transfer list element @ 0x%.8x: 0x%.8x 0x%.8x "
                    "0x%.8x 0x%.8x",
                    Address, W[0], W[1], W[2], W[3]);
  return true;
}

/// The branch condition on the result word the walk sees.
bool branchTaken(Gr1553B &D, uint32_t W0) {
  uint32_t r = D.BcTlDesc[3];
  // Bits 8 to 23 of the branch word line up with bits 8 to 23 of the result word, where
  // storeStatus keeps the two compressed status bytes.
  uint32_t mask = (W0 >> 8) & 0xFFFF, codes = W0 & 0xFF;
  uint32_t bits = (r >> 8) & 0xFFFF;
  bool stcc = ((r & 7) | codes) == codes;
  if (W0 & (1u << 24)) {
    bool all = bits == mask;
    vorn_logDebugFunc(&D,
                      "Branch 0x%.8x (and) on res 0x%.8x [AllBitSet: %u "
                      "StccCond %u]",
                      W0, r, unsigned(all), unsigned(stcc));
    return all && stcc;
  }
  bool any = (bits & mask) != 0;
  vorn_logDebugFunc(&D,
                    "Branch 0x%.8x (or) on res 0x%.8x [AnyBitIsSet: %u "
                    "StccCond %u]",
                    W0, r, unsigned(any), unsigned(stcc));
  return any || stcc;
}

/// Branch words one walk follows at most: a list whose branches close a
/// loop would otherwise keep the walk going without simulated time passing.
constexpr unsigned BranchesPerWalk = 1024;

/// False when the walk stopped at its branch budget.
bool walkPrimary(Gr1553B &D) {
  for (unsigned branches = 0;; ++branches) {
    if (D.primaryState() == 0 || D.primaryState() == 3)
      return true;
    // Each branch already followed has moved the next pointer, so a later walk goes on from where
    // this one stopped and gets a fresh budget.
    if (branches == BranchesPerWalk)
      return false;
    uint32_t address = D.Regs.Bc.TransferListNextPtr;
    uint32_t w[4] = {};
    if (!readElement(D, address, w)) {
      vorn_logWarning(&D,
                      "Failed reading next transfer list element at address "
                      "0x%.8x",
                      address);
      vorn_logWarning(&D,
                      "Failed reading transfer list @ 0x%.8x. Schedule is "
                      "suspended.",
                      address);
      // An unreadable element suspends the list and still counts as a finished walk, so the
      // scheduler can carry on without a retry loop.
      D.setPrimaryState(3);
      return true;
    }
    if (!(w[0] & (1u << 31))) {
      vorn_logDebugFunc(&D, "Processing descriptor @ 0x%.8x", address);
      // Bits 3 to 7 of the status register show which element is current, taken from address bits
      // 4 to 8. For address 0x120 the index is 0x12 and the field becomes 0x90.
      D.Regs.Bc.StatCfg =
          (D.Regs.Bc.StatCfg & ~0xF8u) | (((address >> 4) & 0x1F) << 3);
      D.setPrimaryState((w[0] & (1u << 30)) ? 4 : 2);
      return true;
    }
    vorn_logDebugFunc(&D, "Processing branch @ 0x%.8x", address);
    D.Regs.Bc.TransListCurrentSlot = address;
    // The pointer moves past the branch word before the condition is tested. A branch not taken
    // thus falls through to the next element, and a suspended list resumes after the branch
    // instead of running into it again.
    D.Regs.Bc.TransferListNextPtr = address + 16;
    if (!branchTaken(D, w[0])) {
      vorn_logDebugFunc(&D, "Branch 0x%.8x evaluate to false", w[0]);
      continue;
    }
    // Bit 25 selects a jump to the address in word 1; without it a taken branch suspends the list.
    if (w[0] & (1u << 25)) {
      vorn_logDebugFunc(&D, "Branch taken: jump to %u", w[1]);
      vorn_logDebugFunc(&D, "MainTransferList-Branch-Jump 0x%.8x -> 0x%.8x",
                        address, w[1]);
      D.Regs.Bc.TransferListNextPtr = w[1];
      continue;
    }
    vorn_logDebugFunc(&D, "Branch taken: suspending the scheduler");
    vorn_logDebugFunc(&D, "MainTransferList-Branch-Suspend");
    D.setPrimaryState(3);
    return true;
  }
}

// Works like walkPrimary, with two differences: a read error or a suspend branch stops the list
// with state 0, and the descriptor found is copied, because the scheduler needs its slot time
// before it can decide on a start.
bool walkAsync(Gr1553B &D) {
  for (unsigned branches = 0;; ++branches) {
    if (D.asyncState() == 0)
      return true;
    if (branches == BranchesPerWalk)
      return false;
    uint32_t address = D.Regs.Bc.AsyncListNextPtr;
    uint32_t w[4] = {};
    if (!readElement(D, address, w)) {
      vorn_logWarning(&D,
                      "Failed reading next transfer list element at address "
                      "0x%.8x",
                      address);
      vorn_logWarning(&D,
                      "Failed reading async transfer list @ 0x%.8x. Schedule "
                      "is stopped.",
                      address);
      D.setAsyncState(0);
      return true;
    }
    if (!(w[0] & (1u << 31))) {
      vorn_logDebugFunc(&D, "Processing async descriptor @ 0x%.8x", address);
      // Same index as for the primary list, placed in bits 11 to 15: address 0x120 gives 0x9000.
      D.Regs.Bc.StatCfg =
          (D.Regs.Bc.StatCfg & ~0xF800u) | (((address >> 4) & 0x1F) << 11);
      D.setAsyncState(2);
      // startAsync launches from this copy without reading memory again, so the slot time that was
      // checked and the transfer that runs come from the same read.
      for (int i = 0; i < 4; ++i)
        D.BcAsyncDesc[i] = w[i];
      return true;
    }
    vorn_logDebugFunc(&D, "Processing async branch @ 0x%.8x", address);
    D.Regs.Bc.AsyncListCurrentSlot = address;
    D.Regs.Bc.AsyncListNextPtr = address + 16;
    if (!branchTaken(D, w[0])) {
      vorn_logDebugFunc(&D, "Branch 0x%.8x evaluate to false", w[0]);
      continue;
    }
    if (w[0] & (1u << 25)) {
      vorn_logDebugFunc(&D, "Branch taken: jump to %u", w[1]);
      vorn_logDebugFunc(&D, "AsyncTransferList:Branch:Jump 0x%.8x -> 0x%.8x",
                        address, w[1]);
      D.Regs.Bc.AsyncListNextPtr = w[1];
      continue;
    }
    vorn_logDebugFunc(&D, "Branch taken: suspending the scheduler");
    vorn_logDebugFunc(&D, "AsyncTransferList:Branch:Suspend");
    vorn_logWarning(&D, "Suspend branch in async transfer list stops the "
                        "processing of the async list.");
    D.setAsyncState(0);
    return true;
  }
}

// Reads the descriptor again at the moment of starting, so changes made in memory while it waited
// for its slot or trigger take effect.
void startPrimary(Gr1553B &D, uint64_t Now) {
  uint32_t address = D.Regs.Bc.TransferListNextPtr;
  uint32_t w[4] = {};
  if (!readElement(D, address, w)) {
    vorn_logWarning(&D,
                    "Failed reading next transfer list element at address "
                    "0x%.8x",
                    address);
    // With all words zero, word 1 decodes to voTT_Unknown, so initiate suspends the primary list
    // instead of sending stale words.
    for (uint32_t &x : w)
      x = 0;
  }
  // Both pointers are set before initiate, which compares the current slot with the descriptor
  // address when the transfer ends.
  D.Regs.Bc.TransListCurrentSlot = address;
  D.Regs.Bc.TransferListNextPtr = address + 16;
  uint64_t oldBorrowed = D.BcSlotBorrowed, oldStart = D.BcSlotStart;
  int64_t late = int64_t(Now - D.BcSlotStart);
  // Lateness is taken from the next slot so that the grid does not drift, but at most one second
  // of it. A start after a long pause therefore does not cause an unbounded catch-up.
  D.BcSlotBorrowed = uint64_t(std::clamp<int64_t>(late, 0, 1000000000));
  D.BcSlotTime = uint64_t(w[0] & 0xFFFF) * 4000;
  // This becomes the start of the next slot. With a planned start of 1000000, a real start of
  // 1030000 and 25 units of 4000 ns, the late 30000 are borrowed and the next slot starts at
  // 1030000 + 100000 - 30000 = 1100000, right on the grid.
  D.BcSlotStart = Now + D.BcSlotTime - D.BcSlotBorrowed;
  vorn_logDebugFunc(&D,
                    "* Starting primary transfer [Desc: 0x%.8x | Slot Time: "
                    "%ld | Borrowed: %ld->%ld | Slot Start: %ld->%ld]",
                    address, long(D.BcSlotTime), long(oldBorrowed),
                    long(D.BcSlotBorrowed), long(oldStart),
                    long(D.BcSlotStart));
  // State 1 has to be set before initiate: a dummy descriptor completes inside that call and may
  // suspend the list, which a later assignment would undo.
  D.setPrimaryState(1);
  initiate(D, address, w);
}

// Relies on runScheduler having filled in the slot time and slot end and on walkAsync having
// copied the descriptor. As in startPrimary, pointers and state are set before initiate.
void startAsync(Gr1553B &D) {
  uint32_t address = D.Regs.Bc.AsyncListNextPtr;
  D.Regs.Bc.AsyncListCurrentSlot = address;
  D.Regs.Bc.AsyncListNextPtr = address + 16;
  uint64_t oldBorrowed = D.BcAsyncSlotBorrowed;
  D.BcAsyncSlotBorrowed = 0;
  vorn_logDebugFunc(&D,
                    "* Starting async transfer [Desc: 0x%.8x | Slot Time: %lu "
                    "| Borrowed: %lu->%lu | Slot Start: %lu->%lu]",
                    address, static_cast<unsigned long>(D.BcAsyncSlotTime),
                    static_cast<unsigned long>(oldBorrowed),
                    static_cast<unsigned long>(D.BcAsyncSlotBorrowed),
                    static_cast<unsigned long>(D.BcAsyncSlotEnd -
                                               D.BcAsyncSlotTime),
                    static_cast<unsigned long>(D.BcAsyncSlotEnd));
  D.setAsyncState(1);
  uint32_t w[4] = {D.BcAsyncDesc[0], D.BcAsyncDesc[1], D.BcAsyncDesc[2],
                   D.BcAsyncDesc[3]};
  initiate(D, address, w);
}

// Replaces a pending scheduler run with one at the given time. When must not lie before Now, which
// the callers ensure by comparing the two first.
void postScheduleAt(Gr1553B &D, uint64_t When, uint64_t Now) {
  vorn_eventDeschedule(D.ScheduleEvent);
  post(D, D.ScheduleEvent, int64_t(When - Now));
}

void runScheduler(Gr1553B &D) {
  // Returning without a new post loses nothing, because the completion of the running transfer
  // posts the scheduler.
  if (D.BcBusState != voBS_Idle) {
    vorn_logDebugFunc(&D, "Bus not idle. No transfer can be started.");
    return;
  }
  // If the primary walk runs out of budget, the asynchronous list is not walked in this run.
  // Posting one word time ahead lets simulated time advance between the attempts.
  if (!walkPrimary(D) || !walkAsync(D)) {
    vorn_logWarning(&D, "Transfer list branches form a loop: the walk goes on "
                        "one word time later");
    vorn_eventDeschedule(D.ScheduleEvent);
    post(D, D.ScheduleEvent, WordNanos);
    return;
  }
  uint64_t t = now(D);
  vorn_logDebugFunc(&D, "Attempting to schedule a transfer at time %lu",
                    static_cast<unsigned long>(t));
  switch (D.primaryState()) {
  case 4:
    // Nothing is posted while the trigger is missing; bcWriteAction runs the scheduler when the
    // trigger is set.
    if (!D.BcExtTrigger)
      return;
    // The trigger restarts the slot grid at the present time, so waiting for it does not count as
    // lateness in startPrimary.
    D.BcSlotStart = t;
    vorn_logDebugFunc(&D, "Trigger is set. Transfer awaiting for trigger can "
                          "now proceed");
    startPrimary(D, t);
    return;
  case 2:
    break;
  default:
    // A stopped or suspended primary list starts nothing, and no wake-up is posted. The start bit
    // in bcWriteAction brings the scheduler back.
    return;
  }
  // A due primary slot goes first, so the asynchronous list is considered just for the gap before
  // it.
  if (D.BcSlotStart <= t) {
    startPrimary(D, t);
    return;
  }
  if (D.asyncState() == 0) {
    vorn_logDebugFunc(&D, "Primary transfer idle, and async list disabled. "
                          "Scheduling at %lu",
                      static_cast<unsigned long>(D.BcSlotStart));
    postScheduleAt(D, D.BcSlotStart, t);
    return;
  }
  t = now(D);
  // An asynchronous transfer may finish before its slot is over. The rest of the slot is waited
  // out before the next one from that list is looked at.
  if (D.BcAsyncSlotEnd > t) {
    vorn_logDebugFunc(&D, "Primary transfer idle, but need to wait for this "
                          "async slot to end. Scheduling at %lu",
                      static_cast<unsigned long>(D.BcAsyncSlotEnd));
    postScheduleAt(D, D.BcAsyncSlotEnd, t);
    return;
  }
  D.BcAsyncSlotTime = uint64_t(D.BcAsyncDesc[0] & 0xFFFF) * 4000;
  D.BcAsyncSlotEnd = t + D.BcAsyncSlotTime;
  bool exclusive = D.BcAsyncDesc[0] & (1u << 29);
  // The slot must end strictly before the primary one starts. With 200000 ns left, 40 units
  // (160000 ns) fit, while 50 units (200000 ns) do not and the scheduler sleeps until the primary
  // slot.
  if (D.asyncState() == 2 && D.BcAsyncSlotEnd < D.BcSlotStart && !exclusive) {
    startAsync(D);
    return;
  }
  vorn_logDebugFunc(&D, "Primary transfer idle, but no time to start an async "
                        "transfer OR  primary descriptor marked as exclusive. "
                        "Scheduling at %lu",
                    static_cast<unsigned long>(D.BcSlotStart));
  postScheduleAt(D, D.BcSlotStart, t);
}

// Runs the scheduler now and drops the pending run first, which would otherwise fire later on top
// of any run posted here.
void rerunScheduler(Gr1553B &D) {
  vorn_eventDeschedule(D.ScheduleEvent);
  runScheduler(D);
}

/// The compressed status bits of a status word, in result-word position 0.
uint32_t compressedStatus(uint16_t S) {
  // Status bits 8-10 move to 5-7 and bits 0-4 stay, so the terminal address and bits 5-7 drop out
  // and the rest fits one byte. For example 0x0908 becomes 0x28.
  return ((S >> 8) & 7u) << 5 | (S & 0x1Fu);
}

// Keeps the failure code and the other terminal's byte intact: the second terminal uses bits
// 16-23, the first bits 8-15. The result is written to memory right away, before the transfer
// completes.
void storeStatus(Gr1553B &D, uint16_t S, bool Second) {
  uint32_t bits = compressedStatus(S);
  if (Second) {
    D.BcTlDesc[3] = (D.BcTlDesc[3] & ~0xFF0000u) | bits << 16;
    vorn_logDebugFunc(&D,
                      "Updated state[2] with status code 0x%.4x. Descriptor "
                      "status: 0x%.4x. Descriptor result: 0x%.8x",
                      unsigned(S), unsigned(bits), D.BcTlDesc[3]);
  } else {
    D.BcTlDesc[3] = (D.BcTlDesc[3] & ~0xFF00u) | bits << 8;
    vorn_logDebugFunc(&D,
                      "Updated state[1] with status code 0x%.4x. Descriptor "
                      "status: 0x%.4x. Descriptor result: 0x%.8x",
                      unsigned(S), unsigned(bits), D.BcTlDesc[3]);
  }
  writeResult(D);
}

void toErrorState(Gr1553B &D) { storeState(D, voBS_Error); }

void receiveStatus(Gr1553B &D, uint16_t S) {
  unsigned rt = (S >> 11) & 0x1F;
  uint32_t type = D.BcTransferType;
  bool second = type == voTT_DataRTtoRT || type == voTT_BcastDataRTtoRT;
  // In this state the data passes between two terminals and bcReceive does not feed it to the
  // state machine. The receiving terminal's status proves that the data phase is over, so a data
  // event is fed first and the tests below see the state that follows it.
  if (type == voTT_DataRTtoRT && D.BcBusState == voBS_RtTransmitDataToRt) {
    vorn_logDebugFunc(&D, "Injecting a data event");
    feed(D, voMT_Data);
  }
  if (D.BcBusState == voBS_TransmitStatus) {
    storeStatus(D, S, second);
    // In a transfer between terminals the transmitting one is the second address, in bits 21-25 of
    // word 1. In other transfers the first address, in bits 11-15, answers.
    unsigned expected =
        second ? (D.BcTlDesc[1] >> 21) & 0x1F : (D.BcTlDesc[1] >> 11) & 0x1F;
    if (rt == expected) {
      feed(D, voMT_Stat);
    } else {
      vorn_logError(&D,
                    "Expected Transfer Status Code from Rt %u but received "
                    "from Rt %u",
                    expected, rt);
      toErrorState(D);
    }
    return;
  }
  if (D.BcBusState == voBS_ReceiveStatus) {
    unsigned expected = (D.BcTlDesc[1] >> 11) & 0x1F;
    if (rt == expected) {
      storeStatus(D, S, false);
      feed(D, voMT_Stat);
    } else {
      vorn_logError(&D,
                    "Expected Receive Status Code from Rt %u but received "
                    "from Rt %u. TODO",
                    expected, rt);
      toErrorState(D);
    }
    return;
  }
  vorn_logError(&D, "State code received in an incorrect state (%s): %u",
                stateName(D.BcBusState), rt);
}

} // namespace

// The upper half of the value must hold the key, otherwise the whole write is ignored. Conflicting
// bits are warned about but still applied in the order start, suspend, stop, so the list state
// ends up as the last of them says.
void bcWriteAction(Gr1553B &D, uint32_t V) {
  if ((V >> 16) != BcKey) {
    vorn_logWarning(&D, "bc action reg write: bckey invalid");
    return;
  }
  static const char *const Conflicts[8] = {
      nullptr,
      nullptr,
      nullptr,
      "suspend and start schedule at same time",
      nullptr,
      "stop and start schedule at same time",
      "stop and suspend schedule at same time",
      "stop, suspend and start schedule at same time"};
  if (const char *text = Conflicts[V & 7])
    vorn_logWarning(&D, "%s", text);
  if ((V & 0x300) == 0x300)
    vorn_logWarning(&D, "stop and start async at same time");
  if (V & 1) {
    // A suspended list keeps its slot start and so stays on its old time grid, while a stopped one
    // begins a new grid at the present time.
    if (D.primaryState() == 3) {
      D.setPrimaryState(2);
    } else if (D.primaryState() == 0) {
      D.BcSlotStart = now(D);
      D.setPrimaryState(2);
    } else {
      vorn_logWarning(&D, "Attempting to start the scheduler but it is "
                          "already running");
    }
    rerunScheduler(D);
  }
  if (V & 2)
    D.setPrimaryState(3);
  if (V & 4)
    D.setPrimaryState(0);
  if (V & 8) {
    vorn_logDebugFunc(&D, "External trigger set");
    D.BcExtTrigger = 1;
    // A trigger that comes before the list waits for one stays stored in BcExtTrigger, and a later
    // scheduler run finds it there.
    if (D.primaryState() == 4)
      rerunScheduler(D);
  }
  if (V & 0x10) {
    vorn_logDebugFunc(&D, "External trigger unset");
    D.BcExtTrigger = 0;
  }
  if (V & 0x100) {
    if (D.asyncState() != 0)
      vorn_logWarning(&D, "Async list already enabled");
    else
      D.setAsyncState(2);
    rerunScheduler(D);
  }
  if (V & 0x200)
    D.setAsyncState(0);
  // The two masks share no bit: command bits 0-4, 8 and 9 and the key half come from the new
  // value, while bits 5-7 and 10-15 keep what they held.
  D.Regs.Bc.Action = (V & 0xFFFF031Fu) | (D.Regs.Bc.Action & 0xFCE0u);
}

void bcReceive(Gr1553B &D, const vorn_Mil1553Msg &Msg) {
  vorn_logDebugFunc(&D, "BC core received message type: %d", int(Msg.MsgType));
  switch (Msg.MsgType) {
  case voMT_Cmd:
    vorn_logError(&D, "As bus controller I shall not receive commands");
    return;
  case voMT_Data: {
    if (D.BcBusState != voBS_RtTransmitDataToBc) {
      vorn_logError(&D, "As bus controller, I shall not receive data in this "
                        "transaction");
      return;
    }
    // A word count of 0 in the message stands for 32 words, as in a command word.
    unsigned n = Msg.WordCount ? Msg.WordCount : 32;
    uint32_t address = D.BcTlDesc[2];
    if (address & 1) {
      vorn_logDebugFunc(&D, "Bit 0 is set. Received data will be discarded.");
    } else {
      if (!Msg.Data || !dmaWrite(D, address, Msg.Data, n, 1))
        vorn_logError(&D, "BC: Failed to write transaction data @ 0x%.8x, "
                          "size: %d",
                      address, int(n * 2));
      vorn_logDebugFunc(&D, "Stored %d bytes at 0x%.8x.", int(n * 2), address);
    }
    // The state machine moves on even if the data was discarded or could not be written, so a bad
    // buffer address does not leave the bus busy.
    feed(D, voMT_Data);
    return;
  }
  case voMT_Stat:
    if (Msg.WordCount && Msg.Data)
      receiveStatus(D, Msg.Data[0]);
    return;
  default:
    return;
  }
}

void bcBusEnteredIdle(Gr1553B &D) {
  if (!D.bcActive()) {
    vorn_logError(&D, "I shall only receive bus idle state notifications when "
                      "configured as BC");
    return;
  }
  vorn_logDebugFunc(&D, "BC core received notification bus goes idle");
  // No receiver answers a broadcast, so no status marks the end of the data as it does in
  // receiveStatus. The bus going idle takes that role.
  if (D.BcTransferType == voTT_BcastDataRTtoRT &&
      D.BcBusState == voBS_RtTransmitDataToRt)
    feed(D, voMT_Data);
}

void bcSendMessageEvent(Gr1553B &D) {
  uint32_t w1 = D.BcTlDesc[1];
  switch (D.BcBusState) {
  case voBS_ReceiveCommand: {
    // The low half of word 1 has the layout of a command word, so the receive command is sent as
    // it stands.
    uint16_t cmd = uint16_t(w1);
    vorn_logDebugFunc(&D,
                      "Sending receive command 0x%.4x [ADDR %d SADDR %d WC %d "
                      "TR %d]",
                      unsigned(cmd), int(cmd >> 11), int((cmd >> 5) & 0x1F),
                      int(cmd & 0x1F), int((cmd >> 10) & 1));
    sendStep(D, voMT_Cmd, &cmd, 1);
    return;
  }
  case voBS_TransmitCommand: {
    uint16_t cmd;
    switch (D.BcTransferType) {
    case voTT_DataRTtoRT:
    case voTT_BcastDataRTtoRT:
      // The transmitting terminal's command is built from the second address and sub-address, the
      // shared word count and the inverted transmit bit. For word 1 = 0x00430824 the receive
      // command is 0x0824 to terminal 1, and this one is 0x1464: terminal 2, transmit, sub-address
      // 3, 4 words.
      cmd = uint16_t(((w1 >> 21) & 0x1F) << 11 | (~w1 & 0x400) |
                     ((w1 >> 16) & 0x1F) << 5 | (w1 & 0x1F));
      break;
    case voTT_DataBCtoRT:
    case voTT_BcastDataBCtoRT:
      vorn_logError(&D, "This transfer should not issue send commands");
      return;
    default:
      cmd = uint16_t(w1);
      break;
    }
    vorn_logDebugFunc(&D,
                      "Sending transmit command 0x%.4x [ADDR %d SADDR %d WC "
                      "%d TR %d]",
                      unsigned(cmd), int(cmd >> 11), int((cmd >> 5) & 0x1F),
                      int(cmd & 0x1F), int((cmd >> 10) & 1));
    sendStep(D, voMT_Cmd, &cmd, 1);
    return;
  }
  case voBS_BcTransmitData: {
    unsigned n = bcDataWords(D);
    uint16_t words[32] = {};
    uint32_t address = D.BcTlDesc[2];
    // After a failed read the zeroed words are sent in full number, so the terminal still gets the
    // length it was told and the transfer can finish.
    if (!dmaRead(D, address, words, n, 1)) {
      vorn_logError(&D, "Failed reading %u words @ 0x%.8x", n, address);
    } else {
      char text[256];
      vorn_logDebugFunc(&D, "Transmitting %u words read @ 0x%.8x: %s", n,
                        address, hexWords(text, words, n));
    }
    sendStep(D, voMT_Data, words, n);
    return;
  }
  default:
    vorn_logError(&D, "Send-Message event in an incorrect bus state");
    return;
  }
}

void bcScheduleEvent(Gr1553B &D) { runScheduler(D); }

} // namespace gr1553b
} // namespace vorn
