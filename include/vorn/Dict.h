//===- Dict.h - Dictionaries from texts to values ---------------*- C++ -*-===//
//
// A vorn_Dict maps texts to values with unique keys and iterates in
// ascending byte-wise order of its keys; lookups, insertions and removals
// take logarithmic time. The dictionary keeps its own copy of each key but
// stores values as bare records: the texts, buffers and containers a value
// names are neither copied nor ever released by the dictionary.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_DICT_H
#define VORN_DICT_H

#include "vorn/Compiler.h"
#include "vorn/Propval.h"

VORN_EXTERN_C_BEGIN

/// A new empty dictionary.
VORN_API vorn_Dict *vorn_dictCreate(void);

/// Frees the entries, the key copies and the dictionary itself; what the
/// values name is not released. A null dictionary is ignored.
VORN_API void vorn_dictDispose(vorn_Dict *D);

/// Stores \p Val under a copy of \p Key and returns 0; when the key is
/// already present, returns -1 and keeps the stored value.
VORN_API int vorn_dictInsertValue(vorn_Dict *D, const char *Key,
                                  vorn_Propval Val);

/// The value stored under \p Key, or the invalid value.
VORN_API vorn_Propval vorn_dictGetValue(const vorn_Dict *D, const char *Key);

/// Removes the entry of \p Key (not what its value names) and returns 0, or
/// returns -1 when the key is absent.
VORN_API int vorn_dictRemoveValue(vorn_Dict *D, const char *Key);

/// With a null \p Key the first key, otherwise the key after \p Key; null
/// after the last key, for an empty dictionary and for an absent \p Key.
/// The text is the dictionary's own and stays valid until that key is
/// removed or the dictionary disposed.
VORN_API const char *vorn_dictGetNextKey(const vorn_Dict *D, const char *Key);

VORN_EXTERN_C_END

#endif
