//===- MilBusLogger.cpp - CSV, PCAP and PCAPNG captures of a 1553 bus -----===//
//
// The send handler sees every message the bus routes. CSV has one line per
// command word. Classic PCAP has one record per transfer leg: a receive
// transfer gives [command, data...], a transmit transfer [command] and
// [status, data...], so a command with the transmit bit clear waits for its
// data before anything is written. PCAPNG has one packet per message, its
// direction and reception type in the flags word. CSV lines and PCAP
// records are left to the stream's buffer; each PCAPNG block is flushed.
// Multi-byte values are written least significant byte first.
//
// A logger made without a bus listens to every bus that has published the
// notifications; attaching it to a bus drops those subscriptions first, so
// that the chosen bus's traffic is recorded once. The logger remembers what
// it subscribed to on its own: when the bus is disposed the object system
// clears the bus property without the writer, and the subscriptions must
// still go with the logger. The statistics event asks
// the bus for a report each period and is withdrawn when the period is set
// to 0 and when the logger goes.
//
//===----------------------------------------------------------------------===//

#include "MilBusLogger.h"

#include "BusRegistration.h"

#include "vorn/Commands.h"
#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Mil1553Iface.h"
#include "vorn/Notifications.h"
#include "vorn/Objsys.h"
#include "vorn/Pcapng.h"
#include "vorn/Properties.h"
#include "vorn/Time.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vorn {
namespace bus {
namespace milbus {
namespace logger {

namespace {

constexpr const char *SendName = "vorn.mil1553Send";
constexpr const char *StatName = "vorn.mil1553Stat";
constexpr uint16_t LinkType = 147; // the first user-defined link type
constexpr uint32_t PcapSnapLength = 66;
constexpr uint32_t PcapngSnapLength = 64;
constexpr size_t MaxWords = 255; // what WordCount can say

// epb_flags: direction in bits 0-1, reception type in bits 2-4.
constexpr uint32_t Unicast = 1u << 2;
constexpr uint32_t Broadcast = 3u << 2;

MilBusLogger *self(void *obj) { return static_cast<MilBusLogger *>(obj); }

void putLe16(FILE *file, uint16_t v) {
  unsigned char b[2] = {uint8_t(v), uint8_t(v >> 8)};
  fwrite(b, 1, 2, file);
}

void putLe32(FILE *file, uint32_t v) {
  unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16),
                        uint8_t(v >> 24)};
  fwrite(b, 1, 4, file);
}

uint64_t nowNanos(const MilBusLogger *logger) {
  return logger->Super.TimeSource ? vorn_getNanos(logger->Super.TimeSource)
                                  : 0;
}

double nowSecs(const MilBusLogger *logger) {
  return logger->Super.TimeSource ? vorn_getSecs(logger->Super.TimeSource)
                                  : 0.0;
}

//===----------------------------------------------------------------------===//
// Capture file
//===----------------------------------------------------------------------===//

const char *extension(uint32_t format) {
  switch (format) {
  case Csv:
    return ".csv";
  case Pcap:
    return ".pcap";
  default:
    return ".pcapng";
  }
}

void writeHeader(MilBusLogger *logger, const char *busName) {
  FILE *file = logger->file;
  switch (logger->format) {
  case Csv:
    fputs("Time,TR,CMD,RT,SA,IsMC,WCMC\n", file);
    break;
  case Pcap:
    putLe32(file, 0xa1b2c3d4u); // microsecond timestamps
    putLe16(file, 2);
    putLe16(file, 4);
    putLe32(file, 0); // time-zone offset
    putLe32(file, 0); // accuracy
    putLe32(file, PcapSnapLength);
    putLe32(file, LinkType);
    break;
  default:
    pcapng_shb_write(file, "vorn");
    pcapng_idb_write(file, LinkType, PcapngSnapLength, busName, 9);
    break;
  }
  fflush(file);
}

/// Reports on Reporter: the logger, or null while it is being created and
/// has neither name nor log levels yet.
void openCapture(MilBusLogger *logger, void *reporter) {
  const char *busName = vorn_nameForObject(logger->bus);
  if (!busName)
    busName = "";
  std::string path = std::string(busName) + extension(logger->format);
  vorn_logConfigInfo(reporter, "create capture file '%s'", path.c_str());
  logger->file = fopen(path.c_str(), "wb");
  if (!logger->file) {
    vorn_logConfigInfo(reporter, "could not create file '%s'", path.c_str());
    return;
  }
  writeHeader(logger, busName);
}

void closeCapture(MilBusLogger *logger) {
  if (logger->file)
    fclose(logger->file);
  logger->file = nullptr;
}

//===----------------------------------------------------------------------===//
// Handlers
//===----------------------------------------------------------------------===//

void writeCsv(MilBusLogger *logger, const vorn_Mil1553Msg *msg) {
  if (msg->MsgType != voMT_Cmd)
    return;
  uint16_t w = msg->Data[0];
  fprintf(logger->file, "%f,%d,0x%x,%d,%d,%d,%d\n", nowSecs(logger),
          int(vorn_mil1553CmdTransmit(w)), unsigned(w),
          int(vorn_mil1553CmdAddress(w)), int(vorn_mil1553CmdSubaddress(w)),
          vorn_mil1553CmdIsModeCode(w) ? 1 : 0,
          int(vorn_mil1553CmdCountOrCode(w)));
}

void writePcapHeader(MilBusLogger *logger) {
  const PcapRecordHeader &h = logger->pcapHeader;
  putLe32(logger->file, h.Seconds);
  putLe32(logger->file, h.Micros);
  putLe32(logger->file, h.CapturedLength);
  putLe32(logger->file, h.OriginalLength);
}

void writePcap(MilBusLogger *logger, const vorn_Mil1553Msg *msg) {
  PcapRecordHeader &h = logger->pcapHeader;
  if (msg->MsgType == voMT_Cmd) {
    uint16_t w = msg->Data[0];
    uint64_t nanos = nowNanos(logger);
    h.Seconds = uint32_t(nanos / 1000000000u);
    h.Micros = uint32_t(nanos % 1000000000u / 1000u);
    h.CapturedLength = h.OriginalLength = 2;
    logger->transmitFlag = uint8_t(vorn_mil1553CmdTransmit(w));
    logger->lastCmd = w;
    if (logger->transmitFlag) {
      writePcapHeader(logger);
      putLe16(logger->file, w);
    }
  } else if (msg->MsgType == voMT_Data) {
    h.CapturedLength = h.OriginalLength = 2u * msg->WordCount + 2u;
    writePcapHeader(logger);
    putLe16(logger->file,
            logger->transmitFlag ? logger->lastStatus : logger->lastCmd);
    for (unsigned i = 0; i < msg->WordCount; ++i)
      putLe16(logger->file, msg->Data[i]);
  }
}

void writePcapng(MilBusLogger *logger, const vorn_Mil1553Msg *msg) {
  uint32_t flags;
  if (msg->MsgType == voMT_Cmd) {
    uint16_t w = msg->Data[0];
    flags = voPCAP_Outbound |
            (vorn_mil1553CmdAddress(w) == VORN_MIL1553_BROADCAST ? Broadcast
                                                                 : Unicast);
    logger->lastCmd = w;
  } else if (msg->MsgType == voMT_Stat) {
    flags = voPCAP_Inbound | Unicast;
  } else {
    flags = voPCAP_Inbound | Unicast;
    if (!vorn_mil1553CmdTransmit(logger->lastCmd))
      flags += 1; // from the controller: outbound
    if (vorn_mil1553CmdAddress(logger->lastCmd) == VORN_MIL1553_BROADCAST)
      flags += 8; // broadcast
  }
  uint8_t bytes[2 * MaxWords];
  uint32_t length = msg->MsgType == voMT_Cmd ? 2u : 2u * msg->WordCount;
  for (uint32_t i = 0; i < length / 2; ++i) {
    bytes[2 * i] = uint8_t(msg->Data[i]);
    bytes[2 * i + 1] = uint8_t(msg->Data[i] >> 8);
  }
  pcapng_epb_write(logger->file, 0, nowNanos(logger), length, length, bytes,
                   flags);
}

void onSend(void *arg, vorn_Object *, void *info) {
  MilBusLogger *logger = self(arg);
  const auto *msg = static_cast<const vorn_Mil1553Msg *>(info);
  if (!msg || (msg->WordCount && !msg->Data))
    return;
  bool noWords = msg->WordCount == 0;
  if (msg->MsgType == voMT_Stat && !noWords)
    logger->lastStatus = msg->Data[0];
  if (!logger->file || logger->format == Log)
    return;
  if (noWords && msg->MsgType != voMT_Data)
    return; // a command or status without its word
  switch (logger->format) {
  case Csv:
    writeCsv(logger, msg);
    break;
  case Pcap:
    writePcap(logger, msg);
    break;
  default:
    writePcapng(logger, msg);
    break;
  }
}

void onStats(void *, vorn_Object *source, void *info) {
  const auto *counters = static_cast<const uint64_t *>(info);
  if (!counters)
    return;
  vorn_logInfo(source, "sent since last report %lu words",
               static_cast<unsigned long>(counters[1] - counters[0]));
}

void subscribe(MilBusLogger *logger, vorn_Object *source) {
  vorn_subscribeNotification(SendName, source, logger, onSend);
  vorn_subscribeNotification(StatName, source, logger, onStats);
  logger->subscribedTo = source;
  logger->subscribed = true;
}

void unsubscribe(MilBusLogger *logger) {
  if (!logger->subscribed)
    return;
  vorn_Object *source = logger->subscribedTo;
  vorn_unsubscribeNotificationArg(SendName, source, onSend, logger);
  vorn_unsubscribeNotificationArg(StatName, source, onStats, logger);
  logger->subscribedTo = nullptr;
  logger->subscribed = false;
}

void onStatEvent(vorn_Event *ev) {
  MilBusLogger *logger = self(ev->Obj);
  if (!logger->bus)
    return;
  auto *iface = static_cast<vorn_Mil1553BusIface *>(
      vorn_getInterface(logger->bus, "Mil1553BusIface", 0));
  if (iface && iface->reportStats)
    iface->reportStats(logger->bus);
}

void withdrawStatEvent(MilBusLogger *logger) {
  if (vorn_eventIsScheduled(logger->statEvent))
    vorn_eventDeschedule(logger->statEvent);
}

//===----------------------------------------------------------------------===//
// Properties and commands
//===----------------------------------------------------------------------===//

void attach(MilBusLogger *logger, vorn_Object *bus) {
  // Also drops the subscriptions for every bus of a logger made without
  // one, which would otherwise see the new bus's traffic a second time.
  unsubscribe(logger);
  logger->bus = bus;
  closeCapture(logger);
  if (!bus)
    return;
  subscribe(logger, bus);
  if (logger->format != Log)
    openCapture(logger, logger);
}

void writeBus(void *obj, vorn_Propval val, int) {
  attach(self(obj), val.Typ == voTY_Obj ? val.Obj : nullptr);
}

vorn_Propval readBus(void *obj, int) {
  vorn_Propval val = {};
  val.Typ = voTY_Obj;
  val.Obj = self(obj)->bus;
  return val;
}

void writeStatPeriod(void *obj, vorn_Propval val, int) {
  MilBusLogger *logger = self(obj);
  double period = val.Typ == voTY_Double  ? val.d
                  : val.Typ == voTY_Float ? double(val.f)
                                          : 0.0;
  logger->statPeriod = period;
  withdrawStatEvent(logger);
  if (!(period > 0.0) || !std::isfinite(period))
    return;
  vorn_TimeSource *ts = logger->Super.TimeSource;
  if (!ts || ts->Frequency <= 0) {
    vorn_logConfigWarning(logger, "no time source: statistics reports are "
                                  "not scheduled");
    return;
  }
  int64_t cycles = int64_t(vorn_secsToCycles(period, uint64_t(ts->Frequency)));
  vorn_eventPostSecs(ts, logger->statEvent, period, voSE_Cpu);
  vorn_eventSetPeriodCycles(logger->statEvent, cycles > 0 ? cycles : 1);
}

vorn_Propval readStatPeriod(void *obj, int) {
  vorn_Propval val = {};
  val.Typ = voTY_Double;
  val.d = self(obj)->statPeriod;
  return val;
}

int attachCmd(vorn_Object *obj, void *, int argc, const vorn_CmdArg *argv) {
  vorn_writeValueObj(obj, "bus", vorn_classCmdGetOption(argc, argv, "bus")->Obj,
                     0);
  return 0;
}

int detachCmd(vorn_Object *obj, void *, int, const vorn_CmdArg *) {
  vorn_writeValueObj(obj, "bus", nullptr, 0);
  return 0;
}

//===----------------------------------------------------------------------===//
// Class
//===----------------------------------------------------------------------===//

bool formatOf(const char *text, uint32_t *format) {
  static const struct {
    const char *Name;
    Format Value;
  } names[] = {{"csv", Csv}, {"pcap", Pcap}, {"pcapng", Pcapng}, {"log", Log}};
  for (const auto &n : names)
    if (text && strcmp(text, n.Name) == 0) {
      *format = n.Value;
      return true;
    }
  return false;
}

vorn_Object *create(const char *name, int32_t argc,
                    const vorn_CreateArg *args) {
  vorn_logConfigWarning(nullptr,
                        "creating '%s' out of experminenal Mil1553Logger class",
                        name ? name : "");
  auto *logger = static_cast<MilBusLogger *>(calloc(1, sizeof(MilBusLogger)));
  if (!logger)
    return nullptr;
  logger->format = Csv;
  const vorn_Propval *busArg = nullptr;
  for (int32_t i = 0; args && i < argc && args[i].Key; ++i) {
    if (strcmp(args[i].Key, "fmt") == 0 && args[i].Val.Typ == voTY_String)
      formatOf(args[i].Val.String, &logger->format);
    else if (strcmp(args[i].Key, "bus") == 0)
      busArg = &args[i].Val;
  }
  vorn_Object *bus = nullptr;
  if (busArg && busArg->Typ == voTY_Obj) {
    bus = busArg->Obj;
  } else if (busArg && busArg->Typ == voTY_String) {
    bus = vorn_objectForName(busArg->String);
    if (!bus) {
      vorn_logConfigError(nullptr, "Could not find bus object with name %s",
                          busArg->String ? busArg->String : "");
      free(logger);
      return nullptr;
    }
  }
  logger->bus = bus;
  if (bus && logger->format != Log)
    openCapture(logger, nullptr);
  subscribe(logger, bus);
  logger->statEvent = vorn_eventPublish("statEvent", logger, onStatEvent);
  return &logger->Super;
}

void dispose(void *obj) {
  MilBusLogger *logger = self(obj);
  unsubscribe(logger);
  withdrawStatEvent(logger);
  closeCapture(logger);
  free(logger);
}

} // namespace

void registerClasses() {
  vorn_Class *cls = vorn_registerClass("MilStd1553BusLogger", create, dispose);
  if (!cls)
    return;
  // "new" belongs to the class object, whose class is the meta class.
  void *newCmd = vorn_classGetCmd(cls, "new");
  if (!newCmd)
    newCmd = vorn_classGetCmd(cls->Super.Class, "new");
  if (!newCmd) {
    vorn_logError(nullptr, "MilStd1553BusLogger: the class has no new command");
    return;
  }
  vorn_classCmdAddParam(newCmd, "fmt", voCOK_String, 1,
                        "Format (csv|pcap|pcapng|log).");
  // By name, so that a name that is no object reaches the constructor,
  // which refuses it and fails the command.
  vorn_classCmdAddParam(
      newCmd, "bus", voCOK_String, 0,
      "Bus object to attach to (see also attach/detach commands).");
  vorn_addProperty(cls, "bus", VORN_OFFSETOF(MilBusLogger, bus), voTY_Obj, 1,
                   writeBus, readBus, "Bus object to monitor.");
  vorn_addProperty(
      cls, "statPeriod", VORN_OFFSETOF(MilBusLogger, statPeriod), voTY_Double,
      1, writeStatPeriod, readStatPeriod,
      "Statistics report period in seconds, set to positive enables reports.");
  void *cmd =
      vorn_createClassCmd(cls, "attach", "Attach to bus.", attachCmd);
  vorn_classCmdAddParam(cmd, "bus", voCOK_Obj, 1, "Bus object to attach to.");
  vorn_createClassCmd(cls, "detach", "Detach from bus.", detachCmd);
}

} // namespace logger
} // namespace milbus
} // namespace bus
} // namespace vorn
