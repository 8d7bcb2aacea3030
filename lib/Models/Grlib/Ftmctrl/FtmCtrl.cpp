//===- FtmCtrl.cpp - The FTMCTRL memory controller and its EDAC errors ----===//
//
// Four memory configuration registers behind an APB window, and the two
// error interfaces that a memory space's upsetHandlers and faultyHandlers
// are connected to. An error access counts unless the EDAC of its area is
// off: the PROM area (below 0x20000000) needs mcfg3 bit 8, the RAM area
// (0x40000000 to 0x7FFFFFFF) bit 9; every other address always counts.
//
// A counted correctable fetch or read goes on to statCorrectable and then
// completes with the stored data; a counted write of an upset or faulty
// word clears that word's mark through memorySpace, since the write stores
// fresh check bits. A counted uncorrectable fetch or read goes on to
// statUncorrectable and then makes the initiating processor take an
// instruction (0x21) or data (0x29) access-error trap; the processor's
// raiseTrap leaves the access for good, so nothing may follow it here.
//
//===----------------------------------------------------------------------===//

#include "GrlibDevice.h"
#include "RegisterTable.h"

#include "vorn/CpuIface.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Memory/MemorySpace.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Properties.h"

#include <cstddef>
#include <cstdlib>

namespace {

using vorn::device::RegisterSpec;

enum : uint32_t {
  Mcfg2RamReadModifyWrite = 1u << 6, ///< MCFG2.RM
  Mcfg3PromEdac = 1u << 8,
  Mcfg3RamEdac = 1u << 9,
};

enum : int { InstructionAccessError = 0x21, DataAccessError = 0x29 };

struct MemorySpaceIfaceRef {
  vorn_Object *Obj;
  const vorn::MemorySpaceIface *Iface;
};

struct FtmCtrl {
  vorn_Object Super;
  vorn_AhbPnp AhbPnp;
  vorn_ApbPnp Pnp;
  uint32_t Mcfg[4];
  MemorySpaceIfaceRef MemorySpace;
  vorn_MemAccessIfaceRef StatCorrectable;
  vorn_MemAccessIfaceRef StatUncorrectable;
};

FtmCtrl *self(void *Obj) { return static_cast<FtmCtrl *>(Obj); }

void writeMcfg3(void *Obj, unsigned, uint32_t V) {
  FtmCtrl *ctrl = self(Obj);
  uint32_t old = ctrl->Mcfg[2];
  ctrl->Mcfg[2] = V;
  if ((V & Mcfg3RamEdac) && !(old & Mcfg3RamEdac) &&
      !(ctrl->Mcfg[1] & Mcfg2RamReadModifyWrite))
    vorn_logWarning(ctrl, "MCFG2.RM should be set before enabling EDAC");
}

#define FIELD(Name) VORN_OFFSETOF(FtmCtrl, Name)
#define MCFG(N) int(offsetof(FtmCtrl, Mcfg) + 4 * (N))

// Every reset, cold or warm, gives mcfg2 and mcfg3 their reset values but
// keeps the RAM EDAC enable; mcfg1 and mcfg4 keep their values.
constexpr RegisterSpec Registers[] = {
    {"mcfg1", "", 0x00, 1, 4, MCFG(0), nullptr, nullptr, false, 0, nullptr,
     0xFFFFFFFFu, 0, 0, true},
    {"mcfg2", "", 0x04, 1, 4, MCFG(1), nullptr, nullptr, false, 0x02004000,
     nullptr},
    {"mcfg3", "", 0x08, 1, 4, MCFG(2), nullptr, writeMcfg3, false, 0x08000000,
     nullptr, 0xFFFFFFFFu, 0, Mcfg3RamEdac},
    {"mcfg4", "", 0x0C, 1, 4, MCFG(3), nullptr, nullptr, false, 0, nullptr,
     0xFFFFFFFFu, 0, 0, true},
};

using Table = vorn::device::RegisterTable<Registers>;

void reset(void *Obj, int) { Table::map().reset(Obj, /*Warm=*/true); }

// --- EDAC errors -----------------------------------------------------------

bool counted(const FtmCtrl *Ctrl, uint64_t Address) {
  if (Address < 0x20000000)
    return Ctrl->Mcfg[2] & Mcfg3PromEdac;
  if (Address >= 0x40000000 && Address <= 0x7FFFFFFF)
    return Ctrl->Mcfg[2] & Mcfg3RamEdac;
  return true;
}

enum class Kind { Fetch, Read, Write };

void forward(const vorn_MemAccessIfaceRef &Stat, Kind K,
             vorn_MemTransaction *Mt) {
  if (!Stat.Obj || !Stat.Iface)
    return;
  void (*op)(void *, vorn_MemTransaction *) =
      K == Kind::Fetch ? Stat.Iface->fetch : Stat.Iface->read;
  if (op)
    op(Stat.Obj, Mt);
}

void clearMark(FtmCtrl *Ctrl, const vorn_MemTransaction *Mt,
               vorn_MemoryAttr Attr) {
  const MemorySpaceIfaceRef &ms = Ctrl->MemorySpace;
  if (ms.Obj && ms.Iface && ms.Iface->clearMemAttr)
    ms.Iface->clearMemAttr(ms.Obj, Mt->Pa & ~uint64_t(3), 4, Attr);
}

/// The processor that initiated the access, by its class's processor
/// operations; null for any other initiator.
const vorn_CpuIface *initiatingCpu(const vorn_MemTransaction *Mt) {
  if (!Mt->Initiator || Mt->InitiatorType != voIT_Cpu ||
      !vorn_isCpu(Mt->Initiator))
    return nullptr;
  const auto *vt =
      static_cast<const vorn_CpuVTable *>(vorn_getVTable(Mt->Initiator));
  return vt && vt->Cpu && vt->Cpu->raiseTrap ? vt->Cpu : nullptr;
}

void upset(void *Obj, vorn_MemTransaction *Mt, Kind K) {
  FtmCtrl *ctrl = self(Obj);
  if (!counted(ctrl, Mt->Pa))
    return;
  if (K == Kind::Write)
    clearMark(ctrl, Mt, voMA_Upset);
  else
    forward(ctrl->StatCorrectable, K, Mt);
}

void faulty(void *Obj, vorn_MemTransaction *Mt, Kind K) {
  FtmCtrl *ctrl = self(Obj);
  if (!counted(ctrl, Mt->Pa))
    return;
  if (K == Kind::Write) {
    clearMark(ctrl, Mt, voMA_Faulty);
    return;
  }
  forward(ctrl->StatUncorrectable, K, Mt);
  if (const vorn_CpuIface *cpu = initiatingCpu(Mt))
    cpu->raiseTrap(Mt->Initiator,
                   K == Kind::Fetch ? InstructionAccessError : DataAccessError);
}

void upsetFetch(void *Obj, vorn_MemTransaction *Mt) {
  upset(Obj, Mt, Kind::Fetch);
}
void upsetRead(void *Obj, vorn_MemTransaction *Mt) {
  upset(Obj, Mt, Kind::Read);
}
void upsetWrite(void *Obj, vorn_MemTransaction *Mt) {
  upset(Obj, Mt, Kind::Write);
}
void faultyFetch(void *Obj, vorn_MemTransaction *Mt) {
  faulty(Obj, Mt, Kind::Fetch);
}
void faultyRead(void *Obj, vorn_MemTransaction *Mt) {
  faulty(Obj, Mt, Kind::Read);
}
void faultyWrite(void *Obj, vorn_MemTransaction *Mt) {
  faulty(Obj, Mt, Kind::Write);
}

vorn_AhbPnp *ahbPnp(void *Obj) { return &self(Obj)->AhbPnp; }

vorn_MemAccessIface AccessIface = {nullptr, Table::memRead, Table::memWrite,
                                   nullptr, nullptr, nullptr, nullptr};
vorn_MemAccessIface CorrectableIface = {
    upsetFetch, upsetRead, upsetWrite, nullptr, nullptr, nullptr, nullptr};
vorn_MemAccessIface UncorrectableIface = {
    faultyFetch, faultyRead, faultyWrite, nullptr, nullptr, nullptr, nullptr};
vorn_DeviceIface DeviceIface = {reset, vorn::grlib::mapApbDevice<FtmCtrl>};
vorn_ResetIface ResetIface = {reset};
vorn_ApbIface ApbIface = {vorn::grlib::apbPnpOf<FtmCtrl>};
vorn_AhbIface AhbIface = {ahbPnp};

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  FtmCtrl *ctrl = static_cast<FtmCtrl *>(std::calloc(1, sizeof(FtmCtrl)));
  if (!ctrl)
    return nullptr;
  vorn::grlib::initMemoryControllerPnp(ctrl->AhbPnp, ctrl->Pnp,
                                       VORN_AMBA_PNP_IDENT(0x01, 0x054, 0, 0));
  Table::map().reset(ctrl, /*Warm=*/false);
  return &ctrl->Super;
}

