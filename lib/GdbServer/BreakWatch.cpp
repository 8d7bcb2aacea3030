//===- BreakWatch.cpp - Z and z packets and the stop replies --------------===//
//
// Breakpoints and watchpoints are memory attributes on the range the
// current processor translates the address to; the server keeps no table.
// Attributes cost time with every byte they cover, so a range is refused
// ("E00") unless it is as long as a breakpoint or watchpoint of the
// processor can be and lies inside its virtual address space.
//
//===----------------------------------------------------------------------===//

#include "vorn/GdbServer/Packet.h"
#include "vorn/GdbServer/Server.h"

namespace vorn {

namespace {
/// A breakpoint covers one instruction: 4 bytes on SPARC and PowerPC.
constexpr uint64_t MaxBreakpointBytes = 4;
/// A watched range is translated at its start, so it spans at most one
/// MMU page's worth of bytes.
constexpr uint64_t MaxWatchpointBytes = 4096;

/// Whether [Address, Address + Length) is a range a breakpoint (Type 0 or
/// 1) or watchpoint of \p Cpu can cover.
bool acceptableRange(GdbCpu &Cpu, int Type, uint64_t Address,
                     uint64_t Length) {
  uint64_t Longest = Type <= 1 ? MaxBreakpointBytes : MaxWatchpointBytes;
  if (Length == 0 || Length > Longest)
    return false;
  unsigned Bits = 8 * static_cast<unsigned>(Cpu.getRegBytes());
  if (Bits >= 64)
    return Length - 1 <= ~Address;
  uint64_t Space = uint64_t(1) << Bits;
  return Address < Space && Length <= Space - Address;
}
} // namespace

void GdbServer::setBreakWatch(std::string_view Packet, bool Set) {
  std::vector<std::string> Fields = split(stripPacket(Packet, 2), ',', -1);
  if (Fields.size() != 3 || Fields[0].size() != 1)
    return sendReply("E00");
  int Type = Fields[0][0] - '0';
  if (Type < 0 || Type > 4)
    return sendReply("E00");
  uint64_t Address = parseHex(Fields[1]);
  uint64_t Kind = parseHex(Fields[2]);
  GdbCpu &Cpu = currentAdapter();
  if (!acceptableRange(Cpu, Type, Address, Kind))
    return sendReply("E00");
  auto Apply = [&](vorn_MemoryAttr Attr) {
    if (Set)
      Cpu.setMemAttr(Address, Kind, Attr);
    else
      Cpu.clearMemAttr(Address, Kind, Attr);
  };
  switch (Type) {
  case 0:
  case 1:
    Apply(voMA_Break);
    break;
  case 2:
    Apply(voMA_WatchWrite);
    break;
  case 3:
    Apply(voMA_WatchRead);
    break;
  case 4:
    Apply(voMA_WatchRead);
    Apply(voMA_WatchWrite);
    break;
  }
  sendReply("OK");
}

int GdbServer::stopThreadId(int Cpu) const {
  int Thread = cpuIdToThreadId(Cpu);
  if (Thread < 0)
    Thread = cpuIdToThreadId(defaultCpuId());
  return Thread < 0 ? 1 : Thread;
}

void GdbServer::sendStopReply(const std::string &Payload) {
  bool Crossed;
  {
    std::lock_guard<std::mutex> Lock(StopMutex);
    AwaitingStop = false;
    HaltedCpu = -1;
    // A ^C waiting for the stop has its answer in this reply.
    Crossed = WaitingForStop;
    WaitingForStop = false;
    sendReply(Payload);
  }
  if (Crossed)
    StopCondition.notify_all();
}

void GdbServer::handleBreak(int Cpu, uint64_t) {
  CurrentCpu = Cpu >= 0 && cpuInMask(Cpu) ? Cpu : -1;
  sendStopReply("T05thread:" + hexDigits(stopThreadId(Cpu), 4) + ";");
}

void GdbServer::handleReadWatch(int Cpu, uint64_t Address) {
  CurrentCpu = Cpu >= 0 && cpuInMask(Cpu) ? Cpu : -1;
  sendStopReply("T05thread:" + hexDigits(stopThreadId(Cpu), 4) +
                ";rwatch:" + hexDigits(Address, 8) + ";");
}

void GdbServer::handleWriteWatch(int Cpu, uint64_t Address) {
  CurrentCpu = Cpu >= 0 && cpuInMask(Cpu) ? Cpu : -1;
  sendStopReply("T05thread:" + hexDigits(stopThreadId(Cpu), 4) +
                ";watch:" + hexDigits(Address, 8) + ";");
}

void GdbServer::handleStepDone(int Cpu) {
  sendStopReply("T05thread:" + hexDigits(stopThreadId(Cpu), 4) + ";");
}

} // namespace vorn
