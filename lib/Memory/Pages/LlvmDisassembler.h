//===- LlvmDisassembler.h - The built-in host disassembler ------*- C++ -*-===//
//
// Without the host disassembler plug-in, host code is listed by LLVM's
// x86-64 disassembler, when the build found LLVM: its shared library is
// loaded when the first listing is wanted, so that no process that lists
// nothing ever loads it.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MEMORY_LLVMDISASSEMBLER_H
#define VORN_MEMORY_LLVMDISASSEMBLER_H

#include "vorn/HostDisassembleIface.h"

namespace vorn {
namespace memory {

/// LLVM's disassembler behind the host disassembler's interface (its object
/// is unused), or null when the build has none or its library does not
/// load.
const vorn_HostDisassembleIface *llvmDisassembler();

} // namespace memory
} // namespace vorn

#endif
