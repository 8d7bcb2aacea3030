//===- Disassembler.h - Listings of translated host code --------*- C++ -*-===//
//
// Host code is listed by an optional outside plug-in, "HostDisassembler",
// through the first operation of the "HostDisassembleIface" of its object
// "hostDisassembler". Without the plug-in every listing is empty. The
// plug-in's object and interface are process-wide and written only while
// processors are created.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_COMMON_RUNTIME_DISASSEMBLER_H
#define VORN_TARGET_COMMON_RUNTIME_DISASSEMBLER_H

#include "vorn/Object.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace emugen {

/// The interface of the host disassembler: the text of \p size bytes of
/// code at \p code, listed as if at \p address.
struct HostDisassembleIface {
  const char *(*disassemble)(vorn_Object *obj, const uint8_t *code,
                             size_t size, uint64_t address);
};

/// Loads the host-disassembler plug-in, or warns that it cannot; the first
/// listing does it.
void initDisassembler();

/// The listing of host code; empty without the plug-in.
std::string disassemble(const uint8_t *code, size_t size, uint64_t address);

} // namespace emugen

#endif
