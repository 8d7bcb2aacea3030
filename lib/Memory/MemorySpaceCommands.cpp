//===- MemorySpaceCommands.cpp - Class commands of "MemorySpace" ----------===//
//
// The commands a user runs on a memory space object: mapping and unmapping,
// dumping and writing memory, attributes, traces and breaks on devices,
// injected transactions, statistics and the device-lock and measurement
// switches. Failures go to the interpreter through vorn_raiseCmdError.
//
//===----------------------------------------------------------------------===//

#include "MemorySpaceInternal.h"

#include "vorn/Commands.h"
#include "vorn/Support/OutStream.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

using namespace vorn;
using memory::asSpace;

namespace {

const vorn_CmdArg *option(int argc, const vorn_CmdArg *argv,
                          const char *name) {
  return vorn_classCmdGetOption(argc, argv, name);
}

int64_t integerOr(int argc, const vorn_CmdArg *argv, const char *name,
                  int64_t fallback) {
  const vorn_CmdArg *arg = option(argc, argv, name);
  return arg ? arg->Integer : fallback;
}

int mapCmd(vorn_Object *obj, void *interp, int argc, const vorn_CmdArg *argv) {
  const vorn_CmdArg *iface = option(argc, argv, "iface");
  uint64_t addr = uint64_t(integerOr(argc, argv, "addr", 0));
  uint64_t length = uint64_t(integerOr(argc, argv, "length", 0));
  uint32_t flags = integerOr(argc, argv, "reset", 0) ? voMT_ResetVector : 0;
  vorn_Object *target = iface ? iface->Iface.Obj : nullptr;
  auto *table =
      iface ? static_cast<vorn_MemAccessIface *>(iface->Iface.Iface) : nullptr;
  if (vorn_mapExplicitMemoryIface(obj, addr, length, target, table, flags))
    return vorn_raiseCmdError(interp, "Could not map device");
  return 0;
}

int unmapCmd(vorn_Object *obj, void *interp, int argc,
             const vorn_CmdArg *argv) {
  uint64_t addr = uint64_t(integerOr(argc, argv, "addr", 0));
  uint64_t length = uint64_t(integerOr(argc, argv, "length", 0));
  if (vorn_unmapRange(obj, addr, length))
    return vorn_raiseCmdError(interp, "Could not unmap range");
  return 0;
}

int dumpCmd(vorn_Object *obj, void *interp, int argc,
            const vorn_CmdArg *argv) {
  uint64_t addr = uint64_t(integerOr(argc, argv, "addr", 0));
  int64_t length = integerOr(argc, argv, "length", 16);
  int64_t swap = integerOr(argc, argv, "swap", 0);
  if (swap < 0 || swap > 3)
    return vorn_raiseCmdError(interp, "Swap argument invalid.");
  if (length < 0 || uint64_t(length) > memory::MaxDumpLength)
    return vorn_raiseCmdError(
        interp, "Dump length %" PRId64 " is outside 0 to %" PRIu64
                " bytes (64 MiB).",
        length, memory::MaxDumpLength);
  std::vector<uint8_t> buffer;
  try {
    buffer.assign(size_t(length), 0);
  } catch (const std::bad_alloc &) {
    return vorn_raiseCmdError(interp,
                              "Could not allocate buffer for memory dump.");
  }
  if (memspaceReadBytes(obj, buffer.data(), addr, uint32_t(length),
                        int(swap)) != length)
    return vorn_raiseCmdError(interp, "Could not read memory.");

  OutStream &os = outs();
  std::string line;
  char cell[32];
  for (int64_t at = 0; at < length; at += 16) {
    std::snprintf(cell, sizeof cell, "%010" PRIx64 ":", addr + uint64_t(at));
    line = cell;
    for (int64_t i = at; i < length && i < at + 16; ++i) {
      std::snprintf(cell, sizeof cell, " %02x", buffer[size_t(i)]);
      line += cell;
    }
    line += '\n';
    os << line;
  }
  return 0;
}

int writeCmd(vorn_Object *obj, void *interp, int argc,
             const vorn_CmdArg *argv) {
  uint64_t addr = uint64_t(integerOr(argc, argv, "addr", 0));
  int64_t length = integerOr(argc, argv, "length", 4);
  int64_t swap = integerOr(argc, argv, "swap", 2);
  uint64_t value = uint64_t(integerOr(argc, argv, "value", 0));
  if (swap < 0 || swap > 3)
    return vorn_raiseCmdError(interp, "Swap argument invalid.");
  if (length > 8)
    return vorn_raiseCmdError(interp, "Cannot write more than 8 bytes.");
  int log2Length;
  switch (length) {
  case 1:
    log2Length = 0;
    break;
  case 2:
    log2Length = 1;
    break;
  case 4:
    log2Length = 2;
    break;
  case 8:
    log2Length = 3;
    break;
  default:
    return vorn_raiseCmdError(interp, "Could not write non power of 2 size.");
  }
  // A unit wider than the value would leave the value unwritten; the value
  // is one host-order integer of its own width.
  if (swap > log2Length)
    swap = log2Length;
  uint8_t bytes[8];
  std::memcpy(bytes, &value, sizeof bytes);
  int written =
      memspaceWriteBytes(obj, addr, uint32_t(length), bytes, int(swap));
  if (written != length) {
    if (length == 4)
      return vorn_raiseCmdError(interp, "Could not write memory (%u).",
                                unsigned(written));
    return vorn_raiseCmdError(interp, "Could not write memory.");
  }
  return 0;
}

vorn_MemoryAttr attrFromText(const char *text) {
  static const struct {
    const char *Name;
    vorn_MemoryAttr Attr;
  } names[] = {{"break", voMA_Break},   {"watchread", voMA_WatchRead},
               {"watchwrite", voMA_WatchWrite}, {"upset", voMA_Upset},
               {"faulty", voMA_Faulty}, {"user1", voMA_User1},
               {"user2", voMA_User2},   {"user3", voMA_User3}};
  for (const auto &entry : names)
    if (text && std::strcmp(text, entry.Name) == 0)
      return entry.Attr;
  return voMA_Upset;
}

int attrCmd(vorn_Object *obj, int argc, const vorn_CmdArg *argv, bool set) {
  uint64_t addr = uint64_t(integerOr(argc, argv, "addr", 0));
  uint64_t length = uint64_t(integerOr(argc, argv, "length", 4));
  const vorn_CmdArg *attr = option(argc, argv, "attr");
  vorn_MemoryAttr bits = attrFromText(attr ? attr->String : nullptr);
  if (set)
    vorn_setMemAttr(obj, addr, length, bits);
  else
    vorn_clearMemAttr(obj, addr, length, bits);
  return 0;
}

int setAttrCmd(vorn_Object *obj, void *, int argc, const vorn_CmdArg *argv) {
  return attrCmd(obj, argc, argv, true);
}

int clearAttrCmd(vorn_Object *obj, void *, int argc, const vorn_CmdArg *argv) {
  return attrCmd(obj, argc, argv, false);
}

int traceCmd(vorn_Object *, void *interp, int argc, const vorn_CmdArg *argv) {
  const vorn_CmdArg *device = option(argc, argv, "device");
  if (!device || !device->Obj)
    return vorn_raiseCmdError(interp, "No device given.");
  device->Obj->TraceMemoryReads = 1;
  device->Obj->TraceMemoryWrites = 1;
  return 0;
}

int ioBreakCmd(vorn_Object *, void *interp, int argc,
               const vorn_CmdArg *argv) {
  const vorn_CmdArg *device = option(argc, argv, "device");
  if (!device || !device->Obj)
    return vorn_raiseCmdError(interp, "No device given.");
  device->Obj->BreakOnMemoryRead = 1;
  device->Obj->BreakOnMemoryWrite = 1;
  return 0;
}

int inject(vorn_Object *obj, void *interp, int argc, const vorn_CmdArg *argv,
           bool write) {
  int64_t size = integerOr(argc, argv, "size", 2);
  if (size < 0 || size > 3)
    return vorn_raiseCmdError(interp, "Bad size %d, must be in range [0, 3]",
                              int(size));
  uint64_t va = uint64_t(integerOr(argc, argv, "va", 0));
  vorn_MemTransaction mt;
  std::memset(&mt, 0, sizeof(mt));
  mt.Va = va;
  mt.Pa = uint64_t(integerOr(argc, argv, "pa", int64_t(va)));
  mt.Offset = mt.Pa;
  mt.Value = write ? uint64_t(integerOr(argc, argv, "value", 0)) : 0;
  mt.Size = uint64_t(size);
  mt.InitiatorType = voIT_Unknown;
  if (write)
    memspaceWrite(obj, &mt);
  else
    memspaceRead(obj, &mt);
  if (mt.Flags & voMT_Failed)
    outs() << (write ? "Write transaction resulted in the failed flag being "
                       "set\n"
                     : "Read transaction resulted in the failed flag being "
                       "set\n");
  return 0;
}

int injectWriteCmd(vorn_Object *obj, void *interp, int argc,
                   const vorn_CmdArg *argv) {
  return inject(obj, interp, argc, argv, true);
}

int injectReadCmd(vorn_Object *obj, void *interp, int argc,
                  const vorn_CmdArg *argv) {
  return inject(obj, interp, argc, argv, false);
}

int pstatCmd(vorn_Object *obj, void *, int, const vorn_CmdArg *) {
  const vorn_MemSpace *ms = asSpace(obj);
  static const struct {
    const char *Label;
    vorn_MemoryStat Stat;
  } lines[] = {{"Code Writes: ", voMS_CodeWrites},
               {"Self Modifying Code Writes: ", voMS_SelfModifyingWrites},
               {"I/O Reads: ", voMS_IoReads},
               {"I/O Writes: ", voMS_IoWrites},
               {"Accumulated I/O Read Time: ", voMS_IoReadTime},
               {"Accumulated I/O Write Time: ", voMS_IoWriteTime},
               {"Locks Taken: ", voMS_LocksTaken},
               {"Accumulated Locking Time: ", voMS_LockTime}};
  OutStream &os = outs();
  for (const auto &line : lines)
    os << line.Label << (unsigned long long)ms->stat(line.Stat) << "\n";
  return 0;
}

int validateCrcCmd(vorn_Object *obj, void *, int, const vorn_CmdArg *) {
  const vorn_MemSpace *ms = asSpace(obj);
  unsigned long pages = 0, failed = 0;
  for (const PageTable *table : ms->PageTables) {
    if (!table)
      continue;
    // A page not made yet holds no fragments and passes.
    pages += PageTable::PageCount;
    for (unsigned i = 0; i < PageTable::PageCount; ++i) {
      const Page *page = table->madePage(i);
      if (page && !page->validateCRC())
        ++failed;
    }
  }
  char text[128];
  if (failed)
    std::snprintf(text, sizeof text,
                  "CRC validation failed for %lu of %lu pages\n", failed,
                  pages);
  else
    std::snprintf(text, sizeof text,
                  "CRC validation succeeded for all %lu pages\n", pages);
  outs() << text;
  return 0;
}

template <uint8_t vorn_MemSpace::*Member, uint8_t Value>
int switchCmd(vorn_Object *obj, void *, int, const vorn_CmdArg *) {
  asSpace(obj)->*Member = Value;
  return 0;
}

template <uint8_t Value>
int spinCmd(vorn_Object *obj, void *, int, const vorn_CmdArg *) {
  asSpace(obj)->DeviceLock.UseSpinLocks = Value;
  return 0;
}

struct Param {
  const char *Name;
  vorn_CmdOptionKind Kind;
  int Required;
  const char *Doc;
};

void addCommand(vorn_Class *cls, const char *name, const char *doc,
                vorn_ClassCommandFunc fn, std::initializer_list<Param> params) {
  void *cmd = vorn_createClassCmd(cls, name, doc, fn);
  for (const Param &p : params)
    vorn_classCmdAddParam(cmd, p.Name, p.Kind, p.Required, p.Doc);
}

} // namespace

