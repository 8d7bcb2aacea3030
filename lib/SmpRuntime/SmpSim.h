//===- SmpSim.h - The root object class of ECSS SMP simulations -*- C++ -*-===//

#ifndef VORN_SMPRUNTIME_SMPSIM_H
#define VORN_SMPRUNTIME_SMPSIM_H

#include "Smp/Export.h"
#include "Smp/IComposite.h"

#include "vorn/Object.h"

#include <cstdint>

namespace vorn {

class OutStream;

namespace smp {

/// Registers the class "SmpSim" and its commands.
void registerSmpSim();

/// Writes \p composite's name indented by \p indent blanks, then each of its
/// containers two blanks further in and their components four blanks
/// further in, composites among them with their own containers.
SMP_EXPORT void printComposite(OutStream &os, unsigned indent,
                               const Smp::IComposite *composite);

/// A record the size of an object header, left uninitialised, and its
/// release; no class is registered with them.
SMP_EXPORT vorn_Object *create(const char *name, int32_t argc,
                               const vorn_CreateArg *args);
SMP_EXPORT void dispose(void *obj);

} // namespace smp
} // namespace vorn

#endif
