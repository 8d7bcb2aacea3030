//===- MemTracer.cpp - Class "MemTracer": logs chained transactions -------===//
//
// A tracer sits in a memory space's transaction chain, on its pre and post
// references, and forwards every transaction to its own pre and post
// references so that further models can follow it. After the access (when
// read values are known) it logs the transactions of each enabled kind
// whose physical address matches that kind's mask and match value, and
// clears their Page so that the initiator keeps coming through the space.
// An untraced transaction costs one flag test.
//
//===----------------------------------------------------------------------===//

#include "ChainedAccess.h"
#include "FieldProperties.h"
#include "MemorySpaceInternal.h"

#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"

#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

using namespace vorn;
using vorn::memory::addFieldProperties;
using vorn::memory::forward;

namespace {

struct MemTracer {
  vorn_Object Super;
  uint8_t TraceFetches;
  uint8_t TraceReads;
  uint8_t TraceWrites;
  uint64_t FetchMask;
  uint64_t FetchAddr;
  uint64_t ReadMask;
  uint64_t ReadAddr;
  uint64_t WriteMask;
  uint64_t WriteAddr;
  vorn_MemAccessIfaceRef PreTransaction;
  vorn_MemAccessIfaceRef PostTransaction;
};

MemTracer *asTracer(void *obj) { return static_cast<MemTracer *>(obj); }

void *asPointer(uint64_t value) {
  return reinterpret_cast<void *>(uintptr_t(value));
}

vorn_Object *createTracer(const char *, int32_t, const vorn_CreateArg *) {
  auto *tracer = new (std::nothrow) MemTracer();
  return tracer ? &tracer->Super : nullptr;
}

void disposeTracer(void *obj) { delete asTracer(obj); }

/// The units of a block transfer, in hexadecimal, one blank apart.
std::string unitList(const vorn_MemTransaction *mt) {
  unsigned width = 1u << (mt->Size & 3);
  uint64_t count = mt->Size >> 2;
  const unsigned char *buffer =
      static_cast<const unsigned char *>(asPointer(mt->Value));
  std::string text;
  if (!buffer)
    return text;
  text.reserve(size_t(count) * (width * 2 + 1));
  for (uint64_t i = 0; i < count; ++i) {
    uint64_t unit = 0;
    const unsigned char *at = buffer + i * width;
    switch (width) {
    case 1: unit = *at; break;
    case 2: { uint16_t v; std::memcpy(&v, at, 2); unit = v; break; }
    case 4: { uint32_t v; std::memcpy(&v, at, 4); unit = v; break; }
    default: std::memcpy(&unit, at, 8); break;
    }
    char digits[24];
    std::snprintf(digits, sizeof digits, "%0*" PRIx64, int(width * 2), unit);
    if (i)
      text += ' ';
    text += digits;
  }
  return text;
}

/// Logs a read (\p write false) or write that passed the filter.
void logAccess(MemTracer *tracer, const vorn_MemTransaction *mt, bool write) {
  vorn_Object *initiator = mt->Initiator;
  if (mt->InitiatorType == voIT_Cpu && initiator) {
    vorn_logInfo(tracer,
                 write ? "cpu pc=%p wrote %p at %p" : "cpu pc=%p read %p from %p",
                 asPointer(memory::cpu::getPc(initiator)), asPointer(mt->Value),
                 asPointer(mt->Pa));
    return;
  }
  const char *name = initiator && initiator->Name ? initiator->Name : "";
  unsigned long va = (unsigned long)mt->Va, pa = (unsigned long)mt->Pa;
  if (mt->Size < 4) {
    unsigned long value = (unsigned long)mt->Value;
    if (initiator)
      vorn_logInfo(tracer,
                   write ? "'%s' wrote %lx at va:%lx pa:%lx"
                         : "'%s' read %lx at va:%lx pa:%lx",
                   name, value, va, pa);
    else
      vorn_logInfo(tracer,
                   write ? "Wrote %lx at va:%lx pa:%lx"
                         : "Read %lx at va:%lx pa:%lx",
                   value, va, pa);
    return;
  }
  std::string units = unitList(mt);
  if (initiator)
    vorn_logInfo(tracer,
                 write ? "'%s' wrote %s at va:%lx pa:%lx"
                       : "'%s' read %s at va:%lx pa:%lx",
                 name, units.c_str(), va, pa);
  else
    vorn_logInfo(tracer,
                 write ? "Wrote %s at va:%lx pa:%lx" : "Read %s at va:%lx pa:%lx",
                 units.c_str(), va, pa);
}

void preFetch(void *obj, vorn_MemTransaction *mt) {
  forward(asTracer(obj)->PreTransaction, &vorn_MemAccessIface::fetch, mt);
}
void preRead(void *obj, vorn_MemTransaction *mt) {
  forward(asTracer(obj)->PreTransaction, &vorn_MemAccessIface::read, mt);
}
void preWrite(void *obj, vorn_MemTransaction *mt) {
  forward(asTracer(obj)->PreTransaction, &vorn_MemAccessIface::write, mt);
}

void postFetch(void *obj, vorn_MemTransaction *mt) {
  MemTracer *tracer = asTracer(obj);
  forward(tracer->PostTransaction, &vorn_MemAccessIface::fetch, mt);
  if (!tracer->TraceFetches || (mt->Pa & tracer->FetchMask) != tracer->FetchAddr)
    return;
  vorn_logInfo(tracer, "fetch %p from %p", asPointer(mt->Value),
               asPointer(mt->Pa));
  mt->Page = nullptr;
}
void postRead(void *obj, vorn_MemTransaction *mt) {
  MemTracer *tracer = asTracer(obj);
  forward(tracer->PostTransaction, &vorn_MemAccessIface::read, mt);
  if (!tracer->TraceReads || (mt->Pa & tracer->ReadMask) != tracer->ReadAddr)
    return;
  logAccess(tracer, mt, false);
  mt->Page = nullptr;
}
void postWrite(void *obj, vorn_MemTransaction *mt) {
  MemTracer *tracer = asTracer(obj);
  forward(tracer->PostTransaction, &vorn_MemAccessIface::write, mt);
  if (!tracer->TraceWrites || (mt->Pa & tracer->WriteMask) != tracer->WriteAddr)
    return;
  logAccess(tracer, mt, true);
  mt->Page = nullptr;
}

vorn_MemAccessIface tracerPreAccessIface = {
    preFetch, preRead, preWrite, nullptr, nullptr, nullptr, nullptr};
vorn_MemAccessIface tracerPostAccessIface = {
    postFetch, postRead, postWrite, nullptr, nullptr, nullptr, nullptr};

} // namespace

