//===- Ppc32Isa.h - PowerPC assembler and disassembler tables ---*- C++ -*-===//
//
// Registers and register classes, the instruction definitions built from
// the instruction forms of one variant, and the one-line assembler and the
// disassembler that read them. Everything is built once, on first use, and
// only read afterwards, so any number of threads may assemble and
// disassemble at once.
//
// Operands are the raw field values: branch displacements in words, SPR
// numbers as numbers, mftb's time-base field as it lies in the word.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_POWERPC_ASSEMBLER_PPC32ISA_H
#define VORN_TARGET_POWERPC_ASSEMBLER_PPC32ISA_H

#include "Target/Common/AssemblyLine.h"
#include "Target/PowerPC/InstructionForms.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

struct vorn_Class;
struct vorn_AssemblerIface;

namespace vorn {
namespace powerpc {
namespace ppc32 {

struct Register {
  int32_t number;
  std::vector<const char *> names; // names[0] is the one printed
};

struct RegClass {
  const char *name;
  std::map<std::string, const Register *> byName; // first insertion wins
  std::map<int32_t, const Register *> byNumber;
};

// The e500's classes: "gpr" (r0-r31), "pmcr" (the performance-monitor
// registers of mfpmr and mtpmr) and "spr", which no operand names.
const RegClass &gpr();
const RegClass &pmcr();
/// The 750's floating-point registers, "fpr" (f0-f31).
const RegClass &fpr();
const RegClass &spr();
const std::map<std::string, const RegClass *> &regClasses();

enum AsmItemKind : int32_t {
  AsmLiteral = 0,
  AsmRegister = 1,
  AsmImmediate = 2,
  AsmEnum = 3, // no definition has one
};

using BitPartPair = std::pair<int32_t, uint64_t>; // (shift, mask)

// An enumerated operand field; no definition has one.
struct EnumField {};
const std::map<std::string, const EnumField *> &enumFields(); // empty

struct AsmTable {
  int32_t kind;
  std::vector<BitPartPair> bits;
  const char *text = nullptr;           // AsmLiteral
  const RegClass *regClass = nullptr;   // AsmRegister
  const EnumField *enumField = nullptr; // AsmEnum
  bool isSigned = false;                // AsmImmediate
};

struct InstDef {
  const char *name;
  uint32_t opcode;
  std::vector<AsmTable> items; // items[0] is the literal mnemonic
  FormId form;
};

// The definitions of one variant with the mnemonic index.
class InstructionSet {
public:
  explicit InstructionSet(Variant v);

  Variant variant() const { return V; }
  // In ascending byte order of the names.
  const std::vector<InstDef> &defs() const { return Defs; }
  const std::multimap<std::string, const InstDef *> &instDefs() const {
    return InstDefs;
  }
  /// The definition of a word by the decode tree, or null.
  const InstDef *lookup(uint32_t word) const;
  /// Writes "unknown asm mnemonic '...'" and gives 0 for a mnemonic not in
  /// the table; writes "cound not assemble '...'" and throws the int 0 when
  /// no definition fits the text.
  uint32_t assemble(const std::string &text) const;
  /// The empty text for a word no definition (or register class) knows.
  std::string disassemble(uint32_t word) const;

private:
  Variant V;
  std::vector<InstDef> Defs;
  std::multimap<std::string, const InstDef *> InstDefs;
  std::vector<const InstDef *> ByForm; // indexed by FormId
};

const InstructionSet &instructionSet(Variant v);

using asmline::decodeField;
using asmline::encodeField;

// The e500's set.
const std::multimap<std::string, const InstDef *> &instDefs();
const InstDef *asmLookup(uint32_t word);
uint32_t assemble(const std::string &text);
std::string disassemble(uint32_t word);

/// The "AssemblerIface" table of the instruction set "powerpc32" with the
/// forms of variant v, and its addition to a processor class.
const vorn_AssemblerIface &assemblerIface(Variant v = PPC_E500);
void registerAssemblerIface(vorn_Class *cls, Variant v = PPC_E500);

} // namespace ppc32
} // namespace powerpc
} // namespace vorn

#endif
