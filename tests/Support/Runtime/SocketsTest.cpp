//===- SocketsTest.cpp - TCP and UDP sockets on the loopback interface ----===//
//
// Every socket here is bound to or connected on a loopback address, with
// ports the kernel picks (port 0), and every receive waits at most a few
// seconds for data already sent.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/Sockets.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

using namespace vorn;

namespace {

// Asks the kernel for the port it picked, since the tests bind to port 0. The field is in network
// byte order and has to be converted before it is used in connect() or in a log text.
uint16_t localPort(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
  if (address.ss_family == AF_INET)
    return ntohs(reinterpret_cast<sockaddr_in &>(address).sin_port);
  return ntohs(reinterpret_cast<sockaddr_in6 &>(address).sin6_port);
}

bool isLoopback(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
  if (address.ss_family == AF_INET)
    return ntohl(reinterpret_cast<sockaddr_in &>(address).sin_addr.s_addr) ==
           INADDR_LOOPBACK;
  return IN6_IS_ADDR_LOOPBACK(
      &reinterpret_cast<sockaddr_in6 &>(address).sin6_addr);
}

// Waits up to 5000 ms, so lost data fails the test instead of hanging it in a blocking receive. A
// connection closed by the peer counts as readable too.
bool readable(int fd) {
  pollfd p = {fd, POLLIN, 0};
  return poll(&p, 1, 5000) == 1;
}

TEST(SocketsTest, UdpDatagramsOnLoopback) {
  UDPSocket receiver;
  // Started before bind() and ended after connect(), so both log lines land in one text. Only one
  // capture of standard error can be active at a time.
  testing::internal::CaptureStderr();
  ASSERT_TRUE(receiver.bind("127.0.0.1", 0));
  uint16_t port = localPort(receiver.descriptor());
  UDPSocket sender;
  ASSERT_TRUE(sender.connect("127.0.0.1", port));
  std::string log = testing::internal::GetCapturedStderr();
  std::string portText = std::to_string(port);
  EXPECT_NE(std::string::npos, log.find("udp/bind 127.0.0.1:0 2 \n")) << log;
  EXPECT_NE(std::string::npos,
            log.find("connect 127.0.0.1:" + portText + " 2 \n"))
      << log;

  EXPECT_TRUE(sender.hasPendingDataGrams());
  ASSERT_TRUE(sender.writeDatagram({0x0B, 0x01, 0x02}));
  ASSERT_TRUE(readable(receiver.descriptor()));
  EXPECT_EQ(std::vector<uint8_t>({0x0B, 0x01, 0x02}),
            receiver.receiveDatagram());

  // A datagram longer than the buffer arrives cut to 1024 bytes.
  std::vector<uint8_t> big(1500);
  // The values repeat every 256 bytes, so byte 1023 is 0xff. The comparison covers both the length
  // and the content of what is kept.
  for (size_t i = 0; i < big.size(); ++i)
    big[i] = uint8_t(i);
  ASSERT_TRUE(sender.writeDatagram(big.size(), big.data()));
  ASSERT_TRUE(readable(receiver.descriptor()));
  EXPECT_EQ(std::vector<uint8_t>(big.begin(), big.begin() + 1024),
            receiver.receiveDatagram());
}

TEST(SocketsTest, BindingWithoutAHostUsesLoopbackOnly) {
  UDPSocket udp;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(udp.bind(0));
  std::string log = testing::internal::GetCapturedStderr();
  // The test does not say which address family the bind picks, so isLoopback() accepts either one.
  EXPECT_TRUE(isLoopback(udp.descriptor()));
  // One attempt line for each candidate tried, then the success line.
  EXPECT_EQ(0u, log.find("udp/bind attempting 0 ")) << log;
  EXPECT_NE(std::string::npos, log.find("\nudp/bind 0 ")) << log;

  TCPSocket tcp;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(tcp.bind(0));
  // The text is dropped here; the call is still needed to end the capture.
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(isLoopback(tcp.descriptor()));
}

TEST(SocketsTest, UnconnectedWriteAndEmptyReceiveFailWithTheirMessages) {
  UDPSocket socket;
  testing::internal::CaptureStderr();
  // The socket has no peer, so the datagram has nowhere to go and the call reports this by
  // returning false and printing its message.
  EXPECT_FALSE(socket.writeDatagram({1, 2, 3}));
  EXPECT_EQ("write datagram failed\n", testing::internal::GetCapturedStderr());

  UDPSocket quiet;
  // Nothing is ever sent to this socket, so a blocking receive would wait without end. The mode is
  // chosen before bind() and must hold for the bound socket.
  quiet.setBlocking(false);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(quiet.bind("127.0.0.1", 0));
  std::vector<uint8_t> none = quiet.receiveDatagram();
  std::string log = testing::internal::GetCapturedStderr();
  // The failed receive comes back as an empty vector, with the -1 visible only in the log.
  EXPECT_TRUE(none.empty());
  EXPECT_NE(std::string::npos, log.find("recvfrom: ")) << log;
  EXPECT_NE(std::string::npos, log.find("received -1 bytes\n")) << log;
}

TEST(SocketsTest, TcpAcceptClosesTheConnectionAtOnce) {
  TCPSocket server;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(server.bind("127.0.0.1", 0));
  // With the socket listening, the kernel completes the client's handshake from the backlog. That
  // lets one thread call connect() first and accept() afterwards.
  ASSERT_TRUE(server.listen(1));
  uint16_t port = localPort(server.descriptor());
  TCPSocket client;
  ASSERT_TRUE(client.connect("127.0.0.1", port));
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos,
            log.find("tcp/connect 127.0.0.1:" + std::to_string(port) + " 2 \n"))
      << log;
  EXPECT_TRUE(server.accept());
  // The end of the stream makes the client readable, and the recv() that follows returns 0 for it.
  ASSERT_TRUE(readable(client.descriptor()));
  char byte;
  EXPECT_EQ(0, recv(client.descriptor(), &byte, 1, 0)); // closed by the peer
  // The data functions carry nothing.
  std::vector<uint8_t> data;
  EXPECT_FALSE(client.writeData(std::string("x")));
  EXPECT_FALSE(client.readData(data, 1));
}

