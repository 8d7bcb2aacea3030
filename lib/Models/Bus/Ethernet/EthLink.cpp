//===- EthLink.cpp - A shared Ethernet medium routing by address ----------===//
//
// The class EthernetLink: its interfaces "EthernetIface" and
// "LinkDelayIface", its statistics and its class commands (connect,
// disconnect, up, down, enableCapture, add-delay, inject, plink).
//
// Capture time stamps come from the link's time source; a link that has
// none stamps its frames 0.
//
//===----------------------------------------------------------------------===//

#include "Ethernet/EthLink.h"

#include "BusRegistration.h"
#include "Ethernet/EthDelayObject.h"
#include "Ethernet/EthFrameCheck.h"
#include "Ethernet/MacText.h"

#include "vorn/Buffer.h"
#include "vorn/Commands.h"
#include "vorn/EthDelayIface.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Scheduler.h"
#include "vorn/Notifications.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Support/OutStream.h"
#include "vorn/Time.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vorn {
namespace bus {
namespace ethernet {

namespace {

// Models a shared medium that hands a sent frame to the PHYs its destination address selects.
// Devices reach it through the LinkIface table: connect introduces a PHY to the link, addMAC fills
// MacTable and setPromiscuous fills Promiscuous, and send reads both to choose the receivers. send
// also records the frame if a capture is open, raises a notification and updates the counters. A
// delay is added by replacing a table entry with a delay object that forwards to the old entry, so
// send needs no special case for it.
constexpr const char *ClassName = "EthernetLink";
constexpr uint16_t VlanTag = 0x8100;
// Two 6-byte addresses and a 2-byte type make 14 bytes, and a VLAN tag adds 4 to give 18. With the
// smallest payload and the check sequence an untagged frame has 14 + 46 + 4 = 64 bytes.
constexpr size_t HeaderLength = 14;
constexpr size_t TaggedHeaderLength = 18;
constexpr size_t MinimumPayload = 46;
constexpr size_t FrameCheckLength = 4;

// Super must stay the first member: create returns its address and self casts it back. create
// allocates the list, the table and the capture and dispose frees them, so between the two the
// three pointers are set and are used without null checks.
struct EthernetLink {
  vorn_Object Super;
  uint64_t BytesSent = 0;
  uint64_t BytesSentInLastReport = 0;
  uint64_t BitRate = 0;
  uint64_t FramesSent = 0;
  int64_t StatNotification = 0;
  int64_t SendNotification = 0;
  std::vector<vorn_PHYIfaceRef> *Promiscuous = nullptr;
  std::unordered_map<uint64_t, vorn_PHYIfaceRef> *MacTable = nullptr;
  EthCapture *Capture = nullptr;
};

EthernetLink *self(void *Obj) { return static_cast<EthernetLink *>(Obj); }

const char *nameOf(const vorn_Object *Obj) {
  const char *name = Obj ? vorn_nameForObject(Obj) : nullptr;
  return name ? name : "";
}

// Declared ahead because LinkIface needs the functions' addresses, while connect and disconnect in
// turn need LinkIface through referenceTo.
void connect(void *Obj, vorn_PHYIfaceRef Phy);
void disconnect(void *Obj, vorn_PHYIfaceRef Phy);
void addMAC(void *Obj, vorn_PHYIfaceRef Phy, uint64_t Mac);
void removeMAC(void *Obj, vorn_PHYIfaceRef Phy, uint64_t Mac);
void setPromiscuous(void *Obj, vorn_PHYIfaceRef Phy, int Enable);
uint32_t autoNegotiate(void *Obj, uint32_t Capabilities);
int send(void *Obj, vorn_EthFrame *Frame);
void addDelay(vorn_Object *Link, vorn_Object *Device, vorn_Object *DelayObject,
              double Seconds);

EthernetIface LinkIface = {connect,        disconnect,    addMAC, removeMAC,
                           setPromiscuous, autoNegotiate, send};
vorn_EthDelayIface DelayIface = {addDelay};

vorn_EthernetIfaceRef referenceTo(EthernetLink *Link) {
  return {&Link->Super, &LinkIface};
}

void connect(void *Obj, vorn_PHYIfaceRef Phy) {
  if (!isPHYIface(Phy))
    return;
  // The PHY learns its link before it is brought up, so its up can already use the link;
  // disconnect undoes the two steps in reverse. No address is entered here: unicast routing to the
  // PHY starts with addMAC.
  Phy.Iface->connected(Phy.Obj, referenceTo(self(Obj)));
  Phy.Iface->up(Phy.Obj);
}

void disconnect(void *Obj, vorn_PHYIfaceRef Phy) {
  if (!isPHYIface(Phy))
    return;
  // The PHY leaves the list before its callbacks run, so a frame sent from inside down no longer
  // reaches it as a promiscuous listener.
  std::vector<vorn_PHYIfaceRef> &list = *self(Obj)->Promiscuous;
  list.erase(std::remove(list.begin(), list.end(), Phy), list.end());
  Phy.Iface->down(Phy.Obj);
  Phy.Iface->disconnected(Phy.Obj, referenceTo(self(Obj)));
}

// An address has one owner, and a later call for the same address replaces it. One PHY may own
// several addresses.
void addMAC(void *Obj, vorn_PHYIfaceRef Phy, uint64_t Mac) {
  (*self(Obj)->MacTable)[Mac] = Phy;
  vorn_logInfo(Obj, "add mac %.12lx", static_cast<unsigned long>(Mac));
}

void removeMAC(void *Obj, vorn_PHYIfaceRef, uint64_t Mac) {
  self(Obj)->MacTable->erase(Mac);
}

void setPromiscuous(void *Obj, vorn_PHYIfaceRef Phy, int Enable) {
  std::vector<vorn_PHYIfaceRef> &list = *self(Obj)->Promiscuous;
  if (Enable)
    list.push_back(Phy);
  else
    list.erase(std::remove(list.begin(), list.end(), Phy), list.end());
}

/// The table's entries, in its walk order.
std::vector<std::pair<uint64_t, vorn_PHYIfaceRef>>
tableEntries(const EthernetLink *Link) {
  // The result is a copy, so callers can run device callbacks while they loop: a callback that
  // calls addMAC or removeMAC changes the real table and could invalidate iterators into it. The
  // order is that of the hash table, not of the addresses.
  return {Link->MacTable->begin(), Link->MacTable->end()};
}

uint32_t autoNegotiate(void *Obj, uint32_t Capabilities) {
  // Each answer narrows the set left by the ones before: an offer of 0x7 with answers 0x6 and 0x3
  // ends as 0x7 & 0x6 & 0x3 = 0x2. The outcome is final only after the last answer, hence the
  // second pass to announce it. A PHY with several addresses is asked once for each, and an empty
  // table returns the offer unchanged.
  uint32_t agreed = Capabilities;
  auto entries = tableEntries(self(Obj));
  for (const auto &entry : entries)
    if (entry.second.Iface && entry.second.Iface->autoNegotiate)
      agreed &= entry.second.Iface->autoNegotiate(entry.second.Obj, agreed);
  for (const auto &entry : entries)
    if (entry.second.Iface && entry.second.Iface->autoNegotiateDone)
      entry.second.Iface->autoNegotiateDone(entry.second.Obj, agreed);
  return agreed;
}

// The first byte on the wire ends up highest: 02:00:00:00:00:01 becomes 0x020000000001. Keys in
// MacTable must have this form, or send will not find them.
uint64_t readMac(const uint8_t *Bytes) {
  uint64_t mac = 0;
  for (int i = 0; i < 6; ++i)
    mac = (mac << 8) | Bytes[i];
  return mac;
}

uint16_t readBigEndian16(const uint8_t *Bytes) {
  return uint16_t(Bytes[0] << 8 | Bytes[1]);
}

/// The name the routing trace gives an EtherType; others print as numbers.
const char *etherTypeName(uint16_t Type, char (&Number)[8]) {
  switch (Type) {
  case 0x0800:
    return "IPv4";
  case 0x0806:
    return "ARP";
  case 0x0842:
    return "Wake-On-LAN";
  case 0x22EA:
    return "SRP";
  case 0x8035:
    return "RARP";
  case 0x8100:
    return "802.1Q";
  case 0x86DD:
    return "IPv6";
  case 0x88F7:
    return "PTP";
  case 0x891D:
    return "TTE/Ctrl";
  default:
    // The caller supplies the buffer because the returned pointer may point into it. The largest
    // value, 65535, takes five digits and a terminator, so 6 of the 8 bytes.
    std::snprintf(Number, sizeof(Number), "%u", unsigned(Type));
    return Number;
  }
}

int deliver(vorn_PHYIfaceRef Phy, vorn_EthFrame *Frame) {
  // A reference without a table or a receive function counts as not delivered. Otherwise the
  // result is 1, whatever receive itself returns.
  if (!Phy.Iface || !Phy.Iface->receive)
    return 0;
  Phy.Iface->receive(Phy.Obj, Frame);
  return 1;
}

// Receivers run inside this call, and one that answers from its receive enters send again before
// the first call has finished. Loops over receivers therefore work on copies. The result is
// nonzero when a promiscuous PHY or the owner of a unicast address took the frame.
int send(void *Obj, vorn_EthFrame *Frame) {
  EthernetLink *link = self(Obj);
  const uint8_t *bytes = vorn_buffReadableData(&Frame->Data);
  uint32_t len = vorn_buffLen(&Frame->Data);
  // The addresses and the type in bytes 0 to 13 are read below without further checks. A shorter
  // frame is neither captured nor counted.
  if (len < HeaderLength) {
    vorn_logError(Obj, "Frame of %u bytes has no Ethernet header, dropping",
                  unsigned(len));
    return 0;
  }
  uint64_t destination = readMac(bytes);
  uint16_t type = readBigEndian16(bytes + 12);
  // In a tagged frame bytes 12 and 13 hold 0x8100 and the inner type follows at byte 16, so 18
  // bytes are needed to read it. A tagged frame of 14 to 17 bytes keeps 0x8100 and is traced as
  // 802.1Q. The type affects the trace only, not the routing.
  if (type == VlanTag && len >= TaggedHeaderLength)
    type = readBigEndian16(bytes + 16);
  char number[8];
  vorn_logTrace(Obj, "Routing %s frame to %.2x:%.2x:%.2x:%.2x:%.2x:%.2x",
                etherTypeName(type, number), bytes[0], bytes[1], bytes[2],
                bytes[3], bytes[4], bytes[5]);

  // Recorded before delivery, so a reply sent from inside a receiver follows its request in the
  // capture.
  if (link->Capture->isOpen()) {
    uint64_t now =
        link->Super.TimeSource ? vorn_getNanos(link->Super.TimeSource) : 0;
    link->Capture->write(now, bytes, len);
  }

  int result = 0;
  if (destination == EthBroadcastMAC) {
    // The sender is recognised by the source address in the frame, and the entry for that address
    // is skipped.
    uint64_t source = readMac(bytes + 6);
    for (const auto &entry : tableEntries(link))
      if (entry.first != source)
        deliver(entry.second, Frame);
  } else {
    // List and owner are both copied before the first delivery. A receiver that calls
    // setPromiscuous or removeMAC could otherwise invalidate the loop or the found iterator.
    std::vector<vorn_PHYIfaceRef> promiscuous = *link->Promiscuous;
    vorn_PHYIfaceRef owner = {nullptr, nullptr};
    auto found = link->MacTable->find(destination);
    if (found != link->MacTable->end())
      owner = found->second;
    for (const vorn_PHYIfaceRef &phy : promiscuous)
      result |= deliver(phy, Frame);
    // An owner that also listens promiscuously has had the frame already and must not get it
    // twice. For an unknown destination owner stays null, and only promiscuous PHYs see the frame.
    if (owner.Obj &&
        std::find(promiscuous.begin(), promiscuous.end(), owner) ==
            promiscuous.end())
      result |= deliver(owner, Frame);
  }

  vorn_notify(link->SendNotification, Frame);
  // Counted even when no PHY took the frame. len is the whole buffer, header included.
  link->BytesSent += len;
  link->FramesSent += 1;
  return result;
}

/// Routes the table entry of \p Mac through \p DelayObject; false when the
/// object cannot stand in front of it.
bool routeThroughDelay(EthernetLink *Link, uint64_t Mac,
                       vorn_Object *DelayObject, double Seconds) {
  // Indexing would create an empty entry for an unknown address, so callers pass one that is in
  // the table. The old reference goes to the delay object before it is overwritten, since
  // otherwise the way to the real PHY would be lost.
  vorn_PHYIfaceRef &entry = (*Link->MacTable)[Mac];
  vorn_PHYIfaceRef delayed = connectDelayObject(DelayObject, entry, Seconds);
  if (!delayed.Obj)
    return false;
  entry = delayed;
  return true;
}

void addDelay(vorn_Object *Link, vorn_Object *Device, vorn_Object *DelayObject,
              double Seconds) {
  EthernetLink *link = self(Link);
  // The table is keyed by address, so finding a device means walking the entries. The match is on
  // the object, and a rerouted entry names the delay object instead of the device.
  for (const auto &entry : tableEntries(link)) {
    if (entry.second.Obj != Device)
      continue;
    if (!isEthDelayObject(DelayObject))
      vorn_logError(Link, "'%s' is not an EthDelayObject",
                    nameOf(DelayObject));
    else
      routeThroughDelay(link, entry.first, DelayObject, Seconds);
    return;
  }
  vorn_logError(Link, "Device was not found in the routing table");
}

// --- Class commands ----------------------------------------------------

/// The PHY reference given as \p Name, or null members after raising the
/// command error.
vorn_PHYIfaceRef phyArg(void *Interp, int Argc, const vorn_CmdArg *Argv,
                        const char *Name) {
  const vorn_CmdArg *arg = vorn_classCmdGetOption(Argc, Argv, Name);
  vorn_PHYIfaceRef phy = {nullptr, nullptr};
  // The cast proves nothing about the table behind the pointer; isPHYIface checks the interface
  // type before a caller may use it.
  if (arg && arg->Type == voCOK_Iface)
    phy = {arg->Iface.Obj, static_cast<PHYIface *>(arg->Iface.Iface)};
  if (!isPHYIface(phy)) {
    vorn_raiseCmdError(Interp, "'%s' is not a PHYIface",
                       arg && arg->Type == voCOK_Iface
                           ? nameOf(arg->Iface.Obj)
                           : "");
    return {nullptr, nullptr};
  }
  return phy;
}

const char *textOption(int Argc, const vorn_CmdArg *Argv, const char *Name) {
  const vorn_CmdArg *arg = vorn_classCmdGetOption(Argc, Argv, Name);
  if (!arg || (arg->Type != voCOK_String && arg->Type != voCOK_Path))
    return nullptr;
  return arg->String;
}

int connectCmd(vorn_Object *Obj, void *Interp, int Argc,
               const vorn_CmdArg *Argv) {
  vorn_PHYIfaceRef phy = phyArg(Interp, Argc, Argv, "device");
  // phyArg has already raised the command error, so only the failure code is left to return.
  if (!phy.Obj)
    return -1;
  return linkConnect(Obj, phy) ? 0 : -1;
}

int disconnectCmd(vorn_Object *Obj, void *Interp, int Argc,
                  const vorn_CmdArg *Argv) {
  vorn_PHYIfaceRef phy = phyArg(Interp, Argc, Argv, "device");
  if (!phy.Obj)
    return -1;
  linkDisconnect(Obj, phy);
  return 0;
}

int upCmd(vorn_Object *, void *Interp, int Argc, const vorn_CmdArg *Argv) {
  vorn_PHYIfaceRef phy = phyArg(Interp, Argc, Argv, "device");
  if (!phy.Obj)
    return -1;
  phy.Iface->up(phy.Obj);
  return 0;
}

int downCmd(vorn_Object *, void *Interp, int Argc, const vorn_CmdArg *Argv) {
  vorn_PHYIfaceRef phy = phyArg(Interp, Argc, Argv, "device");
  if (!phy.Obj)
    return -1;
  phy.Iface->down(phy.Obj);
  return 0;
}

int enableCaptureCmd(vorn_Object *Obj, void *Interp, int Argc,
                     const vorn_CmdArg *Argv) {
  const char *file = textOption(Argc, Argv, "file");
  const vorn_CmdArg *pipe = vorn_classCmdGetOption(Argc, Argv, "named-pipe");
  std::string path = file ? file : "";
  // A missing or zero named-pipe option selects a plain file.
  EthCapture::OpenResult result =
      linkEnableCapture(Obj, path, pipe && pipe->Integer != 0);
  if (result != EthCapture::OpenResult::Opened)
    return vorn_raiseCmdError(Interp, "%s",
                              EthCapture::describe(result, path).c_str());
  return 0;
}

int addDelayCmd(vorn_Object *Obj, void *Interp, int Argc,
                const vorn_CmdArg *Argv) {
  const vorn_CmdArg *delayArg =
      vorn_classCmdGetOption(Argc, Argv, "delay-object");
  const vorn_CmdArg *secondsArg = vorn_classCmdGetOption(Argc, Argv, "seconds");
  const char *macText = textOption(Argc, Argv, "mac");
  vorn_Object *delayObject =
      delayArg && delayArg->Type == voCOK_Obj ? delayArg->Obj : nullptr;
  double seconds = 0.0;
  // An integer such as 2 is accepted as 2.0 seconds. Without the option the delay stays 0.
  if (secondsArg && secondsArg->Type == voCOK_Double)
    seconds = secondsArg->Real;
  else if (secondsArg && secondsArg->Type == voCOK_Int)
    seconds = double(secondsArg->Integer);
  if (!macText)
    macText = "";
  if (!hasMacTextLength(macText))
    return vorn_raiseCmdError(Interp, "MAC is not valid");
  // An address needs 48 bits, which leaves the negative values of the signed result free to report
  // a bad digit.
  int64_t mac = calculateMAC(macText);
  if (mac < 0)
    return vorn_raiseCmdError(Interp, "MAC contains non-hex characters");
  EthernetLink *link = self(Obj);
  // Checked here because routeThroughDelay would otherwise add an entry for the unknown address.
  if (link->MacTable->find(uint64_t(mac)) == link->MacTable->end())
    return vorn_raiseCmdError(Interp,
                              "Given MAC is not found in the routing table");
  if (!isEthDelayObject(delayObject))
    return vorn_raiseCmdError(Interp, "'%s' is not an EthDelayObject",
                              nameOf(delayObject));
  routeThroughDelay(link, uint64_t(mac), delayObject, seconds);
  return 0;
}

/// The payload bytes of a hexadecimal text: empty for an odd or zero length
/// or for any pair that does not convert completely.
std::vector<uint8_t> payloadFromHex(const char *Text) {
  std::vector<uint8_t> payload;
  size_t len = Text ? std::strlen(Text) : 0;
  if (len == 0 || len % 2 != 0)
    return payload;
  // The text 0a1b gives the bytes 0x0A and 0x1B. A bad pair discards the bytes read so far, so the
  // caller gets the whole text or nothing.
  for (size_t k = 0; k < len / 2; ++k) {
    uint64_t byte = 0;
    if (!readHexNumber(Text + 2 * k, 2, byte))
      return {};
    payload.push_back(uint8_t(byte));
  }
  return payload;
}

int injectCmd(vorn_Object *Obj, void *Interp, int Argc,
              const vorn_CmdArg *Argv) {
  const char *sourceText = textOption(Argc, Argv, "source");
  const char *destinationText = textOption(Argc, Argv, "destination");
  if (!hasMacTextLength(sourceText))
    return vorn_raiseCmdError(Interp, "Source MAC is not valid");
  if (!hasMacTextLength(destinationText))
    return vorn_raiseCmdError(Interp, "Destination MAC is not valid");
  int64_t source = calculateMAC(sourceText);
  if (source < 0)
    return vorn_raiseCmdError(Interp, "Source MAC contains non-hex characters");
  int64_t destination = calculateMAC(destinationText);
  if (destination < 0)
    return vorn_raiseCmdError(Interp,
                              "Destination MAC contains non-hex characters");

  std::vector<uint8_t> payload = payloadFromHex(textOption(Argc, Argv, "data"));
  // An empty payload, including one from a text that did not convert, is padded too. A payload of
  // 10 bytes gets 36 zero bytes.
  if (payload.size() < MinimumPayload) {
    vorn_printDiagnosticWarning(
        nullptr, 0, 0,
        "Payload size %d < 46 bytes, will pad to minimum frame length.\n",
        int(payload.size()));
    payload.resize(MinimumPayload, 0);
  }
  vorn_printf("Injecting data %.12lx %.12lx\n",
              static_cast<unsigned long>(destination),
              static_cast<unsigned long>(source));

  uint32_t len = uint32_t(payload.size() + HeaderLength + FrameCheckLength);
  vorn_EthFrame frame;
  std::memset(&frame, 0, sizeof(frame));
  frame.Data = vorn_buffCreate(len);
  uint8_t *bytes = vorn_buffWritableData(&frame.Data);
  for (int i = 0; i < 6; ++i) {
    // The highest byte goes first, with shifts from 40 down to 0, which is the order readMac
    // expects in send.
    bytes[i] = uint8_t(uint64_t(destination) >> (40 - 8 * i));
    bytes[6 + i] = uint8_t(uint64_t(source) >> (40 - 8 * i));
  }
  // These two bytes carry the payload length in place of an EtherType: 46 is stored as 00 2E, and
  // the routing trace then shows the number 46.
  bytes[12] = uint8_t(payload.size() >> 8);
  bytes[13] = uint8_t(payload.size());
  std::memcpy(bytes + HeaderLength, payload.data(), payload.size());
  // Has to come after the header and the payload are in place, because the check sequence covers
  // both.
  writeFrameCheckSequence(bytes, len);
  // The frame takes the normal route, so it is captured and counted like a device's own. The
  // buffer still belongs to this function and is released once send returns.
  send(Obj, &frame);
  vorn_buffDispose(&frame.Data);
  return 0;
}

int plinkCmd(vorn_Object *Obj, void *, int, const vorn_CmdArg *) {
  EthernetLink *link = self(Obj);
  vorn_printf("Promiscuous Devices:\n");
  for (const vorn_PHYIfaceRef &phy : *link->Promiscuous)
    vorn_printf("\t%s\n", nameOf(phy.Obj));
  vorn_printf("Routing Info:\n");
  // A delayed address is listed with the name of its delay object, as that is what the table
  // holds.
  for (const auto &entry : tableEntries(link)) {
    uint64_t mac = entry.first;
    vorn_printf("\t%.2x:%.2x:%.2x:%.2x:%.2x:%.2x (%.12lx) -> %s\n",
                unsigned(mac >> 40 & 0xFF), unsigned(mac >> 32 & 0xFF),
                unsigned(mac >> 24 & 0xFF), unsigned(mac >> 16 & 0xFF),
                unsigned(mac >> 8 & 0xFF), unsigned(mac & 0xFF),
                static_cast<unsigned long>(mac), nameOf(entry.second.Obj));
  }
  return 0;
}

// --- Life cycle ----------------------------------------------------------

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  // The parentheses matter: they zero Super, which has no initialiser of its own.
  EthernetLink *link = new EthernetLink();
  link->Promiscuous = new std::vector<vorn_PHYIfaceRef>();
  link->MacTable = new std::unordered_map<uint64_t, vorn_PHYIfaceRef>();
  link->MacTable->max_load_factor(1.0f);
  link->Capture = new EthCapture();
  link->StatNotification = vorn_publishNotification("vorn.ethStat", &link->Super);
  link->SendNotification = vorn_publishNotification("vorn.ethSend", &link->Super);
  return &link->Super;
}

void dispose(void *Obj) {
  EthernetLink *link = self(Obj);
  // Deleting the capture also closes a stream that is still open.
  delete link->Capture;
  delete link->MacTable;
  delete link->Promiscuous;
  delete link;
}

void *classCommand(vorn_Class *Cls, const char *Name, const char *Doc,
                   vorn_ClassCommandFunc Func) {
  return vorn_createClassCmd(Cls, Name, Doc, Func);
}

} // namespace

bool isPHYIface(const vorn_PHYIfaceRef &Ref) {
  if (!Ref.Obj || !Ref.Iface)
    return false;
  // The interface's type name decides, so a table of another kind is refused even though both
  // pointers are set.
  const char *type = vorn_typenameForInterface(Ref.Obj, Ref.Iface);
  return type && std::strcmp(type, PHYIfaceType) == 0;
}

bool isEthernetLink(vorn_Object *Obj) {
  return Obj && std::strcmp(vorn_nameForClass(vorn_classForObject(Obj)),
                            ClassName) == 0;
}

bool linkConnect(vorn_Object *Link, vorn_PHYIfaceRef Phy) {
  // The join comes before any callback, so when it fails the PHY has not been told of the link.
  if (!isPHYIface(Phy) || !vorn_joinOnOneThread(Link, Phy.Obj))
    return false;
  connect(Link, Phy);
  return true;
}

void linkDisconnect(vorn_Object *Link, vorn_PHYIfaceRef Phy) {
  vorn_partOnOneThread(Link, Phy.Obj);
  disconnect(Link, Phy);
}

EthCapture::OpenResult linkEnableCapture(vorn_Object *Link,
                                         const std::string &Path,
                                         bool NamedPipe) {
  return self(Link)->Capture->open(Path, NamedPipe, nameOf(Link));
}

void registerEthLink() {
  vorn_Class *cls = vorn_registerClass(ClassName, create, dispose);
  if (!cls)
    return;
  // Properties are bound by byte offset, so the declared type must match the field: the four
  // voTY_U64 ones are uint64_t.
  vorn_addProperty(cls, "bytesSent", VORN_OFFSETOF(EthernetLink, BytesSent),
                   voTY_U64, 1, nullptr, nullptr, "Total bytes sent on link");
  vorn_addProperty(cls, "bytesSentInLastReport",
                   VORN_OFFSETOF(EthernetLink, BytesSentInLastReport), voTY_U64,
                   1, nullptr, nullptr, "Last reported data");
  vorn_addProperty(cls, "bitRate", VORN_OFFSETOF(EthernetLink, BitRate),
                   voTY_U64, 1, nullptr, nullptr, "Bit rate in bit/s");
  vorn_addProperty(cls, "framesSent", VORN_OFFSETOF(EthernetLink, FramesSent),
                   voTY_U64, 1, nullptr, nullptr, "Number of frames sent");
  vorn_addInterface(cls, "EthernetIface", "vorn::EthernetIface", &LinkIface, 0,
                    "");

  // Options with Required set to 0, here named-pipe and seconds, may be absent, and their handlers
  // test for a null argument.
  struct Param {
    const char *Name;
    vorn_CmdOptionKind Kind;
    int Required;
    const char *Doc;
  };
  auto command = [cls](const char *Name, const char *Doc,
                       vorn_ClassCommandFunc Func,
                       std::initializer_list<Param> Params) {
    void *cmd = classCommand(cls, Name, Doc, Func);
    for (const Param &p : Params)
      vorn_classCmdAddParam(cmd, p.Name, p.Kind, p.Required, p.Doc);
  };
  command("connect", "Connect device to ethernet link", connectCmd,
          {{"device", voCOK_Iface, 1, "Device to connect"}});
  command("disconnect", "Disconnect device from ethernet link", disconnectCmd,
          {{"device", voCOK_Iface, 1, "Device to connect"}});
  command("up", "Bring link up", upCmd,
          {{"device", voCOK_Iface, 1, "Device to take up"}});
  command("down", "Bring link down", downCmd,
          {{"device", voCOK_Iface, 1, "Device to take down"}});
  command("enableCapture", "Enable capture to PCAPNG file", enableCaptureCmd,
          {{"file", voCOK_Path, 1, "Name of capure file."},
           {"named-pipe", voCOK_Int, 0,
            "Capture to named pipe for wireshark live capture."}});
  command("add-delay", "Add delay for a device with given MAC", addDelayCmd,
          {{"delay-object", voCOK_Obj, 1, "Delay object to connect"},
           {"seconds", voCOK_Double, 0, "Delay value in seconds"},
           {"mac", voCOK_String, 1, "Mac of the device to delay"}});
  vorn_addInterface(cls, "LinkDelayIface", "vorn::EthDelayIface", &DelayIface,
                    0, "");
  command("inject", "Inject frame with given paramteres MAC", injectCmd,
          {{"source", voCOK_String, 1, "Source MAC"},
           {"destination", voCOK_String, 1, "Destination MAC"},
           {"data", voCOK_String, 1, "Data in HEX"}});
  command("plink", "Print link info", plinkCmd, {});
}

} // namespace ethernet
} // namespace bus
} // namespace vorn
