//===- FreePort.h - A loopback TCP port nothing listens on ------*- C++ -*-===//

#ifndef VORN_TESTS_SUPPORT_FREEPORT_H
#define VORN_TESTS_SUPPORT_FREEPORT_H

#include <arpa/inet.h>
#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vorn {
namespace test {

/// A port of 127.0.0.1 that nothing listens on now.
inline uint16_t freePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

} // namespace test
} // namespace vorn

#endif
