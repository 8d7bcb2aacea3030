/*===- Properties.h - Properties of classes and objects -----------*- C -*-===*\
|*                                                                            *|
|* A property is a named, typed value of every object of a class. A normal   *|
|* property is storage at a fixed offset in the model's record; a pseudo-    *|
|* property exists only through functions of the model. A property holds    *|
|* one element or a fixed-length array of them.                              *|
|*                                                                            *|
|* Get and set never run model code beyond the property's getter and       *|
|* setter; read and write go through the model's reader and writer, which   *|
|* may react to the access. Without those functions all four touch the     *|
|* storage directly.                                                         *|
|*                                                                            *|
|* Text properties own their text: storing a text frees the text the field  *|
|* held (with free()) and keeps a fresh strdup() copy. A model therefore     *|
|* initialises such a field with null or with a strdup()'ed text, never with *|
|* a literal, and frees the field in its dispose function.                   *|
|*                                                                            *|
|* Users that touch one element often bind it once with vorn_getPropAccessor *|
|* and call the bound functions, which neither look anything up nor         *|
|* allocate.                                                                 *|
|*                                                                            *|
\*===----------------------------------------------------------------------===*/

#ifndef VORN_PROPERTIES_H
#define VORN_PROPERTIES_H

#include "vorn/Compiler.h"
#include "vorn/Object.h"
#include "vorn/Propval.h"

#include <stddef.h>
#include <stdint.h>

VORN_EXTERN_C_BEGIN

/* The model functions of a property: writers and setters, readers and
 * getters. Obj is the object's record. */
typedef void (*vorn_PropWriter)(void *Obj, vorn_Propval Val, int Idx);
typedef vorn_Propval (*vorn_PropReader)(void *Obj, int Idx);

typedef struct vorn_PropAccessor vorn_PropAccessor;

/* One property element bound for repeated access. The bound functions take
 * the accessor itself. An accessor whose every field is zero binds nothing:
 * the property was absent or the element does not exist. */
struct vorn_PropAccessor {
  vorn_Type Typ; /* kind of one element */
  vorn_Object *Obj;
  int32_t Index;
  void *Data; /* the property's storage; null for a pseudo-property */
  vorn_PropWriter Writer;
  vorn_PropReader Reader;
  vorn_PropWriter Setter;
  vorn_PropReader Getter;
  vorn_Propval (*ReadFn)(const vorn_PropAccessor *Acc);
  void (*WriteFn)(const vorn_PropAccessor *Acc, vorn_Propval Val);
  vorn_Propval (*GetFn)(const vorn_PropAccessor *Acc);
  void (*SetFn)(const vorn_PropAccessor *Acc, vorn_Propval Val);
};

typedef struct vorn_PropRef {
  vorn_Type Typ;
  void *Ptr; /* the property's storage in the object's record */
} vorn_PropRef;

typedef struct vorn_PropName {
  vorn_Object *Obj;
  const char *Name;
} vorn_PropName;

typedef struct vorn_PropInfo {
  const char *Name; /* the class's own copy */
  vorn_Type Typ;    /* kind of one element */
  uint64_t Count;   /* the array length, else 1 */
  uint64_t Offset;  /* 0 for a pseudo-property */
  const void *Type; /* the property's vorn::Type */
} vorn_PropInfo;

/* The offset of a member in a model's record, as the declarations take it. */
#define VORN_OFFSETOF(Record, Member) ((int)offsetof(Record, Member))

/* Declaration, while the class is registered and before it has objects.
 * A name the class already has is left as it is; the scalar and array forms
 * then return 1, else 0. The kind must be 1 to 21. */
VORN_API void vorn_addProperty(vorn_Class *Cls, const char *Name, int Offset,
                               vorn_Type Kind, int Count, vorn_PropWriter Wr,
                               vorn_PropReader Rd, const char *Doc);
VORN_API int vorn_addScalarProperty(vorn_Class *Cls, const char *Name,
                                    int Offset, vorn_Type Kind,
                                    const char *Doc);
VORN_API int vorn_addArrayProperty(vorn_Class *Cls, const char *Name,
                                   int Offset, vorn_Type Kind, int Count,
                                   const char *Doc);
/* A pseudo-property given only a setter is also written through it, one
 * given only a getter also read through it. */
VORN_API void vorn_addPseudoProperty(vorn_Class *Cls, const char *Name,
                                     vorn_Type Kind, int Count,
                                     vorn_PropWriter Wr, vorn_PropReader Rd,
                                     vorn_PropWriter Setter,
                                     vorn_PropReader Getter, const char *Doc);
VORN_API int vorn_addScalarPseudoProperty(vorn_Class *Cls, const char *Name,
                                          vorn_Type Kind, const char *Doc);
VORN_API int vorn_addArrayPseudoProperty(vorn_Class *Cls, const char *Name,
                                         vorn_Type Kind, int Count,
                                         const char *Doc);