TEST(SocketsTest, RefusedConnectionAndUnknownHost) {
  uint16_t port;
  {
    // A port that was free a moment ago and has no listener now.
    TCPSocket probe;
    // This capture ends after the block, so that it also takes in what the probe prints when it
    // closes.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(probe.bind("127.0.0.1", 0));
    // The port must be read while the probe is still open; after the block its descriptor is gone.
    port = localPort(probe.descriptor());
  }
  testing::internal::GetCapturedStderr();
  TCPSocket client;
  EXPECT_FALSE(client.connect("127.0.0.1", port));
  // A refused connection leaves no descriptor behind in the object.
  EXPECT_EQ(-1, client.descriptor());

  UDPSocket udp;
  try {
    // A failed lookup is thrown as an exception, unlike the refused connection above, which
    // returns false. FAIL() catches the case where the call returns at all.
    udp.connect("", 5000);
    FAIL() << "an empty host name resolved";
  } catch (const std::runtime_error &e) {
    EXPECT_STREQ("could not lookup address", e.what());
  }
  EXPECT_EQ(-1, udp.descriptor());
}

TEST(SocketsTest, ClosingPrintsTheDescriptor) {
  testing::internal::CaptureStderr();
  int fd;
  {
    UDPSocket socket;
    ASSERT_TRUE(socket.bind("127.0.0.1", 0));
    // Saved before the destructor runs, as the number is needed for the log text and for the check
    // below.
    fd = socket.descriptor();
  }
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos,
            log.find("closing socket " + std::to_string(fd) + "\n"))
      << log;
  // fcntl() fails on a closed descriptor. The check holds as long as nothing opens a new one in
  // between, since the kernel hands out free numbers again.
  EXPECT_EQ(-1, fcntl(fd, F_GETFD));
}

} // namespace
