//===- Dispatch.cpp - Packet dispatch, queries and thread mapping ---------===//
//
// GDB thread ids 1, 2, ... go to the present processors the mask admits, in
// ascending index. Any exception from a handler becomes "E00"; every frame,
// an empty one too, gets exactly one reply.
//
//===----------------------------------------------------------------------===//

#include "vorn/GdbServer/Packet.h"
#include "vorn/GdbServer/Server.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Object.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Scheduler.h"
#include "vorn/Support/OutStream.h"

#include <cstdio>
#include <exception>

namespace vorn {

namespace {
// Turns each received frame into a call of the matching handler and keeps the table of processor
// adapters that those handlers act on. Adapters sit in Cpus under their processor index, and the
// table may have gaps. A map built on demand from the table and CpuMask translates between GDB's
// thread ids and those indexes. Changing the table through addCpu, or the mask, drops the map, and
// the next lookup rebuilds it. H packets store their choice in CurrentCpu or ContCpu, with -1
// standing for no choice.
constexpr uint64_t AllCpus = ~uint64_t(0);

// The all-ones mask admits indexes above 63 too. For another mask the bound keeps the shift below
// the width of the type, beyond which it is undefined. Mask 0x5 admits 0 and 2 only.
bool maskAdmits(uint64_t Mask, int Index) {
  return Index >= 0 &&
         (Mask == AllCpus || (Index <= 63 && (Mask >> Index) & 1));
}

void *cpuIfaceOf(vorn_Object *Obj) {
  auto *VTable = static_cast<vorn_CpuVTable *>(vorn_getVTable(Obj));
  return VTable ? VTable->Cpu : nullptr;
}
} // namespace

void GdbServer::executeCommand(const std::string &Packet) {
  if (LogCommands && !Background)
    vorn_logTrace(nullptr, "gdb command: '%s'", Packet.c_str());
  // The shortest frame with a command has five characters, as in $?#3f: the dollar sign, one
  // letter, the hash and two checksum digits. The empty frame $#00 has four, and dispatch would
  // take its hash for the command letter.
  if (Packet.size() < 5) {
    if (Background)
      vorn_printDiagnosticError(nullptr, 0, 0, "gdb command too short\n");
    // GDB waits for an answer to every packet, the empty one included.
    return sendNotSupported();
  }
  if (LogCommands && Background)
    vorn_logTrace(nullptr, "gdb command: '%s'", Packet.c_str());
  try {
    dispatch(Packet);
  } catch (const std::exception &) {
    sendReply("E00");
  } catch (...) {
    sendReply("E00");
  }
}

// A CurrentCpu of -1, or one the mask no longer admits, resolves to the default processor. With no
// adapters at all the default is still 0, so the index is checked again before the table is used.
GdbCpu &GdbServer::currentAdapter() {
  int Index = resolveCpuId(CurrentCpu);
  if (!isCpuAvailable(Index))
    throw std::invalid_argument("no processor");
  return *Cpus[Index];
}

void GdbServer::dispatch(const std::string &Packet) {
  std::string_view View(Packet);
  switch (Packet[1]) {
  case '?':
    return sendReply("S05");
  case 'g':
    return readRegisters(View);
  case 'G':
    return writeRegisters(View);
  case 'p':
    return readRegister(View);
  case 'P':
    return writeRegister(View);
  case 'm':
    return readMemory(View);
  case 'M':
    return writeMemory(View);
  case 'X':
    return loadBinary(View);
  case 'Z':
    return setBreakWatch(View, true);
  case 'z':
    return setBreakWatch(View, false);
  case 'c':
    return Background ? contScheduler(View) : cont(View);
  case 's':
    return Background ? stepScheduler(View) : step(View);
  case 'H':
    return setThread(View);
  case 'T':
    return threadAlive(View);
  case 'D':
    // GDB closes the connection after the acknowledgement; the target is
    // left to run on from where it stopped.
    return sendReply("OK");
  case 'k':
    // GDB closes the connection without waiting for an answer; the serving
    // caller ends the target then.
    KillRequested = true;
    return sendNotSupported();
  case 'q':
    if (Background)
      return queryExact(stripPacket(View, 1));
    // These tests match prefixes, so a query that carries arguments after its name is recognised
    // too. The background branch above compares the whole payload instead.
    if (startswith(Packet, "$qOffsets"))
      return sendNotSupported();
    if (startswith(Packet, "$qSupported"))
      return querySupported();
    if (startswith(Packet, "$qSymbol"))
      return sendNotSupported();
    if (startswith(Packet, "$qC"))
      return queryCurrentThread();
    if (startswith(Packet, "$qfThreadInfo"))
      return queryThreadIdsStart();
    // The reply to qfThreadInfo already lists all ids, so the follow-up query only has to be told
    // that the list has ended.
    if (startswith(Packet, "$qsThreadInfo"))
      return sendReply("l");
    return sendNotSupported();
  default:
    return sendNotSupported();
  }
}

void GdbServer::queryExact(const std::string &Payload) {
  if (Payload == "qSupported")
    return querySupported();
  if (Payload == "qC")
    return queryCurrentThread();
  if (Payload == "qfThreadInfo")
    return queryThreadIdsStart();
  if (Payload == "qsThreadInfo")
    return sendReply("l");
  sendNotSupported();
}

void GdbServer::querySupported() { sendReply("PacketSize=2048"); }

// The machine is asked first, and the connected debugger only when the machine has no way to tell.
// A processor without a thread id, for instance one the mask excludes, gives way to the default
// processor. Id 1 is the last resort, so that GDB is given a thread even when none is mapped.
void GdbServer::queryCurrentThread() {
  ensureThreadMappingCache();
  int Thread = -1;
  if (MachineIface && MachineIface->getCurrentCpuId) {
    int Cpu = static_cast<uint16_t>(MachineIface->getCurrentCpuId(Machine));
    Thread = cpuIdToThreadId(Cpu);
  } else if (DebuggerConnected) {
    int Cpu = vorn_debuggerGetCurrentProcessor();
    if (Cpu >= 0)
      Thread = cpuIdToThreadId(Cpu);
  }
  if (Thread < 0)
    Thread = cpuIdToThreadId(defaultCpuId());
  if (Thread < 0)
    Thread = 1;
  sendReply("QC" + hexDigits(Thread & 0xffff, 4));
}

// Ids run from 1 without gaps, so the count alone is enough to list them: three admitted
// processors give m1,2,3. With none the reply is a bare m.
void GdbServer::queryThreadIdsStart() {
  std::string Reply = "m";
  int Count = getThreadCount();
  for (int Id = 1; Id <= Count; ++Id) {
    if (Id > 1)
      Reply += ',';
    Reply += hexDigits(static_cast<uint64_t>(Id), 1);
  }
  sendReply(Reply);
}

void GdbServer::setThread(std::string_view Packet) {
  int64_t Thread = parseSignedHex(stripPacket(Packet, 3));
  int Count = getThreadCount();
  // Testing before the conversion to int means that a positive id below is within 1 to Count,
  // which both fits and has an entry in the map.
  if (Thread > Count) {
    std::fprintf(stderr, "thread %lld > %d\n", static_cast<long long>(Thread),
                 Count);
    return sendReply("E00");
  }
  int *Field = Packet[2] == 'g'   ? &CurrentCpu
               : Packet[2] == 'c' ? &ContCpu
                                  : nullptr;
  if (!Field)
    return sendReply("E00");
  // In GDB's protocol 0 means any thread and -1 all of them. Both withdraw an earlier choice.
  if (Thread <= 0) {
    *Field = -1;
    if (Field == &ContCpu)
      ContThreadChosen = false;
    return sendReply("OK");
  }
  *Field = threadIdToCpuId(static_cast<int>(Thread));
  // ContThreadChosen stays in step with ContCpu: it is true only while a particular processor is
  // selected for continuing.
  if (Field == &ContCpu)
    ContThreadChosen = *Field >= 0;
  sendReply(*Field >= 0 ? "OK" : "E00");
}

void GdbServer::threadAlive(std::string_view Packet) {
  uint64_t Thread = parseHex(stripPacket(Packet, 2));
  // Converting a larger id to int could make it name another thread: 0x100000001 would become 1.
  // Id 0 has no map entry and so counts as not alive.
  int Cpu =
      Thread > 0x7fffffff ? -1 : threadIdToCpuId(static_cast<int>(Thread));
  bool Alive = Cpu >= 0 && isCpuAvailable(Cpu) && Cpus[Cpu]->isAlive();
  sendReply(Alive ? "OK" : "E00");
}

// Takes ownership of the adapter and stores it at exactly Index, growing the table with null slots
// where needed: index 3 in an empty table leaves 0 to 2 null. An adapter already in the slot is
// destroyed. The thread map has to go because a processor put into a gap shifts the ids of those
// after it.
void GdbServer::addCpu(int Index, std::unique_ptr<GdbCpu> Adapter) {
  if (Index < 0)
    return;
  if (static_cast<size_t>(Index) >= Cpus.size())
    Cpus.resize(static_cast<size_t>(Index) + 1);
  Cpus[Index] = std::move(Adapter);
  invalidateThreadMappingCache();
}

namespace {
/// The adapter for the named processor object, or null with a message.
std::unique_ptr<GdbCpu> makeAdapter(GdbServer *Server, vorn_Object *Obj) {
  const char *Name = vorn_nameForObject(Obj);
  GdbCpuParts Parts;
  Parts.Name = Name ? Name : "";
  Parts.Cpu = Obj;
  Parts.CpuIface = static_cast<vorn_CpuIface *>(cpuIfaceOf(Obj));
  // The property may hold either an interface reference or a plain object; both lead to the object
  // that the adapter's memory accesses go to.
  vorn_Propval Memory = vorn_getValue(Obj, "memory", 0);
  if (Memory.Typ == voTY_IfaceRef)
    Parts.MemoryObject = Memory.IfaceRef.Obj;
  else if (Memory.Typ == voTY_Obj)
    Parts.MemoryObject = Memory.Obj;
  // The adapters call through CpuIface without testing the pointer itself, so none may be built
  // without it.
  if (!Parts.CpuIface) {
    vorn_printDiagnosticError(nullptr, 0, 0,
                              "gdbserver: unknown CPU architecture for '%s'\n",
                              Parts.Name.c_str());
    return nullptr;
  }
  if (auto *Sparc = static_cast<vorn_SparcIface *>(
          vorn_getInterface(Obj, "SparcIface", 0)))
    return std::make_unique<GdbCpuSparcV8>(Server, Parts, Sparc);
  if (auto *PowerPC = static_cast<vorn_PowerPCIface *>(
          vorn_getInterface(Obj, "PowerPCIface", 0)))
    return std::make_unique<GdbCpuPowerPC>(Server, Parts, PowerPC);
  vorn_printDiagnosticError(nullptr, 0, 0,
                            "gdbserver: unknown CPU architecture for '%s'\n",
                            Parts.Name.c_str());
  return nullptr;
}
} // namespace

void GdbServer::addCpu(const char *Name) {
  vorn_Object *Obj = Name ? vorn_objectForName(Name) : nullptr;
  if (!Obj)
    return;
  // Processors served alone take the next free index.
  int Index = static_cast<int>(Cpus.size());
  // The size is one past the last slot, so gaps are not filled: with 0 and 2 taken the next index
  // is 3. If no adapter fits, the table does not grow and the next processor gets the same index.
  if (auto Adapter = makeAdapter(this, Obj))
    addCpu(Index, std::move(Adapter));
}

void GdbServer::addMachine(void *MachineObj, vorn_MachineIface *Iface) {
  Machine = MachineObj;
  MachineIface = Iface;
}

// An unknown name throws, while an object without MachineIface is only reported and leaves the
// machine and the table as they were.
void GdbServer::addMachine(const char *Name) {
  vorn_Object *Obj = Name ? vorn_objectForName(Name) : nullptr;
  if (!Obj)
    throw std::invalid_argument(Name ? Name : "(null)");
  auto *Iface = static_cast<vorn_MachineIface *>(
      vorn_getInterface(Obj, "MachineIface", 0));
  if (!Iface) {
    vorn_printDiagnosticError(
        nullptr, 0, 0,
        "gdbserver: unknown machine '%s' does not implement "
        "MachineIface\n",
        Name);
    return;
  }
  addMachine(Obj, Iface);
  // The machine's own numbering is kept, and the first null object ends it. A processor that no
  // adapter fits leaves a gap instead of moving later ones down: if 1 is unsupported, 0 and 2 keep
  // their indexes and, with the full mask, become threads 1 and 2.
  for (unsigned I = 0; Iface->getCpu; ++I) {
    vorn_CpuRef Ref = Iface->getCpu(Obj, I);
    if (!Ref.Obj)
      break;
    if (auto Adapter = makeAdapter(this, Ref.Obj))
      addCpu(static_cast<int>(I), std::move(Adapter));
  }
}

void GdbServer::addScheduler(const char *Name) {
  if (!Name || !vorn_objectForName(Name))
    throw std::invalid_argument(Name ? Name : "(null)");
}

// The mask plays no part here, so a processor left out of GDB's thread list is still found. A
// negative index, one past the table or a gap gives null.
GdbCpu *GdbServer::getCpu(int Index) {
  return isCpuAvailable(Index) ? Cpus[Index].get() : nullptr;
}

int GdbServer::cpuIndexOfObject(const void *Obj) const {
  for (size_t I = 0; Obj && I < Cpus.size(); ++I)
    if (Cpus[I] && Cpus[I]->object() == Obj)
      return static_cast<int>(I);
  return -1;
}

void GdbServer::setCpuMask(uint64_t Mask) {
  CpuMask = Mask;
  invalidateThreadMappingCache();
}

void GdbServer::invalidateThreadMappingCache() {
  CpuToThread.clear();
  ThreadToCpu.clear();
  ThreadCount = 0;
  ThreadMappingValid = false;
}

// Ids are dense although indexes need not be: with adapters at 0, 1 and 3 and mask 0xA, index 1
// becomes thread 1 and index 3 thread 2. An empty map is valid as well and is not rebuilt on each
// lookup.
void GdbServer::ensureThreadMappingCache() const {
  if (ThreadMappingValid)
    return;
  CpuToThread.clear();
  ThreadToCpu.clear();
  int Next = 1;
  for (int Index = 0; Index < static_cast<int>(Cpus.size()); ++Index) {
    if (!Cpus[Index] || !cpuInMask(Index))
      continue;
    CpuToThread[Index] = Next;
    ThreadToCpu[Next] = Index;
    ++Next;
  }
  ThreadCount = Next - 1;
  ThreadMappingValid = true;
}

bool GdbServer::isCpuAvailable(int Index) const {
  return Index >= 0 && static_cast<size_t>(Index) < Cpus.size() &&
         Cpus[Index] != nullptr;
}

bool GdbServer::cpuInMask(int Index) const {
  return maskAdmits(CpuMask, Index);
}

int GdbServer::defaultCpuId() const {
  int Candidate = 0;
  // Counting trailing zeros is undefined for 0, hence the test. Mask 0xC makes 2 the first
  // candidate.
  if (CpuMask != 0 && CpuMask != AllCpus)
    Candidate = __builtin_ctzll(CpuMask);
  if (isCpuAvailable(Candidate) && cpuInMask(Candidate))
    return Candidate;
  int Size = static_cast<int>(Cpus.size());
  for (int I = 0; I < Size; ++I)
    if (isCpuAvailable(I) && cpuInMask(I))
      return I;
  // With no admitted processor present, one outside the mask is better than none. It has no thread
  // id, so cpuIdToThreadId gives -1 for it.
  for (int I = 0; I < Size; ++I)
    if (isCpuAvailable(I))
      return I;
  return 0;
}

// Checks a stored index at the time of use, since the mask may have changed after it was chosen.
int GdbServer::resolveCpuId(int Index) const {
  return isCpuAvailable(Index) && cpuInMask(Index) ? Index : defaultCpuId();
}

int GdbServer::getThreadCount() const {
  ensureThreadMappingCache();
  return ThreadCount;
}

int GdbServer::cpuIdToThreadId(int Index) const {
  ensureThreadMappingCache();
  auto It = CpuToThread.find(Index);
  return It == CpuToThread.end() ? -1 : It->second;
}

int GdbServer::threadIdToCpuId(int Thread) const {
  ensureThreadMappingCache();
  auto It = ThreadToCpu.find(Thread);
  return It == ThreadToCpu.end() ? -1 : It->second;
}

// Giving a root also switches the mechanism, so that GdbCpu::translateAddress goes through this
// root from then on.
void GdbServer::setPageTableRoot(uint64_t Root) {
  TranslationMechanism = ExplicitPageTableRoot;
  PageTableRoot = Root;
}

uint64_t GdbServer::getPageTableRootPointer() const { return PageTableRoot; }

} // namespace vorn
