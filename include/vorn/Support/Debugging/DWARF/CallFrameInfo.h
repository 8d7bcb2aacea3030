//===- CallFrameInfo.h - The call-frame information of .debug_frame -------===//
//
// The section is read once into its common information entries and frame
// description entries; eval computes the rules in force at a program
// counter by running the FDE's instructions after its CIE's initial ones.
// Expression rules record where their block lies in the instruction
// sequence that was run; the bytes are not copied.
//
// Malformed records and instructions throw std::runtime_error.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_DEBUGGING_DWARF_CALLFRAMEINFO_H
#define VORN_SUPPORT_DEBUGGING_DWARF_CALLFRAMEINFO_H

#include "vorn/Compiler.h"
#include "vorn/Support/MemoryBuffer.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vorn {
namespace dwarf {

class DebugInfo;

struct VORN_API CFA_RuleEntry {
  enum RuleKind : uint32_t { CAR_Undefined = 0, CAR_RegOffset = 1, CAR_Expr = 2 };
  uint32_t kind = CAR_Undefined;
  /// reg_offset: the register; expr: the block's position.
  uint64_t reg = 0;
  /// reg_offset: the signed offset; expr: the block's length.
  int64_t offset = 0;

  void print() const;
};

struct VORN_API CFI_RuleEntry {
  enum RuleKind : uint32_t {
    CRR_Undefined = 0,
    CRR_SameValue = 1,
    CRR_Offset = 2,
    CRR_ValOffset = 3,
    CRR_Register = 4,
    CRR_Expr = 5,
    CRR_ValExpr = 6,
  };
  uint32_t kind = CRR_Undefined;
  uint64_t value = 0;
  uint64_t extra = 0;

  void print() const;
};

struct VORN_API CFI_Rules {
  CFA_RuleEntry cfa;
  /// By DWARF register number; a register past the end has no rule.
  std::vector<CFI_RuleEntry> regs;

  /// The rule of \p reg, undefined past the end.
  CFI_RuleEntry rule(uint64_t reg) const {
    return reg < regs.size() ? regs[reg] : CFI_RuleEntry();
  }
  void print() const;
};

class VORN_API CallFrameInfo {
public:
  struct VORN_API CIE {
    uint64_t length = 0;
    uint8_t version = 0;
    std::string augmentation;
    uint8_t address_size = 4;
    uint8_t segment_size = 0;
    uint64_t code_alignment_factor = 0;
    int64_t data_alignment_factor = 0;
    uint64_t return_address_register = 0;
    CFI_Rules initial_rules;

    void print() const;
  };

  struct FDE {
    uint64_t length = 0;
    CIE *cie = nullptr;
    uint64_t segment = 0;
    uint64_t initial_location = 0;
    uint64_t address_range = 0;
    uint64_t instructions_offset = 0;
    uint64_t instructions_length = 0;
  };

  std::map<uint64_t, CIE> CIEs;
  std::map<uint64_t, FDE> FDEs;
  DebugInfo *Info;

  explicit CallFrameInfo(DebugInfo *info);

  void read();
  /// The rules at \p pc; false when no FDE covers it.
  bool eval(uint64_t pc, CFI_Rules &rules) const;
  /// Runs the instructions of \p code: with \p pc up to the row that covers
  /// it, starting from its FDE's CIE; without, from \p rules as they are.
  bool eval(const MemoryBuffer &code, std::optional<uint64_t> pc,
            CFI_Rules &rules, const CIE *cie) const;

  void print() const;

private:
  const FDE *findFDE(uint64_t pc) const;
};

} // namespace dwarf
} // namespace vorn

#endif
