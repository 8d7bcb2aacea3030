//===- TarvoTimeServer.cpp - Simulated time sent as UDP datagrams ---------===//
//
// One event, "ping", is posted one period ahead whenever the object is
// enabled or its period changes (a pending one is descheduled first, so at
// most one is pending) and reposts itself after each datagram. It is only
// posted while the object has a time source and a positive period: a period
// of 0 would repost forever at one simulated moment. Without a connected
// host the event keeps its rhythm and sends nothing.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/TarvoTimeServer.h"

#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Propval.h"
#include "vorn/Support/Sockets.h"
#include "vorn/Time.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

namespace {

constexpr uint16_t DefaultPort = 4765;
constexpr uint8_t MaxTimeBytes = 4;

struct TarvoTimeServer {
  vorn_Object Super;
  double Period;
  int64_t PingEvent;
  uint8_t CoarseTimeBytes;
  uint8_t FineTimeBytes;
  uint8_t Datagram[10];
  uint8_t Enabled;
  vorn::UDPSocket *Socket;
};

TarvoTimeServer *asServer(void *obj) {
  return static_cast<TarvoTimeServer *>(obj);
}

void closeSocket(TarvoTimeServer *server) {
  delete server->Socket;
  server->Socket = nullptr;
}

void schedule(TarvoTimeServer *server) {
  vorn_eventDeschedule(server->PingEvent);
  if (!server->Enabled)
    return;
  if (!server->Super.TimeSource) {
    vorn_logWarning(server, "no time source: time datagrams start when one "
                            "is set");
    return;
  }
  if (!(server->Period > 0.0) || !std::isfinite(server->Period)) {
    vorn_logError(server,
                  "period %g refused: time datagrams need a positive "
                  "period",
                  server->Period);
    return;
  }
  vorn_eventPostSecs(server->Super.TimeSource, server->PingEvent,
                     server->Period, voSE_Cpu);
}

void pingEvent(vorn_Event *event) {
  TarvoTimeServer *server = asServer(event->Obj);
  size_t length = vorn::tarvo::fillDatagram(
      vorn_getSecs(server->Super.TimeSource), server->CoarseTimeBytes,
      server->FineTimeBytes, server->Datagram);
  if (server->Socket)
    server->Socket->writeDatagram(length, server->Datagram);
  vorn_eventPostSecs(server->Super.TimeSource, server->PingEvent,
                     server->Period, voSE_Cpu);
}

//===----------------------------------------------------------------------===//
// Properties
//===----------------------------------------------------------------------===//

uint8_t timeBytes(vorn_Propval value) {
  uint64_t n = vorn_asUnsigned(value);
  return n > MaxTimeBytes ? MaxTimeBytes : uint8_t(n);
}

void writeCoarseTimeBytes(void *obj, vorn_Propval value, int) {
  asServer(obj)->CoarseTimeBytes = timeBytes(value);
}

void writeFineTimeBytes(void *obj, vorn_Propval value, int) {
  asServer(obj)->FineTimeBytes = timeBytes(value);
}

void writePeriod(void *obj, vorn_Propval value, int) {
  asServer(obj)->Period = vorn_asDouble(value);
  schedule(asServer(obj));
}

void writeEnable(void *obj, vorn_Propval value, int) {
  asServer(obj)->Enabled = vorn_asUnsigned(value) != 0;
  schedule(asServer(obj));
}

/// The port of "host:port"; false when the text is not a port number.
bool parsePort(const char *text, uint16_t &port) {
  if (*text < '0' || *text > '9')
    return false;
  char *end = nullptr;
  unsigned long value = strtoul(text, &end, 10);
  if (*end != '\0' || value == 0 || value > 65535)
    return false;
  port = uint16_t(value);
  return true;
}

void writeHostName(void *obj, vorn_Propval value, int) {
  TarvoTimeServer *server = asServer(obj);
  if (!value.String)
    return;
  std::string host = value.String;
  uint16_t port = DefaultPort;
  size_t colon = host.find(':');
  closeSocket(server);
  if (colon != std::string::npos) {
    std::string portText = host.substr(colon + 1);
    host.resize(colon);
    if (!parsePort(portText.c_str(), port)) {
      vorn_logError(server,
                    "could not connect to %s: port '%s' is not a "
                    "number from 1 to 65535",
                    host.c_str(), portText.c_str());
      return;
    }
  }
  auto *socket = new (std::nothrow) vorn::UDPSocket();
  bool connected = false;
  if (socket) {
    try {
      connected = socket->connect(host.c_str(), port);
    } catch (const std::exception &) {
      connected = false;
    }
  }
  if (!connected) {
    vorn_logError(server, "could not connect to %s:%u", host.c_str(),
                  unsigned(port));
    delete socket;
    return;
  }
  server->Socket = socket;
}

//===----------------------------------------------------------------------===//
// Object
//===----------------------------------------------------------------------===//

void serverTimeSourceSet(void *obj) { schedule(asServer(obj)); }

vorn_ObjectIface ServerObjectIface = {nullptr, nullptr, nullptr,
                                      serverTimeSourceSet, nullptr};

vorn_Object *createServer(const char *, int32_t, const vorn_CreateArg *) {
  auto *server =
      static_cast<TarvoTimeServer *>(calloc(1, sizeof(TarvoTimeServer)));
  if (!server)
    return nullptr;
  server->PingEvent = vorn_eventPublish("ping", server, pingEvent);
  return &server->Super;
}

void disposeServer(void *obj) {
  TarvoTimeServer *server = asServer(obj);
  vorn_eventDepublish(server->PingEvent);
  closeSocket(server);
  free(server);
}

} // namespace

