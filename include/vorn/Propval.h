//===- Propval.h - Property values and their kinds --------------*- C++ -*-===//
//
// Every value that crosses the plug-in interface (property values, create
// arguments, command results, snapshot values) is a vorn_Propval: a kind tag
// and a union of the members the kinds use. Plug-ins are compiled against
// this layout, in C as well as in C++, so it is fixed and checked below.
//
// A value owns nothing: texts, objects, containers and buffer blocks it
// names stay with whoever made them. The all-zero value (kind
// voTY_Invalid) is the invalid value that failed lookups return.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_PROPVAL_H
#define VORN_PROPVAL_H

#include "vorn/Assert.h"
#include "vorn/Compiler.h"

#include <stddef.h>
#include <stdint.h>

typedef struct vorn_Object vorn_Object;

/// The kinds of values. The codes are part of the plug-in interface and of
/// the snapshot files; never renumber them.
typedef VORN_CODES(vorn_Type) {
  voTY_Invalid = 0,
  voTY_Intptr = 1,
  voTY_Uintptr = 2,
  voTY_Float = 3,
  voTY_Double = 4,
  voTY_U8 = 5,
  voTY_U16 = 6,
  voTY_U32 = 7,
  voTY_U64 = 8,
  voTY_I8 = 9,
  voTY_I16 = 10,
  voTY_I32 = 11,
  voTY_I64 = 12,
  voTY_Obj = 13,
  voTY_InternalPtr = 14,
  voTY_IfaceRef = 15,
  voTY_IfaceRefArray = 16,
  voTY_String = 17,
  voTY_Buffer = 18,
  voTY_Dict = 19,
  voTY_Vector = 20,
  voTY_List = 21
} vorn_Type;

/// The number of kinds; codes at or above it are not kinds.
#define VORN_TYPE_COUNT 22

/// A reference to an interface of an object. Typed references (such as
/// vorn_MemAccessIfaceRef) share this layout with a typed Iface pointer.
typedef struct vorn_IfaceRef {
  vorn_Object *Obj;
  void *Iface;
} vorn_IfaceRef;

/// A growable array of interface references.
typedef struct vorn_IfaceRefArray {
  uint32_t Size;     ///< References in use.
  uint32_t Reserved; ///< References the storage has room for.
  vorn_IfaceRef *Ifaces;
} vorn_IfaceRefArray;

/// A vector of elements of one kind.
typedef struct vorn_Vector {
  vorn_Type Typ; ///< The element kind.
  void *VecData;
  uint32_t Size;     ///< Elements in use.
  uint32_t Capacity; ///< Elements the storage holds.
} vorn_Vector;

struct vorn_ListNode;

/// A linked list of elements of one kind; Head and Tail are null when empty.
typedef struct vorn_List {
  vorn_Type Typ; ///< The element kind.
  struct vorn_ListNode *Head;
  struct vorn_ListNode *Tail;
} vorn_List;

/// A byte buffer: a window onto a shared, reference-counted block. Reached
/// only through the vorn_buff functions.
typedef struct vorn_Buff {
  uintptr_t data0; ///< The shared block.
  uint32_t data1;  ///< Offset of the buffer's first byte within the block.
  uint32_t data2;  ///< Length of the buffer in bytes.
} vorn_Buff;

/// A dictionary; opaque to its users and carried by pointer.
typedef struct vorn_Dict vorn_Dict;

/// A tagged value. A consumer reads only the member that Typ selects.
typedef struct vorn_Propval {
  vorn_Type Typ;
  // The explicit alignment keeps the union at offset 8 also on hosts where
  // 64-bit integers are only 4-aligned inside records.
  union __attribute__((aligned(8))) {
    intptr_t IntPtr;
    uintptr_t UIntPtr;
    float f;
    double d;
    uint8_t u8;
    uint16_t u16;
    uint32_t u32;
    uint64_t u64;
    int8_t i8;
    int16_t i16;
    int32_t i32;
    int64_t i64;
    vorn_Object *Obj;
    vorn_IfaceRef IfaceRef;
    vorn_IfaceRefArray IfaceRefArray;
    const char *String;
    vorn_Buff Buffer;
    vorn_Dict *Dict;
    vorn_Vector Vector;
    vorn_List List;
  };
} vorn_Propval;

