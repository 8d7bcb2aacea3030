//===- Registers.cpp - The register classes of the PowerPC assembler ------===//
//
// Each class fills its name index in ascending order of the register
// identifiers, the first register keeping a name: so the supervisor SPRGs
// 275-279 (sprg3 ...) own their names, while the user aliases 259-263
// (sprg3_u ...) print under the same names.
//
//===----------------------------------------------------------------------===//

#include "Target/PowerPC/Assembler/Ppc32Isa.h"

#include <algorithm>
#include <cstring>
#include <deque>

namespace vorn {
namespace powerpc {
namespace ppc32 {

namespace {

// One row of a register table. The identifier is only a sort key: ClassBuilder orders the rows by
// it and then drops it, while number and name go on into the Register record. Two rows may
// therefore share a printed name, as long as their identifiers put the intended owner of that name
// first.
struct RegisterSpec {
  const char *identifier;
  int32_t number;
  const char *name;
};

// Identifier and name agree in each row, so no name is contested and the sort order has no effect
// here. Each name with the leading "u" has a number 16 below its partner without it, for example
// upmc0 at 0 and pmc0 at 16, or upmgc0 at 384 and pmgc0 at 400.
const RegisterSpec PmrSpecs[] = {
    {"upmc0", 0, "upmc0"},       {"upmc1", 1, "upmc1"},
    {"upmc2", 2, "upmc2"},       {"upmc3", 3, "upmc3"},
    {"pmc0", 16, "pmc0"},        {"pmc1", 17, "pmc1"},
    {"pmc2", 18, "pmc2"},        {"pmc3", 19, "pmc3"},
    {"upmlca0", 128, "upmlca0"}, {"upmlca1", 129, "upmlca1"},
    {"upmlca2", 130, "upmlca2"}, {"upmlca3", 131, "upmlca3"},
    {"pmlca0", 144, "pmlca0"},   {"pmlca1", 145, "pmlca1"},
    {"pmlca2", 146, "pmlca2"},   {"pmlca3", 147, "pmlca3"},
    {"upmlcb0", 256, "upmlcb0"}, {"upmlcb1", 257, "upmlcb1"},
    {"upmlcb2", 258, "upmlcb2"}, {"upmlcb3", 259, "upmlcb3"},
    {"pmlcb0", 272, "pmlcb0"},   {"pmlcb1", 273, "pmlcb1"},
    {"pmlcb2", 274, "pmlcb2"},   {"pmlcb3", 275, "pmlcb3"},
    {"upmgc0", 384, "upmgc0"},   {"pmgc0", 400, "pmgc0"},
};

// The numbers are plain SPR numbers and must stay unique, since the number index keeps just the
// first row of a duplicate. Identifier and name differ where a suffix marks one of two views of a
// register: 284 prints as "tbl" but 268 as "tbl_u", so both of these can be read back from text,
// unlike the user SPRG aliases.
const RegisterSpec SprSpecs[] = {
    {"xer", 1, "xer"},         {"lr", 8, "lr"},
    {"ctr", 9, "ctr"},         {"dec", 22, "dec"},
    {"srr0", 26, "srr0"},      {"srr1", 27, "srr1"},
    {"pid0", 48, "pid0"},      {"decar", 54, "decar"},
    {"csrr0", 58, "csrr0"},    {"csrr1", 59, "csrr1"},
    {"dear", 61, "dear"},      {"esr", 62, "esr"},
    {"ivpr", 63, "ivpr"},      {"usrpg0", 256, "usrpg0"},
    {"sprg3_u", 259, "sprg3"}, {"sprg4_u", 260, "sprg4"},
    {"sprg5_u", 261, "sprg5"}, {"sprg6_u", 262, "sprg6"},
    {"sprg7_u", 263, "sprg7"}, {"tbl_u", 268, "tbl_u"},
    {"tbu_u", 269, "tbu_u"},   {"sprg0", 272, "sprg0"},
    {"sprg1", 273, "sprg1"},   {"sprg2", 274, "sprg2"},
    {"sprg3", 275, "sprg3"},   {"sprg4", 276, "sprg4"},
    {"sprg5", 277, "sprg5"},   {"sprg6", 278, "sprg6"},
    {"sprg7", 279, "sprg7"},   {"tbl_s", 284, "tbl"},
    {"tbu_s", 285, "tbu"},     {"pir", 286, "pir"},
    {"pvr", 287, "pvr"},       {"dbsr", 304, "dbsr"},
    {"dbcr0", 308, "dbcr0"},   {"dbcr1", 309, "dbcr1"},
    {"dbcr2", 310, "dbcr2"},   {"iac1", 312, "iac1"},
    {"iac2", 313, "iac2"},     {"dac1", 316, "dac1"},
    {"dac2", 317, "dac2"},     {"dvc1", 318, "dvc1"},
    {"dvc2", 319, "dvc2"},     {"tsr", 336, "tsr"},
    {"tcr", 340, "tcr"},       {"ivor0", 400, "ivor0"},
    {"ivor1", 401, "ivor1"},   {"ivor2", 402, "ivor2"},
    {"ivor3", 403, "ivor3"},   {"ivor4", 404, "ivor4"},
    {"ivor5", 405, "ivor5"},   {"ivor6", 406, "ivor6"},
    {"ivor7", 407, "ivor7"},   {"ivor8", 408, "ivor8"},
    {"ivor9", 409, "ivor9"},   {"ivor10", 410, "ivor10"},
    {"ivor11", 411, "ivor11"}, {"ivor12", 412, "ivor12"},
    {"ivor13", 413, "ivor13"}, {"ivor14", 414, "ivor14"},
    {"ivor15", 415, "ivor15"}, {"spefscr", 512, "spefscr"},
    {"bbear", 513, "bbear"},   {"bbtar", 514, "bbtar"},
    {"l1cfg0", 515, "l1cfg0"}, {"l1cfg1", 516, "l1cfg1"},
    {"atbl", 526, "atbl"},     {"atbu", 527, "atbu"},
    {"ivor32", 528, "ivor32"}, {"ivor33", 529, "ivor33"},
    {"ivor34", 530, "ivor34"}, {"ivor35", 531, "ivor35"},
    {"mcsrr0", 570, "mcsrr0"}, {"mcsrr1", 571, "mcsrr1"},
    {"mcsr", 572, "mcsr"},     {"mcar", 573, "mcar"},
    {"mas0", 624, "mas0"},     {"mas1", 625, "mas1"},
    {"mas2", 626, "mas2"},     {"mas3", 627, "mas3"},
    {"mas4", 628, "mas4"},     {"mas6", 630, "mas6"},
    {"pid1", 633, "pid1"},     {"pid2", 634, "pid2"},
    {"tlb0cfg", 688, "tlb0cfg"}, {"tlb1cfg", 689, "tlb1cfg"},
    {"mas7", 944, "mas7"},     {"spr976", 976, "spr976"},
    {"hid0", 1008, "hid0"},    {"hid1", 1009, "hid1"},
    {"l1csr0", 1010, "l1csr0"}, {"l1csr1", 1011, "l1csr1"},
    {"mmucsr0", 1012, "mmucsr0"}, {"bucsr", 1013, "bucsr"},
    {"mmucfg", 1015, "mmucfg"}, {"svr", 1023, "svr"},
};

// The records live as long as the process; classes point into them.
struct ClassBuilder {
  // A deque, because push_back leaves references to its existing elements valid. Both maps in cls
  // hold pointers to these records, which a growing vector would move. For the same reason a
  // copied builder would have maps that point into the source object.
  std::deque<Register> registers;
  RegClass cls;

