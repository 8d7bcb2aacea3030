//===- SparcCpu.h - The state record of every SPARC processor -------------===//
//
// One cpu_t is one SPARC processor object of any variant: the architectural
// state, the run-time acceleration state (address-translation caches,
// pre-decoded instruction pointers, pseudo-operation ids) and the
// connections to other objects. It is allocated zero-filled as a whole.
//
// Invariants the helpers keep:
// - gpr_map is built once: registers 0-7 of every window are the globals,
//   8-23 the window's outs and locals in gprs, 24-31 the outs of the next
//   window (window 7's ins are window 0's outs). gpr_map_win is the row of
//   PSR.CWP. gpr_write_map, right after it, is the same but for %g0, whose
//   writes go to G0Sink: a write through it needs no test for %g0.
// - psr never holds the integer condition codes; they live in the header's
//   HostFlags (C bit 0, Z bit 6, N bit 7, V bit 11).
// - pc is `pc` while i_pc points at RebindPC, `npc` while it points at
//   RebindNPC, else the address of i_pc's entry; npc likewise, with one
//   entry past RebindNPC (BranchTarget's place) meaning npc + 4.
// - An address-translation entry whose Tag is 8 is empty.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_SPARCCPU_H
#define VORN_TARGET_SPARC_SPARCCPU_H

#include "Target/Common/AddressTranslationCache.h"
#include "Target/Common/CpuEventSlots.h"

#include "vorn/Cpu.h"
#include "vorn/CpuAccess.h"
#include "vorn/IrqIface.h"
#include "vorn/Memory/CacheIface.h"
#include "vorn/Memory/PDCIface.h"
#include "vorn/MemTransaction.h"
#include "vorn/MemAccess.h"
#include "vorn/PredecodedSlot.h"
#include "vorn/Propval.h"

#include <cstddef>
#include <cstdint>

struct cpu_t;

/// An address-space handler: the processor and a transaction whose Va, Pa
/// and Offset are the instruction's address operand.
typedef void (*vorn_SparcAsiHandler)(void *cpu, vorn_MemTransaction *mt);

struct vorn_PhysIndex {
  uint32_t f, r, w;
};
struct vorn_PhysMap {
  vorn_PhysIndex Index[64];
};

/// One-entry MMU translation buffer; {0xffffffff, all ones} is invalid.
struct SRMMU_TLB {
  uint32_t va;
  uint64_t pa;
};

constexpr unsigned SparcWindows = 8;

// Typed references share vorn_IfaceRef's layout.
typedef vorn_IfaceRefArray vorn_DeviceIfaceRefArray;

