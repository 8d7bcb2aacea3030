//===- BreakWatch.cpp - Z and z packets and the stop replies --------------===//
//
// Breakpoints and watchpoints are memory attributes on the range the
// current processor translates the address to; the server keeps no table.
//
//===----------------------------------------------------------------------===//

#include "vorn/GdbServer/Packet.h"
#include "vorn/GdbServer/Server.h"

namespace vorn {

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

void GdbServer::handleBreak(int Cpu, uint64_t) {
  CurrentCpu = Cpu >= 0 && cpuInMask(Cpu) ? Cpu : -1;
  sendReply("T05thread:" + hexDigits(stopThreadId(Cpu), 4) + ";");
}

void GdbServer::handleReadWatch(int Cpu, uint64_t Address) {
  sendReply("T05thread:" + hexDigits(stopThreadId(Cpu), 4) +
            ";rwatch:" + hexDigits(Address, 8) + ";");
}

void GdbServer::handleWriteWatch(int Cpu, uint64_t Address) {
  sendReply("T05thread:" + hexDigits(stopThreadId(Cpu), 4) +
            ";watch:" + hexDigits(Address, 8) + ";");
}

void GdbServer::handleStepDone(int Cpu) {
  sendReply("T05thread:" + hexDigits(stopThreadId(Cpu), 4) + ";");
}

} // namespace vorn
