//===- Sockets.h - TCP and UDP sockets of host programs ---------*- C++ -*-===//
//
// Models that exchange data with host programs resolve a host and port into
// candidate addresses and try each in turn. Without a host name, binding
// uses the loopback addresses, so nothing is reachable from other machines
// unless the user names an address. Progress and errors are lines on the
// error stream; a name that cannot be resolved throws std::runtime_error
// ("could not lookup address") to the caller of bind or connect.
//
// A socket object owns its descriptor from a successful bind or connect to
// its destruction, and is used by one thread at a time. The TCP class
// binds, listens, accepts and connects; it carries no data.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_SOCKETS_H
#define VORN_SUPPORT_SOCKETS_H

#include "vorn/Compiler.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct addrinfo;

namespace vorn {

/// One resolved candidate.
struct VORN_API AddrInfo {
  explicit AddrInfo(const addrinfo *info);

  int family;
  int socktype;
  uint32_t addrlen;
  uint8_t addr[128];
  std::string canonName;
};

/// The candidates of one resolution, in the resolver's order.
class VORN_API Address : public std::vector<AddrInfo> {
public:
  Address(const char *host, uint16_t port, bool udp);
  /// The loopback addresses, for binding without a host name.
  Address(uint16_t port, bool udp);
};

class VORN_API Socket {
public:
  Socket() = default;
  Socket(const Socket &) = delete;
  Socket &operator=(const Socket &) = delete;
  virtual ~Socket();
  virtual bool bind(uint16_t port) = 0;
  virtual bool bind(const char *host, uint16_t port) = 0;
  virtual bool connect(const char *host, uint16_t port) = 0;

  /// Applies to the descriptors that later bind and connect calls make.
  void setBlocking(bool value) { blocking = value; }
  int descriptor() const { return sock; }

protected:
  /// How one bind or connect form walks the candidates and what it prints.
  struct OpenForm {
    int type;            ///< SOCK_STREAM or SOCK_DGRAM
    bool connect;        ///< connect, else bind
    const char *success; ///< start of the success line
    const char *failure; ///< start of the failure line; null prints none
    bool attemptLines;   ///< a line before each candidate
  };
  /// Resolves (loopback without a host) and tries every candidate; true
  /// with sock, addr and addrlen set on success.
  bool open(const OpenForm &form, const char *host, uint16_t port,
            uint8_t *addr, uint32_t &addrlen);

  int sock = -1;
  bool blocking = true;
};

class VORN_API TCPSocket : public Socket {
public:
  TCPSocket() = default;
  bool bind(uint16_t port) override;
  bool bind(const char *host, uint16_t port) override;
  bool connect(const char *host, uint16_t port) override;
  bool listen(int backlog);
  /// Accepts one pending connection and closes it at once.
  bool accept();

  // The data functions do nothing and return false.
  bool readData(std::vector<uint8_t> &data, size_t length);
  bool readData(std::string &data, size_t length);
  bool readData(uint8_t &byte);
  bool writeData(const std::vector<uint8_t> &data);
  bool writeData(const std::string &data);
  bool writeData(uint8_t byte);

private:
  uint8_t addr[128] = {};
  uint32_t addrlen = 0;
};

class VORN_API UDPSocket : public Socket {
public:
  UDPSocket() = default;
  bool bind(uint16_t port) override;
  bool bind(const char *host, uint16_t port) override;
  bool connect(const char *host, uint16_t port) override;

  bool hasPendingDataGrams() const { return true; }
  /// One datagram, cut to bufferSize bytes; empty after an error.
  std::vector<uint8_t> receiveDatagram();
  /// Sends one datagram on the connected socket.
  bool writeDatagram(const std::vector<uint8_t> &data);
  bool writeDatagram(size_t length, const uint8_t *data);

private:
  uint8_t addr[128] = {};
  uint32_t addrlen = 0;
  uint64_t bufferSize = 1024;
};

} // namespace vorn

#endif