void dispose(void *Obj) { std::free(Obj); }

} // namespace

void vorn_pluginInit(void) {
  vorn_Class *cls = vorn_registerClass("FtmCtrl", create, dispose);
  if (!cls)
    return;
  vorn::grlib::addAhbPnpProperties(cls, FIELD(AhbPnp), "ahb.pnp.identReg",
                                   "ahb.pnp.userDef", "ahb.pnp.bar", false);
  vorn::grlib::addApbPnpProperties(cls, FIELD(Pnp), "apb.pnp.", false);
  Table::publish(cls);
  vorn_addInterfaceReference(cls, "memorySpace", FIELD(MemorySpace),
                             "vorn::MemorySpaceIface", 1, 0, nullptr, nullptr,
                             "Memory space.");
  vorn_addInterfaceReference(
      cls, "statCorrectable", FIELD(StatCorrectable), "MemAccessIface", 1, 0,
      nullptr, nullptr, "Statistics device for correctable/upset statistics.");
  vorn_addInterfaceReference(
      cls, "statUncorrectable", FIELD(StatUncorrectable), "MemAccessIface", 1,
      0, nullptr, nullptr,
      "Statistics device for uncorrectable/faulty statistics.");
  vorn::grlib::addApbDeviceInterfaces(
      cls, {&AccessIface, &DeviceIface, &ApbIface, &ResetIface}, false);
  vorn_addInterface(cls, "AhbIface", "AhbIface", &AhbIface, 0, "");
  vorn_addInterface(cls, "CorrectableErrorIface", "MemAccessIface",
                    &CorrectableIface, 0, "");
  vorn_addInterface(cls, "UncorrectableErrorIface", "MemAccessIface",
                    &UncorrectableIface, 0, "");
}