struct cpu_t {
  vorn_Cpu Super;
  vorn_PhysMap PhysMap;
  vorn_ATC atc[2]; ///< [0] user, [1] supervisor
  vorn_AtcEntry ProbeEntry;
  uint32_t g[8];
  uint32_t *cwp; ///< exposed as a property; stays null
  uint32_t gprs[SparcWindows * 16];
  uint32_t asr[32]; ///< [0] is %y
  uint64_t align_fprs_to_8;
  uint32_t fprs[32]; ///< a double: even register high, odd register low
  uint32_t tbr, wim, psr, fsr;
  uint32_t pc, npc;
  uint32_t pc_reset, npc_reset;
  ext_ir_t *i_pc, *i_npc;
  intptr_t vi_diff;
  uint32_t *gpr_map[SparcWindows][32];
  uint32_t *gpr_write_map[SparcWindows][32];
  uint32_t G0Sink;
  uint32_t **gpr_map_win;
  uint32_t GPRMapCRC;
  vorn_SparcAsiHandler asi_handler[2][256]; ///< [0] read, [1] write
  vorn_SparcAsiHandler asi_probe_handler[256];
  vorn_MemoryIfaceRef memory;
  vorn_SparcAsrHandler asr_write_handler[32];
  vorn_SparcAsrHandler asr_read_handler[32];
  vorn_IrqClientIfaceRef IrqClient;
  vorn_DeviceIfaceRefArray Devices;
  uint16_t PendingInterrupts; ///< changed only atomically
  int64_t InterruptEventID;
  uint32_t MMUCtxtReg, MMUCtxtPtrReg, MMUFaultStatReg, MMUFaultAddrReg,
      MMUCtrlReg, MMUCtxtCount;
  uint64_t MMUCtxtWrites, MMUCtxtPtrWrites, MMUCtrlWrites;
  SRMMU_TLB MMURdTLB[2], MMUWrTLB[2];
  vorn_MemAccessIfaceRef MemAccessL2;
  vorn_PDCIfaceRef PDCManager;
  int64_t Events[8]; ///< notification ids by CpuEventSlot; 0 is off
  uint32_t ExtraRegs[32];
  vorn_CacheIfaceRef ICache, DCache;
  ext_ir_t RebindPC, RebindNPC;
  uint32_t BranchTarget; ///< must follow RebindNPC
  uint64_t PseudoUnknown, PseudoAttribCheck, PseudoProfile, PseudoTrampoline,
      PseudoPreTrampoline, PseudoIdle, PseudoSkip, PseudoCall,
      PseudoCallAndSkip;
  uint32_t PendingProfileInstallAddress;
  void *RT;
  uint32_t BinaryTranslationEnabled : 1;
  uint32_t BinaryTranslationThreshold;
  uint64_t trapBreaks[4];
  vorn_MemTransaction MT;
  uint8_t LogTrampolines;
  uint64_t AsiReads, AsiWrites;
  uint32_t ProfileCallTargets : 1, ProfileOffPageBranchTargets : 1,
      ProfileOnPageBranchTargets : 1, ProfileJmplTargets : 1,
      ProfileFallthroughs : 1;
  uint32_t LogCallAndJump;
  uint32_t JmplTarget, JmplLoadTarget;
  int8_t CExc;
  uint32_t HostFSRInit, HostFSRSpill;
  uint32_t HostFSRMap[64], FSRHostMap[32];
  uint32_t HostPNmin32, HostNNmin32;
  uint64_t HostPNmin64, HostNNmin64;
  uint32_t RebindNeeded;
  vorn_MemAccessIfaceRef CpuToCpuIface;
  int64_t PowerOnEventID, PowerOffEventID, WakeUpEventID;
  uint8_t WakeUpStatus;
  int64_t StartEventID;
  uint8_t StartStatus;
  int64_t StopEventID;
  uint8_t StopStatus;
  void *CallbackScripts; ///< list of "add-call" script paths, made on use
  uint32_t ErrorModeTrap; ///< 1 + the trap type of error mode; 0 since reset
  /// A PSR write keeps the low three bits of CWP instead of refusing a
  /// window beyond the last (the LEON2).
  uint8_t PsrCwpWraps;
};

static_assert(offsetof(cpu_t, Super) == 0, "cpu_t begins with its header");
static_assert(offsetof(cpu_t, fprs) % 8 == 0, "double registers are aligned");
static_assert(offsetof(cpu_t, gpr_write_map) ==
                  offsetof(cpu_t, gpr_map) + sizeof(cpu_t::gpr_map),
              "a row's write twin lies one map further");
static_assert(offsetof(cpu_t, BranchTarget) ==
                  offsetof(cpu_t, RebindNPC) + sizeof(ext_ir_t),
              "BranchTarget follows RebindNPC");

namespace vorn {
namespace sparc {

inline cpu_t *sparcCpu(void *obj) { return static_cast<cpu_t *>(obj); }

/// Bit E of the MMU's control register: addresses are translated, and one
/// physical page may lie under several virtual ones.
constexpr uint32_t MmuCtrlEnable = 1u << 0;
inline bool mmuEnabled(const cpu_t *cpu) {
  return cpu->MMUCtrlReg & MmuCtrlEnable;
}

} // namespace sparc
} // namespace vorn

#endif
