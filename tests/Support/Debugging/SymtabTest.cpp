//===- SymtabTest.cpp - Function and data symbols with their ranges -------===//

#include "vorn/Support/Debugging/Symtab.h"

#include <gtest/gtest.h>

#include <string>

using namespace vorn;

namespace symtab_test {
namespace {

std::string str(const char *text) { return text ? text : "(null)"; }

struct AddressCase {
  uint64_t Address;
  const char *Expected; // null: no symbol
};

void expectGlobalFuncs(const Symtab &table,
                       std::initializer_list<AddressCase> cases) {
  for (const AddressCase &c : cases) {
    SCOPED_TRACE(testing::Message() << "address 0x" << std::hex << c.Address);
    EXPECT_EQ(str(table.globalFunctionNameForAddress(c.Address)),
              str(c.Expected));
    Symtab::Names names = table.getFunction(c.Address);
    EXPECT_EQ(names.first, nullptr);
    EXPECT_EQ(str(names.second), str(c.Expected));
  }
}

TEST(Symtab, AddressInsideRangeOnly) {
  Symtab table;
  table.addGlobalFunc("f", 0x100, 0x10);
  expectGlobalFuncs(table,
                    {{0x100, "f"}, {0x10f, "f"}, {0x110, nullptr}, {0xff, nullptr}});
  EXPECT_EQ(table.getFunctionRange("f"), Symtab::Range(0x100, 0x10));
}

TEST(Symtab, OnlyNearestPrecedingSymbolCounts) {
  Symtab table;
  table.addGlobalFunc("g", 0x100, 0x100);
  table.addGlobalFunc("h", 0x120, 0x10);
  // 0x150 lies inside g, but h starts nearer and ends before it.
  expectGlobalFuncs(table, {{0x110, "g"}, {0x125, "h"}, {0x150, nullptr},
                            {0x1ff, nullptr}, {0x200, nullptr}});
}

TEST(Symtab, EmptyTableAndSizeZeroHoldNoAddress) {
  Symtab table;
  expectGlobalFuncs(table, {{0, nullptr}, {0x100, nullptr}});
  EXPECT_EQ(table.getFunctionRange("f"), Symtab::Range(0, 0));

  table.addGlobalFunc("label", 0x100, 0);
  table.addGlobalData("marker", 0x200, 0);
  expectGlobalFuncs(table, {{0x100, nullptr}, {0x101, nullptr}});
  EXPECT_EQ(table.getData(0x200).second, nullptr);
  EXPECT_EQ(table.getFunctionRange("label"), Symtab::Range(0x100, 0));
  EXPECT_EQ(table.getObjectRange("marker"), Symtab::Range(0x200, 0));
}

TEST(Symtab, LocalBeforeGlobalBeforeWeak) {
  Symtab table;
  table.addWeakFunc("w", 0x100, 0x100);
  table.addGlobalFunc("g", 0x100, 0x80);
  table.addLocalFunc("a.c", "l", 0x100, 0x40);

  Symtab::Names at = table.getFunction(0x110);
  EXPECT_EQ(str(at.first), "a.c");
  EXPECT_EQ(str(at.second), "l");
  at = table.getFunction(0x150);
  EXPECT_EQ(at.first, nullptr);
  EXPECT_EQ(str(at.second), "g");
  at = table.getFunction(0x1f0);
  EXPECT_EQ(at.first, nullptr);
  EXPECT_EQ(str(at.second), "w");
  at = table.getFunction(0x200);
  EXPECT_EQ(at.first, nullptr);
  EXPECT_EQ(at.second, nullptr);

  // The groups answer on their own.
  EXPECT_EQ(str(table.weakFunctionNameForAddress(0x110)), "w");
  EXPECT_EQ(str(table.localFunctionNameForAddress(0x110).second), "l");
  EXPECT_EQ(table.localFunctionNameForAddress(0x150).first, nullptr);
}

TEST(Symtab, ReAddingMovesTheRangeAndKeepsTheOldStart) {
  Symtab table;
  table.addGlobalFunc("f", 0x100, 0x10);
  table.addGlobalFunc("f", 0x200, 0x10);
  EXPECT_EQ(table.getFunctionRange("f"), Symtab::Range(0x200, 0x10));
  // The old start still names f, but f's range no longer covers it.
  expectGlobalFuncs(table, {{0x100, nullptr}, {0x208, "f"}});

  // A new range that covers the old start makes the old entry find it.
  table.addGlobalFunc("f", 0x80, 0x100);
  expectGlobalFuncs(table, {{0x100, "f"}, {0x17f, "f"}, {0x180, nullptr}});

  // A later symbol at the same start takes the address over.
  table.addGlobalFunc("other", 0x200, 0x4);
  expectGlobalFuncs(table, {{0x202, "other"}});
}

TEST(Symtab, LocalsAreKnownByFileAndName) {
  Symtab table;
  table.addLocalFunc("a.c", "helper", 0x100, 0x10);
  table.addLocalFunc("b.c", "helper", 0x200, 0x20);
  EXPECT_EQ(table.getLocalFunctionRange("a.c", "helper"),
            Symtab::Range(0x100, 0x10));
  EXPECT_EQ(table.getLocalFunctionRange("b.c", "helper"),
            Symtab::Range(0x200, 0x20));
  EXPECT_EQ(table.getLocalFunctionRange("c.c", "helper"), Symtab::Range(0, 0));
  // A local is not found by name alone.
  EXPECT_EQ(table.getFunctionRange("helper"), Symtab::Range(0, 0));
  EXPECT_EQ(str(table.getFunction(0x210).first), "b.c");
  EXPECT_EQ(str(table.getFunction(0x108).first), "a.c");
}

TEST(Symtab, WeakRangeWhenNoGlobalOfTheName) {
  Symtab table;
  table.addWeakFunc("hook", 0x300, 0x8);
  table.addWeakFunc("both", 0x400, 0x8);
  table.addGlobalFunc("both", 0x500, 0x10);
  EXPECT_EQ(table.getFunctionRange("hook"), Symtab::Range(0x300, 0x8));
  EXPECT_EQ(table.getFunctionRange("both"), Symtab::Range(0x500, 0x10));
  EXPECT_EQ(table.getFunctionRange(nullptr), Symtab::Range(0, 0));
}

TEST(Symtab, DataIsApartFromFunctions) {
  Symtab table;
  table.addGlobalFunc("f", 0x100, 0x10);
  table.addGlobalData("counter", 0x1000, 4);
  table.addWeakData("weakvar", 0x1010, 4);
  table.addLocalData("a.c", "state", 0x1020, 8);

  EXPECT_EQ(table.getData(0x100).second, nullptr);
  EXPECT_EQ(table.getFunction(0x1000).second, nullptr);
  EXPECT_EQ(str(table.getData(0x1003).second), "counter");
  EXPECT_EQ(str(table.getData(0x1013).second), "weakvar");
  Symtab::Names local = table.getData(0x1027);
  EXPECT_EQ(str(local.first), "a.c");
  EXPECT_EQ(str(local.second), "state");
  EXPECT_EQ(str(table.globalDataNameForAddress(0x1000)), "counter");
  EXPECT_EQ(str(table.weakDataNameForAddress(0x1010)), "weakvar");
  EXPECT_EQ(str(table.localDataNameForAddress(0x1020).second), "state");

  EXPECT_EQ(table.getObjectRange("counter"), Symtab::Range(0x1000, 4));
  EXPECT_EQ(table.getObjectRange("weakvar"), Symtab::Range(0x1010, 4));
  EXPECT_EQ(table.getObjectRange("f"), Symtab::Range(0, 0));
  EXPECT_EQ(table.getFunctionRange("counter"), Symtab::Range(0, 0));
  EXPECT_EQ(table.getLocalObjectRange("a.c", "state"),
            Symtab::Range(0x1020, 8));
}

TEST(Symtab, RangesAtTheTopOfTheAddressSpace) {
  Symtab table;
  table.addGlobalFunc("top", UINT64_MAX - 0xf, 0x10);
  expectGlobalFuncs(table, {{UINT64_MAX, "top"}, {UINT64_MAX - 0x10, nullptr}});
}

TEST(Symtab, NamesStayValidAfterTheAddressIsTakenOver) {
  Symtab table;
  table.addGlobalFunc("first", 0x100, 0x10);
  const char *name = table.globalFunctionNameForAddress(0x100);
  table.addGlobalFunc("second", 0x100, 0x10);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::string(name), "first");
  EXPECT_EQ(str(table.globalFunctionNameForAddress(0x100)), "second");
}

} // namespace
} // namespace symtab_test
