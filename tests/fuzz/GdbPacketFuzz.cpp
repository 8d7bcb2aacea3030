//===- GdbPacketFuzz.cpp - Fuzz entry over the bytes GDB sends the server -===//
//
// The input is what a client sends on the connection. The blocking server
// serves it to one fake processor over a socket pair until the end of the
// input, with everything it sends collected on the other end; then the
// background reader reads the same bytes. Broken rules: serving that does
// not end at the end of the input, a reply that is not "+", "-" or a frame
// with a valid checksum, a packet acknowledged with "+" that does not get
// exactly one reply, and a background packet that fails its checksum.
//
// With VORN_FUZZ this is a libFuzzer program; otherwise the replay test
// calls vorn_fuzzGdbPackets over the corpus in gdb-corpus/.
//
//===----------------------------------------------------------------------===//

#include "FuzzCheck.h"

#include "../GdbServer/FakeGdbCpu.h"

#include "vorn/GdbServer/Packet.h"
#include "vorn/GdbServer/Server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

int vorn_fuzzGdbPackets(const uint8_t *data, size_t size);

namespace {

using namespace vorn;

/// A server on one end of a socket pair; the input is written to the other
/// end, which is then shut for writing, and every byte the server sends is
/// collected there.
class Channel {
public:
  Channel(const uint8_t *Data, size_t Size) {
    int Fds[2];
    fuzz::check(::socketpair(AF_UNIX, SOCK_STREAM, 0, Fds) == 0,
                "socket pair");
    Server = GdbServer::forConnectedSocket(Fds[0]);
    Client = Fds[1];
    Writer = std::thread([this, Data, Size] {
      for (size_t At = 0; At < Size;) {
        ssize_t Put = ::write(Client, Data + At, Size - At);
        if (Put <= 0)
          break;
        At += static_cast<size_t>(Put);
      }
      ::shutdown(Client, SHUT_WR);
    });
    Reader = std::thread([this] {
      char Buffer[4096];
      for (ssize_t Got; (Got = ::read(Client, Buffer, sizeof Buffer)) > 0;)
        Received.append(Buffer, static_cast<size_t>(Got));
    });
  }
  /// Ends the server (closing its end) and returns what it sent.
  std::string finish() {
    Writer.join();
    Server.reset();
    Reader.join();
    ::close(Client);
    return Received;
  }

  std::unique_ptr<GdbServer> Server;

private:
  int Client;
  std::thread Writer, Reader;
  std::string Received;
};

/// Checks the server's output: acknowledgements and checked frames only,
/// one frame for every "+".
void checkReplies(const std::string &Wire) {
  size_t Acks = 0, Frames = 0;
  for (size_t At = 0; At < Wire.size();) {
    char C = Wire[At];
    if (C == '+' || C == '-') {
      Acks += C == '+';
      ++At;
      continue;
    }
    fuzz::check(C == '$', "a reply starts with '$'");
    size_t Hash = Wire.find('#', At);
    fuzz::check(Hash != std::string::npos && Hash + 2 < Wire.size(),
                "a reply is framed whole");
    std::string Frame = Wire.substr(At, Hash + 3 - At);
    fuzz::check(gdb::generatePacketForData(Frame.substr(1, Hash - At - 1)) ==
                    Frame,
                "a reply's checksum is right");
    ++Frames;
    At = Hash + 3;
  }
  fuzz::check(Acks == Frames, "every acknowledged packet gets one reply");
}

void serveBlocking(const uint8_t *Data, size_t Size) {
  Channel Connection(Data, Size);
  Connection.Server->addCpu(0, std::make_unique<test::FakeCpu>());
  fuzz::check(Connection.Server->run() == 0,
              "serving ends with the end of the input");
  checkReplies(Connection.finish());
}

void readBackground(const uint8_t *Data, size_t Size) {
  Channel Connection(Data, Size);
  std::vector<uint8_t> Packet;
  for (;;) {
    int Result = Connection.Server->waitMessage(Packet);
    fuzz::check(Result >= 0 && Result <= 4, "a known reader result");
    if (Result == 2)
      break;
    if (Result == 0)
      fuzz::check(checksumValid(Packet),
                  "a background packet passed its checksum");
  }
  Connection.finish();
}

} // namespace

int vorn_fuzzGdbPackets(const uint8_t *data, size_t size) {
  serveBlocking(data, size);
  readBackground(data, size);
  return 0;
}

#ifdef VORN_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return vorn_fuzzGdbPackets(data, size);
}
#endif
