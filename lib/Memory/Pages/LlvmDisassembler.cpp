//===- LlvmDisassembler.cpp - The built-in host disassembler --------------===//
//
// One disassembler context per listing flag set: LLVM cannot switch a
// context back to AT&T syntax or drop latencies once asked for them.
// Latencies are those of the host processor's scheduling model; immediates
// and branch displacements are hexadecimal. A byte
// that starts no instruction is listed as ".byte" and skipped.
//
//===----------------------------------------------------------------------===//

#include "LlvmDisassembler.h"

#ifdef VORN_LLVM_DISASSEMBLER

#include <llvm-c/Disassembler.h>

#include <dlfcn.h>

#include <cinttypes>
#include <cstdio>
#include <mutex>
#include <string>

namespace vorn {
namespace memory {

namespace {

/// The functions of LLVM's C interface that a listing uses.
struct LlvmFunctions {
  void (*initializeTargetInfo)();
  void (*initializeTargetMC)();
  void (*initializeDisassembler)();
  char *(*hostCpuName)();
  void (*disposeMessage)(char *);
  decltype(&LLVMCreateDisasmCPU) createDisasm;
  decltype(&LLVMSetDisasmOptions) setOptions;
  decltype(&LLVMDisasmInstruction) disassemble;
};

template <typename Fn> bool bind(void *library, const char *name, Fn &fn) {
  fn = reinterpret_cast<Fn>(dlsym(library, name));
  return fn != nullptr;
}

/// The library's functions, or null when it cannot be used.
const LlvmFunctions *llvm() {
  static const LlvmFunctions *loaded = [] () -> const LlvmFunctions * {
    void *library = dlopen(VORN_LLVM_DISASSEMBLER, RTLD_NOW | RTLD_LOCAL);
    if (!library)
      return nullptr;
    static LlvmFunctions fns;
    if (!bind(library, "LLVMInitializeX86TargetInfo", fns.initializeTargetInfo) ||
        !bind(library, "LLVMInitializeX86TargetMC", fns.initializeTargetMC) ||
        !bind(library, "LLVMInitializeX86Disassembler",
              fns.initializeDisassembler) ||
        !bind(library, "LLVMGetHostCPUName", fns.hostCpuName) ||
        !bind(library, "LLVMDisposeMessage", fns.disposeMessage) ||
        !bind(library, "LLVMCreateDisasmCPU", fns.createDisasm) ||
        !bind(library, "LLVMSetDisasmOptions", fns.setOptions) ||
        !bind(library, "LLVMDisasmInstruction", fns.disassemble))
      return nullptr;
    fns.initializeTargetInfo();
    fns.initializeTargetMC();
    fns.initializeDisassembler();
    return &fns;
  }();
  return loaded;
}

std::mutex ContextsLock;
LLVMDisasmContextRef Contexts[4];

/// The context for \p flags, made on first use; null when LLVM has none.
LLVMDisasmContextRef contextFor(const LlvmFunctions &fns, uint64_t flags) {
  unsigned which = unsigned(flags & (voHDF_AlternateSyntax | voHDF_Latency));
  if (!Contexts[which]) {
    char *cpu = fns.hostCpuName();
    LLVMDisasmContextRef context =
        fns.createDisasm("x86_64-pc-linux-gnu", cpu ? cpu : "", nullptr, 0,
                         nullptr, nullptr);
    if (cpu)
      fns.disposeMessage(cpu);
    if (!context)
      return nullptr;
    uint64_t options = 0;
    if (which & voHDF_AlternateSyntax)
      options |= LLVMDisassembler_Option_AsmPrinterVariant;
    if (which & voHDF_Latency)
      options |= LLVMDisassembler_Option_PrintLatency;
    if (options)
      fns.setOptions(context, options);
    // After the syntax: choosing it makes a new printer.
    fns.setOptions(context, LLVMDisassembler_Option_PrintImmHex);
    Contexts[which] = context;
  }
  return Contexts[which];
}

/// Appends the listing of \p size bytes at \p code to \p text.
void list(const LlvmFunctions &fns, const uint8_t *code, uint64_t size,
          uint64_t flags, std::string &text) {
  std::lock_guard<std::mutex> guard(ContextsLock);
  LLVMDisasmContextRef context = contextFor(fns, flags);
  if (!context)
    return;
  char line[512];
  for (uint64_t offset = 0; offset < size;) {
    uint64_t address = uint64_t(uintptr_t(code + offset));
    char instruction[256];
    size_t length = fns.disassemble(
        context, const_cast<uint8_t *>(code + offset), size - offset, address,
        instruction, sizeof instruction);
    if (length == 0) {
      std::snprintf(line, sizeof line, "0x%016" PRIx64 ":\t.byte\t0x%02x\n",
                    address, unsigned(code[offset]));
      length = 1;
    } else {
      std::snprintf(line, sizeof line, "0x%016" PRIx64 ":%s\n", address,
                    instruction);
    }
    text += line;
    offset += length;
  }
}

const char *listing(void *, const uint8_t *code, uint64_t size,
                    uint64_t flags) {
  thread_local std::string text;
  text.clear();
  const LlvmFunctions *fns = llvm();
  if (!fns || !code)
    return text.c_str();
  // Nothing may escape through the plain-function interface.
  try {
    list(*fns, code, size, flags, text);
  } catch (...) {
    text.clear();
  }
  return text.c_str();
}

const vorn_HostDisassembleIface Iface = {listing};

} // namespace

const vorn_HostDisassembleIface *llvmDisassembler() {
  return llvm() ? &Iface : nullptr;
}

} // namespace memory
} // namespace vorn

#else

const vorn_HostDisassembleIface *vorn::memory::llvmDisassembler() {
  return nullptr;
}

#endif
