//===- DwarfLineNumber.cpp - Decoding a unit's line-number program --------===//

#include "vorn/Support/Debugging/DWARF/DwarfLineNumber.h"

#include "DwarfPrinting.h"
#include "DwarfStreams.h"
#include "vorn/Logging.h"
#include "vorn/Support/Debugging/DWARF/DebugInfo.h"
#include "vorn/Support/Debugging/DWARF/DwarfConstants.h"
#include "vorn/Support/FileSystem.h"
#include "vorn/Support/MemoryBufferStream.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace vorn {
namespace dwarf {

namespace {

using Stream = utils::MemoryBufferStream;

// Decodes a unit's line-number program into a matrix of rows that map addresses to source
// positions, and answers lookups in both directions. The constructor parses the header and then
// runs the opcodes, so a constructed object is ready for queries and malformed input surfaces as
// an exception from the constructor. While running, m_State holds the current registers, and
// row-producing opcodes hand it to appendMatrixRow(). Address lookups go through rowFor(), while
// file lookups use 1-based indices into parallel tables that both the header and the opcodes can
// fill.
enum StandardOp : uint8_t {
  DW_LNS_copy = 1,
  DW_LNS_advance_pc,
  DW_LNS_advance_line,
  DW_LNS_set_file,
  DW_LNS_set_column,
  DW_LNS_negate_stmt,
  DW_LNS_set_basic_block,
  DW_LNS_const_add_pc,
  DW_LNS_fixed_advance_pc,
  DW_LNS_set_prologue_end,
  DW_LNS_set_epilogue_begin,
  DW_LNS_set_isa,
};

// These codes are numbered separately from the standard ones: 1 means copy there and end of
// sequence here. They are read as the byte after an extended opcode's length.
enum ExtendedOp : uint8_t {
  DW_LNE_end_sequence = 1,
  DW_LNE_set_address,
  DW_LNE_define_file,
  DW_LNE_set_discriminator,
};

} // namespace

// The owner is kept as a pointer and its line section is read again in run(). The unit may be
// null; getFileDir() then has no compilation directory to offer.
LineNumberProgram::LineNumberProgram(DebugInfo *owner, CompilationUnit *unit,
                                     size_t offset, bool trace)
    : owner(owner), unit(unit), m_Offset(offset) {
  const MemoryBuffer &section = owner->LineSec;
  uint64_t size = section.size();
  if (offset >= size)
    throw std::runtime_error("invalid seek offset");
  Stream stream(section);
  stream.swapBytes = true;
  stream.position = offset;
  uint32_t word;
  stream >> word;
  m_UnitLength = word;
  // A first word in the escape range is no length but announces the 64-bit format, where the real
  // length follows in eight bytes. The stream's dwarf64 flag has to be set before the header
  // length is read, since that field's width depends on the format.
  if (word >= Dwarf64Escape) {
    m_Is64Bit = stream.dwarf64 = true;
    unsigned long length;
    stream >> Stream::Plain >> length;
    m_UnitLength = length;
  }
  // The stored length does not count its own field, which takes 4 bytes, or 12 with the escape
  // word. A unit length of 100 thus occupies 104 or 112 bytes in the section.
  m_TotalLength = m_UnitLength + (m_Is64Bit ? 12 : 4);
  // Compares with the bytes that remain, so the addition for m_EndOffset cannot overflow.
  if (m_UnitLength > size - stream.position)
    throw std::runtime_error("line program runs past the end of its section");
  m_EndOffset = stream.position + m_UnitLength;
  unsigned long headerLength;
  stream >> m_Version >> Stream::Offset >> headerLength;
  m_HeaderLength = headerLength;
  if (m_HeaderLength > size - stream.position)
    throw std::runtime_error("line program header runs past its section");
  // The header length counts from the byte after its own field, so the expected end must be taken
  // here, before more is read.
  uint64_t expectedEnd = stream.position + m_HeaderLength;
  stream >> m_MinInstrLength;
  // This field exists only from version 4 on; for older programs the member keeps its initial
  // value.
  if (m_Version >= 4)
    stream >> m_MaxOpsPerInst;
  stream >> m_DefaultIsStmt >> m_LineBase >> m_LineRange >> m_OpcodeBase;
  // Opcode numbers start at 1, so there is one entry fewer than the opcode base: a base of 13
  // gives 12 lengths, the first of them for opcode 1.
  for (unsigned i = 1; i < m_OpcodeBase; ++i) {
    uint8_t length;
    stream >> length;
    m_StdOpcodeLengths.push_back(length);
  }
  // An empty string ends the list, so the directory count is not stored anywhere.
  for (;;) {
    std::string dir;
    stream >> dir;
    if (dir.empty())
      break;
    m_IncludeDirs.push_back(dir);
  }
  for (;;) {
    // The name is read ahead only to detect the empty string that ends the table. For a real entry
    // the stream goes back, because readFileEntry() reads the name itself.
    uint64_t start = stream.position;
    std::string name;
    stream >> name;
    if (name.empty())
      break;
    stream.position = start;
    readFileEntry(stream);
  }
  m_InstrOffset = stream.position;
  // If the tables end anywhere other than where the header length says, the fields were not laid
  // out as read, and the opcodes would start at the wrong byte.
  if (m_InstrOffset != expectedEnd)
    throw std::runtime_error(
        "line program header does not end where its length says");
  // Both values are used as divisors once the program runs, so zero has to be refused before
  // run().
  if (m_LineRange == 0 || m_MaxOpsPerInst == 0)
    throw std::runtime_error("malformed line program header");
  if (trace) {
    std::printf("Length: %" PRIu64 "\n", m_UnitLength);
    std::printf("Version: %u\n", unsigned(m_Version));
    std::printf("Header Length: %" PRIu64 "\n", m_HeaderLength);
    std::printf("Min Instr Length: %u\n", unsigned(m_MinInstrLength));
    if (m_Version >= 4)
      std::printf("Max Ops Per Inst: %u\n", unsigned(m_MaxOpsPerInst));
    std::printf("Default Is Statement: %u\n", unsigned(m_DefaultIsStmt));
    std::printf("Line Base: %d\n", int(m_LineBase));
    std::printf("Line Range: %u\n", unsigned(m_LineRange));
    std::printf("Opcode Base: %u\n", unsigned(m_OpcodeBase));
    for (uint8_t length : m_StdOpcodeLengths)
      std::printf(", %u", unsigned(length));
    std::printf("\nInclude Dirs:\n");
    for (const std::string &dir : m_IncludeDirs)
      std::printf("\t%s\n", dir.c_str());
    std::printf("\t\nFiles:\n");
    for (size_t i = 0; i < m_FileNames.size(); ++i)
      std::printf("\t%s %" PRIu64 " %" PRIu64 " %" PRIu64 "\n",
                  m_FileNames[i].c_str(), m_FileDirIndex[i], m_FileModTime[i],
                  m_FileLength[i]);
  }
  // Needs m_DefaultIsStmt from the header, so it cannot be done before parsing.
  resetState();
  run(trace);
}

// Serves the header table and DW_LNE_define_file alike. All four fields are read before any is
// stored, so a failing read leaves the parallel vectors equally long, and one index stays valid
// for all of them.
void LineNumberProgram::readFileEntry(Stream &stream) {
  std::string name;
  stream >> name;
  uint64_t dir = readULEB(stream);
  uint64_t time = readULEB(stream);
  uint64_t length = readULEB(stream);
  m_FileNames.push_back(name);
  m_FileDirIndex.push_back(dir);
  m_FileModTime.push_back(time);
  m_FileLength.push_back(length);
}

// Puts the registers at their starting values for a sequence. The statement flag is the one that
// comes from the header instead of the entry's defaults.
void LineNumberProgram::resetState() {
  m_State = LineMatrixEntry();
  m_State.IsStmt = m_DefaultIsStmt != 0;
}

// Advances by operations, not bytes, since one instruction may hold several. With a minimum length
// of 4, 3 operations per instruction and OpIndex 2, an advance of 5 makes n 7: the address grows
// by 8 and OpIndex becomes 1. With one operation per instruction, OpIndex stays 0 and the address
// grows by 20.
void LineNumberProgram::advanceOperations(uint64_t advance) {
  uint64_t n = m_State.OpIndex + advance;
  m_State.Address += m_MinInstrLength * (n / m_MaxOpsPerInst);
  m_State.OpIndex = n % m_MaxOpsPerInst;
}

void LineNumberProgram::run(bool trace) {
  const MemoryBuffer &section = owner->LineSec;
  if (m_InstrOffset >= section.size())
    throw std::runtime_error("invalid seek offset");
  Stream stream(section);
  stream.swapBytes = true;
  // This is a new stream, so the format found by the constructor has to be passed on.
  stream.dwarf64 = m_Is64Bit;
  stream.position = m_InstrOffset;
  // These marks describe a single row and must not leak into the next. Address, file, line,
  // column, ISA and the statement flag carry over.
  auto afterRow = [this] {
    m_State.BasicBlock = m_State.PrologueEnd = m_State.EpilogueBegin = false;
    m_State.Discriminator = 0;
  };
  auto traceRow = [this, trace](const char *what) {
    if (trace)
      std::printf("%s addr 0x%" PRIx64 " index %" PRIu64 " line %" PRIu64 "\n",
                  what, m_State.Address, m_State.OpIndex, m_State.Line);
  };
  while (stream.position < m_EndOffset) {
    uint8_t op;
    stream >> op;
    if (isSpecialOp(op)) {
      // One byte moves both address and line. With opcode base 13, line base -5 and line range 14,
      // opcode 75 gives 62: 62 / 14 advances 4 operations, and -5 + 62 % 14 moves the line by 1.
      unsigned adjusted = op - m_OpcodeBase;
      advanceOperations(adjusted / m_LineRange);
      m_State.Line += int64_t(m_LineBase) + adjusted % m_LineRange;
      if (trace) {
        char what[32];
        std::snprintf(what, sizeof what, "special op(%u)", adjusted);
        traceRow(what);
      }
      // The row must be appended before the marks are cleared, or it would lose them.
      appendMatrixRow();
      afterRow();
    } else if (isStandardOp(op)) {
      uint64_t operand;
      switch (op) {
      case DW_LNS_copy:
        traceRow("DW_LNS_copy");
        appendMatrixRow();
        afterRow();
        break;
      case DW_LNS_advance_pc:
        operand = readULEB(stream);
        if (trace)
          std::printf("DW_LNS_advance_pc(%" PRIu64 ")\n", operand);
        advanceOperations(operand);
        break;
      case DW_LNS_advance_line: {
        long delta = readSLEB(stream);
        if (trace)
          std::printf("DW_LNS_advance_line(%ld)\n", delta);
        // The line is unsigned, so a negative delta works by wrapping: 10 plus the converted -3
        // gives 7.
        m_State.Line += uint64_t(delta);
        break;
      }
      case DW_LNS_set_file:
        m_State.File = readULEB(stream);
        if (trace)
          std::printf("DW_LNS_set_file(%" PRIu64 ")\n", m_State.File);
        break;
      case DW_LNS_set_column:
        m_State.Column = readULEB(stream);
        if (trace)
          std::printf("DW_LNS_set_column(%" PRIu64 ")\n", m_State.Column);
        break;
      case DW_LNS_negate_stmt:
        if (trace)
          std::printf("DW_LNS_negate_stmt\n");
        m_State.IsStmt = !m_State.IsStmt;
        break;
      case DW_LNS_set_basic_block:
        if (trace)
          std::printf("DW_LNS_set_basic_block\n");
        m_State.BasicBlock = true;
        break;
      case DW_LNS_const_add_pc:
        // Advances the address as special opcode 255 would, but leaves the line alone and adds no
        // row. With base 13 and range 14 that is 242 / 14 = 17 operations.
        advanceOperations((255u - m_OpcodeBase) / m_LineRange);
        traceRow("DW_LNS_const_add_pc");
        break;
      case DW_LNS_fixed_advance_pc: {
        uint16_t delta;
        stream >> delta;
        if (trace)
          std::printf("DW_LNS_fixed_advance_pc(%u)\n", unsigned(delta));
        // The delta is in bytes and is not scaled by the minimum instruction length, so it
        // bypasses advanceOperations() and has to reset OpIndex itself.
        m_State.Address += delta;
        m_State.OpIndex = 0;
        break;
      }
      case DW_LNS_set_prologue_end:
        if (trace)
          std::printf("DW_LNS_set_prologue_end\n");
        m_State.PrologueEnd = true;
        break;
      case DW_LNS_set_epilogue_begin:
        if (trace)
          std::printf("DW_LNS_set_epilogue_begin\n");
        m_State.EpilogueBegin = true;
        break;
      case DW_LNS_set_isa:
        m_State.Isa = readULEB(stream);
        if (trace)
          std::printf("DW_LNS_set_isa(%" PRIu64 ")\n", m_State.Isa);
        break;
      default:
        throw std::runtime_error("unknown standard line opcode");
      }
    } else {
      uint64_t length = readULEB(stream);
      // The length includes the sub-opcode byte, so zero cannot be valid. The upper limit keeps
      // end inside the section.
      if (length == 0 || length > section.size() - stream.position)
        throw std::runtime_error("malformed extended line opcode");
      uint64_t end = stream.position + length;
      uint8_t sub;
      stream >> sub;
      switch (sub) {
      case DW_LNE_end_sequence:
        if (trace)
          std::printf("DW_LNS_end_sequence\n");
        // The row is appended before the reset because its address marks where the sequence stops.
        // Returning here also passes by the fallback after the loop, which would add a second
        // closing row.
        m_State.EndSequence = true;
        appendMatrixRow();
        resetState();
        return;
      case DW_LNE_set_address: {
        uint32_t address;
        stream >> address;
        if (trace)
          std::printf("DW_LNS_set_address(0x%" PRIx32 ")\n", address);
        // An absolute address starts at an instruction boundary, so the operation index goes back
        // to 0.
        m_State.Address = address;
        m_State.OpIndex = 0;
        break;
      }
      case DW_LNE_define_file: {
        // The entry is appended after those of the header: with three files there, it becomes file
        // 4.
        readFileEntry(stream);
        if (trace)
          std::printf("DW_LNS_define_file(\"%s\", %" PRIu64 ", %" PRIu64
                      ", %" PRIu64 ")\n",
                      m_FileNames.back().c_str(), m_FileDirIndex.back(),
                      m_FileModTime.back(), m_FileLength.back());
        break;
      }
      case DW_LNE_set_discriminator:
        m_State.Discriminator = readULEB(stream);
        if (trace)
          std::printf("DW_LNS_set_discriminator(%" PRIu64 ")\n",
                      m_State.Discriminator);
        break;
      default:
        break;
      }
      // Continues where the length says, whatever the case consumed. This is how an unknown
      // sub-opcode is skipped: with length 5, one byte was the sub-opcode and the other four are
      // passed over.
      stream.position = end;
    }
  }
  // Reached only when the bytes run out before an end-of-sequence opcode. A closing row is made up
  // from the current state, since rowFor() needs a last row to bound the range.
  m_State.EndSequence = true;
  appendMatrixRow();
  resetState();
  errs() << "Line number program was not terminated by end sequence op\n"
         << "this means that your compiler produces incorrect DWARF line\n"
         << "number programs. We have assumed that we stop running when\n"
         << "reaching the end anyway. This said, if you ever see this\n"
         << "message, please contact OSTREL and mention which compiler you\n"
         << "are using.\n";
}

// Finds the last row at or below addr; the binary search needs m_Matrix sorted by address. With
// rows at 0x100, 0x108 and 0x110, address 0x104 yields the first row, while 0xFF and 0x110 yield
// null because they lie before the first row and at the end. Among rows with equal addresses the
// last one wins.
const LineNumberProgram::LineMatrixEntry *
LineNumberProgram::rowFor(uint64_t addr) const {
  auto after = std::upper_bound(
      m_Matrix.begin(), m_Matrix.end(), addr,
      [](uint64_t a, const LineMatrixEntry &row) { return a < row.Address; });
  if (after == m_Matrix.begin() || after == m_Matrix.end())
    return nullptr;
  return &*std::prev(after);
}

// On failure the three outputs keep their old values, so the return value must be checked before
// they are used.
bool LineNumberProgram::getLocationForAddress(uint64_t addr, uint64_t &file,
                                              uint64_t &line,
                                              uint64_t &column) const {
  const LineMatrixEntry *row = rowFor(addr);
  if (!row)
    return false;
  file = row->File;
  line = row->Line;
  column = row->Column;
  return true;
}

bool LineNumberProgram::getISAForAddress(uint64_t addr, uint64_t &isa) const {
  const LineMatrixEntry *row = rowFor(addr);
  if (!row)
    return false;
  isa = row->Isa;
  return true;
}

// Indices are 1-based as in the line program, so 0 and negative numbers give null. The pointer
// refers to a string owned by this object and must not be freed.
const char *LineNumberProgram::getFileName(int64_t index) const {
  if (index < 1 || uint64_t(index) > m_FileNames.size())
    return nullptr;
  return m_FileNames[size_t(index - 1)].c_str();
}

const char *LineNumberProgram::getFileDir(int64_t index) const {
  if (index < 1 || uint64_t(index) > m_FileDirIndex.size())
    return nullptr;
  uint64_t dir = m_FileDirIndex[size_t(index - 1)];
  // Directory numbers are 1-based too, with 0 reserved for the compilation directory, which comes
  // from the unit's root entry. With two include directories, number 3 gives null.
  if (dir != 0)
    return dir <= m_IncludeDirs.size() ? m_IncludeDirs[dir - 1].c_str()
                                       : nullptr;
  if (!unit || !unit->Root)
    return nullptr;
  const Attribute *compDir = unit->Root->findAttribute(DW_AT_comp_dir);
  return compDir ? compDir->getCStr() : nullptr;
}

// An absolute name ignores its directory, and a relative one is joined to it: "src" and "a.c" give
// "src/a.c". An invalid index gives an empty string; an unknown directory leaves just the name.
std::string LineNumberProgram::getFilePath(int64_t index) const {
  const char *name = getFileName(index);
  if (!name)
    return std::string();
  if (fs::isAbsolutePath(name))
    return fs::normalisePath(name);
  const char *dir = getFileDir(index);
  if (!dir)
    return fs::normalisePath(name);
  return fs::normalisePath((std::string(dir) + "/" + name).c_str());
}

bool LineNumberProgram::getBreakLocation(const char *file, uint64_t line,
                                         uint64_t column,
                                         uint64_t &addr) const {
  std::string wanted = fs::normalisePath(file);
  vorn_logDebugFunc(nullptr, "getBreakLocation %s:%u:%u", wanted.c_str(),
                    unsigned(line), unsigned(column));
  int64_t count = int64_t(m_FileNames.size());
  // Zero can stand for "not found" because real indices start at 1; it is also what keeps both
  // loops going.
  int64_t fileIndex = 0;
  // Full paths are tried for the whole table before bare names, so a later entry with the right
  // path beats an earlier one that matches only by name. Within a pass the first match wins.
  for (int64_t d = 1; d <= count && !fileIndex; ++d)
    if (getFilePath(d) == wanted)
      fileIndex = d;
  for (int64_t d = 1; d <= count && !fileIndex; ++d)
    if (m_FileNames[size_t(d - 1)] == wanted)
      fileIndex = d;
  if (!fileIndex)
    return false;
  // The end-of-sequence row only closes the range: its address holds no
  // instruction of the sequence, so it is never a break location.
  uint64_t bestLine = 0;
  for (const LineMatrixEntry &row : m_Matrix) {
    if (row.File != uint64_t(fileIndex) || !row.IsStmt || row.EndSequence ||
        row.Line < line)
      continue;
    if (bestLine == 0 || row.Line < bestLine) {
      addr = row.Address;
      bestLine = row.Line;
    }
  }
  if (bestLine == 0)
    return false;
  vorn_logDebugFunc(nullptr, "break location is = %x for line %d",
                    unsigned(addr), int(bestLine));
  return true;
}

// Writes to errs(), while the trace printed during construction goes to standard output, so the
// two can be captured separately.
void LineNumberProgram::print() const {
  OutStream &os = errs();
  for (const std::string &name : m_FileNames)
    os << "file " << name << "\n";
  for (const LineMatrixEntry &row : m_Matrix) {
    writeHex(os, row.Address) << " " << (unsigned long long)row.File << "/"
                              << getFileName(int64_t(row.File)) << ":"
                              << (unsigned long long)row.Line << ":"
                              << (unsigned long long)row.Column
                              << " stmt:" << int(row.IsStmt)
                              << " bb:" << int(row.BasicBlock)
                              << " eseq:" << int(row.EndSequence)
                              << " pend:" << int(row.PrologueEnd)
                              << " epbeg:" << int(row.EpilogueBegin)
                              << " isa:" << (unsigned long long)row.Isa
                              << " discr:"
                              << (unsigned long long)row.Discriminator << "\n";
  }
}

} // namespace dwarf
} // namespace vorn
