//===- GuestProgramTest.cpp - The reader against binutils on a real program ===//
//
// The guest program under tests/guests/sparc/dwarfprog is built with DWARF 2,
// 3 and 4 at -O0 and -O2. For each build the line tables, break locations,
// functions, dumps, frame rules and variable locations are compared with
// what objdump, readelf and addr2line report for the same file.
//
//===----------------------------------------------------------------------===//

#include "../../TextLines.h"
#include "DwarfTestSupport.h"
#include "FakeSparcCpu.h"

#include "vorn/Support/Debugging/DWARF/CallFrameInfo.h"
#include "vorn/Support/Debugging/DWARF/DwarfLineNumber.h"
#include "vorn/Support/Debugging/DWARF/TypePrinter.h"
#include "vorn/Support/MemoryBuffer.h"

#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#ifdef VORN_DWARFPROG_DIR

using namespace vorn;
using namespace vorn::dwarf;

namespace {

using testtext::linesOf;

// Returns what the command writes to standard output. A pipe that cannot be opened gives an empty
// string and the exit status is not examined, so callers notice a failed tool through missing rows
// or counts that differ.
std::string run(const std::string &command) {
  std::string out;
  std::FILE *pipe = ::popen(command.c_str(), "r");
  if (!pipe)
    return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// Splits at runs of white space; a blank line gives an empty vector, so callers test the size
// before they index.
std::vector<std::string> words(const std::string &line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string w; in >> w;)
    out.push_back(w);
  return out;
}

// Accepts text with or without a 0x prefix and stops at the first character that is not a hex
// digit, so trailing text does no harm. Text that starts with no number throws.
uint64_t hex(const std::string &text) { return std::stoull(text, nullptr, 16); }

struct Build {
  int version;
  int level;
};

// The name must match what the guest build writes: Build{2, 0} gives dwarfprog-g2-O0.elf in
// VORN_DWARFPROG_DIR.
std::string imagePath(const Build &b) {
  return std::string(VORN_DWARFPROG_DIR) + "/dwarfprog-g" +
         std::to_string(b.version) + "-O" + std::to_string(b.level) + ".elf";
}

/// One row of objdump's decoded line table.
struct LineRow {
  std::string file;
  std::string line; // "-" for the end of a sequence
  uint64_t address;
  bool stmt;
};

/// A subprogram entry at the top of a unit and its direct children, as
/// readelf prints them.
struct ReadelfFunction {
  std::string name;
  // While the dump is being read, high holds the raw attribute, which may be a length;
  // readelfFunctions() turns it into an exclusive end address before it returns.
  uint64_t low = 0, high = 0;
  bool hasLow = false, hasHigh = false;
  std::map<std::string, std::string> locations; // child name to location text
};

std::string attributeValue(const std::string &line) {
  // The search starts at the attribute name because the offset printed before it may be followed
  // by a colon too. A line without an attribute or a value gives an empty string.
  size_t colon = line.find(": ", line.find("DW_AT_"));
  return colon == std::string::npos ? "" : line.substr(colon + 2);
}

std::string nameValue(const std::string &line) {
  std::string value = attributeValue(line);
  // For an indirect string readelf prints the string's offset first, as in "(indirect string,
  // offset: 0x5): main". Cutting after the last ": " leaves "main".
  if (value.rfind("(indirect", 0) == 0)
    value = value.substr(value.rfind(": ") + 2);
  // Trailing blanks would make the exact comparisons with our names fail.
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
    value.pop_back();
  return value;
}

// Each test runs once per Build. SetUp opens that build's image with our reader, and the helpers
// run the binutils on the same path and parse their text into the expected values.
class GuestProgram : public testing::TestWithParam<Build> {
protected:
  void SetUp() override {
    Path = imagePath(GetParam());
    Image = ObjectFile::createELFObjectFile(MemoryBuffer::mapFile(Path.c_str()),
                                            Path);
    Info = Image->getDebugInfo();
    // A fatal failure in SetUp keeps the test body from running, so the tests use Info without
    // checking it again.
    ASSERT_NE(Info, nullptr);
  }

  std::string tool(const char *binary, const std::string &args) {
    // Standard error is dropped so that warnings of the tool do not mix with the lines to be
    // parsed.
    return run(std::string(binary) + " " + args + " " + Path + " 2>/dev/null");
  }

