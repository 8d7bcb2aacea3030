//===- InterruptRegisterFields.h - Fields of the controllers' registers -*- C++ -*-===//
//
// The fields of the registers the IRQMP and IRQ(A)MP controllers have in
// common, as the register pictures and the class reference show them.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_MODELS_GRLIB_IRQMP_INTERRUPTREGISTERFIELDS_H
#define VORN_MODELS_GRLIB_IRQMP_INTERRUPTREGISTERFIELDS_H

#include "vorn/Registers.h"

namespace vorn {
namespace grlib {

// Each table runs from the most significant field down.
inline constexpr vorn_FieldInfo LevelFields[] = {
    {"IL", "Interrupt level of lines 15 to 1 (1: level 1, 0: level 0)",
     0x0000FFFE, 0, 1},
    {nullptr, nullptr, 0, 0, 0},
};
inline constexpr vorn_FieldInfo PendingFields[] = {
    {"EIP", "Extended interrupts 31 to 16 pending", 0xFFFF0000, 0, 1},
    {"IP", "Interrupts 15 to 1 pending", 0x0000FFFE, 0, 1},
    {nullptr, nullptr, 0, 0, 0},
};
// Has no extended part: interrupts 31 to 16 cannot be forced here.
inline constexpr vorn_FieldInfo ForceFields[] = {
    {"IF", "Force interrupts 15 to 1", 0x0000FFFE, 0, 1},
    {nullptr, nullptr, 0, 0, 0},
};
// Same layout as the pending register, so a pending value can be written back to clear exactly
// those bits: 0x00100020 clears 20 and 5.
inline constexpr vorn_FieldInfo ClearFields[] = {
    {"EIC", "Clear pending extended interrupts 31 to 16", 0xFFFF0000, 0, 1},
    {"IC", "Clear pending interrupts 15 to 1", 0x0000FFFE, 0, 1},
    {nullptr, nullptr, 0, 0, 0},
};
inline constexpr vorn_FieldInfo MpStatusFields[] = {
    {"NCPU", "Number of processors minus one", 0xF0000000, 0, 0},
    {"BA", "Broadcast available", 0x08000000, 0, 0},
    {"EIRQ", "Interrupt line of the extended interrupts", 0x000F0000, 0, 0},
    {"STATUS", "Power-down status of processor n (1: powered down); "
               "writing 1 starts processor n",
     0x0000FFFF, 0, 1},
    {nullptr, nullptr, 0, 0, 0},
};
// A line whose bit is set is forced on every processor instead of becoming pending, provided there
// are at least two processors.
inline constexpr vorn_FieldInfo BroadcastFields[] = {
    {"BM", "Broadcast interrupts 15 to 1 to every processor", 0x0000FFFE, 0,
     1},
    {nullptr, nullptr, 0, 0, 0},
};
// One register per processor. An extended interrupt needs its own EIM bit; the IM bit of the
// extended line does not gate it.
inline constexpr vorn_FieldInfo MaskFields[] = {
    {"EIM", "Extended interrupts 31 to 16 enabled for the processor",
     0xFFFF0000, 0, 1},
    {"IM", "Interrupts 15 to 1 enabled for the processor", 0x0000FFFE, 0, 1},
    {nullptr, nullptr, 0, 0, 0},
};
inline constexpr vorn_FieldInfo ProcessorForceFields[] = {
    {"IFC", "Clear the forced interrupts 15 to 1", 0xFFFE0000, 0, 1},
    {"IF", "Force interrupts 15 to 1 on the processor", 0x0000FFFE, 0, 1},
    {nullptr, nullptr, 0, 0, 0},
};
// Five bits hold 16 to 31, or 0 when the acknowledge found no enabled extended interrupt pending.
inline constexpr vorn_FieldInfo ExtIntAckFields[] = {
    {"EID", "Extended interrupt last acknowledged by the processor",
     0x0000001F, 0, 0},
    {nullptr, nullptr, 0, 0, 0},
};
inline constexpr vorn_FieldInfo BootAddressFields[] = {
    {"ADDR", "Address the processor starts at", 0xFFFFFFFF, 0, 1},
    {nullptr, nullptr, 0, 0, 0},
};
inline constexpr vorn_FieldInfo InterruptMapFields[] = {
    {"MAP0", "Line of the first interrupt of the group", 0xFF000000, 0, 1},
    {"MAP1", "Line of the second interrupt of the group", 0x00FF0000, 0, 1},
    {"MAP2", "Line of the third interrupt of the group", 0x0000FF00, 0, 1},
    {"MAP3", "Line of the fourth interrupt of the group", 0x000000FF, 0, 1},
    {nullptr, nullptr, 0, 0, 0},
};

} // namespace grlib
} // namespace vorn

#endif