size_t vorn::tarvo::fillDatagram(double secs, uint8_t coarseBytes,
                                 uint8_t fineBytes, uint8_t (&datagram)[10]) {
  if (coarseBytes > MaxTimeBytes)
    coarseBytes = MaxTimeBytes;
  if (fineBytes > MaxTimeBytes)
    fineBytes = MaxTimeBytes;
  double whole = std::trunc(secs);
  // Modulo 2^32 through the 64-bit count; times are never negative.
  uint32_t coarse = whole >= 0.0 && whole < 18446744073709551616.0
                        ? uint32_t(uint64_t(whole))
                        : 0;
  uint32_t fine = uint32_t((secs - whole) * 4294967296.0);
  size_t length = 0;
  datagram[length++] = 0x0B;
  datagram[length++] = 0x01;
  for (unsigned i = 0; i < coarseBytes; ++i)
    datagram[length++] = uint8_t(coarse >> (24 - 8 * i));
  for (unsigned i = 0; i < fineBytes; ++i)
    datagram[length++] = uint8_t(fine >> (24 - 8 * i));
  return length;
}

void vorn::tarvo::init() {
  vorn_Class *cls =
      vorn_registerClass("TarvoTimeServer", createServer, disposeServer);
  if (!cls)
    return;
  vorn_addProperty(cls, "coarseTimeBytes",
                   VORN_OFFSETOF(TarvoTimeServer, CoarseTimeBytes), voTY_U8, 1,
                   writeCoarseTimeBytes, nullptr,
                   "Number of coarse time bytes [1,4]");
  vorn_addProperty(cls, "fineTimeBytes",
                   VORN_OFFSETOF(TarvoTimeServer, FineTimeBytes), voTY_U8, 1,
                   writeFineTimeBytes, nullptr,
                   "Number of fine time bytes [1,4]");
  vorn_addProperty(cls, "period", VORN_OFFSETOF(TarvoTimeServer, Period),
                   voTY_Double, 1, writePeriod, nullptr,
                   "Time in simulated time between time datagrams");
  vorn_addPseudoProperty(cls, "hostname", voTY_String, 1, writeHostName,
                         nullptr, nullptr, nullptr,
                         "Address to send time datagrams to.");
  vorn_addPseudoProperty(cls, "enable", voTY_U8, 1, writeEnable, nullptr,
                         nullptr, nullptr,
                         "Set to 1 to enable time distribution.");
  vorn_addInterface(cls, "ObjectIface", "ObjectIface", &ServerObjectIface, 0,
                    "");
}
