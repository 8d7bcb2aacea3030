//===- NatEchoBench.cpp - 1 MiB through the NAT bridge and an echo server -===//
//
// A host client on 127.0.0.1 writes 1 MiB to a NATBridge port and reads it
// back. Behind the bridge a minimal TCP echo server answers on the link
// within the bridge's own send, as a guest on a zero-delay link would; the
// bridge paces its frames at config.frameDelay (10 us here). The main
// thread plays the simulation thread, running the bridge's time source as
// fast as it can. Prints the wall time, the simulated time and the frames
// each way.
//
//===----------------------------------------------------------------------===//

#include "../tests/Support/FreePort.h"
#include "BusRegistration.h"

#include "vorn/ArpResolver.h"
#include "vorn/Buffer.h"
#include "vorn/Commands.h"
#include "vorn/Event.h"
#include "vorn/EthernetIface.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Support/CommandLine/Interpreter.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint64_t EchoMac = 0x0A0000000002ull;
constexpr uint32_t EchoIp = 0x0A000002;
constexpr size_t Total = 1u << 20;

vorn_Object *Bridge;
vorn::PHYIface *BridgePhy;
vorn_TimeSource Clock;
uint64_t FramesToEcho, FramesFromEcho;

/// The echo server's side of its one connection.
uint32_t EchoSeq = 5000; ///< next sequence number it sends
uint32_t EchoAck = 0;    ///< next byte it expects

uint16_t get16(const uint8_t *P) { return uint16_t(P[0] << 8 | P[1]); }
uint32_t get32(const uint8_t *P) {
  return uint32_t(get16(P)) << 16 | get16(P + 2);
}

/// Answers the bridge with one segment carrying \p Payload.
void answer(const uint8_t *Request, uint8_t Flags, const uint8_t *Payload,
            size_t Length) {
  size_t size = std::max<size_t>(54 + Length + 4, 64);
  vorn_EthFrame f;
  memset(&f, 0, sizeof f);
  f.Data = vorn_buffCreate(uint32_t(size));
  uint8_t *b = vorn_buffWritableData(&f.Data);
  memset(b, 0, size);
  memcpy(b, Request + 6, 6);
  memcpy(b + 6, Request, 6);
  b[12] = 0x08;
  b[14] = 0x45;
  b[16] = uint8_t((40 + Length) >> 8);
  b[17] = uint8_t(40 + Length);
  b[22] = 64;
  b[23] = 6;
  memcpy(b + 26, Request + 30, 4);
  memcpy(b + 30, Request + 26, 4);
  memcpy(b + 34, Request + 36, 2);
  memcpy(b + 36, Request + 34, 2);
  uint32_t seqAck[2] = {htonl(EchoSeq), htonl(EchoAck)};
  memcpy(b + 38, seqAck, 8);
  b[46] = 0x50;
  b[47] = Flags;
  b[48] = 0xFF;
  b[49] = 0xFF;
  memcpy(b + 54, Payload, Length);
  EchoSeq += uint32_t(Length) + ((Flags & 0x02) ? 1 : 0);
  ++FramesFromEcho;
  BridgePhy->receive(Bridge, &f);
  vorn_buffDispose(&f.Data);
}

int echoSend(void *, vorn_EthFrame *Frame) {
  ++FramesToEcho;
  const uint8_t *b = vorn_buffReadableData(&Frame->Data);
  if (get16(b + 12) != 0x0800)
    return 1;
  uint8_t flags = b[47];
  uint32_t seq = get32(b + 38);
  size_t payload = get16(b + 16) - 40u;
  if (flags & 0x02) {
    EchoAck = seq + 1;
    answer(b, 0x12, nullptr, 0);
  } else if (payload) {
    EchoAck = seq + uint32_t(payload);
    answer(b, 0x18, b + 54, payload);
  }
  return 1;
}

void addMac(void *, vorn_PHYIfaceRef, uint64_t) {}

vorn::EthernetIface EchoLink = {nullptr, nullptr, addMac, addMac,
                                nullptr, nullptr, echoSend};

