//===- UnitParsers.cpp - Unit suffix tables for sizes, times and rates ----===//
//
// Four fixed tables map a unit suffix to its factor: bytes, seconds, bits
// and bits per second. Suffixes are matched exactly, case included, which is
// what keeps the decimal kilo ("kB", 1000) apart from the binary kibi
// ("KiB", 1024) and milli ("mb/s") apart from mega ("Mb/s").
//
// The byte and bit tables stop at exa: zetta and above do not fit in the
// 64-bit factors. The tables are built while the library loads and are
// read-only afterwards, so lookups need no lock. They sit behind a
// function-local static so that a static initialiser of another file that
// parses a unit before this file is initialised still finds them complete.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/ValueParsers.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace vorn {

namespace {

// Transparent comparison lets a C string be looked up without copying it.
template <typename Factor>
using UnitTable = std::map<std::string, Factor, std::less<>>;

struct UnitTables {
  UnitTable<uint64_t> ByteUnits;
  UnitTable<double> TimeUnits;
  UnitTable<uint64_t> BitUnits;
  UnitTable<double> BitRateUnits;

  UnitTables();
};

UnitTables::UnitTables() {
  // Bytes: the plain unit, then every prefix in the four spellings.
  const char *const byteForms[] = {"B", "o", "octet", "octets"};
  ByteUnits[""] = 1;
  for (const char *form : byteForms)
    ByteUnits[form] = 1;

  static const struct {
    const char *prefix;
    uint64_t factor;
  } bytePrefixes[] = {
      {"Ki", uint64_t(1) << 10},
      {"Mi", uint64_t(1) << 20},
      {"Gi", uint64_t(1) << 30},
      {"Ti", uint64_t(1) << 40},
      {"Pi", uint64_t(1) << 50},
      {"Ei", uint64_t(1) << 60},
      {"k", UINT64_C(1000)},
      {"M", UINT64_C(1000000)},
      {"G", UINT64_C(1000000000)},
      {"T", UINT64_C(1000000000000)},
      {"P", UINT64_C(1000000000000000)},
      {"E", UINT64_C(1000000000000000000)},
  };
  for (const auto &entry : bytePrefixes)
    for (const char *form : byteForms)
      ByteUnits[std::string(entry.prefix) + form] = entry.factor;

  // Time: only the plural "days" and "weeks", and "us" for microseconds.
  TimeUnits = {
      {"", 1},         {"s", 1},          {"min", 60},   {"h", 3600},
      {"days", 86400}, {"weeks", 604800}, {"das", 1e1},  {"hs", 1e2},
      {"ks", 1e3},     {"Ms", 1e6},       {"Gs", 1e9},   {"Ts", 1e12},
      {"Ps", 1e15},    {"Es", 1e18},      {"Zs", 1e21},  {"Ys", 1e24},
      {"ds", 1e-1},    {"cs", 1e-2},      {"ms", 1e-3},  {"us", 1e-6},
      {"ns", 1e-9},    {"ps", 1e-12},     {"fs", 1e-15}, {"as", 1e-18},
  };

  // Bits: no plural of "bit" and no binary prefixes.
  BitUnits = {
      {"", 1},        {"b", 1},    {"bit", 1},   {"nibble", 4},
      {"nibbles", 4}, {"B", 8},    {"o", 8},     {"octet", 8},
      {"octets", 8},  {"byte", 8}, {"bytes", 8},
  };
  static const struct {
    const char *prefix;
    uint64_t factor;
  } bitPrefixes[] = {
      {"k", UINT64_C(1000)},
      {"M", UINT64_C(1000000)},
      {"G", UINT64_C(1000000000)},
      {"T", UINT64_C(1000000000000)},
      {"P", UINT64_C(1000000000000000)},
      {"E", UINT64_C(1000000000000000000)},
  };
  for (const auto &entry : bitPrefixes) {
    BitUnits[std::string(entry.prefix) + "b"] = entry.factor;
    BitUnits[std::string(entry.prefix) + "bit"] = entry.factor;
  }

  // Bit rates: every metric step in the spellings "b/s" and "bit/s".
  static const struct {
    const char *prefix;
    double factor;
  } ratePrefixes[] = {
      {"", 1},     {"da", 1e1},  {"h", 1e2},   {"k", 1e3},   {"M", 1e6},
      {"G", 1e9},  {"T", 1e12},  {"P", 1e15},  {"E", 1e18},  {"Z", 1e21},
      {"Y", 1e24}, {"d", 1e-1},  {"c", 1e-2},  {"m", 1e-3},  {"u", 1e-6},
      {"n", 1e-9}, {"p", 1e-12}, {"f", 1e-15}, {"a", 1e-18},
  };
  BitRateUnits[""] = 1;
  for (const auto &entry : ratePrefixes) {
    BitRateUnits[std::string(entry.prefix) + "b/s"] = entry.factor;
    BitRateUnits[std::string(entry.prefix) + "bit/s"] = entry.factor;
  }
}

const UnitTables &unitTables() {
  static const UnitTables Tables;
  return Tables;
}

// Builds the tables while the library loads, so that a lookup from a model
// thread never waits for their construction.
[[maybe_unused]] const UnitTables &TablesAtLoad = unitTables();

/// Copies the factor of \p suffix out of \p table; leaves \p factor alone
/// when the suffix is not there.
template <typename Table, typename Factor>
bool lookUpUnit(const Table &table, std::string_view suffix, Factor &factor) {
  auto found = table.find(suffix);
  if (found == table.end())
    return false;
  factor = found->second;
  return true;
}

} // namespace

bool parseByteUnit(const std::string &suffix, unsigned long &factor) {
  return lookUpUnit(unitTables().ByteUnits, suffix, factor);
}

bool parseByteUnit(const char *suffix, unsigned long &factor) {
  return suffix && lookUpUnit(unitTables().ByteUnits, suffix, factor);
}

bool parseTimeUnit(const std::string &suffix, double &factor) {
  return lookUpUnit(unitTables().TimeUnits, suffix, factor);
}

bool parseTimeUnit(const char *suffix, double &factor) {
  return suffix && lookUpUnit(unitTables().TimeUnits, suffix, factor);
}

bool parseBitUnit(const std::string &suffix, unsigned long &factor) {
  return lookUpUnit(unitTables().BitUnits, suffix, factor);
}

bool parseBitUnit(const char *suffix, unsigned long &factor) {
  return suffix && lookUpUnit(unitTables().BitUnits, suffix, factor);
}

bool parseBitRateUnit(const std::string &suffix, double &factor) {
  return lookUpUnit(unitTables().BitRateUnits, suffix, factor);
}

bool parseBitRateUnit(const char *suffix, double &factor) {
  return suffix && lookUpUnit(unitTables().BitRateUnits, suffix, factor);
}

} // namespace vorn
