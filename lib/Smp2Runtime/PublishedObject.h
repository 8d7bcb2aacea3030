//===- PublishedObject.h - Published field table of SMP models --*- C++ -*-===//
//
// What a model publishes of its state is kept in the object system's
// description of a foreign object, vorn::Object: each field name maps to
// the field's address inside the model, and each address to the run-time
// type that the model's type registry gives for the field. The first
// publication of a name wins, address and type; two names may share an
// address, which then carries the type of the later publication. Nothing
// is ever unpublished, and the table owns neither the model's memory nor
// the types. Both SMP runtimes keep one per published model.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SMP2RUNTIME_PUBLISHEDOBJECT_H
#define VORN_SMP2RUNTIME_PUBLISHEDOBJECT_H

#include "vorn/Support/NewObjectSystem.h"

#endif