void InitTracer() {
  vorn_Class *cls = vorn_registerClass("MemTracer", createTracer, disposeTracer);
  if (!cls)
    return;
  addFieldProperties(cls, {
      {"conf.traceFetches", offsetof(MemTracer, TraceFetches), voTY_U8},
      {"conf.traceReads", offsetof(MemTracer, TraceReads), voTY_U8},
      {"conf.traceWrites", offsetof(MemTracer, TraceWrites), voTY_U8},
      {"conf.fetchMask", offsetof(MemTracer, FetchMask), voTY_U64},
      {"conf.fetchAddr", offsetof(MemTracer, FetchAddr), voTY_U64},
      {"conf.readMask", offsetof(MemTracer, ReadMask), voTY_U64},
      {"conf.readAddr", offsetof(MemTracer, ReadAddr), voTY_U64},
      {"conf.writeMask", offsetof(MemTracer, WriteMask), voTY_U64},
      {"conf.writeAddr", offsetof(MemTracer, WriteAddr), voTY_U64},
  });
  vorn_addInterfaceReference(cls, "preTransaction",
                             VORN_OFFSETOF(MemTracer, PreTransaction),
                             "MemAccessIface", 1, 0, nullptr, nullptr,
                             "Pre transaction interface for chaining.");
  vorn_addInterfaceReference(cls, "postTransaction",
                             VORN_OFFSETOF(MemTracer, PostTransaction),
                             "MemAccessIface", 1, 0, nullptr, nullptr,
                             "Post transaction interface for chaining.");
  vorn_addInterface(cls, "PreAccessIface", "MemAccessIface",
                    &tracerPreAccessIface, 0, "");
  vorn_addInterface(cls, "PostAccessIface", "MemAccessIface",
                    &tracerPostAccessIface, 0, "");
}