  // Takes the rows by value, so sorting does not disturb the caller's table. The name pointer is
  // stored as it is and must outlive the class; the callers here pass string literals.
  ClassBuilder(const char *name, std::vector<RegisterSpec> specs) {
    cls.name = name;
    // The order decides who owns a shared name. "sprg3" is a prefix of "sprg3_u" and compares
    // lower, so 275 is inserted before 259.
    std::stable_sort(specs.begin(), specs.end(),
                     [](const RegisterSpec &a, const RegisterSpec &b) {
                       // This is byte order, not numeric order: "r10" comes before "r2". That does
                       // no harm where the names are unique.
                       return std::strcmp(a.identifier, b.identifier) < 0;
                     });
    for (const RegisterSpec &s : specs) {
      registers.push_back(Register{s.number, {s.name}});
      const Register *r = &registers.back();
      // emplace does nothing when the key exists. With "sprg3" already bound to 275, the row for
      // 259 leaves it alone, so the text "sprg3" gives 275.
      cls.byName.emplace(s.name, r);
      // The alias still gets its own entry here, so looking up 259 finds a record whose printed
      // name is "sprg3".
      cls.byNumber.emplace(s.number, r);
    }
  }
};

// The vector is temporary, but the names in it point to string literals, so the pointers copied
// into the Register records stay valid for the whole run.
std::vector<RegisterSpec> gprSpecs() {
  static const char *const Names[] = {
      "r0",  "r1",  "r2",  "r3",  "r4",  "r5",  "r6",  "r7",
      "r8",  "r9",  "r10", "r11", "r12", "r13", "r14", "r15",
      "r16", "r17", "r18", "r19", "r20", "r21", "r22", "r23",
      "r24", "r25", "r26", "r27", "r28", "r29", "r30", "r31"};
  std::vector<RegisterSpec> specs;
  for (int32_t i = 0; i < 32; ++i)
    specs.push_back({Names[i], i, Names[i]});
  return specs;
}

std::vector<RegisterSpec> fprSpecs() {
  static const char *const Names[] = {
      "f0",  "f1",  "f2",  "f3",  "f4",  "f5",  "f6",  "f7",
      "f8",  "f9",  "f10", "f11", "f12", "f13", "f14", "f15",
      "f16", "f17", "f18", "f19", "f20", "f21", "f22", "f23",
      "f24", "f25", "f26", "f27", "f28", "f29", "f30", "f31"};
  std::vector<RegisterSpec> specs;
  for (int32_t i = 0; i < 32; ++i)
    specs.push_back({Names[i], i, Names[i]});
  return specs;
}

} // namespace

const RegClass &gpr() {
  // A function-local static is initialized once even when several threads arrive together, and it
  // is built in place, which keeps the pointers inside its maps valid. The returned reference has
  // the same address on each call.
  static const ClassBuilder b("gpr", gprSpecs());
  return b.cls;
}

const RegClass &fpr() {
  static const ClassBuilder b("fpr", fprSpecs());
  return b.cls;
}

const RegClass &pmcr() {
  static const ClassBuilder b(
      "pmcr", std::vector<RegisterSpec>(std::begin(PmrSpecs), std::end(PmrSpecs)));
  return b.cls;
}

const RegClass &spr() {
  static const ClassBuilder b(
      "spr", std::vector<RegisterSpec>(std::begin(SprSpecs), std::end(SprSpecs)));
  return b.cls;
}

// Lists the three e500 classes only. "fpr" is not a key here; that class is reached through fpr().
// Building this map first builds the classes it points to.
const std::map<std::string, const RegClass *> &regClasses() {
  static const std::map<std::string, const RegClass *> classes = {
      {"gpr", &gpr()}, {"pmcr", &pmcr()}, {"spr", &spr()}};
  return classes;
}

// The map stays empty, so a search by name ends at end(), yet callers still get a real map to
// search.
const std::map<std::string, const EnumField *> &enumFields() {
  static const std::map<std::string, const EnumField *> fields;
  return fields;
}

} // namespace ppc32
} // namespace powerpc
} // namespace vorn