  /// objdump's rows, one block per unit in section order.
  std::vector<std::vector<LineRow>> objdumpLines() {
    std::vector<std::vector<LineRow>> blocks;
    for (const std::string &line :
         linesOf(tool(VORN_SPARC_OBJDUMP, "--dwarf=decodedline"))) {
      std::vector<std::string> w = words(line);
      // A line of one word that ends in a colon is the file heading of a unit and opens a new
      // block. The word "section:" has the same form but belongs to the title of the dump.
      if (w.size() == 1 && w[0].back() == ':' && w[0] != "section:") {
        blocks.emplace_back();
        continue;
      }
      // Rows have an address with 0x as their third word; this drops column headings and other
      // text, and whatever comes before the first block.
      if (blocks.empty() || w.size() < 3 || w[2].rfind("0x", 0) != 0)
        continue;
      // The statement flag is the last column, so it is taken from the end of the row, whatever
      // optional columns stand before it.
      blocks.back().push_back({w[0], w[1], hex(w[2]), w.back() == "x"});
    }
    return blocks;
  }

  std::vector<ReadelfFunction> readelfFunctions() {
    std::vector<ReadelfFunction> functions;
    // Matches the first line of an entry, such as " <1><2d>: Abbrev Number: 2
    // (DW_TAG_subprogram)", and captures the depth 1 and the tag.
    std::regex header(R"(^\s*<(\d+)><[0-9a-f]+>: Abbrev Number: \d+ \((\w+)\))");
    int depth = -1;
    std::string tag, childName, childLocation;
    // Name and location arrive on separate lines, so a child is held back until the next entry
    // begins. It is stored only if both were seen, and clearing the two strings keeps them from
    // leaking into the next child.
    auto finishChild = [&] {
      if (!functions.empty() && !childName.empty() && !childLocation.empty())
        functions.back().locations[childName] = childLocation;
      childName.clear();
      childLocation.clear();
    };
    bool inFunction = false;
    for (const std::string &line :
         linesOf(tool(VORN_SPARC_READELF, "--debug-dump=info"))) {
      std::smatch m;
      if (std::regex_search(line, m, header)) {
        finishChild();
        depth = std::stoi(m[1]);
        tag = m[2];
        // Only an entry at depth 1 starts or ends a function. Deeper entries leave inFunction as
        // it is, so a direct child that follows a nested block still belongs to the function.
        if (depth == 1) {
          inFunction = tag == "DW_TAG_subprogram";
          if (inFunction)
            functions.emplace_back();
        } else if (depth != 2) {
          // Deeper entries are not direct children of the function.
        }
        continue;
      }
      // The null entry that closes a list of siblings has no tag and does not match the header
      // pattern, so the pending child is finished here.
      if (line.find("Abbrev Number: 0") != std::string::npos) {
        finishChild();
        continue;
      }
      if (!inFunction || line.find("DW_AT_") == std::string::npos)
        continue;
      ReadelfFunction &f = functions.back();
      if (depth == 1) {
        // The blank after the name keeps longer attribute names with the same beginning from
        // matching.
        if (line.find("DW_AT_name ") != std::string::npos)
          f.name = nameValue(line);
        else if (line.find("DW_AT_low_pc") != std::string::npos)
          f.low = hex(attributeValue(line)), f.hasLow = true;
        else if (line.find("DW_AT_high_pc") != std::string::npos)
          f.high = hex(attributeValue(line)), f.hasHigh = true;
      } else if (depth == 2 && (tag == "DW_TAG_variable" ||
                                tag == "DW_TAG_formal_parameter")) {
        if (line.find("DW_AT_name ") != std::string::npos)
          childName = nameValue(line);
        else if (line.find("DW_AT_location") != std::string::npos)
          childLocation = attributeValue(line);
      }
    }
    // No further entry follows the last child, so it has to be stored here.
    finishChild();
    // Subprograms without both addresses, such as declarations, have no code to compare and are
    // left out.
    std::vector<ReadelfFunction> withCode;
    for (ReadelfFunction &f : functions)
      if (f.hasLow && f.hasHigh) {
        // DWARF 4 allows DW_AT_high_pc to be an offset from the low address. With low 0x40001000
        // and high 0x58 the end becomes 0x40001058. The test relies on functions being shorter
        // than their own start address.
        if (f.high < f.low)
          f.high += f.low; // a length, not an address
        withCode.push_back(f);
      }
    return withCode;
  }

