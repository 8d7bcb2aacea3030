//===- MilStd1553Bus.cpp - Checking and routing 1553 transfers ------------===//
//
// send acts on the transfer state and the message type in the order the
// steps are written: a state stored before a delivery is what a receiver
// finds when it sends again from within its receive, and the return to
// idle that ends a transfer comes after the last delivery, so the
// controller gets its last receive before busEnteredIdle. A routing that
// finds no device returns to idle at once and the rest of the step still
// runs. Only the idle state looks at the sender.
//
// Terminal addresses outside 0-31 are refused by connect and disconnect
// with an error and change nothing.
//
//===----------------------------------------------------------------------===//

#include "MilStd1553Bus.h"

#include "BusRegistration.h"

#include "vorn/Commands.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Notifications.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Scheduler.h"

#include <cstddef>
#include <cstdlib>

namespace vorn {
namespace bus {
namespace milbus {

// Mode codes 16-31 carry one data word and 0-15 carry none. ModeAwaitingStatus uses this to choose
// between ending the transfer and waiting for data.
bool vorn_mil1553RequiresData(uint16_t mc) { return mc >= 16; }

// Each set bit of the mask is a mode code that must not be broadcast: 0, 2, 16, 18 and 19. For 18,
// 0xd0005 >> 18 is 3, whose low bit refuses it; for 17 the shift gives 6, which allows it. The
// test against 32 comes first because shifting a 32-bit value by 32 or more is undefined.
bool vorn_mil1553BroadCastAllowed(uint16_t mc) {
  return mc >= 32 || !((0xd0005u >> mc) & 1u);
}

namespace {

// Lies outside the terminal addresses, so route can take the controller and the terminals through
// one int parameter.
constexpr int ToController = -1;

MilStd1553Bus *self(void *obj) { return static_cast<MilStd1553Bus *>(obj); }

// A reference with just one half set counts as absent. Callers rely on this before they read
// through Iface.
bool connected(const vorn_Mil1553DevIfaceRef &ref) {
  return ref.Obj && ref.Iface;
}

vorn_Mil1553BusIfaceRef selfRef(MilStd1553Bus *bus) {
  return {&bus->Super, busIface()};
}

// Guards the index into devices; the callers return without touching the bus when it fails.
bool validAddress(MilStd1553Bus *bus, int rt) {
  if (rt >= 0 && rt < TerminalSlots)
    return true;
  vorn_logError(bus, "rt address %d is outside 0-31", rt);
  return false;
}

// The three fields are cleared before the callback, so a controller that starts its next transfer
// from within busEnteredIdle finds an idle bus. lastCmd keeps the old command word.
void resetToIdle(MilStd1553Bus *bus) {
  bus->state = Idle;
  bus->transmitterRT = -1;
  bus->receiverRT = -1;
  if (connected(bus->bc) && bus->bc.Iface->busEnteredIdle) {
    vorn_Mil1553BusIdleInfo info = {0};
    bus->bc.Iface->busEnteredIdle(bus->bc.Obj, &info);
  }
}

// The caller must have checked the reference with connected. A device without a receive function
// simply misses the message.
void deliver(const vorn_Mil1553DevIfaceRef &dev, vorn_Mil1553Msg *msg) {
  if (dev.Iface->receive)
    dev.Iface->receive(dev.Obj, msg);
}

/// Hands msg to the controller (to = -1), every terminal (31) or one.
void route(MilStd1553Bus *bus, void *sender, int to, vorn_Mil1553Msg *msg) {
  // Listeners are told before the message is delivered. A receiver may answer from within its
  // receive, and that nested send would otherwise be announced ahead of the message it answers.
  // Messages that turn out to have no recipient are announced too.
  if (bus->sendNotification > 0)
    vorn_notify(bus->sendNotification, msg);
  if (to == ToController) {
    if (!connected(bus->bc)) {
      vorn_logError(bus, "no bus controller connected while routing message");
      vorn_logError(sender, "I am the sender submitting the message!!!");
      resetToIdle(bus);
      return;
    }
    deliver(bus->bc, msg);
    return;
  }
  // Visits slots 0-30; 31 is the broadcast address itself and so has no terminal of its own. Empty
  // slots are skipped without an error, so a broadcast that reaches nobody does not abandon the
  // transfer.
  if (to == int(VORN_MIL1553_BROADCAST)) {
    for (int rt = 0; rt < int(VORN_MIL1553_BROADCAST); ++rt)
      if (connected(bus->devices[rt]))
        deliver(bus->devices[rt], msg);
    return;
  }
  if (to < 0 || to >= TerminalSlots || !connected(bus->devices[to])) {
    vorn_logError(bus, "msg send to rt %d, which is not connected", to);
    vorn_logError(sender, "I am the sender submitting the message!!!");
    resetToIdle(bus);
    return;
  }
  deliver(bus->devices[to], msg);
}

/// Logs the broken rule and abandons the transfer; the caller then returns
/// without counting.
void protocolError(MilStd1553Bus *bus, void *sender, const char *text) {
  vorn_logError(bus, "%s", text);
  vorn_logError(sender, "I am the sender breaking the rules!!!");
  // The reset also calls busEnteredIdle, which is how a connected controller learns that the
  // transfer has ended.
  resetToIdle(bus);
}

// A message is lost when neither channel can carry it, whether the message's flags or the bus's
// inhibit fields rule the channel out. With NOT_ON_A set and inhibitChB nonzero it is lost; with
// NOT_ON_A alone it still arrives over B.
bool lost(const MilStd1553Bus *bus, const vorn_Mil1553Msg *msg) {
  bool noA = (msg->Flags & VORN_MIL1553_NOT_ON_A) || bus->inhibitChA;
  bool noB = (msg->Flags & VORN_MIL1553_NOT_ON_B) || bus->inhibitChB;
  return noA && noB;
}

/// The first step of a transfer; false after a protocol error.
bool startTransfer(MilStd1553Bus *bus, void *sender, vorn_Mil1553Msg *msg) {
  // Without a connected controller no transfer can start, whoever the sender is.
  if (!connected(bus->bc) || sender != bus->bc.Obj) {
    protocolError(bus, sender, "transaction initiated by non-BC object");
    return false;
  }
  if (msg->MsgType != voMT_Cmd) {
    protocolError(bus, sender, "non-command message while bus is idle");
    return false;
  }
  // Has to come before Data[0] is read below.
  if (!msg->Data || msg->WordCount == 0) {
    protocolError(bus, sender, "command message holds no command word");
    return false;
  }
  uint16_t w = msg->Data[0];
  // Kept for the later steps: the status step of a mode command takes the mode code from it to
  // tell whether data follows.
  bus->lastCmd = w;
  // For example 0x2C02 has address 5 in its top five bits, the transmit bit (0x400) set and
  // subaddress 0, which marks a mode command; its low five bits give mode code 2.
  int rt = int(vorn_mil1553CmdAddress(w));
  bool transmit = vorn_mil1553CmdTransmit(w) != 0;
  if (vorn_mil1553CmdIsModeCode(w)) {
    unsigned mc = vorn_mil1553CmdCountOrCode(w);
    if (rt == int(VORN_MIL1553_BROADCAST) &&
        !vorn_mil1553BroadCastAllowed(uint16_t(mc))) {
      vorn_logError(bus, "mode code 0x%x does not support broadcasts", mc);
      vorn_logError(sender, "I am the sender breaking the rules!!!");
      resetToIdle(bus);
      return false;
    }
    // The terminal answers with its status first. A broadcast gets no status, so the transfer ends
    // as soon as the command is delivered.
    if (transmit) {
      bus->state = ModeAwaitingStatus;
      bus->transmitterRT = int8_t(rt);
      bus->receiverRT = -1;
      route(bus, sender, rt, msg);
      if (rt == int(VORN_MIL1553_BROADCAST))
        resetToIdle(bus);
    } else {
      // The controller sends the data word next, and receiverRT tells that step where to route it.
      // For a broadcast it holds 31, and the transfer ends after the data.
      bus->state = ModeAwaitingBcData;
      bus->transmitterRT = -1;
      bus->receiverRT = int8_t(rt);
      route(bus, sender, rt, msg);
    }
    return true;
  }
  if (transmit) {
    // A transmit command needs one terminal to answer, and address 31 names them all.
    if (rt == int(VORN_MIL1553_BROADCAST)) {
      protocolError(bus, sender, "transmit does not support broadcasts");
      return false;
    }
    // receiverRT stays at -1 to mark the controller as the destination; AwaitingData tests for
    // that.
    bus->state = TransmitCommanded;
    bus->transmitterRT = int8_t(rt);
    bus->receiverRT = -1;
  } else {
    bus->state = ReceiveCommanded;
    bus->transmitterRT = -1;
    bus->receiverRT = int8_t(rt);
  }
  route(bus, sender, rt, msg);
  return true;
}

/// One step of a transfer under way; false after a protocol error.
bool continueTransfer(MilStd1553Bus *bus, void *sender, vorn_Mil1553Msg *msg) {
  uint32_t type = msg->MsgType;
  switch (bus->state) {
  case ReceiveCommanded:
    // A transmit command straight after a receive command sets up a terminal-to-terminal transfer.
    // receiverRT is kept from the first command: receive for 5, then transmit for 3, leaves
    // receiverRT 5 and transmitterRT 3. lastCmd still holds the receive command.
    if (type == voMT_Cmd && msg->Data && msg->WordCount &&
        vorn_mil1553CmdTransmit(msg->Data[0])) {
      int rt = int(vorn_mil1553CmdAddress(msg->Data[0]));
      bus->state = TransmitCommanded;
      bus->transmitterRT = int8_t(rt);
      route(bus, sender, rt, msg);
      return true;
    }
    if (type == voMT_Data) {
      // Stored before the delivery so that the terminal can send its status from within its
      // receive.
      bus->state = AwaitingStatus;
      route(bus, sender, bus->receiverRT, msg);
      // Broadcast data is not answered with a status, so nothing else would end the transfer.
      if (bus->receiverRT == int(VORN_MIL1553_BROADCAST))
        resetToIdle(bus);
      return true;
    }
    protocolError(bus, sender,
                  type == voMT_Cmd ? "receive command after receive command"
                                   : "No data after receive command");
    return false;
  case TransmitCommanded:
    if (type != voMT_Stat) {
      protocolError(bus, sender, "message after transmitt is not status");
      return false;
    }
    // The status goes to the controller even when the data is meant for another terminal.
    bus->state = AwaitingData;
    route(bus, sender, ToController, msg);
    return true;
  case AwaitingStatus:
    if (type != voMT_Stat) {
      protocolError(bus, sender, "message after data is not status");
      return false;
    }
    // While the controller handles this status the bus is not idle yet, so a new command sent from
    // within that receive is a protocol error. The next transfer has to wait for busEnteredIdle.
    route(bus, sender, ToController, msg);
    resetToIdle(bus);
    return true;
  case AwaitingData:
    // One address is still -1 when the controller is an end of the transfer. The terminal's status
    // came before the data, so the data is the last message. With both addresses set, the data
    // goes to the receiving terminal instead.
    if (bus->transmitterRT == -1 || bus->receiverRT == -1) {
      if (type != voMT_Data) {
        protocolError(bus, sender, "Cmd received in data phase");
        return false;
      }
      route(bus, sender, ToController, msg);
      resetToIdle(bus);
      return true;
    }
    if (type != voMT_Data) {
      protocolError(bus, sender, "Message is not data");
      return false;
    }
    route(bus, sender, bus->receiverRT, msg);
    if (bus->receiverRT == int(VORN_MIL1553_BROADCAST))
      resetToIdle(bus);
    else
      bus->state = AwaitingStatus;
    return true;
  case ModeAwaitingBcData:
    if (type != voMT_Data) {
      protocolError(bus, sender, "mode command (receive) expects data from bc");
      return false;
    }
    // Set ahead of the delivery, because the terminal may answer with its status from within its
    // receive.
    bus->state = ModeAwaitingRtStatus;
    route(bus, sender, bus->receiverRT, msg);
    if (bus->receiverRT == int(VORN_MIL1553_BROADCAST))
      resetToIdle(bus);
    return true;
  case ModeAwaitingStatus:
    if (type != voMT_Stat) {
      vorn_logError(bus,
                    "mode command (transmit) expects status response (cmd = "
                    "0x%.4x)",
                    unsigned(bus->lastCmd));
      vorn_logError(sender, "I am the sender breaking the rules!!!");
      resetToIdle(bus);
      return false;
    }
    bus->state = ModeAwaitingRtData;
    route(bus, sender, ToController, msg);
    // Decides by the mode code in lastCmd: 0x2C02 has code 2 and ends here with the status, while
    // 0x2C13 has code 19 and waits for one data word.
    if (!vorn_mil1553RequiresData(
            uint16_t(vorn_mil1553CmdCountOrCode(bus->lastCmd))))
      resetToIdle(bus);
    return true;
  case ModeAwaitingRtData:
    if (type != voMT_Data) {
      protocolError(bus, sender,
                    "after mode command status a data word is expected");
      return false;
    }
    bus->state = ModeAwaitingRtStatus;
    route(bus, sender, ToController, msg);
    resetToIdle(bus);
    return true;
  case ModeAwaitingRtStatus:
    // Reached after a mode command whose data came from the controller; the terminal's status
    // closes the transfer.
    if (type != voMT_Stat) {
      protocolError(bus, sender,
                    "after mc receive data word, status word is expected");
      return false;
    }
    bus->state = ModeAwaitingRtData;
    route(bus, sender, ToController, msg);
    resetToIdle(bus);
    return true;
  default:
    // Only a property write puts another value here.
    protocolError(bus, sender, "bus in an unknown transfer state");
    return false;
  }
}

//===----------------------------------------------------------------------===//
// Mil1553BusIface
//===----------------------------------------------------------------------===//

void connect(void *obj, int rt, vorn_Mil1553DevIfaceRef dev) {
  MilStd1553Bus *bus = self(obj);
  if (!validAddress(bus, rt))
    return;
  // The slot is filled before the callback, so a device that uses the bus from within its connect
  // is already reachable at its address.
  bus->devices[rt] = dev;
  if (dev.Obj && dev.Iface && dev.Iface->connect)
    dev.Iface->connect(dev.Obj, selfRef(bus), rt);
}

void disconnect(void *obj, int rt) {
  MilStd1553Bus *bus = self(obj);
  if (!validAddress(bus, rt))
    return;
  // A copy, because the slot is emptied before the device's disconnect is called. A slot that is
  // already empty is left alone without an error.
  vorn_Mil1553DevIfaceRef former = bus->devices[rt];
  if (!former.Obj && !former.Iface)
    return;
  bus->devices[rt] = vorn_Mil1553DevIfaceRef{nullptr, nullptr};
  vorn_partOnOneThread(&bus->Super, former.Obj);
  if (former.Obj && former.Iface && former.Iface->disconnect)
    former.Iface->disconnect(former.Obj, selfRef(bus), rt);
}

void reportStats(void *obj) {
  MilStd1553Bus *bus = self(obj);
  if (bus->statNotification != 0)
    vorn_notify(bus->statNotification, &bus->stats);
  // Updated after the notification, since listeners work out the difference themselves: with 120
  // words sent and 100 at the last report, they see 20. The logger's onStats reads the payload as
  // two uint64_t values and subtracts the first from the second, so it depends on the layout of
  // WordStats.
  bus->stats.lastReportSentWords = bus->stats.sentWords;
}

void send(void *obj, void *sender, vorn_Mil1553Msg *msg) {
  MilStd1553Bus *bus = self(obj);
  // A lost message leaves the transfer state as it was and is neither announced nor counted, and
  // the sender is not told.
  if (!msg || lost(bus, msg))
    return;
  bool counted = bus->state == Idle ? startTransfer(bus, sender, msg)
                                    : continueTransfer(bus, sender, msg);
  // Steps that broke the protocol add nothing, but a message whose recipient was not connected
  // still counts. WordCount is read after the deliveries, so msg must stay valid until send
  // returns.
  if (counted)
    bus->stats.sentWords += msg->WordCount;
}

void enableSendEvents(void *obj) {
  MilStd1553Bus *bus = self(obj);
  bus->sendNotification =
      vorn_publishNotification("vorn.mil1553Send", &bus->Super);
}

// route announces messages only while the id is above 0, so clearing it is enough;
// enableSendEvents obtains the id again by name.
void disableSendEvents(void *obj) { self(obj)->sendNotification = 0; }

void setBusController(void *obj, vorn_Mil1553DevIfaceRef bc) {
  MilStd1553Bus *bus = self(obj);
  vorn_Mil1553DevIfaceRef former = bus->bc;
  // The former controller is told while it is still in bc. The address -1 in these callbacks
  // stands for the controller's role, where terminals get 0-31.
  if (connected(former) && former.Iface->disconnect)
    former.Iface->disconnect(former.Obj, selfRef(bus), -1);
  bus->bc = bc;
  if (connected(bc) && bc.Iface->connect)
    bc.Iface->connect(bc.Obj, selfRef(bus), -1);
}

// Filled by position, so the order has to follow the fields of vorn_Mil1553BusIface. One table
// serves every bus, which is why each function takes the bus as its first argument.
vorn_Mil1553BusIface BusIface = {connect,          disconnect,
                                 reportStats,      send,
                                 enableSendEvents, disableSendEvents,
                                 setBusController};

//===----------------------------------------------------------------------===//
// Class commands
//===----------------------------------------------------------------------===//

vorn_Mil1553BusIface *ownIface(vorn_Object *obj) {
  // Callers use the result without a null test and rely on registerClasses having added this
  // interface to the class.
  return static_cast<vorn_Mil1553BusIface *>(
      vorn_getInterface(obj, "Mil1553BusIface", 0));
}

// Gives null for a null object as well, so the commands report both cases with the same error.
vorn_Mil1553DevIface *devIface(vorn_Object *dev) {
  return dev ? static_cast<vorn_Mil1553DevIface *>(
                   vorn_getInterface(dev, "Mil1553DevIface", 0))
             : nullptr;
}

int checkedAddress(void *interp, int64_t addr) {
  // Tested in 64 bits, before the commands narrow the address to int: 4294967296 would typically
  // become 0 there and pass for a valid terminal.
  if (addr < 0 || addr >= TerminalSlots)
    return vorn_raiseCmdError(interp, "RT address %lld is outside 0-31",
                              static_cast<long long>(addr));
  return 0;
}

int connectCmd(vorn_Object *obj, void *interp, int argc,
               const vorn_CmdArg *argv) {
  vorn_Object *dev = vorn_classCmdGetOption(argc, argv, "rt")->Obj;
  vorn_Mil1553DevIface *iface = devIface(dev);
  if (!iface)
    return vorn_raiseCmdError(interp,
                              "Device does not implement Mil1553DevIface");
  int64_t addr = vorn_classCmdGetOptionAsInteger(argc, argv, "addr");
  if (checkedAddress(interp, addr) != 0)
    return -1;
  ownIface(obj)->connect(obj, int(addr), {dev, iface});
  return 0;
}

int disconnectCmd(vorn_Object *obj, void *interp, int argc,
                  const vorn_CmdArg *argv) {
  int64_t addr = vorn_classCmdGetOptionAsInteger(argc, argv, "addr");
  if (checkedAddress(interp, addr) != 0)
    return -1;
  // Naming an empty slot is no error; the command succeeds and changes nothing.
  ownIface(obj)->disconnect(obj, int(addr));
  return 0;
}

int setBcCmd(vorn_Object *obj, void *interp, int argc,
             const vorn_CmdArg *argv) {
  vorn_Object *dev = vorn_classCmdGetOption(argc, argv, "bc")->Obj;
  vorn_Mil1553DevIface *iface = devIface(dev);
  // A null object is refused here as well, so this command can replace the controller but not
  // remove it.
  if (!iface)
    return vorn_raiseCmdError(interp,
                              "device does not implement Mil1553DevIface");
  ownIface(obj)->setBusController(obj, {dev, iface});
  return 0;
}

//===----------------------------------------------------------------------===//
// Class
//===----------------------------------------------------------------------===//

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  // The zeroed memory gives empty device references and counters at 0, and it requires Idle to be
  // the zero state. Both terminal addresses start at 0, not -1, but startTransfer sets them before
  // a later step reads them.
  auto *bus = static_cast<MilStd1553Bus *>(calloc(1, sizeof(MilStd1553Bus)));
  if (!bus)
    return nullptr;
  bus->statNotification =
      vorn_publishNotification("vorn.mil1553Stat", &bus->Super);
  // Send notifications are therefore on from the start, without a call to enableSendEvents.
  bus->sendNotification =
      vorn_publishNotification("vorn.mil1553Send", &bus->Super);
  return &bus->Super;
}

void dispose(void *obj) { free(obj); }

} // namespace

vorn_Mil1553BusIface *busIface() { return &BusIface; }

void registerClasses() {
  vorn_Class *cls = vorn_registerClass("MilStd1553Bus", create, dispose);
  if (!cls)
    return;
  vorn_addInterfaceReference(cls, "bc", VORN_OFFSETOF(MilStd1553Bus, bc),
                             "Mil1553DevIface", 1, 0, nullptr, nullptr,
                             "Bus controller.");
  vorn_addInterfaceReference(
      cls, "devices", VORN_OFFSETOF(MilStd1553Bus, devices), "Mil1553DevIface",
      TerminalSlots, 0, nullptr, nullptr, "Remote terminals.");
  // Kind must match the C++ type of the field, because the registration passes on just an offset
  // and cannot check it.
  struct Plain {
    const char *Name;
    size_t Offset;
    vorn_Type Kind;
  };
  const Plain plain[] = {
      {"receiverRT", offsetof(MilStd1553Bus, receiverRT), voTY_I8},
      {"transmitterRT", offsetof(MilStd1553Bus, transmitterRT), voTY_I8},
      {"lastCmd", offsetof(MilStd1553Bus, lastCmd), voTY_U16},
      {"inhibitChA", offsetof(MilStd1553Bus, inhibitChA), voTY_U8},
      {"inhibitChB", offsetof(MilStd1553Bus, inhibitChB), voTY_U8},
      {"stats.lastReportSentWords",
       offsetof(MilStd1553Bus, stats) +
           offsetof(WordStats, lastReportSentWords),
       voTY_U64},
      {"stats.sentWords",
       offsetof(MilStd1553Bus, stats) + offsetof(WordStats, sentWords),
       voTY_U64},
  };
  // The table is local, but the names are string literals and outlive it. Members of stats are
  // given as the sum of two offsets, from the start of the bus object.
  for (const Plain &p : plain)
    vorn_addProperty(cls, p.Name, int(p.Offset), p.Kind, 1, nullptr, nullptr,
                     "");
  // Makes the table available to vorn_getInterface, through which ownIface and the logger's
  // statistics event find it.
  vorn_addInterface(cls, "Mil1553BusIface", "Mil1553BusIface", &BusIface, 0,
                    "");

  // The parameter names here and below have to match the strings that the command handlers look
  // up.
  void *cmd = vorn_createClassCmd(cls, "connect", "Connect device to 1553 bus.",
                                  connectCmd);
  vorn_classCmdAddParam(cmd, "rt", voCOK_Obj, 1, "Connect RT to bus.");
  vorn_classCmdAddParam(cmd, "addr", voCOK_Int, 1, "RT address.");
  cmd = vorn_createClassCmd(cls, "disconnect",
                            "Disconnect device from 1553 bus.", disconnectCmd);
  vorn_classCmdAddParam(cmd, "addr", voCOK_Int, 1, "RT address.");
  cmd = vorn_createClassCmd(cls, "setBC", "Set bus controller for 1553 bus.",
                            setBcCmd);
  vorn_classCmdAddParam(cmd, "bc", voCOK_Obj, 1, "Bus controller object.");
}

} // namespace milbus
} // namespace bus
} // namespace vorn
