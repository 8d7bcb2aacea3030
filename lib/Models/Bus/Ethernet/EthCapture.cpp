//===- EthCapture.cpp - Ethernet traffic into a PCAPNG stream -------------===//

#include "Ethernet/EthCapture.h"

#include "vorn/Pcapng.h"

#include <cerrno>
#include <sys/stat.h>

namespace vorn {
namespace bus {
namespace ethernet {

namespace {

// Writes frames to one stdio stream as PCAPNG packet blocks. A successful open sets the stream and
// puts the headers ahead of the packets; write then adds blocks until close, and does nothing
// while no stream is open.
constexpr uint16_t LinkTypeEthernet = 1;
constexpr uint8_t NanosecondResolution = 9;

} // namespace

EthCapture::OpenResult EthCapture::open(const std::string &Path,
                                        bool NamedPipe,
                                        const char *InterfaceName) {
  close();
  if (NamedPipe) {
    if (mkfifo(Path.c_str(), 0600) != 0) {
      // A FIFO that already exists is reused. The stat below then makes sure the path is one,
      // since a regular file would otherwise be appended to.
      if (errno != EEXIST)
        return OpenResult::FifoNotCreated;
      struct stat st;
      if (stat(Path.c_str(), &st) != 0)
        return OpenResult::FifoNotStatable;
      if (!S_ISFIFO(st.st_mode))
        return OpenResult::NotAFifo;
    }
  }
  Stream = std::fopen(Path.c_str(), NamedPipe ? "a" : "w");
  if (!Stream)
    return OpenResult::NotOpened;
  IsNamedPipe = NamedPipe;
  pcapng_shb_write(Stream, "vorn");
  pcapng_idb_write(Stream, LinkTypeEthernet, 0,
                   InterfaceName ? InterfaceName : "", NanosecondResolution);
  // Without this flush the headers could wait in the stdio buffer, and a pipe's reader would see
  // nothing before the first frame.
  if (IsNamedPipe)
    std::fflush(Stream);
  return OpenResult::Opened;
}

void EthCapture::close() {
  if (Stream)
    std::fclose(Stream);
  // Cleared so that a repeated close, as from the destructor, does not close the same stream
  // twice.
  Stream = nullptr;
  IsNamedPipe = false;
}

void EthCapture::write(uint64_t TimestampNs, const uint8_t *Data,
                       uint32_t Len) {
  if (!Stream)
    return;
  // The block writer flushes every block, so a pipe's reader sees each
  // frame at once.
  pcapng_epb_write(Stream, 0, TimestampNs, Len, Len, Data, 0);
}

std::string EthCapture::describe(OpenResult Result, const std::string &Path) {
  switch (Result) {
  case OpenResult::Opened:
    return "";
  case OpenResult::FifoNotCreated:
    return "Could not create FIFO " + Path;
  case OpenResult::FifoNotStatable:
    return "Could not stat existing " + Path;
  case OpenResult::NotAFifo:
    return "Existing file " + Path + " is not a FIFO";
  case OpenResult::NotOpened:
    return "Could not open '" + Path + "' for writing";
  }
  return "";
}

} // namespace ethernet
} // namespace bus
} // namespace vorn
