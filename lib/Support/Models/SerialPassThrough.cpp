//===- SerialPassThrough.cpp - Objects inserted on a UART's line ----------===//

#include "SerialPassThrough.h"

#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"

namespace vorn {
namespace serial {

namespace {

/// More pass-through objects than any line holds.
constexpr int MaxHops = 64;

vorn_Propval refValue(const vorn_IfaceRef &ref) {
  vorn_Propval value{};
  value.Typ = voTY_IfaceRef;
  value.IfaceRef = ref;
  return value;
}

} // namespace

const char *nameOf(const vorn_Object *obj) {
  const char *name = obj ? vorn_nameForObject(obj) : nullptr;
  return name ? name : "";
}

bool hasSerialOutput(vorn_Object *uart) {
  return uart && vorn_getPropType(uart, "tx") == voTY_IfaceRef;
}

vorn_IfaceRef receiverOf(vorn_Object *uart) {
  if (!hasSerialOutput(uart))
    return vorn_IfaceRef{};
  vorn_Propval value = vorn_readValue(uart, "tx", 0);
  return value.Typ == voTY_IfaceRef ? value.IfaceRef : vorn_IfaceRef{};
}

vorn_Object *findOnLine(vorn_Object *uart, const char *className) {
  vorn_Class *wanted = vorn_classForName(className);
  if (!wanted)
    return nullptr;
  vorn_Class *passThrough[] = {vorn_classForName(MatcherClass),
                               vorn_classForName(LoggerClass)};
  vorn_Object *at = receiverOf(uart).Obj;
  // Bounded, so that a line wired into a loop cannot hold the walk.
  for (int hops = 0; at && hops < MaxHops; ++hops) {
    vorn_Class *cls = vorn_classForObject(at);
    if (cls == wanted)
      return at;
    if (cls != passThrough[0] && cls != passThrough[1])
      return nullptr;
    vorn_Propval out = vorn_readValue(at, "out", 0);
    at = out.Typ == voTY_IfaceRef ? out.IfaceRef.Obj : nullptr;
  }
  return nullptr;
}

vorn_Object *insert(vorn_Object *uart, const char *className,
                    const std::string &name, const vorn_CreateArg *args,
                    Insertion *done) {
  vorn_Object *inserted = vorn_createObject(className, name.c_str(), args);
  if (!inserted)
    return nullptr;
  vorn_setTimeSource(inserted, uart->TimeSource);
  vorn_IfaceRef former = receiverOf(uart);
  if (former.Iface)
    vorn_writeValue(inserted, "out", refValue(former), 0);
  vorn_IfaceRef input = {inserted,
                         vorn_getInterface(inserted, "SerialIface", 0)};
  vorn_writeValue(uart, "tx", refValue(input), 0);
  if (done) {
    done->Inserted = inserted;
    done->FormerReceiver = former;
  }
  return inserted;
}

void undo(vorn_Object *uart, const Insertion &done) {
  vorn_writeValue(uart, "tx", refValue(done.FormerReceiver), 0);
  vorn_disposeObject(done.Inserted);
}

void addLineEnds(vorn_Class *cls, const LineEnds &ends) {
  vorn_addInterfaceReference(cls, "out", ends.OutOffset, "SerialIface", 1, 0,
                             nullptr, nullptr, "Transmit from uart target.");
  vorn_addInterface(cls, "UartIface", "SerialIface",
                    ends.FromReceiver, 0, "Serial input interface.");
  vorn_addPort(cls, "out", "UartIface", "serial port");
  vorn_addInterface(cls, "SerialIface", "SerialIface", ends.FromUart, 0, "");
  vorn_addInterfaceReference(cls, "in", ends.InOffset, "SerialIface", 1, 0,
                             nullptr, nullptr, ends.InDescription);
  vorn_addPort(cls, "in", "SerialIface", "serial port");
}

} // namespace serial
} // namespace vorn
