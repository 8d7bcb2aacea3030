//===- Packet.h - Framing, checksums and text helpers of GDB packets ------===//
//
// A packet is "$", payload, "#" and two checksum digits (the sum of the
// payload bytes modulo 256). Digits we write are lower case; digits we read
// may be either. The helpers throw std::invalid_argument on malformed text,
// which the dispatcher answers with "E00".
//
//===----------------------------------------------------------------------===//

#ifndef VORN_GDBSERVER_PACKET_H
#define VORN_GDBSERVER_PACKET_H

#include "vorn/Compiler.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

/// The largest packet we accept; a longer one is discarded and refused.
constexpr size_t MaxPacketBytes = 64 * 1024;

VORN_API bool startswith(const std::string &Text, const std::string &Prefix);
VORN_API char tohex(uint8_t Nibble);
VORN_API uint8_t tobyte(const uint8_t *Digits);
VORN_API std::string toHexString(std::vector<uint8_t> &Bytes);
VORN_API void addChecksum(std::vector<uint8_t> &Frame);
VORN_API void addChecksum(std::string &Frame);
VORN_API bool checksumValid(std::vector<uint8_t> &Packet);
VORN_API bool checksumValid(std::string &Packet);
VORN_API void split(const std::string &Text, char Separator,
                    std::vector<std::string> &Pieces, int Maximum);
VORN_API std::vector<std::string> split(const std::string &Text, char Separator,
                                        int Maximum);
VORN_API std::string stripPacket(std::string_view Packet, int Start);
VORN_API std::string escapeString(const std::string &Data);

/// A whole hexadecimal number (optionally "-" first when Signed); throws
/// std::invalid_argument on an empty text, a non-digit or overflow.
VORN_API uint64_t parseHex(std::string_view Text);
VORN_API int64_t parseSignedHex(std::string_view Text);
/// Value as lower-case digits, zero-filled to at least Width digits.
VORN_API std::string hexDigits(uint64_t Value, int Width);

namespace gdb {
VORN_API std::string generatePacketForData(std::string_view Payload);

/// The framing state machine; feed() says when a packet is complete.
class FrameScanner {
public:
  enum class State { Idle, Payload, Hash, FirstDigit };
  /// True when Byte completes a packet.
  bool feed(uint8_t Byte);
  State state() const { return Current; }
  void reset() { Current = State::Idle; }

private:
  State Current = State::Idle;
};
} // namespace gdb

} // namespace vorn

#endif
