//===- DwarfLineNumber.h - The line-number program of one unit --*- C++ -*-===//
//
// The constructor reads the header at an offset of .debug_line and runs the
// program at once; afterwards the object is only read. Only the first
// sequence is decoded, so the rows describe one run of addresses in address
// order, which the lookups rely on.
//
// Malformed programs throw std::runtime_error: an offset outside the
// section, reads past it, a header whose tables do not end where its length
// says, line_range or maximum_operations_per_instruction 0, and a standard
// opcode the header does not describe.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_DEBUGGING_DWARF_DWARFLINENUMBER_H
#define VORN_SUPPORT_DEBUGGING_DWARF_DWARFLINENUMBER_H

#include "vorn/Compiler.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn {
namespace utils {
class MemoryBufferStream;
}
namespace dwarf {

class CompilationUnit;
class DebugInfo;

class VORN_API LineNumberProgram {
public:
  struct LineMatrixEntry {
    uint64_t Address = 0;
    uint64_t OpIndex = 0;
    uint64_t File = 1;
    uint64_t Line = 1;
    uint64_t Column = 0;
    bool IsStmt = false;
    bool BasicBlock = false;
    bool EndSequence = false;
    bool PrologueEnd = false;
    bool EpilogueBegin = false;
    uint64_t Isa = 0;
    uint64_t Discriminator = 0;
  };

  DebugInfo *owner;
  CompilationUnit *unit;
  bool m_Is64Bit = false;
  uint64_t m_TotalLength = 0;
  uint64_t m_UnitLength = 0;
  uint16_t m_Version = 0;
  uint64_t m_HeaderLength = 0;
  uint8_t m_MinInstrLength = 0;
  uint8_t m_MaxOpsPerInst = 1;
  uint8_t m_DefaultIsStmt = 0;
  int8_t m_LineBase = 0;
  uint8_t m_LineRange = 0;
  uint8_t m_OpcodeBase = 0;
  std::vector<uint8_t> m_StdOpcodeLengths;
  std::vector<std::string> m_IncludeDirs;
  std::vector<std::string> m_FileNames;
  std::vector<uint64_t> m_FileDirIndex;
  std::vector<uint64_t> m_FileModTime;
  std::vector<uint64_t> m_FileLength;
  uint64_t m_Offset = 0;
  uint64_t m_InstrOffset = 0;
  uint64_t m_EndOffset = 0;
  std::vector<LineMatrixEntry> m_Matrix;
  LineMatrixEntry m_State;

  LineNumberProgram(DebugInfo *owner, CompilationUnit *unit, size_t offset,
                    bool trace);

  void run(bool trace);

  bool isSpecialOp(uint8_t op) const { return op >= m_OpcodeBase; }
  bool isStandardOp(uint8_t op) const { return op != 0 && op < m_OpcodeBase; }
  bool isExtendedOp(uint8_t op) const { return op == 0; }
  void appendMatrixRow() { m_Matrix.push_back(m_State); }

  bool getLocationForAddress(uint64_t addr, uint64_t &file, uint64_t &line,
                             uint64_t &column) const;
  bool getISAForAddress(uint64_t addr, uint64_t &isa) const;
  bool getBreakLocation(const char *file, uint64_t line, uint64_t column,
                        uint64_t &addr) const;
  /// File indexes are 1-based, as the rows hold them; one outside the
  /// table gives an empty path or null.
  std::string getFilePath(int64_t index) const;
  const char *getFileName(int64_t index) const;
  const char *getFileDir(int64_t index) const;

  /// The file table and the rows on the console error stream.
  void print() const;

private:
  void resetState();
  void advanceOperations(uint64_t advance);
  void readFileEntry(utils::MemoryBufferStream &stream);
  /// The row that holds \p addr, or null.
  const LineMatrixEntry *rowFor(uint64_t addr) const;
};

} // namespace dwarf
} // namespace vorn

#endif
