//===- EthCapture.h - Ethernet traffic into a PCAPNG stream ----*- C++ -*-===//
//
// A capture is a file (truncated when opened) or a named pipe that a live
// packet analyser reads (opened for appending; opening waits for the
// reader). Each opening writes one section header and one interface
// description (Ethernet, nanosecond time stamps); each frame then adds one
// enhanced packet block. Opening another target closes the stream before.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MODELS_BUS_ETHERNET_ETHCAPTURE_H
#define VORN_MODELS_BUS_ETHERNET_ETHCAPTURE_H

#include <cstdint>
#include <cstdio>
#include <string>

namespace vorn {
namespace bus {
namespace ethernet {

class EthCapture {
public:
  /// How opening a capture target went.
  enum class OpenResult {
    Opened,
    FifoNotCreated,  ///< "Could not create FIFO %s"
    FifoNotStatable, ///< "Could not stat existing %s"
    NotAFifo,        ///< "Existing file %s is not a FIFO"
    NotOpened        ///< "Could not open '%s' for writing"
  };

  EthCapture() = default;
  EthCapture(const EthCapture &) = delete;
  EthCapture &operator=(const EthCapture &) = delete;
  ~EthCapture() { close(); }

  /// Opens \p Path (a named pipe when \p NamedPipe) and writes the headers
  /// with \p InterfaceName. Whatever the outcome, an earlier stream is
  /// closed first.
  OpenResult open(const std::string &Path, bool NamedPipe,
                  const char *InterfaceName);
  void close();
  bool isOpen() const { return Stream != nullptr; }

  /// One packet block, flushed.
  void write(uint64_t TimestampNs, const uint8_t *Data, uint32_t Len);

  /// The message of a failed open, with the path in it.
  static std::string describe(OpenResult Result, const std::string &Path);

private:
  FILE *Stream = nullptr;
  bool IsNamedPipe = false;
};

} // namespace ethernet
} // namespace bus
} // namespace vorn

#endif
