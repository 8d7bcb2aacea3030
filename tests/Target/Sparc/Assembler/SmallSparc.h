//===- SmallSparc.h - A small SPARC processor for assembler tests -*- C++ -*-===//
//
// Class "SmallSparc": 4 KiB of RAM at 0x40000000 (virtual addresses equal
// physical ones there; elsewhere nothing translates), pc, npc and tbr as
// plain fields, and the SPARC "AssemblerIface" published as a processor
// plug-in publishes it. Nothing executes.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_TARGET_SPARC_SMALLSPARC_H
#define VORN_TESTS_TARGET_SPARC_SMALLSPARC_H

#include "vorn/CpuAccess.h"
#include "vorn/CpuIface.h"
#include "vorn/Interfaces.h"
#include "vorn/MemAccess.h"
#include "vorn/MemTransaction.h"
#include "vorn/Objsys.h"
#include "Target/Sparc/Sparc32Isa.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

namespace small_sparc {
// One definition per executable: each includes this file once.
namespace {

constexpr uint32_t RamBase = 0x40000000, RamSize = 0x1000;

struct SmallSparc {
  vorn_Object Super;
  vorn_IfaceRef MemL2;
  vorn_IfaceRef Mem;  // "memory": the RAM again, for physical reads
  uint32_t Ram[RamSize / 4];
  uint32_t Pc, NPc, Tbr;
};

SmallSparc *cpuOf(void *o) { return static_cast<SmallSparc *>(o); }
uint32_t *wordAt(void *o, uint64_t pa) {
  if (pa < RamBase || pa >= RamBase + RamSize)
    return nullptr;
  return &cpuOf(o)->Ram[(pa - RamBase) / 4];
}

void memRead(void *o, vorn_MemTransaction *mt) {
  uint32_t *w = wordAt(o, mt->Pa);
  mt->Value = w ? *w : 0;
}
void memWrite(void *o, vorn_MemTransaction *mt) {
  if (uint32_t *w = wordAt(o, mt->Pa))
    *w = uint32_t(mt->Value);
}
vorn_MemAccessIface MemAccess = {nullptr, memRead, memWrite, nullptr,
                                 nullptr, nullptr, nullptr};

int readBytes(void *o, void *dst, uint64_t addr, uint32_t size, int) {
  uint32_t *w = wordAt(o, addr);
  if (!w || size != 4)
    return -1;
  std::memcpy(dst, w, 4);  // one host-order word
  return 4;
}
vorn_MemoryIface Memory = {readBytes, nullptr};

uint64_t getPc(void *o) { return cpuOf(o)->Pc; }
uint64_t translate(void *, uint64_t va, uint32_t *flags) {
  if (va < RamBase || va >= RamBase + RamSize)
    *flags = 1;
  return va;
}
char *disassemble(void *, uint32_t word) {
  std::string text =
      vorn::sparc::sparc32Isa::instructionSet(vorn::sparc::SPARC_MAC).disassemble(word);
  return text.empty() ? nullptr : strdup(text.c_str());
}
vorn_CpuIface CpuIface = [] {
  vorn_CpuIface c{};
  c.getPc = getPc;
  c.translateAddress = translate;
  c.disassemble = disassemble;
  return c;
}();

uint32_t getNPc(void *o) { return cpuOf(o)->NPc; }
uint32_t getTbr(void *o) { return cpuOf(o)->Tbr; }
vorn_SparcIface SparcIface = [] {
  vorn_SparcIface s{};
  s.getNPc = getNPc;
  s.getTbr = getTbr;
  return s;
}();

vorn_Object *createCpu(const char *, int32_t, const vorn_CreateArg *) {
  auto *cpu = static_cast<SmallSparc *>(std::calloc(1, sizeof(SmallSparc)));
  cpu->MemL2.Obj = &cpu->Super;
  cpu->MemL2.Iface = &MemAccess;
  cpu->Mem = cpu->MemL2;
  return &cpu->Super;
}
void disposeCpu(void *o) { std::free(o); }

void registerSmallSparc() {
  vorn_Class *cls = vorn_registerClass("SmallSparc", createCpu, disposeCpu);
  if (!cls)
    return;
  // Its RAM is a memory object of its own, read by physical address.
  static MemVTable memory = {&MemAccess, &Memory, nullptr};
  vorn_qualifyAsMemory(cls);
  vorn_setVTable(cls, &memory);
  vorn_addInterface(cls, "CpuIface", "CpuIface", &CpuIface, 0, "");
  vorn_addInterface(cls, "SparcIface", "SparcIface", &SparcIface, 0, "");
  vorn_addInterface(cls, "MemoryIface", "MemoryIface", &Memory, 0, "");
  vorn_addInterface(cls, "MemAccessIface", "MemAccessIface", &MemAccess, 0,
                    "");
  vorn_addInterfaceReference(cls, "memAccessL2",
                             VORN_OFFSETOF(SmallSparc, MemL2),
                             "MemAccessIface", 1, 0, nullptr, nullptr, "");
  vorn_addInterfaceReference(cls, "memory", VORN_OFFSETOF(SmallSparc, Mem),
                             "MemAccessIface", 1, 0, nullptr, nullptr, "");
  vorn::sparc::registerAssemblerIface(cls, vorn::sparc::SPARC_MAC);
}

} // namespace
} // namespace small_sparc

#endif
