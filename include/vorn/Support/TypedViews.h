//===- TypedViews.h - Typed views of records and arrays in memory -*- C++ -*-===//
//
// A view looks at memory through a run-time type: a vorn::Struct at a
// record through its record type (an object through its class, whose fields
// are the properties), a vorn::Array at a fixed array through its array
// type. Fields are found by name, the first of that name in the type's list;
// elements by index. Integers are read and written in the host's
// little-endian order, so a wide value written to a narrow field keeps its
// low bytes.
//
// Views own only their names; the memory and the types belong to the caller
// and must stay valid while the view is used. A view without type or data
// has no fields and no valid elements.
//
// Integer access to a record field that is missing or not an integer, and a
// nested view of a field that is not a record or an array, are misuse and
// stop the process; the setters and getDouble quietly do nothing or give
// 0.0 instead. An array view never fails: out of range, setters do nothing
// and getters give 0, 0.0 or false.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_TYPEDVIEWS_H
#define VORN_SUPPORT_TYPEDVIEWS_H

#include "vorn/Compiler.h"

#include <cstdint>
#include <string>

namespace vorn {

class ArrayType;
class StructType;
struct Field;

class Array;

/// A record in memory seen through its record type.
class VORN_API Struct {
public:
  Struct() = default;
  Struct(const char *name, const StructType *ty, void *data);

  /// A "float" field gets \p x narrowed, a "double" field \p x; other
  /// fields are left alone.
  void setDouble(const char *name, double x);
  /// Integer and bit-field fields get the low bytes of \p v.
  void setUnsigned(const char *name, uint64_t v);
  /// Integer fields (not bit fields) get the low bytes of \p v.
  void setSigned(const char *name, int64_t v);
  /// Copies the field's size in bytes from \p src.
  void setRaw(const char *name, const void *src);

  /// The "float" (widened) or "double" field; 0.0 for a missing or
  /// non-real field. A real field of another type stops the process.
  double getDouble(const char *name) const;
  /// Zero-extended; the field must be an integer or bit field.
  uint64_t getUnsigned(const char *name) const;
  /// Sign-extended from the field's top bit; the field must be an integer.
  int64_t getSigned(const char *name) const;
  /// Copies the field to \p dst when \p len is its size; false otherwise.
  bool getRaw(const char *name, void *dst, uint64_t len) const;
  /// The field's address.
  bool getPtr(const char *name, void **out) const;
  /// A view of a record field, named after it; the field must be a record.
  bool getStruct(Struct &out, const char *name) const;
  /// A view of an array field, named after it; the field must be an array.
  bool getArray(Array &out, const char *name) const;

  std::string m_Name;
  const StructType *m_Ty = nullptr;
  void *m_Data = nullptr;

private:
  const Field *find(const char *name) const;
  unsigned char *addressOf(const Field *F) const;
};

/// A fixed array in memory seen through its array type. An element lies at
/// the index times the element size; integer access reads and writes the
/// element's size in bytes whatever its kind (at most 8 of them: a wider
/// element's remaining bytes are written as the extension of the value and
/// not read).
class VORN_API Array {
public:
  Array() = default;
  Array(const char *name, const ArrayType *ty, void *data);

  void setDouble(unsigned i, double x);
  void setUnsigned(unsigned i, uint64_t v);
  void setSigned(unsigned i, int64_t v);
  void setRaw(unsigned i, const void *src);
  void getRaw(unsigned i, void *dst) const;
  double getDouble(unsigned i) const;
  uint64_t getUnsigned(unsigned i) const;
  int64_t getSigned(unsigned i) const;
  /// A view of a record element with an empty name; false, with \p out
  /// cleared, for another element kind or an index out of range.
  bool getStruct(Struct &out, unsigned i) const;
  bool getArray(Array &out, unsigned i) const;

  std::string m_Name;
  const ArrayType *m_Ty = nullptr;
  void *m_Data = nullptr;

private:
  unsigned char *addressOf(unsigned i) const;
};

/// "{", then per field its name, " : " and a line feed, then "}". The data
/// is not read.
VORN_API std::string asYAML(const StructType *ty, const void *data);

} // namespace vorn

#endif