  std::string Path;
  std::unique_ptr<ObjectFile> Image;
  // Obtained from Image and kept as a plain pointer, so Image has to stay alive while a test uses
  // it.
  DebugInfo *Info = nullptr;
};

TEST_P(GuestProgram, LineTablesEqualObjdump) {
  auto blocks = objdumpLines();
  // Units are paired with objdump's blocks by position alone, so the counts must agree before
  // blocks is indexed.
  ASSERT_EQ(blocks.size(), Info->CompUnits.size());
  size_t index = 0;
  for (const auto &entry : Info->CompUnits) {
    SCOPED_TRACE(entry.second->getName());
    LineNumberProgram *program = entry.second->getLineNumberProgram();
    ASSERT_NE(program, nullptr);
    const auto &expected = blocks[index++];
    ASSERT_EQ(program->m_Matrix.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(i);
      const auto &row = program->m_Matrix[i];
      EXPECT_EQ(row.Address, expected[i].address);
      // objdump writes "-" in place of a line number at the end of a sequence. Such a row has no
      // line to convert, so only its address and this flag are compared.
      EXPECT_EQ(row.EndSequence, expected[i].line == "-");
      if (row.EndSequence)
        continue;
      EXPECT_EQ(std::to_string(row.Line), expected[i].line);
      EXPECT_EQ(row.IsStmt, expected[i].stmt);
      EXPECT_STREQ(program->getFileName(int64_t(row.File)),
                   expected[i].file.c_str());
    }
  }
}

TEST_P(GuestProgram, BreakLocationsAreTheLowestStatementAddress) {
  size_t checked = 0;
  for (const auto &block : objdumpLines()) {
    // Several rows may name the same line, for example when a loop condition is placed after the
    // body. A breakpoint is expected at the smallest address among the statement rows, not at the
    // first row in the table.
    std::map<uint64_t, uint64_t> lowest; // line to lowest statement address
    for (const LineRow &row : block)
      if (row.line != "-" && row.stmt) {
        uint64_t line = std::stoull(row.line);
        if (!lowest.count(line) || row.address < lowest[line])
          lowest[line] = row.address;
      }
    for (const auto &entry : lowest) {
      SCOPED_TRACE(block.front().file + ":" + std::to_string(entry.first));
      // Every line of a block is looked up under the file of the block's first row. The block
      // cannot be empty here because lowest has an entry.
      auto address = Info->getBreakLoc(block.front().file.c_str(),
                                       int64_t(entry.first));
      ASSERT_TRUE(address.has_value());
      EXPECT_EQ(*address, entry.second);
      ++checked;
    }
  }
  // Without this bound the test would pass on output from which no row could be parsed.
  EXPECT_GT(checked, 10u);
}

TEST_P(GuestProgram, FunctionsEqualReadelf) {
  auto functions = readelfFunctions();
  std::set<std::string> names;
  for (const ReadelfFunction &f : functions) {
    SCOPED_TRACE(f.name);
    names.insert(f.name);
    DebugInfoEntry *entry = Info->getFunctionDIEForAddress(f.low);
    ASSERT_NE(entry, nullptr);
    // An out-of-line copy of an inlined function names itself only through
    // DW_AT_abstract_origin, which the lookups do not follow.
    if (f.name.empty()) {
      EXPECT_EQ(entry->getDIEName(), nullptr);
      continue;
    }
    EXPECT_STREQ(entry->getDIEName(), f.name.c_str());
    // The end is exclusive, so high - 1 is the last address that must still find the same entry.
    EXPECT_EQ(Info->getFunctionDIEForAddress(f.high - 1), entry);
    auto ranges = entry->getDIERanges();
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].Start, f.low);
    EXPECT_EQ(ranges[0].End, f.high);
    // The lookup by name must give the same half-open range as the lookup by address.
    auto byName = Info->getAddressRange(f.name.c_str());
    ASSERT_TRUE(byName.has_value());
    EXPECT_EQ(*byName, std::make_pair(f.low, f.high));
  }
  // Unnamed copies have put an empty string into the set. Removing it and adding "scale" in any
  // case lets one expected set serve both optimisation levels.
  names.erase("");
  names.insert("scale"); // present at -O0, an unnamed copy at -O2
  EXPECT_EQ(names, (std::set<std::string>{"scale", "summarise", "_start",
                                          "rect_area", "rect_grow",
                                          "checksum"}));
}

