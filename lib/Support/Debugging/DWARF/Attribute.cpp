//===- Attribute.cpp - Reading and decoding attribute values --------------===//

#include "vorn/Support/Debugging/DWARF/Attribute.h"

#include "DwarfPrinting.h"
#include "DwarfStreams.h"
#include "vorn/Support/Debugging/DWARF/DebugInfo.h"
#include "vorn/Support/Debugging/DWARF/DwarfConstants.h"
#include "vorn/Support/Debugging/DWARF/Unit.h"
#include "vorn/Support/LEB128.h"

#include <cstring>
#include <stdexcept>

namespace vorn {
namespace dwarf {

namespace {

using Stream = utils::MemoryBufferStream;

/// Moves \p stream over \p count bytes that must lie inside its buffer.
void skipBytes(Stream &stream, uint64_t count) {
  // The test subtracts instead of adding position and count, because a huge count from the data
  // could make the sum wrap. With 100 bytes, a count of 10 is accepted at position 90 and refused
  // at 91.
  uint64_t size = stream.buffer.size();
  if (count > size || stream.position > size - count)
    throw std::runtime_error("invalid relative byte count");
  stream.position += count;
}

} // namespace

// Measures the value rather than keeping it. Each case reads or skips just what its form occupies,
// the values read are dropped, and the getters decode again from Data. data must therefore point
// at the byte where the stream stands on entry, and those bytes must outlive the attribute.
Attribute::Attribute(DebugInfoEntry *entry, Stream &stream, uint64_t attr,
                     uint64_t form, const uint8_t *data)
    : Entry(entry), Data(data), Attr(attr), Form(form),
      Offset(stream.position) {
  uint8_t u8;
  uint16_t u16;
  uint32_t u32;
  unsigned long ul;
  long sl;
  std::string text;
  switch (form) {
  case DW_FORM_addr:
  case DW_FORM_strp:
  case DW_FORM_ref_addr:
    stream >> Stream::Offset >> ul;
    break;
  case DW_FORM_block2:
    stream >> u16;
    skipBytes(stream, u16);
    break;
  case DW_FORM_block4:
    stream >> u32;
    skipBytes(stream, u32);
    break;
  case DW_FORM_data2:
  case DW_FORM_ref2:
    stream >> u16;
    break;
  case DW_FORM_data4:
  case DW_FORM_ref4:
  case DW_FORM_sec_offset:
    stream >> u32;
    break;
  case DW_FORM_data8:
  case DW_FORM_ref8:
  case DW_FORM_ref_sig8:
    stream >> Stream::Plain >> ul;
    break;
  case DW_FORM_string:
    stream >> text;
    break;
  case DW_FORM_block:
  case DW_FORM_exprloc:
    stream >> Stream::LEB128 >> ul;
    skipBytes(stream, ul);
    break;
  case DW_FORM_block1:
    stream >> u8;
    skipBytes(stream, u8);
    break;
  case DW_FORM_data1:
  case DW_FORM_flag:
  case DW_FORM_ref1:
    stream >> u8;
    break;
  case DW_FORM_sdata:
    stream >> Stream::LEB128 >> sl;
    break;
  case DW_FORM_udata:
  case DW_FORM_ref_udata:
    stream >> Stream::LEB128 >> ul;
    break;
  // With this form the real form is stored in the data. It is refused, as unknown forms are,
  // because without a size the start of the next attribute cannot be found.
  case DW_FORM_indirect:
    throw std::runtime_error("indirect data not yet supported");
  // The presence of the attribute is the value, so no bytes are read and Size is 0.
  case DW_FORM_flag_present:
    break;
  default:
    throw std::runtime_error("unknown attribute form");
  }
  // Any length prefix is included: a block1 holding 5 bytes has Size 6.
  Size = stream.position - Offset;
}

// Builds the number from the most significant byte down: the bytes 12 34 with width 2 give 0x1234.
// No more than Size bytes are read, so a getter wider than the value returns the shorter number,
// and an empty value gives 0.
uint64_t Attribute::readBigEndian(unsigned width) const {
  uint64_t value = 0;
  uint64_t count = width < Size ? width : Size;
  for (uint64_t i = 0; i < count; ++i)
    value = (value << 8) | Data[i];
  return value;
}

uint8_t Attribute::getU8() const { return uint8_t(readBigEndian(1)); }
uint16_t Attribute::getU16() const { return uint16_t(readBigEndian(2)); }
uint32_t Attribute::getU32() const { return uint32_t(readBigEndian(4)); }
uint64_t Attribute::getU64() const { return readBigEndian(8); }

// Only the four fixed-size data forms are decoded. Other forms, including udata and sdata, give
// all ones, which cannot be told apart from a data8 that holds that value.
uint64_t Attribute::getUnsigned() const {
  switch (Form) {
  case DW_FORM_data1:
    return getU8();
  case DW_FORM_data2:
    return getU16();
  case DW_FORM_data4:
    return getU32();
  case DW_FORM_data8:
    return getU64();
  default:
    return ~uint64_t(0);
  }
}

// The value is not sign-extended from its stored width: a data1 of FF gives 255, not -1. A form
// that getUnsigned does not decode gives -1.
int64_t Attribute::getSigned() const { return int64_t(getUnsigned()); }

// The result points into the section data and is not a copy, so it must not be freed and lasts
// only as long as that data. Null means the form is not a string or the string could not be
// resolved.
const char *Attribute::getCStr() const {
  if (Form == DW_FORM_string)
    return reinterpret_cast<const char *>(Data);
  if (Form != DW_FORM_strp || !Entry || !Entry->Owner || !Entry->Owner->Info)
    return nullptr;
  const MemoryBuffer &strings = Entry->Owner->Info->StrSec;
  uint64_t offset = getU32();
  if (offset >= strings.size())
    return nullptr;
  // A string with no terminator before the end of the section is refused, since a caller would
  // read past the end.
  const void *nul =
      std::memchr(strings.start + offset, 0, strings.size() - offset);
  return nul ? reinterpret_cast<const char *>(strings.start + offset)
             : nullptr;
}

// Follows a reference to another entry. The ref1 to ref8 and udata forms count from the start of
// the unit, while ref_addr counts from the start of the section and may lead into another unit.
// Forms that are not handled give null.
DebugInfoEntry *Attribute::getRef() const {
  if (!Entry || !Entry->Owner)
    return nullptr;
  Unit *unit = Entry->Owner;
  switch (Form) {
  case DW_FORM_ref1:
  case DW_FORM_ref2:
  case DW_FORM_ref4:
  case DW_FORM_ref8:
    // Size is the width of these forms, so one read serves all four.
    return unit->getDIEWithLocalOffset(readBigEndian(unsigned(Size)));
  case DW_FORM_ref_udata: {
    uint64_t value;
    int count;
    if (!decodeULEB128(Size, Data, value, count) || count > 8)
      return nullptr;
    return unit->getDIEWithLocalOffset(value);
  }
  case DW_FORM_ref_addr: {
    if (!unit->Info)
      return nullptr;
    uint64_t target = getU32();
    auto &units = unit->Info->CompUnits;
    // Finds the last unit that starts at or before the target. With units at 0, 0x100 and 0x200,
    // the target 0x150 makes upper_bound stop at 0x200, and the unit before it, at 0x100, is
    // asked. A target below the first unit has no predecessor and gives null.
    auto after = units.upper_bound(target);
    if (after == units.begin())
      return nullptr;
    return std::prev(after)->second->getDIEWithSectionOffset(target);
  }
  default:
    return nullptr;
  }
}

// Decodes a ULEB128 length and the bytes after it: 03 AA BB CC gives AA BB CC. A malformed or
// overlong length gives an empty vector, the same result as a length of zero.
std::vector<uint8_t> Attribute::lengthPrefixedBytes() const {
  uint64_t length;
  int count;
  if (!decodeULEB128(Size, Data, length, count))
    return {};
  // count is at most Size after a successful decode, so the subtraction cannot wrap.
  if (length > Size - uint64_t(count))
    return {};
  return std::vector<uint8_t>(Data + count, Data + count + length);
}

std::vector<uint8_t> Attribute::getBlock() const {
  unsigned prefix;
  switch (Form) {
  case DW_FORM_block1:
    prefix = 1;
    break;
  case DW_FORM_block2:
    prefix = 2;
    break;
  case DW_FORM_block4:
    prefix = 4;
    break;
  case DW_FORM_block:
    return lengthPrefixedBytes();
  default:
    return {};
  }
  // Must come before the subtraction below, which would wrap if the value were shorter than its
  // own prefix.
  if (Size < prefix)
    return {};
  uint64_t length = readBigEndian(prefix);
  if (length > Size - prefix)
    return {};
  return std::vector<uint8_t>(Data + prefix, Data + prefix + length);
}

std::vector<uint8_t> Attribute::getExprLoc() const {
  if (Form != DW_FORM_exprloc)
    return {};
  return lengthPrefixedBytes();
}

// Finds the location expression that applies at pc. The value is an offset to a location list, and
// the low pc of the unit's root entry is passed along as the base address. Forms that cannot hold
// such an offset give an empty result.
std::vector<uint8_t> Attribute::getLocList(uint64_t pc) const {
  Unit *unit = Entry ? Entry->Owner : nullptr;
  const Attribute *low =
      unit && unit->Root ? unit->Root->findAttribute(DW_AT_low_pc) : nullptr;
  // Checked before the form, so a missing base address throws even for a form that would give an
  // empty result. The thrown value is a plain int, which a handler for std::exception does not
  // catch.
  if (!low)
    throw 42;
  uint64_t offset;
  switch (Form) {
  case DW_FORM_data4:
  case DW_FORM_sec_offset:
    offset = getU32();
    break;
  case DW_FORM_data8:
    offset = getU64();
    break;
  default:
    return {};
  }
  return unit->Info->getLocationListProg(low->getAddr(), offset, pc);
}

void Attribute::print() const {
  OutStream &os = outs();
  writeCode(os, AtNames, Attr) << ": ";
  writeCode(os, FormNames, Form) << " = ";
  // A language code is printed by name. If the table has no name for it, language stays null and
  // the number is printed according to its form.
  const char *language =
      Attr == DW_AT_language && isDataForm(Form)
          ? lookupName(LangNames, getUnsigned())
          : nullptr;
  if (language) {
    os << language;
  } else {
    switch (Form) {
    case DW_FORM_addr:
    case DW_FORM_data4:
      writeHex(os, getU32());
      break;
    case DW_FORM_data2:
      writeHex(os, getU16());
      break;
    case DW_FORM_data8:
      writeHex(os, getU64());
      break;
    case DW_FORM_data1:
      writeHex(os, getU8());
      break;
    case DW_FORM_flag:
      os << (unsigned)getU8();
      break;
    case DW_FORM_string:
    case DW_FORM_strp:
      os << "\"" << getCStr() << "\"";
      break;
    default:
      os << "unprintable";
    }
  }
  os << "\n";
}

// The decoders of the DWARF interface over the shared LEB128 decoding: the
// counted forms report how many bytes the value took, the iterator forms
// accept at most nine bytes, as a DWARF section stream does.
bool decodeULEB128(uint64_t length, const uint8_t *bytes, uint64_t &value,
                   int &count) {
  // The decoder moves cursor, and its distance from bytes gives the count: 80 01 decodes to 128
  // with a count of 2. An empty input fails with value and count both 0.
  const uint8_t *cursor = bytes;
  unsigned long decoded;
  bool ok = length > 0 &&
            utils::leb128::decodeUnsigned(cursor, bytes + length, decoded);
  value = length > 0 ? decoded : 0;
  count = ok ? int(cursor - bytes) : 0;
  return ok;
}

// The signed counterpart, with the same rules for empty input and count. The single byte 7F
// decodes to -1.
bool decodeSLEB128(uint64_t length, const uint8_t *bytes, int64_t &value,
                   int &count) {
  const uint8_t *cursor = bytes;
  long decoded;
  bool ok = length > 0 &&
            utils::leb128::decodeSigned(cursor, bytes + length, decoded);
  value = length > 0 ? decoded : 0;
  count = ok ? int(cursor - bytes) : 0;
  return ok;
}

bool decodeULEB128(std::vector<uint8_t>::const_iterator &position,
                   std::vector<uint8_t>::const_iterator end, uint64_t &value) {
  auto start = position;
  unsigned long decoded;
  bool ok = utils::leb128::decodeUnsigned(position, end, decoded);
  value = decoded;
  // Nine bytes carry 63 bits, so a ten-byte encoding is refused. By then position and value have
  // already been updated, so a caller that wants to retry must keep its own copy of the position.
  return ok && position - start <= 9;
}

bool decodeSLEB128(std::vector<uint8_t>::const_iterator &position,
                   std::vector<uint8_t>::const_iterator end, int64_t &value) {
  auto start = position;
  long decoded;
  bool ok = utils::leb128::decodeSigned(position, end, decoded);
  value = decoded;
  // The same limit applies to signed values, and position has likewise already moved when false is
  // returned.
  return ok && position - start <= 9;
}

} // namespace dwarf
} // namespace vorn
