//===- DwarfStreams.h - Reads and form tests shared by the DWARF readers --===//

#ifndef VORN_LIB_SUPPORT_DEBUGGING_DWARF_DWARFSTREAMS_H
#define VORN_LIB_SUPPORT_DEBUGGING_DWARF_DWARFSTREAMS_H

#include "vorn/Support/Debugging/DWARF/DwarfConstants.h"
#include "vorn/Support/MemoryBufferStream.h"

#include <cstdint>

namespace vorn {
namespace dwarf {

inline unsigned long readULEB(utils::MemoryBufferStream &stream) {
  unsigned long value;
  stream >> utils::MemoryBufferStream::LEB128 >> value;
  return value;
}

inline long readSLEB(utils::MemoryBufferStream &stream) {
  long value;
  stream >> utils::MemoryBufferStream::LEB128 >> value;
  return value;
}

/// DW_FORM_data1, data2, data4 and data8: constants of a fixed size.
inline bool isDataForm(uint64_t form) {
  return form == DW_FORM_data1 || form == DW_FORM_data2 ||
         form == DW_FORM_data4 || form == DW_FORM_data8;
}

inline bool isBlockForm(uint64_t form) {
  return form == DW_FORM_block1 || form == DW_FORM_block2 ||
         form == DW_FORM_block4 || form == DW_FORM_block;
}

} // namespace dwarf
} // namespace vorn

#endif