TEST_P(GuestProgram, FunctionEntriesEqualAddr2line) {
  auto functions = readelfFunctions();
  std::string addresses;
  for (const ReadelfFunction &f : functions)
    addresses += " 0x" + (std::ostringstream() << std::hex << f.low).str();
  // With -f addr2line answers each address with two lines, the function name and then file:line.
  // Answer 2 * i is thus the name for function i and 2 * i + 1 its position.
  auto answer = linesOf(run(std::string(VORN_SPARC_ADDR2LINE) + " -f -e " +
                            Path + addresses));
  ASSERT_EQ(answer.size(), 2 * functions.size());
  for (size_t i = 0; i < functions.size(); ++i) {
    SCOPED_TRACE(functions[i].name);
    // addr2line may append a note such as " (discriminator 2)", which has to be cut off before the
    // line number is compared.
    std::string where = answer[2 * i + 1];
    where = where.substr(0, where.find(" ("));
    // The last colon separates the line number, so a colon within the path does no harm.
    size_t colon = where.rfind(':');
    if (!functions[i].name.empty()) {
      EXPECT_STREQ(Info->getFunctionNameForAddress(functions[i].low),
                   answer[2 * i].c_str());
    }
    vorn_SourceLoc loc = Info->getSourceLocForAddr(functions[i].low);
    // Has to be fatal, because building a std::string from a null pointer is undefined.
    ASSERT_NE(loc.File, nullptr);
    EXPECT_EQ(std::string(loc.File), where.substr(0, colon));
    EXPECT_EQ(std::to_string(loc.Line), where.substr(colon + 1));
  }
}

/// The tokens of \p pattern's first group on every line of \p text.
std::vector<std::string> tokens(const std::string &text, const char *pattern) {
  std::vector<std::string> out;
  std::regex re(pattern);
  for (const std::string &line : linesOf(text)) {
    std::smatch m;
    // Takes at most one match from a line, so the patterns have to describe dumps that print one
    // item per line.
    if (std::regex_search(line, m, re))
      out.push_back(m[1]);
  }
  return out;
}

/// Our dumps print a code without a name in decimal; readelf knows a few
/// newer GNU names, which then stand against a number.
void expectSameNames(const std::vector<std::string> &ours,
                     const std::vector<std::string> &theirs) {
  // A fatal failure leaves only this helper; the calling test goes on with its next comparison.
  ASSERT_EQ(ours.size(), theirs.size());
  for (size_t i = 0; i < ours.size(); ++i) {
    SCOPED_TRACE(i);
    // The cast is needed because isdigit is undefined for negative char values.
    if (!ours[i].empty() && isdigit(static_cast<unsigned char>(ours[i][0])))
      EXPECT_EQ(theirs[i].rfind("DW_AT_GNU_", 0), 0u) << theirs[i];
    else
      EXPECT_EQ(ours[i], theirs[i]);
  }
}

TEST_P(GuestProgram, DumpsListTheTagsAndAttributesOfReadelf) {
  std::string info = test::captureOuts([&] { Info->printInfo(); });
  std::string theirInfo = tool(VORN_SPARC_READELF, "--debug-dump=info");
  // The lists are compared position by position, so an entry that is missing, extra or out of
  // order fails as well as a wrong name.
  expectSameNames(tokens(info, R"(DIE tag: (\w+))"),
                  tokens(theirInfo, R"(Abbrev Number: \d+ \((\w+)\))"));
  expectSameNames(tokens(info, R"(^\s*(\w+): \w+ = )"),
                  tokens(theirInfo, R"(^\s*<[0-9a-f]+>\s+(DW_AT_\w+)\s*:)"));
  std::string abbrevs = test::captureOuts([&] { Info->printAbbrevs(); });
  std::string theirAbbrevs = tool(VORN_SPARC_READELF, "--debug-dump=abbrev");
  expectSameNames(tokens(abbrevs, R"(^abbrev: \d+ : \d+ : (\w+))"),
                  tokens(theirAbbrevs, R"(^\s+\d+\s+(DW_TAG_\w+))"));
  expectSameNames(tokens(abbrevs, R"(^attr: (\w+) : )"),
                  tokens(theirAbbrevs, R"(^\s+(DW_AT_\w+)\s+DW_FORM)"));
  // The forms are captured from the same lines as the attribute names above, with the group moved
  // to the second column.
  expectSameNames(tokens(abbrevs, R"(^attr: \w+ : (\w+))"),
                  tokens(theirAbbrevs, R"(^\s+DW_AT_\w+\s+(DW_FORM_\w+))"));
}