// The layout plug-ins are compiled against (64-bit hosts).
VORN_STATIC_ASSERT(sizeof(vorn_Type) == 4, "vorn_Type is 32 bits");
#if __SIZEOF_POINTER__ == 8
VORN_STATIC_ASSERT(sizeof(vorn_IfaceRef) == 16, "vorn_IfaceRef layout");
VORN_STATIC_ASSERT(offsetof(vorn_IfaceRef, Iface) == 8, "vorn_IfaceRef layout");
VORN_STATIC_ASSERT(sizeof(vorn_IfaceRefArray) == 16,
                   "vorn_IfaceRefArray layout");
VORN_STATIC_ASSERT(offsetof(vorn_IfaceRefArray, Reserved) == 4,
                   "vorn_IfaceRefArray layout");
VORN_STATIC_ASSERT(offsetof(vorn_IfaceRefArray, Ifaces) == 8,
                   "vorn_IfaceRefArray layout");
VORN_STATIC_ASSERT(sizeof(vorn_Vector) == 24, "vorn_Vector layout");
VORN_STATIC_ASSERT(offsetof(vorn_Vector, VecData) == 8, "vorn_Vector layout");
VORN_STATIC_ASSERT(offsetof(vorn_Vector, Size) == 16, "vorn_Vector layout");
VORN_STATIC_ASSERT(offsetof(vorn_Vector, Capacity) == 20, "vorn_Vector layout");
VORN_STATIC_ASSERT(sizeof(vorn_List) == 24, "vorn_List layout");
VORN_STATIC_ASSERT(offsetof(vorn_List, Head) == 8, "vorn_List layout");
VORN_STATIC_ASSERT(offsetof(vorn_List, Tail) == 16, "vorn_List layout");
VORN_STATIC_ASSERT(sizeof(vorn_Buff) == 16, "vorn_Buff layout");
VORN_STATIC_ASSERT(offsetof(vorn_Buff, data1) == 8, "vorn_Buff layout");
VORN_STATIC_ASSERT(offsetof(vorn_Buff, data2) == 12, "vorn_Buff layout");
VORN_STATIC_ASSERT(sizeof(vorn_Propval) == 32, "vorn_Propval layout");
VORN_STATIC_ASSERT(offsetof(vorn_Propval, u64) == 8, "vorn_Propval layout");
VORN_STATIC_ASSERT(offsetof(vorn_Propval, List) == 8, "vorn_Propval layout");
#endif

VORN_EXTERN_C_BEGIN

/// 1 when the kind is in the group (numbers 1-12, reals 3-4, integers =
/// numbers other than reals, signed 1 and 9-12, unsigned 2 and 5-8), else 0.
VORN_API int vorn_isNumber(vorn_Propval Pv);
VORN_API int vorn_isReal(vorn_Propval Pv);
VORN_API int vorn_isDiscrete(vorn_Propval Pv);
VORN_API int vorn_isSigned(vorn_Propval Pv);
VORN_API int vorn_isUnsigned(vorn_Propval Pv);
VORN_API int vorn_isString(vorn_Propval Pv);

/// Numeric conversions. A real outside the result's range, or not a number,
/// gives 0x8000000000000000. A value that is not a number stops the process.
VORN_API int64_t vorn_asInteger(vorn_Propval Pv);
VORN_API uint64_t vorn_asUnsigned(vorn_Propval Pv);
VORN_API double vorn_asDouble(vorn_Propval Pv);

/// Builders: the whole value is cleared, then the tag and the member of the
/// kind are set (integers cut to the kind's width, doubles narrowed for
/// voTY_Float). A kind of the wrong group stops the process.
VORN_API vorn_Propval vorn_signedPropval(vorn_Type Ty, int64_t V);
VORN_API vorn_Propval vorn_unsignedPropval(vorn_Type Ty, uint64_t V);
VORN_API vorn_Propval vorn_floatingPointPropval(vorn_Type Ty, double V);

/// The static display name of a kind code; a code of VORN_TYPE_COUNT or more
/// is an impossible state and stops the process.
VORN_API const char *vorn_typeToName(int Code);