/* Queries. Names are exact: a name with an index in brackets is absent. */
VORN_API int vorn_objectHasProp(vorn_Object *Obj, const char *Name);
VORN_API int vorn_objectHasIface(vorn_Object *Obj, const char *Name);
VORN_API int vorn_objectHasCmd(vorn_Object *Obj, const char *Name);
VORN_API int vorn_isPseudoProperty(vorn_Object *Obj, const char *Name);
VORN_API int vorn_isNormalProperty(vorn_Object *Obj, const char *Name);
VORN_API vorn_Type vorn_getPropType(vorn_Object *Obj, const char *Name);
/* -1 for a null object or name or an absent property. */
VORN_API int vorn_getPropLength(vorn_Object *Obj, const char *Name);
/* Also the current size of reference-array and vector properties. */
VORN_API int vorn_getPropDynLength(vorn_Object *Obj, const char *Name);
VORN_API vorn_PropRef vorn_getPropref(vorn_Object *Obj, const char *Name);
/* A component's delegated property, else the object and name given. */
VORN_API vorn_PropName vorn_getPropName(vorn_Object *Obj, const char *Name);
VORN_API void vorn_foreachProperty(vorn_Class *Cls,
                                   void (*Fn)(vorn_Class *Cls,
                                              const char *Name, void *Arg),
                                   void *Arg);
/* With null Infos the number of properties; otherwise fills at most Count
 * entries from the First-th property on and returns how many it filled. */
VORN_API int vorn_propInfoForClass(vorn_Class *Cls, uint32_t First,
                                   uint32_t Count, vorn_PropInfo *Infos);

/* Access. An absent property reads as the invalid value and is not
 * changed; the set and write forms need an object. */
VORN_API vorn_Propval vorn_getValue(vorn_Object *Obj, const char *Name,
                                    int Idx);
VORN_API vorn_Propval vorn_readValue(vorn_Object *Obj, const char *Name,
                                     int Idx);
VORN_API vorn_Propval vorn_readProp(vorn_Object *Obj, const char *Name,
                                    int Idx);
VORN_API void vorn_setValue(vorn_Object *Obj, const char *Name,
                            vorn_Propval Val, int Idx);
VORN_API void vorn_writeValue(vorn_Object *Obj, const char *Name,
                              vorn_Propval Val, int Idx);
/* Always 0. */
VORN_API int vorn_writeProp(vorn_Object *Obj, const char *Name, int Idx,
                            const vorn_Propval *Val);

/* The typed families. The getters and readers require the element to be of
 * exactly their kind ("invalid type" otherwise); the setters and writers
 * hand a value of their own kind on, converted to the property's kind only
 * by the storage itself. */
#define VORN_PROP_TYPED_DECLS(Suffix, CType)                                   \
  VORN_API CType vorn_getValue##Suffix(vorn_Object *Obj, const char *Name,    \
                                       int Idx);                              \
  VORN_API CType vorn_readValue##Suffix(vorn_Object *Obj, const char *Name,   \
                                        int Idx);                             \
  VORN_API void vorn_setValue##Suffix(vorn_Object *Obj, const char *Name,     \
                                      CType Val, int Idx);                    \
  VORN_API void vorn_writeValue##Suffix(vorn_Object *Obj, const char *Name,   \
                                        CType Val, int Idx);
VORN_PROP_TYPED_DECLS(U8, uint8_t)
VORN_PROP_TYPED_DECLS(U16, uint16_t)
VORN_PROP_TYPED_DECLS(U32, uint32_t)
VORN_PROP_TYPED_DECLS(U64, uint64_t)
VORN_PROP_TYPED_DECLS(I8, int8_t)
VORN_PROP_TYPED_DECLS(I16, int16_t)
VORN_PROP_TYPED_DECLS(I32, int32_t)
VORN_PROP_TYPED_DECLS(I64, int64_t)
#undef VORN_PROP_TYPED_DECLS
VORN_API void vorn_writeValueObj(vorn_Object *Obj, const char *Name,
                                 vorn_Object *Val, int Idx);

/* Converting families: any number converts on the way out; on the way in
 * the value is cut to the property's own kind, which must be unsigned,
 * signed or real respectively. */
VORN_API uint64_t vorn_getValueUnsigned(vorn_Object *Obj, const char *Name,
                                        int Idx);
VORN_API int64_t vorn_getValueSigned(vorn_Object *Obj, const char *Name,
                                     int Idx);
VORN_API double vorn_getValueDouble(vorn_Object *Obj, const char *Name,
                                    int Idx);
VORN_API uint64_t vorn_readValueUnsigned(vorn_Object *Obj, const char *Name,
                                         int Idx);
VORN_API int64_t vorn_readValueSigned(vorn_Object *Obj, const char *Name,
                                      int Idx);
VORN_API double vorn_readValueDouble(vorn_Object *Obj, const char *Name,
                                     int Idx);
VORN_API void vorn_setValueUnsigned(vorn_Object *Obj, const char *Name,
                                    uint64_t Val, int Idx);
VORN_API void vorn_setValueSigned(vorn_Object *Obj, const char *Name,
                                  int64_t Val, int Idx);
VORN_API void vorn_setValueDouble(vorn_Object *Obj, const char *Name,
                                  double Val, int Idx);
VORN_API void vorn_writeValueUnsigned(vorn_Object *Obj, const char *Name,
                                      uint64_t Val, int Idx);
VORN_API void vorn_writeValueSigned(vorn_Object *Obj, const char *Name,
                                    int64_t Val, int Idx);
VORN_API void vorn_writeValueDouble(vorn_Object *Obj, const char *Name,
                                    double Val, int Idx);

/* Binds element Idx of a property, or the element named in brackets
 * ("regs[2]"). Gives the all-zero accessor for an absent property, a
 * malformed index, or an element outside a normal property's length (or
 * outside a reference array's current size). */
VORN_API vorn_PropAccessor vorn_getPropAccessor(vorn_Object *Obj,
                                                const char *Name, int Idx);

VORN_EXTERN_C_END

#endif
