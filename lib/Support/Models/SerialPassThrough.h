//===- SerialPassThrough.h - Objects inserted on a UART's line --*- C++ -*-===//
//
// The UART break and capture commands put a pass-through object (a
// "SerialMatcher" or a "PcapLogger") between a UART and the receiver its
// "tx" reference names: the object's "out" takes the former receiver and
// the UART's "tx" points at the object's "SerialIface". Insertions stack:
// the object inserted last sits next to the UART, and an earlier one is
// found by following the "out" references of the objects in front of it.
//
// Each such object passes every byte on in both directions: what arrives on
// its "UartIface" goes to "in", what arrives on its "SerialIface" to "out".
//
//===----------------------------------------------------------------------===//

#ifndef VORN_LIB_SUPPORT_SERIALPASSTHROUGH_H
#define VORN_LIB_SUPPORT_SERIALPASSTHROUGH_H

#include "vorn/Object.h"
#include "vorn/Propval.h"
#include "vorn/SerialIface.h"

#include <cstdint>
#include <string>

namespace vorn {
namespace serial {

/// The classes that insertion puts on a UART's line.
constexpr const char *MatcherClass = "SerialMatcher";
constexpr const char *LoggerClass = "PcapLogger";

/// Whether \p uart has the serial output "tx" that insertion rewires.
bool hasSerialOutput(vorn_Object *uart);

/// The reference in the UART's "tx"; all null without one.
vorn_IfaceRef receiverOf(vorn_Object *uart);

/// The object of class \p className on the UART's line: the receiver, or
/// one reached through the "out" of the pass-through objects before it.
/// Null when the line holds none.
vorn_Object *findOnLine(vorn_Object *uart, const char *className);

/// What an insertion did, kept so that it can be taken back.
struct Insertion {
  vorn_Object *Inserted = nullptr;
  vorn_IfaceRef FormerReceiver = {};
};

/// Creates \p name of \p className with \p args, gives it the UART's time
/// source and puts it on the UART's line. Null, with nothing changed, when
/// the object cannot be created.
vorn_Object *insert(vorn_Object *uart, const char *className,
                    const std::string &name, const vorn_CreateArg *args,
                    Insertion *done = nullptr);

/// Takes an insertion back: the UART's "tx" gets its former receiver and
/// the inserted object is disposed of.
void undo(vorn_Object *uart, const Insertion &done);

/// The name of \p obj, "" for none.
const char *nameOf(const vorn_Object *obj);

/// Passes \p byte on to the receiver \p ref names, if it has one.
inline void passOn(const vorn_IfaceRef &ref, uint8_t byte) {
  auto *iface = static_cast<const vorn_SerialIface *>(ref.Iface);
  if (iface && iface->write)
    iface->write(ref.Obj, byte);
}

/// Passes clear-to-send on to the receiver \p ref names, if it has one.
inline void passCts(const vorn_IfaceRef &ref) {
  auto *iface = static_cast<const vorn_SerialIface *>(ref.Iface);
  if (iface && iface->cts)
    iface->cts(ref.Obj);
}

/// Where a pass-through class keeps its two references and what it serves.
struct LineEnds {
  int OutOffset;                  ///< the "out" reference in the record
  int InOffset;                   ///< the "in" reference in the record
  vorn_SerialIface *FromReceiver; ///< served as "UartIface"
  vorn_SerialIface *FromUart;     ///< served as "SerialIface"
  const char *InDescription;      ///< the help text of "in"
};

/// Declares on \p cls the "out" and "in" references, the "UartIface" and
/// "SerialIface" interfaces and the two ports a pass-through object has.
void addLineEnds(vorn_Class *cls, const LineEnds &ends);

} // namespace serial
} // namespace vorn

#endif