VORN_EXTERN_C_END

#ifdef __cplusplus
namespace vorn {

/// Bytes of storage of one element of each kind, indexed by kind code.
inline constexpr unsigned elementSizes[VORN_TYPE_COUNT] = {
    0,  // voTY_Invalid
    8,  // voTY_Intptr
    8,  // voTY_Uintptr
    4,  // voTY_Float
    8,  // voTY_Double
    1,  // voTY_U8
    2,  // voTY_U16
    4,  // voTY_U32
    8,  // voTY_U64
    1,  // voTY_I8
    2,  // voTY_I16
    4,  // voTY_I32
    8,  // voTY_I64
    8,  // voTY_Obj
    8,  // voTY_InternalPtr
    16, // voTY_IfaceRef
    16, // voTY_IfaceRefArray
    8,  // voTY_String
    16, // voTY_Buffer
    8,  // voTY_Dict
    24, // voTY_Vector
    24, // voTY_List
};

/// What a value of a kind is, the one classification every reader and
/// writer of values goes by.
enum class KindGroup : unsigned char {
  None,       ///< voTY_Invalid
  Signed,     ///< intptr_t and the intN_t kinds
  Unsigned,   ///< uintptr_t and the uintN_t kinds
  Real,       ///< float and double
  Object,     ///< a vorn_Object pointer
  Pointer,    ///< an internal pointer, which is never saved or shown
  Reference,  ///< one interface reference
  References, ///< an array of interface references
  Text,       ///< a text pointer
  Bytes,      ///< a buffer
  Dictionary, ///< a dictionary pointer
  Sequence,   ///< a vector of elements of one kind
  Chain,      ///< a list of elements of one kind
};

/// The group of each kind, indexed by kind code.
inline constexpr KindGroup kindGroups[VORN_TYPE_COUNT] = {
    KindGroup::None,       // voTY_Invalid
    KindGroup::Signed,     // voTY_Intptr
    KindGroup::Unsigned,   // voTY_Uintptr
    KindGroup::Real,       // voTY_Float
    KindGroup::Real,       // voTY_Double
    KindGroup::Unsigned,   // voTY_U8
    KindGroup::Unsigned,   // voTY_U16
    KindGroup::Unsigned,   // voTY_U32
    KindGroup::Unsigned,   // voTY_U64
    KindGroup::Signed,     // voTY_I8
    KindGroup::Signed,     // voTY_I16
    KindGroup::Signed,     // voTY_I32
    KindGroup::Signed,     // voTY_I64
    KindGroup::Object,     // voTY_Obj
    KindGroup::Pointer,    // voTY_InternalPtr
    KindGroup::Reference,  // voTY_IfaceRef
    KindGroup::References, // voTY_IfaceRefArray
    KindGroup::Text,       // voTY_String
    KindGroup::Bytes,      // voTY_Buffer
    KindGroup::Dictionary, // voTY_Dict
    KindGroup::Sequence,   // voTY_Vector
    KindGroup::Chain,      // voTY_List
};

/// The group of a kind; KindGroup::None for a code that is no kind.
constexpr KindGroup kindGroup(vorn_Type t) {
  return static_cast<unsigned>(t) < VORN_TYPE_COUNT ? kindGroups[t]
                                                    : KindGroup::None;
}

/// The number groups, as vorn_isSigned, vorn_isUnsigned, vorn_isReal,
/// vorn_isDiscrete and vorn_isNumber give them for a value of the kind.
constexpr bool isSignedType(vorn_Type t) {
  return kindGroup(t) == KindGroup::Signed;
}

constexpr bool isUnsignedType(vorn_Type t) {
  return kindGroup(t) == KindGroup::Unsigned;
}

constexpr bool isRealType(vorn_Type t) {
  return kindGroup(t) == KindGroup::Real;
}

constexpr bool isIntegerType(vorn_Type t) {
  return isSignedType(t) || isUnsignedType(t);
}

constexpr bool isNumberType(vorn_Type t) {
  return isIntegerType(t) || isRealType(t);
}

} // namespace vorn
#endif

#endif
