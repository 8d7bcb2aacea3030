//===- RegisterPackets.cpp - g, G, p, P, m, M and X -----------------------===//
//
// Registers travel as two hexadecimal digits per byte of their size, most
// significant first (both targets are big-endian); memory as two digits per
// byte in address order.
//
//===----------------------------------------------------------------------===//

#include "vorn/GdbServer/Packet.h"
#include "vorn/GdbServer/Server.h"
#include "vorn/Logging.h"
#include "vorn/Support/OutStream.h"

#include <cstdio>

namespace vorn {

namespace {
/// Splits Text at its first Separator; throws when there is none.
std::pair<std::string, std::string> splitOnce(const std::string &Text,
                                              char Separator) {
  size_t At = Text.find(Separator);
  if (At == std::string::npos)
    throw std::invalid_argument("missing separator");
  return {Text.substr(0, At), Text.substr(At + 1)};
}
/// Register N as hexadecimal digits, two for each of its bytes.
std::string registerDigits(GdbCpu &Cpu, int N) {
  int Size = Cpu.getRegSize(N);
  uint64_t Value = Cpu.getReg(N);
  // Clears the bits above the register's size, because hexDigits does not cut long values: a
  // 4-byte register held as 0xffffffff80000000 would print 16 digits and displace the registers
  // after it in a "g" reply. Size 8 skips the mask, since a shift by 64 is undefined.
  if (Size < 8)
    Value &= (uint64_t(1) << (8 * Size)) - 1;
  return hexDigits(Value, 2 * Size);
}
} // namespace

void GdbServer::readRegisters(std::string_view Packet) {
  // The whole frame is compared, checksum included; 0x67 is the code of "g".
  if (Packet != "$g#67")
    return sendReply("E00");
  GdbCpu &Cpu = currentAdapter();
  if (Cpu.getRegBytes() != 4)
    return sendReply("E00");
  std::string Reply;
  int Count = Cpu.getAllCommandNumRegs();
  Reply.reserve(static_cast<size_t>(Count) * 8);
  // The reply carries no register numbers, so position alone identifies a value. Order and widths
  // must stay the same as in writeRegisters.
  for (int N = 0; N < Count; ++N)
    Reply += registerDigits(Cpu, N);
  sendReply(Reply);
}

void GdbServer::writeRegisters(std::string_view Packet) {
  GdbCpu &Cpu = currentAdapter();
  // Start 2 skips "$" and the command letter. A frame without "$" or "#" makes stripPacket throw,
  // so no reply is sent from here.
  std::string Text = stripPacket(Packet, 2);
  if (Cpu.getRegBytes() != 4) {
    vorn_printDiagnosticError(
        nullptr, 0, 0,
        "64 bit targets not supported by gdb server at present\n");
    return sendReply("E00");
  }
  int Count = Cpu.getAllCommandNumRegs();
  size_t At = 0;
  for (int N = 0; N < Count; ++N) {
    size_t Digits = 2 * static_cast<size_t>(Cpu.getRegSize(N));
    // At advances by two digits per byte, 8 for a 4-byte register. This test keeps the start
    // passed to substr inside the text.
    if (At >= Text.size())
      throw std::invalid_argument("register block too short");
    Cpu.setReg(N, parseHex(std::string_view(Text).substr(At, Digits)));
    At += Digits;
  }
  sendReply("OK");
}

void GdbServer::readRegister(std::string_view Packet) {
  GdbCpu &Cpu = currentAdapter();
  uint64_t N = parseHex(stripPacket(Packet, 2));
  // The comparison is made on 64 unsigned bits before any cast to int, so a huge number cannot
  // wrap into a valid index.
  if (N >= static_cast<uint64_t>(Cpu.getNumRegs())) {
    std::fprintf(stderr,
                 "gdbserver: error gdb requested out of bound register\n"
                 "gdbserver: note: cpu with index '%d' has max = %d "
                 "registers\n"
                 "gdbserver: note: register number %llu was requested\n"
                 "gdbserver: note: the most probable cause is that you are "
                 "not\n"
                 "                 running 'arch-os-gdb' e.g. sparc-rtems-gdb\n"
                 "gdbserver: note: if you think this message is a bug in the "
                 "gdb server,\n"
                 "                 please report this to the vorn support "
                 "channels.\n",
                 resolveCpuId(CurrentCpu), Cpu.getNumRegs(),
                 static_cast<unsigned long long>(N));
    return sendReply("E00");
  }
  if (Cpu.getRegBytes() != 4) {
    vorn_printDiagnosticError(
        nullptr, 0, 0,
        "64 bit targets not supported by GDB server at present\n");
    return sendReply("E00");
  }
  // Sends one "x" per digit, 8 for a 4-byte register, which gdb takes as an unavailable value
  // rather than an error.
  if (!Cpu.isRegAvailable(static_cast<int>(N)))
    return sendReply(
        std::string(2 * static_cast<size_t>(Cpu.getRegSize(static_cast<int>(N))),
                    'x'));
  sendReply(registerDigits(Cpu, static_cast<int>(N)));
}

void GdbServer::writeRegister(std::string_view Packet) {
  GdbCpu &Cpu = currentAdapter();
  // "$P5=2a#.." splits into "5" and "2a". Both are parsed before the range test, so bad digits
  // throw even when the register does not exist.
  auto Fields = splitOnce(stripPacket(Packet, 2), '=');
  uint64_t N = parseHex(Fields.first);
  uint64_t Value = parseHex(Fields.second);
  // A number the adapter has no register for is refused, not passed on.
  if (N >= static_cast<uint64_t>(Cpu.getNumRegs()) ||
      !Cpu.isRegAvailable(static_cast<int>(N)))
    return sendReply("E00");
  Cpu.setReg(static_cast<int>(N), Value);
  sendReply("OK");
}

void GdbServer::readMemory(std::string_view Packet) {
  GdbCpu &Cpu = currentAdapter();
  auto Fields = splitOnce(stripPacket(Packet, 2), ',');
  uint64_t Address = parseHex(Fields.first);
  uint64_t Length = parseHex(Fields.second);
  // Both fields are hexadecimal: "$m4000,10#.." asks for 16 bytes and is answered with 32 digits.
  // The limit is tested before getData, so an oversized request causes no read.
  if (Length > MaxMemoryReadBytes)
    return sendReply("E00");
  std::vector<uint8_t> Bytes = Cpu.getData(Address, Length, true);
  sendReply(toHexString(Bytes));
}

void GdbServer::writeMemory(std::string_view Packet) {
  GdbCpu &Cpu = currentAdapter();
  auto Head = splitOnce(stripPacket(Packet, 2), ',');
  auto Rest = splitOnce(Head.second, ':');
  uint64_t Address = parseHex(Head.first);
  uint64_t Length = parseHex(Rest.first);
  const std::string &Digits = Rest.second;
  std::vector<uint8_t> Bytes;
  Bytes.reserve(Digits.size() / 2 + 1);
  // Each pair of digits makes one byte, in address order: "beef" gives 0xbe, then 0xef.
  for (size_t I = 0; I < Digits.size(); I += 2)
    Bytes.push_back(
        static_cast<uint8_t>(parseHex(std::string_view(Digits).substr(I, 2))));
  // Tested before the write, so a length that disagrees with the digits leaves memory untouched.
  if (Bytes.size() != Length)
    return sendReply("E00");
  Cpu.writeData(Address, Length, Bytes, true);
  sendReply("OK");
}

void GdbServer::loadBinary(std::string_view Packet) {
  GdbCpu &Cpu = currentAdapter();
  // Binary data may hold "#": the payload ends at the last one.
  size_t Hash = Packet.rfind('#');
  // Hash must be at least 2, or the count Hash - 2 below would wrap to a huge value.
  if (Packet.empty() || Packet[0] != '$' || Hash == std::string_view::npos ||
      Hash < 2)
    throw std::invalid_argument("stripPacket (no '#')");
  std::string Text(Packet.substr(2, Hash - 2));
  size_t Comma = Text.find(',');
  if (Comma == std::string::npos)
    throw std::invalid_argument("missing separator");
  uint64_t Address = parseHex(std::string_view(Text).substr(0, Comma));
  // The first ":" after the comma ends the length; later ones belong to the data. Without a ":"
  // the length runs to the end of the text and Raw is empty.
  size_t Colon = Text.find(':', Comma + 1);
  std::string_view LengthText = std::string_view(Text).substr(
      Comma + 1,
      Colon == std::string::npos ? std::string::npos : Colon - Comma - 1);
  uint64_t Length = parseHex(LengthText);
  std::string Raw = Colon == std::string::npos ? "" : Text.substr(Colon + 1);
  // Decoding comes before the size test because Length counts unescaped bytes: "}" and 0x03 are
  // two bytes in the packet but one in memory.
  std::string Data = escapeString(Raw);
  if (Data.size() > Length) {
    vorn_printDiagnosticError(
        nullptr, 0, 0,
        "gdbserver: load binary with data size %zu != length %llu "
        "data str size %zu payload size %zu\n",
        Data.size(), static_cast<unsigned long long>(Length), Data.size(),
        Raw.size());
    return sendReply("E00");
  }
  std::vector<uint8_t> Bytes(Data.begin(), Data.end());
  // gdb sends an X packet of length 0 to find out whether the command is supported; it gets "OK"
  // without a write.
  if (!Bytes.empty())
    Cpu.writeData(Address, Bytes.size(), Bytes, false);
  sendReply("OK");
}

} // namespace vorn
