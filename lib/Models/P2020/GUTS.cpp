//===- GUTS.cpp - The global utilities register block ----------------------===//
//
// A register file: values are stored and read back; the power-on status and
// version registers are read-only. No write acts on another object (RSTCR
// resets nothing).
//
//===----------------------------------------------------------------------===//

#include "P2020Device.h"

#include <cstddef>
#include <iterator>
#include <utility>

namespace vorn {
namespace p2020 {
namespace guts {
namespace {

// Serves the block's words from one zeroed record, with the Registers table as the single
// description of offsets, fields, reset values and write protection. decode turns a bus offset
// into a pointer to a field, and memRead and memWrite act through that pointer. Property access to
// a table register builds a transaction and takes the same two functions, so it obeys the same
// read-only rule. SRDSCR lies outside the table, which is why decode, reset and init each treat it
// separately.
struct GUTS {
  vorn_Object Super;
  uint32_t PORPLLSR, PORBMSR, PORDEVSR, PORDBGMSR, PORDEVSR2, PORGPPORCR,
      PMUXCR, DEVDISR, POWMGTCSR, PMCDR, MCPSUMR, RSTRSCR, ECTRSTCR, AUTOSRTSR,
      PVR, SVR, RSTCR, IOVSELSR, DDRCLKDR, CLKOCR, ECMCR, SDHCDCR;
  uint32_t SRDSCR[7];
};

struct Register {
  const char *Name;
  const char *Doc;
  uint32_t Offset;
  // Byte position inside GUTS. decode and reset cast the result to uint32_t, so the field named
  // must be a 32-bit word.
  size_t Field;
  uint32_t Reset;
  /// Logged on a write; null for a writable register.
  const char *ReadOnly;
};

// One name gives both the property string and the offsetof, so the two cannot drift apart.
#define REG(Name, Doc, Offset, Reset, ReadOnly)                               \
  {#Name, Doc, Offset, offsetof(GUTS, Name), Reset, ReadOnly}

// decode takes the first entry whose Offset matches, so offsets must stay unique. Order is
// otherwise free, since property accessors find their entry by its index at compile time.
const Register Registers[] = {
    REG(PORPLLSR, "POR PLL ratio status reg", 0x000, 0x02010E02,
        "Wrote to PORPLLSR which is read only"),
    REG(PORBMSR, "POR boot mode status reg", 0x004, 0x8F370000,
        "Wrote to PORBMSR which is read only"),
    REG(PORDEVSR, "POR device status reg", 0x00C, 0x9B013C80,
        "Wrote to PORDEVSR which is read only"),
    REG(PORDBGMSR, "POR debug mode status reg", 0x010, 0,
        "Wrote to PORDBGMSR which is read only"),
    REG(PORDEVSR2, "POR device status reg 2", 0x014, 0,
        "Wrote to PORDEVSR2 which is read only"),
    REG(PORGPPORCR, "General-purpose POR configuration reg", 0x020, 0,
        "Wrote to GPPORCR which is read only"),
    REG(PMUXCR, "Alternate function signal multiplex control", 0x060, 0,
        nullptr),
    REG(DEVDISR, "Device disable control reg", 0x070, 0, nullptr),
    REG(POWMGTCSR, "Power management control and status reg", 0x080, 0,
        nullptr),
    REG(PMCDR, "Power management disable reg", 0x08C, 0x000000E0, nullptr),
    REG(MCPSUMR, "Machine check summary reg", 0x090, 0, nullptr),
    REG(RSTRSCR, "Reset request status and control reg", 0x094, 0, nullptr),
    REG(ECTRSTCR, "Exception reset control reg", 0x098, 0, nullptr),
    REG(AUTOSRTSR, "Automatic reset status reg", 0x09C, 0, nullptr),
    REG(PVR, "Processor version reg", 0x0A0, 0x80211051,
        "Wrote to PVR which is read only"),
    REG(SVR, "System version reg", 0x0A4, 0x80E20021,
        "Wrote to SVR which is read only"),
    REG(RSTCR, "Reset control reg", 0x0B0, 0, nullptr),
    REG(IOVSELSR, "IO voltage select status reg", 0x0C0, 0,
        "Wrote to IOVSELSR which is read only"),
    REG(DDRCLKDR, "DDR clock disable reg", 0xB28, 0, nullptr),
    REG(CLKOCR, "Clock out control reg", 0xE00, 0, nullptr),
    REG(ECMCR, "ECM control reg", 0xE20, 0, nullptr),
    REG(SDHCDCR, "SDHC debug control reg", 0xF64, 0, nullptr),
};
#undef REG

// Element k answers at 0x3000 + 4 * k, so 0x3008 is element 2 and the last one sits at 0x3018.
constexpr uint32_t SerdesBase = 0x3000;
constexpr unsigned SerdesCount = 7;
/// Element 3 has no address in the window.
constexpr unsigned SerdesUnmapped = 3;

/// The register word at Offset, or null; ReadOnly gets the write message.
uint32_t *decode(GUTS *G, uint64_t Offset, const char **ReadOnly) {
  *ReadOnly = nullptr;
  // Only an exact offset matches: 0x062 does not reach PMUXCR at 0x060.
  for (const Register &r : Registers)
    if (r.Offset == Offset) {
      *ReadOnly = r.ReadOnly;
      return reinterpret_cast<uint32_t *>(reinterpret_cast<char *>(G) +
                                          r.Field);
    }
  // A misaligned offset is refused here, because the division below would round it down to a
  // neighbouring element.
  if (Offset >= SerdesBase && Offset < SerdesBase + 4 * SerdesCount &&
      (Offset & 3) == 0) {
    unsigned k = unsigned(Offset - SerdesBase) / 4;
    // Offset 0x300C gives k = 3 and falls through to null, while 0x3010 gives k = 4 and is served.
    if (k != SerdesUnmapped)
      return &G->SRDSCR[k];
  }
  return nullptr;
}

void memRead(void *Obj, vorn_MemTransaction *Mt) {
  const char *readOnly;
  // An unknown offset leaves Mt->Value as the caller set it and logs nothing.
  if (uint32_t *r = decode(static_cast<GUTS *>(Obj), Mt->Offset, &readOnly))
    Mt->Value = *r;
}

void memWrite(void *Obj, vorn_MemTransaction *Mt) {
  GUTS *g = static_cast<GUTS *>(Obj);
  const char *readOnly;
  uint32_t *r = decode(g, Mt->Offset, &readOnly);
  // Writes to unknown offsets are dropped without a message.
  if (!r)
    return;
  // A protected register logs its message and keeps its value.
  if (readOnly)
    vorn_logTargetError(g, "%s", readOnly);
  else
    *r = uint32_t(Mt->Value);
}

// Stores straight into the fields, since memWrite would refuse the read-only registers. The header
// in Super is left alone.
void reset(void *Obj, int) {
  GUTS *g = static_cast<GUTS *>(Obj);
  for (const Register &r : Registers)
    *reinterpret_cast<uint32_t *>(reinterpret_cast<char *>(g) + r.Field) =
        r.Reset;
  for (uint32_t &s : g->SRDSCR)
    s = 0;
  // Must follow the loop above, which would otherwise clear it again.
  g->SRDSCR[2] = 0x00802040;
}

vorn_Object *create(const char *, int32_t, const vorn_CreateArg *) {
  GUTS *g = newRecord<GUTS>();
  if (g)
    reset(g, 0);
  // Super is the first member, so this pointer is also the start of the allocation that freeRecord
  // releases.
  return g ? &g->Super : nullptr;
}

/// Property access of register I: through the bus path.
template <size_t I> vorn_Propval propRead(void *Obj, int) {
  // Size 2 is a base-2 logarithm, meaning a 4-byte access.
  vorn_MemTransaction mt = propertyAccess(Registers[I].Offset, 2, 0);
  memRead(Obj, &mt);
  return vorn_unsignedPropval(voTY_U32, mt.Value);
}
template <size_t I> void propWrite(void *Obj, vorn_Propval V, int) {
  vorn_MemTransaction mt =
      propertyAccess(Registers[I].Offset, 2, vorn_asUnsigned(V));
  memWrite(Obj, &mt);
}

template <size_t... I>
void addRegisters(vorn_RegisterBank *Bank, std::index_sequence<I...>) {
  (vorn_addRegister(Bank, Registers[I].Name, uint32_t(Registers[I].Field),
                    voTY_U32, 1, propWrite<I>, propRead<I>, Registers[I].Doc,
                    Registers[I].Offset, 0),
   ...);
}

vorn_MemAccessIface AccessIface = {nullptr, memRead, memWrite, nullptr,
                                   nullptr, nullptr, nullptr};
vorn_ResetIface ResetIface = {reset};
vorn_DeviceIface DeviceIface = {reset, nullptr};

} // namespace

void init() {
  vorn_Class *cls = vorn_registerClass("GUTS", create, freeRecord);
  if (!cls)
    return;
  vorn_RegisterBank *bank = vorn_addRegisterBank(cls, "default");
  addRegisters(bank, std::make_index_sequence<std::size(Registers)>());
  // Registered without accessors, so propRead and propWrite are not involved, and all seven
  // elements are listed, including the one decode refuses.
  vorn_addRegister(bank, "SRDSCR", uint32_t(offsetof(GUTS, SRDSCR)), voTY_U32,
                   SerdesCount, nullptr, nullptr, "SRDS control reg",
                   SerdesBase, 4);
  addRegisterBlockInterfaces(cls, &AccessIface, &ResetIface, &DeviceIface,
                             "Memory access interface", "Reset Interface",
                             "Device Interface");
}

} // namespace guts
} // namespace p2020
} // namespace vorn