void InitMemorySpaceCommands(vorn_Class *cls) {
  const char *swapDoc =
      "Swap bytes value is log size of swap unit (0-3), default = 0";
  addCommand(cls, "map", "Map in device", mapCmd,
             {{"iface", voCOK_Iface, 1, "Memory access interface."},
              {"addr", voCOK_Int, 1, "Address to map device."},
              {"length", voCOK_Int, 1, "Length of address mapping in bytes."},
              {"reset", voCOK_Int, 0, "Add to reset vectors."}});
  addCommand(cls, "unmap", "Unmap devices", unmapCmd,
             {{"addr", voCOK_Int, 1, "Address to unmap."},
              {"length", voCOK_Int, 1,
               "Length of address mapping to unmap in bytes."}});
  addCommand(cls, "dump", "Dump memory", dumpCmd,
             {{"addr", voCOK_Int, 1, "Address to map device."},
              {"length", voCOK_Int, 0,
               "Length of address mapping in bytes (default = 16)."},
              {"swap", voCOK_Int, 0, swapDoc}});
  addCommand(cls, "write", "Write memory", writeCmd,
             {{"addr", voCOK_Int, 1, "Address to write device."},
              {"length", voCOK_Int, 0,
               "Length of item to write in bytes (default = 4)."},
              {"swap", voCOK_Int, 0, swapDoc},
              {"value", voCOK_Int, 1, "Value to write"}});
  addCommand(cls, "enable-remapping-support",
             "Enable support for remapped pages (default)",
             switchCmd<&vorn_MemSpace::NoRemapping, 0>, {});
  addCommand(cls, "disable-remapping-support",
             "Disable support for remapped pages",
             switchCmd<&vorn_MemSpace::NoRemapping, 1>, {});
  std::initializer_list<Param> attrParams = {
      {"addr", voCOK_Int, 1, "Address to write device."},
      {"length", voCOK_Int, 1,
       "Length of item to write in bytes (default = 4)."},
      {"attr", voCOK_String, 1, "Attribute to set"}};
  addCommand(cls, "set-attr", "Set attribute", setAttrCmd, attrParams);
  addCommand(cls, "clear-attr", "Clear attribute", clearAttrCmd, attrParams);
  addCommand(cls, "trace-accesses", "Trace I/O model device accesses",
             traceCmd,
             {{"device", voCOK_Obj, 1, "Device to trace accesses to."}});
  addCommand(cls, "io-break", "Break on I/O model device accesses", ioBreakCmd,
             {{"device", voCOK_Obj, 1, "Device to break on accesses to."}});
  addCommand(cls, "inject-write", "Inject transaction", injectWriteCmd,
             {{"va", voCOK_Int, 1, "Virtual address of transaction."},
              {"pa", voCOK_Int, 0, "Physical address of transaction."},
              {"value", voCOK_Int, 0, "Value to write (default = 0)"},
              {"size", voCOK_Int, 0,
               "Transaction unit size (default = 2 (4 bytes))."}});
  addCommand(cls, "inject-read", "Inject read transaction", injectReadCmd,
             {{"va", voCOK_Int, 1, "Virtual address of transaction."},
              {"pa", voCOK_Int, 0, "Physical address of transaction."},
              {"size", voCOK_Int, 0,
               "Transaction unit size (default = 2 (4 bytes))."}});
  addCommand(cls, "pstat", "Print memory space statistics", pstatCmd, {});
  const char *spinDoc =
      "Enable spinlocks for I/O locks instead of normal mutexes.";
  addCommand(cls, "enable-experimental-spinlocks", spinDoc, spinCmd<1>, {});
  addCommand(cls, "enable-spinlocks", spinDoc, spinCmd<1>, {});
  addCommand(cls, "disable-spinlocks",
             "Disable spinlocks for I/O locks instead of normal mutexes.",
             spinCmd<0>, {});
  const char *perfDoc = "Enable performance collection for I/Os.";
  addCommand(cls, "enable-experimental-io-perf", perfDoc,
             switchCmd<&vorn_MemSpace::CollectIoPerf, 1>, {});
  addCommand(cls, "enable-io-perf", perfDoc,
             switchCmd<&vorn_MemSpace::CollectIoPerf, 1>, {});
  addCommand(cls, "disable-io-perf", perfDoc,
             switchCmd<&vorn_MemSpace::CollectIoPerf, 0>, {});
  addCommand(cls, "validate-cfm-crc", "Validate Code Fragment CRCs.",
             validateCrcCmd, {});
}
