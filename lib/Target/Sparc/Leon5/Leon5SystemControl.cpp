//===- Leon5SystemControl.cpp - System-control registers, space 0x02 -------===//

#include "Target/Sparc/Leon5/Leon5Cpu.h"

#include "Target/Sparc/SparcLifecycle.h"

namespace vorn {
namespace sparc {
namespace leon5 {

namespace {

enum class Write { Ignored, CacheControl, Masked, ClearOnOne, Rule7 };
enum class Warm { Cold, Masked, MaskedOr, Keep };

// One address of the register file. A masked write keeps old & Keep and
// takes v & Take; a clear-on-one write keeps old & ((~v) | Keep).
struct SystemRegister {
  int Element; ///< -1: no register at this address
  Write Kind;
  uint32_t Keep, Take;
  bool ResetHere; ///< the first address of an element resets it
  uint32_t Cold;
  Warm WarmKind;
  uint32_t WarmMask, WarmOr;
};

constexpr uint32_t CacheConfigCold = 0x09200008;

const SystemRegister Registers[] = {
    /*0x00*/ {0, Write::CacheControl, 0, 0, true, 0, Warm::Masked, 0x601A0000, 0},
    /*0x04*/ {-1, Write::Ignored, 0, 0, false, 0, Warm::Cold, 0, 0},
    /*0x08*/ {1, Write::Ignored, 0, 0, true, CacheConfigCold, Warm::MaskedOr, 0x0FFB0000, 8},
    /*0x0C*/ {2, Write::Ignored, 0, 0, true, CacheConfigCold, Warm::MaskedOr, 0x0FFB0000, 8},
    /*0x10*/ {3, Write::Masked, 0xFFFFE200, 0x1DFF, true, 0x00801001, Warm::MaskedOr, 0xF8000000, 0x00801001},
    /*0x14*/ {4, Write::Masked, 0xFF800000, 0x7FFFFF, true, 0xFF, Warm::Cold, 0, 0},
    /*0x18*/ {5, Write::Masked, 0xF, 0xFFFFFFF0, true, 0, Warm::Cold, 0, 0},
    /*0x1C*/ {6, Write::Masked, 0xC, 0xFFFFFFF3, true, 0x90000000, Warm::Cold, 0, 0},
    /*0x20*/ {7, Write::Rule7, 0, 0, true, 0, Warm::Masked, 0xFF3F, 0},
    /*0x24*/ {8, Write::Masked, 0, 0xFFFFFFFF, true, 0, Warm::Keep, 0, 0},
    /*0x28*/ {-1, Write::Ignored, 0, 0, false, 0, Warm::Cold, 0, 0},
    /*0x2C*/ {9, Write::ClearOnOne, 0xFC03E103, 0, true, 0, Warm::Masked, 0x03C30103, 0},
    /*0x30*/ {10, Write::Masked, 0xFFFFC000, 0x3FFF, true, 0, Warm::Masked, 0xC0007FFF, 0},
    /*0x34*/ {11, Write::Ignored, 0, 0, true, 0, Warm::Cold, 0, 0},
    /*0x38*/ {11, Write::ClearOnOne, 0x80000000, 0, false, 0, Warm::Cold, 0, 0},
    /*0x3C*/ {12, Write::Masked, 0, 0xFFFFFFFF, true, 0, Warm::Keep, 0, 0},
    /*0x40*/ {13, Write::Masked, 0x7FFF7FFF, 0x80008000, true, 0, Warm::Masked, 0x00FF00FF, 0},
    /*0x44*/ {14, Write::Ignored, 0, 0, false, 0, Warm::Cold, 0, 0},
    /*0x48*/ {15, Write::Masked, 0xE0, 0xFFFFFF1F, true, 0, Warm::Cold, 0, 0},
    /*0x4C*/ {16, Write::Masked, 0x80, 0xFFFFFF7F, true, 0, Warm::Cold, 0, 0},
    /*0x50*/ {-1, Write::Ignored, 0, 0, false, 0, Warm::Cold, 0, 0},
    /*0x54*/ {-1, Write::Ignored, 0, 0, false, 0, Warm::Cold, 0, 0},
    /*0x58*/ {-1, Write::Ignored, 0, 0, false, 0, Warm::Cold, 0, 0},
    /*0x5C*/ {-1, Write::Ignored, 0, 0, false, 0, Warm::Cold, 0, 0},
    /*0x60*/ {17, Write::Ignored, 0, 0, true, 0, Warm::Masked, 0x3FFF, 0},
    /*0x64*/ {18, Write::ClearOnOne, 0x7FF00000, 0, true, 0, Warm::Cold, 0, 0},
    /*0x68*/ {19, Write::Masked, 0xFFFFFC00, 0x3FF, true, 0, Warm::Cold, 0, 0},
};

constexpr unsigned RegisterCount = sizeof(Registers) / sizeof(Registers[0]);

const SystemRegister *registerAt(uint64_t pa) {
  if (pa % 4 != 0 || pa / 4 >= RegisterCount)
    return nullptr;
  const SystemRegister *r = &Registers[pa / 4];
  return r->Element < 0 ? nullptr : r;
}

uint32_t written(const SystemRegister &r, uint32_t old, uint32_t v) {
  switch (r.Kind) {
  case Write::Masked:
    return (old & r.Keep) | (v & r.Take);
  case Write::ClearOnOne:
    return old & (~v | r.Keep);
  case Write::Rule7:
    return ((old & 0x00FFFFFF) | (v & 0xFF000000)) & (~v | 0xFFE0FFF0);
  default:
    return old;
  }
}

uint32_t afterReset(const SystemRegister &r, uint32_t old, bool warm) {
  if (!warm)
    return r.Cold;
  switch (r.WarmKind) {
  case Warm::Masked:
    return old & r.WarmMask;
  case Warm::MaskedOr:
    return (old & r.WarmMask) | r.WarmOr;
  case Warm::Keep:
    return old;
  default:
    return r.Cold;
  }
}

} // namespace

void systemControlRead(void *obj, vorn_MemTransaction *mt) {
  mt->Value = 0;
  if (const SystemRegister *r = registerAt(mt->Pa))
    mt->Value = sparcCpu(obj)->ExtraRegs[r->Element];
}

void systemControlWrite(void *obj, vorn_MemTransaction *mt) {
  const SystemRegister *r = registerAt(mt->Pa);
  if (!r)
    return;
  cpu_t *cpu = sparcCpu(obj);
  uint32_t v = uint32_t(mt->Value);
  if (r->Kind == Write::CacheControl) {
    cacheControlWrite(cpu, v);
    return;
  }
  uint32_t &reg = cpu->ExtraRegs[r->Element];
  reg = written(*r, reg, v);
}

void cacheControlWrite(cpu_t *cpu, uint32_t v) {
  uint32_t &reg = cpu->ExtraRegs[CacheControl];
  reg = (reg & 0xA01FC000) | (v & 0x5FE03FFF);
  leon::driveCaches(cpu, v);
}

} // namespace leon5
} // namespace sparc
} // namespace vorn

void cpu_doVariantReset(cpu_t *cpu, int kind) {
  using namespace vorn::sparc::leon5;
  bool warm = kind == 1;
  for (const SystemRegister &r : Registers)
    if (r.ResetHere)
      cpu->ExtraRegs[r.Element] = afterReset(r, cpu->ExtraRegs[r.Element], warm);
}