int run(const char *Command, std::vector<vorn_CmdArg> Args) {
  vorn::cl::Interpreter interp;
  return vorn_objectInvokeCmd(Bridge, &interp, Command, int(Args.size()),
                              Args.data());
}
vorn_CmdArg str(const char *Name, const char *Value) {
  vorn_CmdArg a{};
  a.Name = Name;
  a.Type = voCOK_String;
  a.String = Value;
  return a;
}
vorn_CmdArg integer(const char *Name, int64_t Value) {
  vorn_CmdArg a{};
  a.Name = Name;
  a.Type = voCOK_Int;
  a.Integer = Value;
  return a;
}

} // namespace

int main() {
  vorn_logSetLevel(voLL_Warning);
  vorn::bus::ethernet::registerNATBridge();
  vorn_initTimeSource(&Clock, 1000000000, voSE_Machine);
  Bridge = vorn_createObject("NATBridge", "nat", nullptr);
  vorn_setTimeSource(Bridge, &Clock);
  vorn_setValueUnsigned(Bridge, "config.frameDelay", 10000, 0);
  BridgePhy = static_cast<vorn::PHYIface *>(
      vorn_getInterface(Bridge, "PHYIface", 0));
  vorn_Object linkObj{};
  BridgePhy->connected(Bridge, {&linkObj, &EchoLink});
  uint16_t port = vorn::test::freePort();
  run("set-ip", {str("ip", "10.0.0.1")});
  run("add-nat", {str("name", "echo"), str("internal-addr", "10.0.0.2"),
                  integer("internal-port", 7), integer("external-port", port)});
  run("start-nat", {});

  // The echo server's address is known, as after its first ARP request.
  vorn_ArpPacket p;
  vorn_arpMakeRequestPacket(&p, EchoMac, EchoIp, 0x0A000001);
  vorn_arpSwapPacket(&p);
  vorn_EthFrame f;
  memset(&f, 0, sizeof f);
  f.Data = vorn_buffCreate(64);
  uint8_t *b = vorn_buffWritableData(&f.Data);
  memset(b, 0xFF, 6);
  for (int i = 0; i < 6; ++i)
    b[6 + i] = uint8_t(EchoMac >> (40 - 8 * i));
  b[12] = 0x08;
  b[13] = 0x06;
  memcpy(b + 14, &p, sizeof p);
  BridgePhy->receive(Bridge, &f);
  vorn_buffDispose(&f.Data);

  std::atomic<bool> done{false};
  size_t received = 0;
  bool intact = true;
  auto start = std::chrono::steady_clock::now();
  std::thread client([&] {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    while (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::vector<uint8_t> data(Total);
    for (size_t i = 0; i < Total; ++i)
      data[i] = uint8_t(i * 7 + (i >> 11));
    std::thread writer([&] {
      size_t sent = 0;
      while (sent < Total) {
        ssize_t n = send(fd, data.data() + sent, std::min<size_t>(Total - sent, 4096), 0);
        if (n <= 0)
          break;
        sent += size_t(n);
        // Keep the host reads near full segments without outrunning the
        // echo's writes into this client's receive buffer.
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
    });
    std::vector<uint8_t> back(Total);
    while (received < Total) {
      ssize_t n = recv(fd, back.data() + received, Total - received, 0);
      if (n <= 0)
        break;
      received += size_t(n);
    }
    writer.join();
    intact = received == Total && back == data;
    close(fd);
    done = true;
  });
  while (!done) {
    Clock.Steps += 10000;
    vorn_eventTrigger(&Clock, Clock.Steps);
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(60))
      break;
  }
  auto wall = std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                            start)
                  .count();
  if (!done)
    client.detach();
  else
    client.join();
  printf("nat_echo: %zu of %zu bytes back%s, wall %.3f s, simulated %.3f ms, "
         "frames to echo %llu, from echo %llu\n",
         received, Total, intact ? " intact" : " DAMAGED", wall,
         double(Clock.Steps) / 1e6, (unsigned long long)FramesToEcho,
         (unsigned long long)FramesFromEcho);
  if (done)
    vorn_disposeObject(Bridge);
  return intact ? 0 : 1;
}
