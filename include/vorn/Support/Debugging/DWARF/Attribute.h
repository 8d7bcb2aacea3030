//===- Attribute.h - One attribute of a debugging entry ---------*- C++ -*-===//
//
// An attribute records where its value lies in the section and decodes it
// on demand, big-endian. Reading a value only measures it: the constructor
// moves the stream over the bytes the form takes and keeps a pointer to the
// first of them, which stays valid as long as the image's data.
//
// The accessors never fail: a form that does not fit gives all ones, null or
// an empty vector.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_DEBUGGING_DWARF_ATTRIBUTE_H
#define VORN_SUPPORT_DEBUGGING_DWARF_ATTRIBUTE_H

#include "vorn/Compiler.h"
#include "vorn/Support/MemoryBufferStream.h"

#include <cstdint>
#include <vector>

namespace vorn {
namespace dwarf {

class DebugInfoEntry;

class VORN_API Attribute {
public:
  DebugInfoEntry *Entry = nullptr;
  const uint8_t *Data = nullptr;
  uint64_t Attr = 0;
  uint64_t Form = 0;
  /// Section offset where the value begins.
  uint64_t Offset = 0;
  /// Bytes the value takes in the section.
  uint64_t Size = 0;

  /// Reads one value of \p form at the stream's position; \p data is the
  /// address of that position. Throws std::runtime_error for
  /// DW_FORM_indirect ("indirect data not yet supported"), for a form code
  /// the reader does not know ("unknown attribute form"), for a block that
  /// runs past the section ("invalid relative byte count") and the stream's
  /// errors.
  Attribute(DebugInfoEntry *entry, utils::MemoryBufferStream &stream,
            uint64_t attr, uint64_t form, const uint8_t *data);

  uint64_t getForm() const { return Form; }
  DebugInfoEntry *getParent() const { return Entry; }

  /// The first four value bytes (an address or a section offset).
  uint64_t getAddr() const { return getU32(); }
  uint64_t getOffset() const { return getU32(); }
  uint8_t getU8() const;
  uint16_t getU16() const;
  uint32_t getU32() const;
  uint64_t getU64() const;
  /// The value of a data1/2/4/8 form, zero-extended; all ones otherwise.
  uint64_t getUnsigned() const;
  /// As getUnsigned: no sign extension.
  int64_t getSigned() const;
  /// The text of a DW_FORM_string or DW_FORM_strp value; null for other
  /// forms and for a string offset outside .debug_str.
  const char *getCStr() const;
  /// The top-level entry a reference names, or null.
  DebugInfoEntry *getRef() const;
  std::vector<uint8_t> getBlock() const;
  std::vector<uint8_t> getExprLoc() const;
  /// The location expression that applies at \p pc. Throws the int 42 when
  /// the unit's root has no DW_AT_low_pc.
  std::vector<uint8_t> getLocList(uint64_t pc) const;

  void print() const;

private:
  /// Up to \p width value bytes, big-endian, never past the value's own
  /// bytes (a zero-sized value reads as 0).
  uint64_t readBigEndian(unsigned width) const;
  std::vector<uint8_t> lengthPrefixedBytes() const;
};

/// DWARF LEB128 decoding from a counted byte array: true when a final byte
/// was found within ten bytes and the value fits in 64 bits; \p count is the
/// number of bytes taken (0 on failure).
VORN_API bool decodeULEB128(uint64_t length, const uint8_t *bytes,
                            uint64_t &value, int &count);
VORN_API bool decodeSLEB128(uint64_t length, const uint8_t *bytes,
                            int64_t &value, int &count);
/// The same over a byte vector, advancing \p position: true when a final
/// byte was found within nine bytes.
VORN_API bool decodeULEB128(std::vector<uint8_t>::const_iterator &position,
                            std::vector<uint8_t>::const_iterator end,
                            uint64_t &value);
VORN_API bool decodeSLEB128(std::vector<uint8_t>::const_iterator &position,
                            std::vector<uint8_t>::const_iterator end,
                            int64_t &value);

} // namespace dwarf
} // namespace vorn

#endif
