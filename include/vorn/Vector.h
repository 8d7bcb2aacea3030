//===- Vector.h - Typed growable vectors of values --------------*- C++ -*-===//
//
// A vorn_Vector holds unboxed elements of one kind, contiguous in storage
// from the C allocator: element i lies at VecData + i * the kind's element
// size (vorn::elementSizes), so a voTY_U16 vector is an array of uint16_t
// and a voTY_IfaceRef vector an array of vorn_IfaceRef. Storage starts with
// room for 8 elements and doubles when full, which keeps pushes amortised
// constant time.
//
// The vector owns its storage and the buffer references, dictionaries and
// nested vectors pushed onto it; vorn_vecDispose releases them. Text
// duplicates made by a push are left in place. A vorn_Vector record is a
// value: copies share the storage and only one of them may be disposed.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_VECTOR_H
#define VORN_VECTOR_H

#include "vorn/Compiler.h"
#include "vorn/Propval.h"

#include <stdint.h>

VORN_EXTERN_C_BEGIN

/// An empty vector of element kind \p Ty with zero-filled room for 8
/// elements. voTY_Invalid, voTY_IfaceRefArray, voTY_List and codes that are
/// not kinds get no storage (VecData null) and log "cannot create vectors of
/// iface arrays or invalid types".
VORN_API vorn_Vector vorn_vecCreate(vorn_Type Ty);

/// Releases the storage and what the vector owns (buffers, dictionaries,
/// nested vectors). The record is not reset and must not be used again.
VORN_API void vorn_vecDispose(vorn_Vector *V);

/// Appends \p Pv converted to the vector's kind: numbers are converted
/// (reals truncated toward zero into integers), pointers, interface
/// references, buffers and vectors are stored as they are (the vector takes
/// over a buffer reference or a nested vector), texts are duplicated. A
/// number vector stops the process for a value that is not a number; a
/// voTY_InternalPtr vector stops it for any push.
VORN_API void vorn_vecPush(vorn_Vector *V, vorn_Propval Pv);

/// The element storage.
VORN_API void *vorn_vecGetData(const vorn_Vector *V);

/// The number of elements in use.
VORN_API uint32_t vorn_vecGetSize(const vorn_Vector *V);

VORN_EXTERN_C_END

#endif
