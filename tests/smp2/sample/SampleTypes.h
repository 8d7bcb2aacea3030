//===- SampleTypes.h - Uuids of the sample's types and factories -*- C++ -*-===//

#ifndef VORN_TESTS_SMP2_SAMPLE_SAMPLETYPES_H
#define VORN_TESTS_SMP2_SAMPLE_SAMPLETYPES_H

#include "Smp/SimpleTypes.h"

namespace sample {

// Gives the sample's types and factories fixed identities that differ only in their last two
// bytes. The last byte numbers the type, and the one before it is 0 for a type and 1 for a
// factory's implementation. Each pair must stay unique, since registration and lookup go by these
// values.
inline constexpr Smp::Uuid ProbeModeUuid = {
    0x5a3e0001, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 1}};
inline constexpr Smp::Uuid ProbeCountersUuid = {
    0x5a3e0001, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 2}};
inline constexpr Smp::Uuid BoardTypeUuid = {
    0x5a3e0001, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 3}};
inline constexpr Smp::Uuid ProbeTypeUuid = {
    0x5a3e0001, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 4}};
// Shares the final 3 with BoardTypeUuid; only the 1 before it tells them apart.
inline constexpr Smp::Uuid BoardImplementationUuid = {
    0x5a3e0001, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 1, 3}};
inline constexpr Smp::Uuid ProbeImplementationUuid = {
    0x5a3e0001, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 1, 4}};
inline constexpr Smp::Uuid MonitorHistoryUuid = {
    0x5a3e0001, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 6}};
inline constexpr Smp::Uuid MonitorTypeUuid = {
    0x5a3e0001, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 5}};
inline constexpr Smp::Uuid MonitorImplementationUuid = {
    0x5a3e0001, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 1, 5}};

} // namespace sample

#endif