/// readelf's frame table: per FDE the rows (location, CFA text, ra text).
struct FrameRow {
  uint64_t location;
  std::string cfa, ra;
};
struct FrameTable {
  // The range is half-open: the test steps through addresses below end.
  uint64_t start = 0, end = 0;
  std::vector<FrameRow> rows;
};

std::string ruleText(const CFI_Rules &rules, uint64_t reg) {
  // Writes our rule the way readelf prints it, "u" for undefined and "r31" for a value held in
  // register 31. Other kinds become "?", so they show up as a mismatch.
  CFI_RuleEntry rule = rules.rule(reg);
  if (rule.kind == CFI_RuleEntry::CRR_Undefined)
    return "u";
  if (rule.kind == CFI_RuleEntry::CRR_Register)
    return "r" + std::to_string(rule.value);
  return "?";
}

TEST_P(GuestProgram, FrameRulesEqualReadelfAtEveryInstruction) {
  // readelf prints no rows for an FDE without instructions: its CIE's
  // initial row holds there.
  std::vector<FrameTable> tables;
  // Keyed by the CIE's offset in the section, which is also what an FDE line gives after "cie=".
  std::map<uint64_t, std::vector<FrameRow>> cieRows;
  std::vector<FrameRow> *rows = nullptr;
  // Runs parallel to tables: entry i is the CIE offset of table i.
  std::vector<uint64_t> fdeCies;
  // The position of the "ra" column changes from table to table, so it is read from each LOC
  // heading. -1 means that the current table has no such column.
  int raColumn = -1;
  std::regex fde(R"(FDE cie=([0-9a-f]+) pc=([0-9a-f]+)\.\.([0-9a-f]+))");
  for (const std::string &line :
       linesOf(tool(VORN_SPARC_READELF, "--debug-dump=frames-interp"))) {
    std::smatch m;
    std::vector<std::string> w = words(line);
    if (std::regex_search(line, m, fde)) {
      tables.push_back({hex(m[2]), hex(m[3]), {}});
      fdeCies.push_back(hex(m[1]));
      // Has to be set again after each push_back, because growing the vector may move the tables
      // and leave the old pointer dangling. Pointers into cieRows stay valid, since map nodes do
      // not move.
      rows = &tables.back().rows;
      raColumn = -1;
    } else if (w.size() >= 4 && w[3] == "CIE") {
      rows = &cieRows[hex(w[0])];
      raColumn = -1;
    } else if (rows && !w.empty() && w[0] == "LOC") {
      for (size_t i = 0; i < w.size(); ++i)
        if (w[i] == "ra")
          raColumn = int(i);
    } else if (rows && w.size() >= 2 && w[0].size() == 8 &&
               w[1].rfind("r", 0) == 0) {
      // A table without an ra column says nothing about the return address, which is the same as
      // undefined here. The row is recognised by its eight-digit address and a CFA text that
      // begins with a register, such as "r30+0".
      rows->push_back({hex(w[0]), w[1],
                       raColumn >= 0 && size_t(raColumn) < w.size()
                           ? w[size_t(raColumn)]
                           : "u"});
    }
  }
  // The copied rows take the start address of the FDE as their location, so the search below finds
  // them from the first instruction on.
  for (size_t i = 0; i < tables.size(); ++i)
    if (tables[i].rows.empty())
      for (FrameRow row : cieRows[fdeCies[i]])
        tables[i].rows.push_back({tables[i].start, row.cfa, row.ra});
  ASSERT_FALSE(tables.empty());
  CallFrameInfo *cfi = Info->getCallFrameInfo();
  size_t checked = 0;
  for (const FrameTable &table : tables) {
    // SPARC instructions are four bytes long, so this visits each instruction of the function.
    for (uint64_t pc = table.start; pc < table.end; pc += 4) {
      SCOPED_TRACE(pc);
      // A row holds until the next one begins. Rows are in ascending order, so the last one at or
      // below pc is the one that applies: with rows at 0x100 and 0x108, pc 0x104 uses the first.
      const FrameRow *row = nullptr;
      for (const FrameRow &r : table.rows)
        if (r.location <= pc)
          row = &r;
      ASSERT_NE(row, nullptr);
      CFI_Rules rules;
      bool found = false;
      test::captureErrs([&] { found = cfi->eval(pc, rules); });
      ASSERT_TRUE(found);
      // Register and offset describe the CFA only for this kind, so the test stops before
      // comparing them otherwise.
      ASSERT_EQ(rules.cfa.kind, CFA_RuleEntry::CAR_RegOffset);
      EXPECT_EQ("r" + std::to_string(rules.cfa.reg) + "+" +
                    std::to_string(rules.cfa.offset),
                row->cfa);
      // Register 15 is the column that readelf labels "ra".
      EXPECT_EQ(ruleText(rules, 15), row->ra);
      ++checked;
    }
  }
  // Guards against a dump from which no frames were read, for which the loops would check nothing.
  EXPECT_GT(checked, 20u);
}

