//===- LineData.cpp - Reading the lines of a line-data logger -------------===//
//
// The logger is reached by interface name, so any class that records lines
// can serve these functions. An object without the interface, or with an
// empty slot, reads as a logger without lines.
//
//===----------------------------------------------------------------------===//

#include "vorn/LineData.h"

#include "vorn/Interfaces.h"

namespace {

const vorn_LineDataLoggerIface *loggerOf(vorn_Object *obj) {
  if (!obj)
    return nullptr;
  return static_cast<const vorn_LineDataLoggerIface *>(
      vorn_getInterface(obj, "LineDataLoggerIface", 0));
}

} // namespace

uint64_t vorn_lineDataGetLineCount(vorn_Object *Obj) {
  const vorn_LineDataLoggerIface *iface = loggerOf(Obj);
  if (!iface || !iface->getLineCount)
    return 0;
  return iface->getLineCount(Obj);
}

const char *vorn_lineDataGetLine(vorn_Object *Obj, uint64_t Index) {
  const vorn_LineDataLoggerIface *iface = loggerOf(Obj);
  if (!iface || !iface->getLine)
    return nullptr;
  return iface->getLine(Obj, Index);
}
