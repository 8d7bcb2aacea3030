//===- SparcRegisterNames.cpp - Names of SPARC registers and trap types ---===//

#include "Target/Sparc/SparcRegisterNames.h"

#include <cstdio>
#include <utility>

namespace vorn {
namespace sparc {

namespace {

struct NameMaps {
  IdNameMap IdNames;
  NameIdMap NameIds;

  void add(uint32_t id, std::vector<std::string> names) {
    for (const std::string &n : names)
      NameIds.emplace(n, id);
    IdNames.emplace(id, std::move(names));
  }
};

std::string num(const char *prefix, unsigned n) {
  return prefix + std::to_string(n);
}

NameMaps makeGprNames() {
  NameMaps m;
  const char *const groups[] = {"g", "o", "l", "i"};
  for (unsigned id = 0; id < 32; ++id) {
    std::string group = groups[id / 8];
    unsigned k = id % 8;
    std::string pct = "%" + group + std::to_string(k);
    std::string plain = group + std::to_string(k);
    std::string r = num("r", id), pr = num("%r", id);
    if (id == 14)
      m.add(id, {"%sp", pr, pct, r, plain, "sp"});
    else if (id == 30)
      m.add(id, {"%fp", pr, pct, r, plain});
    else
      m.add(id, {pct, pr, r, plain});
  }
  return m;
}

NameMaps makeAsrNames() {
  NameMaps m;
  m.add(0, {"%y", "%asr0", "y", "asr0"});
  for (unsigned id = 1; id < 32; ++id)
    m.add(id, {num("%asr", id), num("asr", id)});
  return m;
}

NameMaps makeSingleNames(const char *prefix) {
  NameMaps m;
  for (unsigned id = 0; id < 32; ++id)
    m.add(id, {num(prefix, id)});
  return m;
}

const NameMaps GprNames = makeGprNames();
const NameMaps AsrNames = makeAsrNames();
const NameMaps FprNames = makeSingleNames("%f");
const NameMaps CprNames = makeSingleNames("%c");

std::map<uint32_t, std::string> makeTraps() {
  std::map<uint32_t, std::string> t = {
      {0x00, "reset"},
      {0x01, "instruction_access_exception"},
      {0x02, "illegal_instruction"},
      {0x03, "privileged_instruction"},
      {0x04, "fp_disabled"},
      {0x05, "window_overflow"},
      {0x06, "window_underflow"},
      {0x07, "mem_address_not_aligned"},
      {0x08, "fp_exception"},
      {0x09, "data_access_exception"},
      {0x0A, "tag_overflow"},
      {0x0B, "watchpoint_detected"},
      {0x20, "r_register_access_error"},
      {0x21, "instruction_access_error"},
      {0x24, "cp_disabled"},
      {0x25, "unimplemented_FLUSH"},
      {0x28, "cp_exception"},
      {0x29, "data_access_error"},
      {0x2A, "division_by_zero"},
      {0x2B, "data_store_error"},
      {0x2C, "data_access_MMU_miss"},
      {0x3C, "instruction_access_MMU_miss"},
      {0x80, "trap_instruction"},
  };
  for (unsigned level = 1; level <= 15; ++level)
    t.emplace(0x10 + level, num("interrupt_level_", level));
  return t;
}

const std::map<uint32_t, std::string> TrapTable = makeTraps();

} // namespace

const IdNameMap &gpr_idNameMap = GprNames.IdNames;
const IdNameMap &asr_idNameMap = AsrNames.IdNames;
const IdNameMap &fpr_idNameMap = FprNames.IdNames;
const IdNameMap &cpr_idNameMap = CprNames.IdNames;
const NameIdMap &gpr_nameIdMap = GprNames.NameIds;
const NameIdMap &asr_nameIdMap = AsrNames.NameIds;
const NameIdMap &fpr_nameIdMap = FprNames.NameIds;
const NameIdMap &cpr_nameIdMap = CprNames.NameIds;
const std::map<uint32_t, std::string> &Traps = TrapTable;

int getRegId(void *, const char *name) {
  if (!name)
    return -1;
  auto it = gpr_nameIdMap.find(name);
  return it == gpr_nameIdMap.end() ? -1 : int(it->second);
}

const char *getRegName(void *, int id) {
  if (id < 0 || id > 31)
    return nullptr;
  auto it = gpr_idNameMap.find(uint32_t(id));
  return it == gpr_idNameMap.end() ? nullptr : it->second.front().c_str();
}

const char *getTrapName(void *, int tt) {
  if (tt >= 0x80 && tt <= 0xFF) {
    thread_local char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "trap_instruction_%d", tt - 0x80);
    return buffer;
  }
  auto it = Traps.find(uint32_t(tt));
  return it == Traps.end() ? nullptr : it->second.c_str();
}

} // namespace sparc
} // namespace vorn
