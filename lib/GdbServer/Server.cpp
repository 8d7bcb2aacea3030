//===- Server.cpp - Sockets, serving loop and packet I/O of the server ----===//
//
// The server binds 127.0.0.1 unless asked for every interface. Sends use
// MSG_NOSIGNAL so a vanished client never raises SIGPIPE; the next read
// reports the closed connection.
//
//===----------------------------------------------------------------------===//

#include "vorn/GdbServer/Server.h"
#include "vorn/GdbServer/Packet.h"
#include "vorn/Configuration.h"
#include "vorn/Logging.h"
#include "vorn/Notifications.h"
#include "vorn/Support/OutStream.h"
#include "vorn/Support/RunCommands.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

// Nonzero means serving has to end. The SIGINT handler sets it, and so does waitMessage when a
// receive fails for good. It belongs to the process, not to one server, and is volatile
// sig_atomic_t because a signal handler writes it while run, cont and the waits read it.
volatile sig_atomic_t g_GdbServerStopped = 0;

namespace vorn {

namespace {
void gdbServerInterrupt(int) { g_GdbServerStopped = 1; }

/// SIGINT sets g_GdbServerStopped for the scope's lifetime, without
/// restarting the blocked call it interrupts; the previous action is put
/// back at the end.
class InterruptScope {
public:
  InterruptScope() {
    // A stop left from an earlier scope would otherwise end this one at once.
    g_GdbServerStopped = 0;
    struct sigaction Action {};
    Action.sa_handler = gdbServerInterrupt;
    sigemptyset(&Action.sa_mask);
    // Without SA_RESTART a blocked accept4 or recv fails with EINTR, which is the point where the
    // waits look at the flag.
    Action.sa_flags = 0;
    sigaction(SIGINT, &Action, &Previous);
  }
  ~InterruptScope() { sigaction(SIGINT, &Previous, nullptr); }
  InterruptScope(const InterruptScope &) = delete;
  InterruptScope &operator=(const InterruptScope &) = delete;

private:
  struct sigaction Previous {};
};

void watchpointEvent(void *Server, vorn_Object *, void *Info) {
  if (Info)
    static_cast<GdbServer *>(Server)->watchpointHit(
        static_cast<const vorn_MemTransaction *>(Info));
}

const char *const WatchNotifications[] = {"vorn.watchpointRead",
                                          "vorn.watchpointWrite"};

/// A processor halted on a trap taken with traps disabled.
constexpr const char *ErrorModeNotification = "vorn.cpuErrorMode";

void errorModeEvent(void *Server, vorn_Object *Source, void *) {
  auto *S = static_cast<GdbServer *>(Server);
  S->processorHalted(S->cpuIndexOfObject(Source));
}

// The shutdown comes first because close alone does not wake a thread blocked on the socket. Fd
// becomes -1, so a second call does nothing.
void closeSocket(int &Fd) {
  if (Fd >= 0) {
    ::shutdown(Fd, SHUT_RDWR);
    ::close(Fd);
    Fd = -1;
  }
}
} // namespace

GdbSystemError::GdbSystemError(const char *Call, int Errno)
    : std::runtime_error(std::string(Call) + ": " + std::strerror(Errno)),
      Errno(Errno) {}

// Throws GdbSystemError when a socket step fails. The subscriptions come after those steps: the
// destructor does not run for a constructor that throws, and the notifications would keep the
// address of a dead object.
GdbServer::GdbServer(uint16_t Port, GdbListenScope Scope) : Port(Port) {
  ListenSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (ListenSocket < 0)
    throw GdbSystemError("socket", errno);
  int One = 1;
  ::setsockopt(ListenSocket, SOL_SOCKET, SO_REUSEADDR, &One, sizeof One);
  ::setsockopt(ListenSocket, IPPROTO_TCP, TCP_NODELAY, &One, sizeof One);
  sockaddr_in Address{};
  Address.sin_family = AF_INET;
  Address.sin_port = htons(Port);
  Address.sin_addr.s_addr = htonl(
      Scope == GdbListenScope::AllInterfaces ? INADDR_ANY : INADDR_LOOPBACK);
  const char *Failed = nullptr;
  if (::bind(ListenSocket, reinterpret_cast<sockaddr *>(&Address),
             sizeof Address) != 0)
    Failed = "bind";
  else if (::listen(ListenSocket, 1) != 0)
    Failed = "listen";
  if (Failed) {
    // The shutdown in closeSocket fails on an unconnected socket and overwrites errno, so the
    // cause is saved first.
    int Error = errno;
    closeSocket(ListenSocket);
    throw GdbSystemError(Failed, Error);
  }
  socklen_t Length = sizeof Address;
  // With port 0 the kernel picks a free port; it is read back here so that Port holds the real
  // number.
  if (::getsockname(ListenSocket, reinterpret_cast<sockaddr *>(&Address),
                    &Length) == 0)
    this->Port = ntohs(Address.sin_port);
  for (const char *Name : WatchNotifications)
    vorn_subscribeNotification(Name, nullptr, this, watchpointEvent);
  vorn_subscribeNotification(ErrorModeNotification, nullptr, this,
                             errorModeEvent);
  Subscribed = true;
  // Only the presence of the environment variable counts: a value of 0 turns logging on too.
  LogCommands = vorn_configGetBool("gdb/log-commands", false) ||
                std::getenv("VORN_GDB_SERVER_LOG_COMMANDS") != nullptr;
}

// The server takes over the descriptor, and closeSockets closes it. This path neither listens nor
// subscribes to the notifications, and it reads only the environment for logging.
std::unique_ptr<GdbServer> GdbServer::forConnectedSocket(int Client) {
  std::unique_ptr<GdbServer> Server(new GdbServer());
  Server->ClientSocket = Client;
  Server->LogCommands = std::getenv("VORN_GDB_SERVER_LOG_COMMANDS") != nullptr;
  return Server;
}

void GdbServer::closeSockets() {
  closeSocket(ClientSocket);
  closeSocket(ListenSocket);
}

GdbServer::~GdbServer() {
  stopServer();
  // cont creates this pipe once and keeps it for later continues, so it is closed only here.
  for (int &Fd : WatcherWake)
    if (Fd >= 0)
      ::close(Fd);
  if (Subscribed) {
    for (const char *Name : WatchNotifications)
      vorn_unsubscribeNotificationArg(Name, nullptr, watchpointEvent, this);
    vorn_unsubscribeNotificationArg(ErrorModeNotification, nullptr,
                                    errorModeEvent, this);
  }
}

int GdbServer::waitForConnection() {
  int Fd;
  {
    InterruptScope Interrupts;
    // A ^C kept from before the wait ends it as one during the wait does.
    if (interruptedBeforeWait())
      throw GdbInterrupted();
    // EINTR with the flag clear came from another signal, and the wait goes on; with the flag set
    // it was ^C and becomes GdbInterrupted.
    do
      Fd = acceptOnce();
    while (Fd < 0 && errno == EINTR && !g_GdbServerStopped);
    if (Fd < 0 && errno == EINTR)
      throw GdbInterrupted();
  }
  return connected(Fd);
}

int GdbServer::acceptClient() {
  // The handler of SIGINT is the process's: a run in progress stops on it.
  int Fd;
  // No InterruptScope is set up here, so every EINTR is retried and a ^C does not end this wait.
  // Other failures are thrown by connected.
  do
    Fd = acceptOnce();
  while (Fd < 0 && errno == EINTR);
  return connected(Fd);
}

int GdbServer::acceptOnce() {
  sockaddr_in Peer{};
  socklen_t Length = sizeof Peer;
  return ::accept4(ListenSocket, reinterpret_cast<sockaddr *>(&Peer), &Length,
                   SOCK_CLOEXEC);
}

int GdbServer::connected(int Fd) {
  if (Fd < 0)
    throw GdbSystemError("accept", errno);
  // One client is served and no other after it: a second GDB is refused at
  // once rather than left in the backlog waiting for an answer. The
  // descriptor stays open, as another thread may shut it down meanwhile.
  ::shutdown(ListenSocket, SHUT_RDWR);
  // Replies are short and GDB waits for each one, so they must not be held back to be merged with
  // later data.
  int One = 1;
  ::setsockopt(Fd, IPPROTO_TCP, TCP_NODELAY, &One, sizeof One);
  ClientSocket = Fd;
  return Fd;
}

// Returns 0 when the client closes the connection and -1 when the stop flag ended the loop.
int GdbServer::run() {
  InterruptScope Interrupts;
  int Result = 0;
  std::string Packet;
  for (;;) {
    if (waitMessage(Packet) != 0) {
      Result = g_GdbServerStopped ? -1 : 0;
      vorn_logTrace(nullptr, g_GdbServerStopped
                                 ? "Message wait non-zero, and stopping"
                                 : "Message wait non-zero");
      break;
    }
    executeCommand(Packet);
    // The flag may have been set during the command: cont leaves its loop on it and still sends
    // its stop reply before control comes back here.
    if (g_GdbServerStopped) {
      vorn_logTrace(nullptr, "Gdb server stopped in loop");
      Result = -1;
      break;
    }
  }
  return Result;
}

// Called from the watcher thread while cont runs the processors. The machine is asked to leave its
// current chunk; without that callback, cont sees StopRequested only when the chunk ends.
void GdbServer::asyncStop() {
  if (MachineIface && MachineIface->asyncStop)
    MachineIface->asyncStop(Machine);
  StopRequested = 1;
}

// The break manager publishes a hit before it stops the processor, so the address is in place when
// cont reads it for the stop reply.
void GdbServer::watchpointHit(const vorn_MemTransaction *Transaction) {
  LastWatchAddress = Transaction->Va;
}

// send may take only part of the data: if 4 of 10 bytes go out, the loop goes on with the
// remaining 6. On an error the rest is dropped and the caller is not told.
void GdbServer::writeAll(const char *Data, size_t Size) {
  while (Size > 0) {
    ssize_t Sent = ::send(ClientSocket, Data, Size, MSG_NOSIGNAL);
    if (Sent < 0 && errno == EINTR)
      continue;
    if (Sent <= 0)
      return;
    Data += Sent;
    Size -= static_cast<size_t>(Sent);
  }
}

void GdbServer::sendReply(std::string_view Payload) {
  // In the remote protocol the payload S05 travels as $S05#b8, where b8 is the byte sum 0x53 +
  // 0x30 + 0x35.
  std::string Frame = gdb::generatePacketForData(Payload);
  if (LogCommands)
    vorn_logTrace(nullptr, "gdbserver reply: '%s'", Frame.c_str());
  writeAll(Frame.data(), Frame.size());
}

void GdbServer::sendAck() { writeAll("+", 1); }

void GdbServer::sendNack() {
  vorn_printDiagnosticError(
      nullptr, 0, 0, "gdbserver: packet received with invalid checksum\n");
  writeAll("-", 1);
}

// An empty payload, whose checksum is 00, tells GDB that the request is not supported.
void GdbServer::sendNotSupported() { writeAll("$#00", 4); }

// Returns 1 with a byte, 0 at the end of the connection, or a negative value with errno set. Input
// is refilled only once it is used up; what lies beyond InputPos is picked up by watchInterrupt,
// which later puts back the bytes it kept.
ssize_t GdbServer::receiveByte(uint8_t &Byte) {
  if (InputPos == Input.size()) {
    char Chunk[4096];
    ssize_t Got = ::recv(ClientSocket, Chunk, sizeof Chunk, 0);
    if (Got <= 0)
      return Got;
    Input.assign(Chunk, static_cast<size_t>(Got));
    InputPos = 0;
  }
  Byte = static_cast<uint8_t>(Input[InputPos++]);
  return 1;
}

// The acknowledgement goes out before the command runs. A refusal makes GDB send the packet again.
bool GdbServer::acceptFrame(bool Valid, bool Oversized) {
  if (Valid) {
    sendAck();
    return true;
  }
  if (Oversized)
    vorn_printDiagnosticError(
        nullptr, 0, 0, "gdbserver: packet longer than %zu bytes refused\n",
        MaxPacketBytes);
  sendNack();
  return false;
}

int GdbServer::waitMessage(std::string &Packet) {
  Packet.clear();
  gdb::FrameScanner Scanner;
  bool Oversized = false;
  for (;;) {
    uint8_t Byte;
    ssize_t Got = receiveByte(Byte);
    if (Got == 0)
      return -1;
    if (Got < 0) {
      if (errno == EINTR && !g_GdbServerStopped)
        continue;
      // Setting the flag makes run return -1 for a broken connection, as against 0 for one closed
      // in order.
      g_GdbServerStopped = 1;
      return -1;
    }
    // The state is taken before the byte is fed. A byte that finds and leaves the scanner idle,
    // such as the + of an acknowledgement, is outside any frame and is dropped; the $ that opens a
    // frame changes the state and is kept.
    bool WasIdle = Scanner.state() == gdb::FrameScanner::State::Idle;
    bool Complete = Scanner.feed(Byte);
    if (WasIdle && Scanner.state() == gdb::FrameScanner::State::Idle)
      continue;
    // Bytes past the limit are not stored but have still been fed to the scanner, so the end of
    // the long frame is found and the next one starts in step.
    if (Packet.size() < MaxPacketBytes)
      Packet += static_cast<char>(Byte);
    else
      Oversized = true;
    if (!Complete)
      continue;
    // A good packet that comes in with the stop flag set is acknowledged but not run.
    if (acceptFrame(!Oversized && checksumValid(Packet), Oversized))
      return g_GdbServerStopped ? -1 : 0;
    Packet.clear();
    Oversized = false;
  }
}

} // namespace vorn
