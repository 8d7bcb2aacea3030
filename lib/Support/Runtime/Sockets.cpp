//===- Sockets.cpp - TCP and UDP sockets of host programs -----------------===//
//
// Every bind and connect resolves the host first and then walks the
// candidates: make a socket of the candidate's family, make it
// non-blocking when asked, set address reuse, bind or connect, and keep the
// first that succeeds. A non-blocking connect that does not complete at once
// counts as a failed candidate. Sends never raise SIGPIPE.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/Sockets.h"

#include "vorn/Support/OutStream.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace vorn {

namespace {

/// "host:port" or "port", as the lines print it.
void printWhere(const char *host, uint16_t port) {
  if (host)
    errs() << host << ":";
  errs() << unsigned(port);
}

void printCandidate(const char *what, const char *host, uint16_t port,
                    const AddrInfo &info) {
  errs() << what;
  printWhere(host, port);
  errs() << " " << info.family << " " << info.canonName << "\n";
}

std::vector<AddrInfo> resolve(const char *host, uint16_t port, bool udp) {
  addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = udp ? SOCK_DGRAM : SOCK_STREAM;
  std::string service = std::to_string(unsigned(port));
  addrinfo *list = nullptr;
  if (getaddrinfo(host, service.c_str(), &hints, &list) != 0)
    throw std::runtime_error("could not lookup address");
  std::vector<AddrInfo> result;
  for (const addrinfo *p = list; p; p = p->ai_next)
    result.emplace_back(p);
  freeaddrinfo(list);
  return result;
}

} // namespace

AddrInfo::AddrInfo(const addrinfo *info)
    : family(info->ai_family), socktype(info->ai_socktype),
      addrlen(uint32_t(info->ai_addrlen)), addr() {
  if (addrlen > sizeof addr)
    addrlen = sizeof addr;
  std::memcpy(addr, info->ai_addr, addrlen);
  if (info->ai_canonname)
    canonName = info->ai_canonname;
}

Address::Address(const char *host, uint16_t port, bool udp)
    : std::vector<AddrInfo>(resolve(host, port, udp)) {}

// Without AI_PASSIVE a null host resolves to the loopback addresses.
Address::Address(uint16_t port, bool udp)
    : std::vector<AddrInfo>(resolve(nullptr, port, udp)) {}

Socket::~Socket() {
  if (sock >= 0) {
    errs() << "closing socket " << sock << "\n";
    ::close(sock);
  }
}

bool Socket::open(const OpenForm &form, const char *host, uint16_t port,
                  uint8_t *addr, uint32_t &addrlen) {
  bool udp = form.type == SOCK_DGRAM;
  Address candidates = host ? Address(host, port, udp) : Address(port, udp);
  for (const AddrInfo &info : candidates) {
    if (form.attemptLines)
      printCandidate("udp/bind attempting ", host, port, info);
    sock = ::socket(info.family, form.type | SOCK_CLOEXEC, 0);
    if (sock < 0) {
      if (form.attemptLines)
        std::perror("\tfailed");
      continue;
    }
    if (!blocking)
      fcntl(sock, F_SETFL, fcntl(sock, F_GETFL) | O_NONBLOCK);
    int one = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const sockaddr *address = reinterpret_cast<const sockaddr *>(info.addr);
    int rc = form.connect ? ::connect(sock, address, info.addrlen)
                          : ::bind(sock, address, info.addrlen);
    if (rc == 0) {
      std::memcpy(addr, info.addr, info.addrlen);
      addrlen = info.addrlen;
      printCandidate(form.success, host, port, info);
      return true;
    }
    ::close(sock);
    sock = -1;
  }
  if (form.failure) {
    errs() << form.failure;
    printWhere(host, port);
    errs() << " failed\n";
  }
  return false;
}

//===----------------------------------------------------------------------===//
// TCP
//===----------------------------------------------------------------------===//

bool TCPSocket::bind(uint16_t port) {
  static const OpenForm form = {SOCK_STREAM, false, "tcp/bind ", nullptr,
                                false};
  return open(form, nullptr, port, addr, addrlen);
}

bool TCPSocket::bind(const char *host, uint16_t port) {
  static const OpenForm form = {SOCK_STREAM, false, "tcp/bind ", nullptr,
                                false};
  return open(form, host, port, addr, addrlen);
}

bool TCPSocket::connect(const char *host, uint16_t port) {
  static const OpenForm form = {SOCK_STREAM, true, "tcp/connect ", nullptr,
                                false};
  return open(form, host, port, addr, addrlen);
}

bool TCPSocket::listen(int backlog) { return ::listen(sock, backlog) == 0; }

bool TCPSocket::accept() {
  uint8_t scratch[128];
  socklen_t length = sizeof scratch;
  int peer = ::accept4(sock, reinterpret_cast<sockaddr *>(scratch), &length,
                       SOCK_CLOEXEC);
  if (peer < 0)
    return false;
  ::shutdown(peer, SHUT_RDWR);
  ::close(peer);
  return true;
}

bool TCPSocket::readData(std::vector<uint8_t> &, size_t) { return false; }
bool TCPSocket::readData(std::string &, size_t) { return false; }
bool TCPSocket::readData(uint8_t &) { return false; }
bool TCPSocket::writeData(const std::vector<uint8_t> &) { return false; }
bool TCPSocket::writeData(const std::string &) { return false; }
bool TCPSocket::writeData(uint8_t) { return false; }

//===----------------------------------------------------------------------===//
// UDP
//===----------------------------------------------------------------------===//

bool UDPSocket::bind(uint16_t port) {
  static const OpenForm form = {SOCK_DGRAM, false, "udp/bind ", "udp/bind ",
                                true};
  return open(form, nullptr, port, addr, addrlen);
}

bool UDPSocket::bind(const char *host, uint16_t port) {
  static const OpenForm form = {SOCK_DGRAM, false, "udp/bind ", "udp/bind ",
                                false};
  return open(form, host, port, addr, addrlen);
}

bool UDPSocket::connect(const char *host, uint16_t port) {
  static const OpenForm form = {SOCK_DGRAM, true, "connect ", "udp/connect ",
                                false};
  return open(form, host, port, addr, addrlen);
}

std::vector<uint8_t> UDPSocket::receiveDatagram() {
  std::vector<uint8_t> buffer(bufferSize, 0);
  ssize_t received =
      ::recvfrom(sock, buffer.data(), buffer.size(), 0, nullptr, nullptr);
  if (received < 0) {
    std::perror("recvfrom");
    errs() << "received " << (long long)received << " bytes\n";
    return {};
  }
  buffer.resize(size_t(received));
  return buffer;
}

bool UDPSocket::writeDatagram(const std::vector<uint8_t> &data) {
  return writeDatagram(data.size(), data.data());
}

bool UDPSocket::writeDatagram(size_t length, const uint8_t *data) {
  if (::send(sock, data, length, MSG_NOSIGNAL) < 0) {
    errs() << "write datagram failed\n";
    return false;
  }
  return true;
}

} // namespace vorn