std::string hexText(uint64_t v) {
  return (std::ostringstream() << std::hex << v).str();
}

/// readelf's location lists: list offset to (begin, end, expression).
struct LocEntry {
  uint64_t begin, end;
  std::string expression;
};

std::map<uint64_t, std::vector<LocEntry>> readelfLocationLists(
    const std::string &text) {
  std::map<uint64_t, std::vector<LocEntry>> lists;
  // The list offset in front is optional, because an entry with view numbers prints it on a
  // separate line before the range.
  std::regex entry(R"(^\s+(?:([0-9a-f]{8}) )?([0-9a-f]{8}) ([0-9a-f]{8}) \((.*)\)\s*$)");
  std::regex views(R"(^\s+([0-9a-f]{8}) v[0-9a-f]+ v[0-9a-f]+ views at)");
  std::regex end(R"(^\s+[0-9a-f]{8} <End of list>)");
  // True from the first line of a list to its end marker. Later entries print offsets of their
  // own, which must not start a new list: entries at 0x0 and 0x13 of one list are both stored
  // under 0x0, the offset that DW_AT_location refers to.
  bool open = false;
  uint64_t current = 0;
  for (const std::string &line : linesOf(text)) {
    std::smatch m;
    if (std::regex_search(line, m, end)) {
      open = false;
    } else if (std::regex_search(line, m, views)) {
      if (!open)
        current = hex(m[1]), open = true;
    } else if (std::regex_search(line, m, entry)) {
      if (m[1].matched && !open)
        current = hex(m[1]), open = true;
      lists[current].push_back({hex(m[2]), hex(m[3]), m[4]});
    }
  }
  return lists;
}

/// The location readelf's expression text names, evaluated by hand with
/// registers of the fake processor and the frame base; nullopt for
/// expressions outside the table.
std::optional<VariableLocation> byHand(const std::string &expression,
                                       const test::FakeSparc &cpu,
                                       uint64_t frameBase) {
  // regex_match must cover the whole text, so an expression with a further operation after the
  // first gives nullopt instead of a wrong answer.
  std::smatch m;
  if (std::regex_match(expression, m, std::regex(R"(DW_OP_reg(\d+) \(\w+\))")))
    return VariableLocation{VariableLocation::LK_Register, std::stoull(m[1])};
  // A negative offset is added through unsigned wraparound: -20 gives frameBase - 20.
  if (std::regex_match(expression, m, std::regex(R"(DW_OP_fbreg: (-?\d+))")))
    return VariableLocation{VariableLocation::LK_Memory,
                            frameBase + uint64_t(std::stoll(m[1]))};
  if (std::regex_match(expression, m,
                       std::regex(R"(DW_OP_breg(\d+) \(\w+\): (-?\d+))")))
    return VariableLocation{VariableLocation::LK_Memory,
                            cpu.Gpr[std::stoul(m[1])] +
                                uint64_t(std::stoll(m[2]))};
  return std::nullopt;
}

