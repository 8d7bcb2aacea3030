//===- Packet.cpp - Framing, checksums and text helpers of GDB packets ----===//
//
// The checksum of a frame we build skips "$" and "#"; the checksum of a
// frame we receive sums the bytes between them.
//
//===----------------------------------------------------------------------===//

#include "vorn/GdbServer/Packet.h"

#include <cstdio>
#include <stdexcept>

namespace vorn {

namespace {
int digitValue(uint8_t C) {
  if (C >= '0' && C <= '9')
    return C - '0';
  if (C >= 'a' && C <= 'f')
    return C - 'a' + 10;
  if (C >= 'A' && C <= 'F')
    return C - 'A' + 10;
  return -1;
}

// The return cast keeps the low eight bits, so the sum is modulo 256: "$OK#" gives 0x4f + 0x4b =
// 0x9a. The frame must not hold its checksum digits yet, or they would be summed too.
template <typename Seq> uint8_t outgoingSum(const Seq &Frame) {
  unsigned Sum = 0;
  for (auto C : Frame)
    if (C != '$' && C != '#')
      Sum += static_cast<uint8_t>(C);
  return static_cast<uint8_t>(Sum);
}

template <typename Seq> bool incomingValid(const Seq &Packet, bool Text) {
  size_t N = Packet.size();
  // The size test comes first so that N - 1 and N - 2 cannot wrap. Once both digits pass, tobyte
  // below cannot throw.
  if (N < 2 || digitValue(static_cast<uint8_t>(Packet[N - 1])) < 0 ||
      digitValue(static_cast<uint8_t>(Packet[N - 2])) < 0) {
    if (Text)
      std::fprintf(stderr, "no hex digits at end\n");
    else
      std::fprintf(stderr, "bad checksum %d\n", static_cast<int>(N));
    return false;
  }
  const uint8_t Digits[2] = {static_cast<uint8_t>(Packet[N - 2]),
                             static_cast<uint8_t>(Packet[N - 1])};
  unsigned Expected = tobyte(Digits);
  unsigned Sum = 0;
  // The payload runs from index 1 to N - 4, just before the "#" at N - 3. For "$g#67" that is "g"
  // alone, 0x67. A shorter frame such as "$#00" has no payload and keeps the sum 0.
  if (N >= 5)
    for (size_t I = 1; I < N - 3; ++I)
      Sum += static_cast<uint8_t>(Packet[I]);
  Sum &= 0xff;
  if (Sum == Expected)
    return true;
  if (Text) {
    std::fprintf(stderr, "%c%c\ninvalid checksum %u != %u\n", Digits[0],
                 Digits[1], Sum, Expected);
  } else {
    std::fprintf(stderr, "%u\n", Sum);
  }
  return false;
}
} // namespace

bool startswith(const std::string &Text, const std::string &Prefix) {
  return Text.compare(0, Prefix.size(), Prefix) == 0 &&
         Prefix.size() <= Text.size();
}

char tohex(uint8_t Nibble) {
  if (Nibble > 15)
    throw std::invalid_argument("tohex");
  return "0123456789abcdef"[Nibble];
}

// Reads exactly two digits, high one first: "6" and "7" give 0x67. A bad first digit forces Low to
// -1, so one test covers both.
uint8_t tobyte(const uint8_t *Digits) {
  int High = digitValue(Digits[0]);
  int Low = High < 0 ? -1 : digitValue(Digits[1]);
  if (Low < 0)
    throw std::invalid_argument("tobyte");
  return static_cast<uint8_t>(High << 4 | Low);
}

std::string toHexString(std::vector<uint8_t> &Bytes) {
  std::string Out;
  Out.reserve(Bytes.size() * 2);
  for (uint8_t B : Bytes) {
    Out += tohex(B >> 4);
    Out += tohex(B & 15);
  }
  return Out;
}

// Expects a frame that already ends in "#", and must run once per frame.
void addChecksum(std::vector<uint8_t> &Frame) {
  uint8_t Sum = outgoingSum(Frame);
  Frame.push_back(static_cast<uint8_t>(tohex(Sum >> 4)));
  Frame.push_back(static_cast<uint8_t>(tohex(Sum & 15)));
}

void addChecksum(std::string &Frame) {
  uint8_t Sum = outgoingSum(Frame);
  Frame += tohex(Sum >> 4);
  Frame += tohex(Sum & 15);
}

bool checksumValid(std::vector<uint8_t> &Packet) {
  return incomingValid(Packet, false);
}

bool checksumValid(std::string &Packet) { return incomingValid(Packet, true); }

// Appends to Pieces without clearing it. Empty pieces between separators are kept, but a separator
// at the very end adds none: "a;;b;" gives "a", "" and "b".
void split(const std::string &Text, char Separator,
           std::vector<std::string> &Pieces, int Maximum) {
  size_t Start = 0;
  unsigned Index = 0;
  while (Start < Text.size()) {
    size_t End = Text.find(Separator, Start);
    std::string Piece = Text.substr(
        Start, End == std::string::npos ? std::string::npos : End - Start);
    // Beyond Maximum pieces, the rest is joined back onto the last one: "a;b;c" with Maximum 2
    // gives "a" and "b;c". The cast turns a negative Maximum into a huge one, which in effect
    // means no limit.
    if (Index < static_cast<unsigned>(Maximum))
      Pieces.push_back(Piece);
    else
      Pieces.back() += Separator + Piece;
    ++Index;
    if (End == std::string::npos)
      break;
    Start = End + 1;
  }
}

std::vector<std::string> split(const std::string &Text, char Separator,
                               int Maximum) {
  std::vector<std::string> Pieces;
  split(Text, Separator, Pieces, Maximum);
  return Pieces;
}

// Start counts the leading characters to drop, "$" included. The text ends at the first "#" from
// there on, so this does not suit a payload that may hold a raw "#".
std::string stripPacket(std::string_view Packet, int Start) {
  if (Packet.empty() || Packet[0] != '$')
    throw std::invalid_argument("stripPacket");
  size_t Hash = Packet.find('#', static_cast<size_t>(Start));
  if (Start < 0 || Hash == std::string_view::npos)
    throw std::invalid_argument("stripPacket (no '#')");
  return std::string(Packet.substr(Start, Hash - Start));
}

// Undoes the escaping of binary data: "}" is dropped and the next byte is XORed with 0x20, so "}"
// and 0x03 give "#". A "}" that ends the data yields nothing.
std::string escapeString(const std::string &Data) {
  std::string Out;
  Out.reserve(Data.size());
  for (size_t I = 0; I < Data.size(); ++I) {
    if (Data[I] == '}') {
      if (++I < Data.size())
        Out += static_cast<char>(Data[I] ^ 0x20);
    } else {
      Out += Data[I];
    }
  }
  return Out;
}

uint64_t parseHex(std::string_view Text) {
  if (Text.empty())
    throw std::invalid_argument("empty number");
  uint64_t Value = 0;
  for (char C : Text) {
    int D = digitValue(static_cast<uint8_t>(C));
    if (D < 0)
      throw std::invalid_argument("not a hexadecimal number");
    // The next shift would push out any of the top four bits. Testing them, rather than counting
    // digits, still allows leading zeros.
    if (Value >> 60)
      throw std::invalid_argument("number too large");
    Value = Value << 4 | static_cast<unsigned>(D);
  }
  return Value;
}

int64_t parseSignedHex(std::string_view Text) {
  if (!Text.empty() && Text[0] == '-') {
    uint64_t Magnitude = parseHex(Text.substr(1));
    if (Magnitude > (uint64_t(1) << 63))
      throw std::invalid_argument("number too large");
    // Unsigned negation also works for a magnitude of 2^63, so "-8000000000000000" gives the
    // lowest int64_t.
    return static_cast<int64_t>(0 - Magnitude);
  }
  uint64_t Value = parseHex(Text);
  if (Value >> 63)
    throw std::invalid_argument("number too large");
  return static_cast<int64_t>(Value);
}

std::string hexDigits(uint64_t Value, int Width) {
  // Holds the 16 digits a 64-bit value can need, plus the terminator. Width is a minimum: 0x1f
  // with Width 8 gives "0000001f", but a longer value is not cut.
  char Buffer[17];
  std::snprintf(Buffer, sizeof Buffer, "%0*llx", Width,
                static_cast<unsigned long long>(Value));
  return Buffer;
}

namespace gdb {
std::string generatePacketForData(std::string_view Payload) {
  std::string Frame;
  Frame.reserve(Payload.size() + 4);
  Frame += '$';
  Frame += Payload;
  Frame += '#';
  addChecksum(Frame);
  return Frame;
}

// Returns true on the byte that completes a frame. For "$g#67" the state goes to Payload, stays
// there for "g", then moves to Hash and FirstDigit; "7" returns true and resets it to Idle. The
// checksum is not verified here.
bool FrameScanner::feed(uint8_t Byte) {
  bool Digit = digitValue(Byte) >= 0;
  switch (Current) {
  case State::Idle:
    if (Byte == '$')
      Current = State::Payload;
    else if (Byte == '#')
      Current = State::Hash;
    return false;
  case State::Payload:
    if (Byte == '#')
      Current = State::Hash;
    return false;
  case State::Hash:
    if (Digit)
      Current = State::FirstDigit;
    return false;
  case State::FirstDigit:
    if (Digit) {
      Current = State::Idle;
      return true;
    }
    if (Byte == '#')
      Current = State::Hash;
    return false;
  }
  return false;
}
} // namespace gdb

} // namespace vorn