TEST_P(GuestProgram, VariableLocationsEqualReadelfEvaluatedByHand) {
  // Starts from an empty object system, so that classes and objects of earlier tests cannot
  // collide with the processor created next.
  vorn_objsysClear();
  test::FakeSparc *cpu = test::makeFakeSparc("dwarfcpu");
  ASSERT_NE(cpu, nullptr);
  // Each register gets a different value, so an address computed from the wrong register differs
  // from the expected one. Register 30, for example, holds 0x40ff1e00.
  for (unsigned r = 0; r < 32; ++r)
    cpu->Gpr[r] = 0x40ff0000u + 0x100u * r;
  auto lists = readelfLocationLists(tool(VORN_SPARC_READELF, "--debug-dump=loc"));
  CallFrameInfo *cfi = Info->getCallFrameInfo();
  size_t checked = 0;
  for (const ReadelfFunction &f : readelfFunctions()) {
    for (const auto &child : f.locations) {
      // The pcs and expressions that apply there: an expression location
      // holds over the whole function, a list entry over its range.
      std::vector<std::pair<uint64_t, std::string>> cases;
      std::smatch m;
      if (std::regex_search(child.second, m, std::regex(R"(\((DW_OP_.*)\)\s*$)"))) {
        // Four instructions at most are tried per variable, which covers the first ones, where the
        // frame rules may still change.
        for (uint64_t pc = f.low; pc < f.high && pc < f.low + 16; pc += 4)
          cases.emplace_back(pc, m[1]);
      } else if (std::regex_search(child.second, m,
                                   std::regex(R"(^0x([0-9a-f]+) \(location list\))"))) {
        // The attribute holds the offset of a list, which is the key of the map. Each entry is
        // tried at its first address, provided that this lies in the function.
        for (const LocEntry &e : lists[hex(m[1])])
          if (e.begin >= f.low && e.begin < f.high)
            cases.emplace_back(e.begin, e.expression);
      }
      for (const auto &c : cases) {
        SCOPED_TRACE(f.name + " " + child.first + " at 0x" + hexText(c.first) +
                     ": " + c.second);
        // The frame base of every function is DW_OP_call_frame_cfa.
        CFI_Rules rules;
        test::captureErrs([&] { ASSERT_TRUE(cfi->eval(c.first, rules)); });
        // Computed from the fake registers, apart from the reader's own evaluation; only the frame
        // rule comes from the reader, and FrameRulesEqualReadelfAtEveryInstruction compares that
        // with readelf.
        uint64_t cfa = cpu->Gpr[rules.cfa.reg] + uint64_t(rules.cfa.offset);
        auto expected = byHand(c.second, *cpu, cfa);
        if (!expected)
          continue;
        VariableLocation loc;
        // Messages of the evaluation are captured and added to the trace, so they appear only
        // beside a failed comparison.
        std::string messages = test::captureErrs(
            [&] { loc = Info->computeLoc(cpu, c.first, child.first.c_str()); });
        SCOPED_TRACE(messages);
        EXPECT_EQ(loc.Kind, expected->Kind);
        EXPECT_EQ(loc.RegOrAddr, expected->RegOrAddr);
        // Counts only the cases that byHand could evaluate, so the bound below fails if nearly all
        // were skipped.
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 3u);
  vorn_objsysClear();
}

TEST_P(GuestProgram, TypePrinterWritesTheStructMembers) {
  // Searches the direct children of each unit's root and keeps the first structure called "rect".
  // Several units may describe the same type.
  DebugInfoEntry *rect = nullptr;
  for (const auto &entry : Info->CompUnits)
    for (const auto &child : entry.second->Root->Children)
      if (child->getTag() == DW_TAG_structure_type && child->getDIEName() &&
          std::string(child->getDIEName()) == "rect" && !rect)
        rect = child.get();
  ASSERT_NE(rect, nullptr);
  CLangPrinter printer;
  EXPECT_EQ(test::captureOuts([&] { printer.printType(rect); }),
            "struct rect{\n  int left;\n  int top;\n  unsigned int width;\n"
            "  unsigned int height;\n  char label;\n}\n");
}

std::string buildName(const testing::TestParamInfo<Build> &info) {
  // Test names may hold only letters, digits and underscores, hence names such as dwarf2_O0.
  return "dwarf" + std::to_string(info.param.version) + "_O" +
         std::to_string(info.param.level);
}

// The pairs are DWARF version and optimisation level. A pair added here also needs its image,
// because SetUp opens the file by the name made from the pair.
INSTANTIATE_TEST_SUITE_P(Builds, GuestProgram,
                         testing::Values(Build{2, 0}, Build{2, 2}, Build{3, 0},
                                         Build{3, 2}, Build{4, 0}, Build{4, 2}),
                         buildName);

} // namespace

#endif
