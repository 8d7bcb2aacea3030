//===- SymbolMapFileTest.cpp - Symbol-map object files --------------------===//

#include "ElfTestImage.h"

#include "vorn/Support/Diagnostics.h"
#include "vorn/Support/Debugging/SymbolMapFile.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace vorn;
using namespace vorn::test;

namespace {

TEST(SymbolMapFile, ReportsOnceAndIsEmpty) {
  for (const char *content : {"", "00001000 T main\n", "\x7f" "ELF"}) {
    SCOPED_TRACE(content);
    testing::internal::CaptureStderr();
    auto file = ObjectFile::createSymbolMap(bufferOf(content), "map.txt");
    std::string err = testing::internal::GetCapturedStderr();
    // One error at line 1, with no file name in front.
    EXPECT_EQ(err.rfind("1: ", 0), 0u) << err;
    EXPECT_NE(err.find("symbol map file support not implemented"),
              std::string::npos);
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;

    EXPECT_EQ(file->getNumSegments(), 0u);
    EXPECT_EQ(file->getNumSections(), 0u);
    EXPECT_EQ(file->getNumSymbols(), 0u);
    EXPECT_THROW(file->getSegment(0), std::out_of_range);
    EXPECT_THROW(file->getSection(0), std::runtime_error);
    EXPECT_EQ(file->getSymbol(0), nullptr);
    EXPECT_EQ(file->getSectionByName(".text"), nullptr);
    EXPECT_TRUE(file->getSymbolsForAddress(0).empty());
    EXPECT_FALSE(file->getSymbolId("main").has_value());
    EXPECT_FALSE(file->getLocalSymbolId("a.c", "main").has_value());
    EXPECT_FALSE(file->getStartAddress().has_value());
    EXPECT_EQ(file->getBytesInAddress(), 4u);
    EXPECT_EQ(file->getEndianess(), 0u);
    EXPECT_EQ(file->getArch(), 0u);
    EXPECT_EQ(file->getTargetString(), "unknown unknown unknown-bits");
    EXPECT_EQ(file->getDebugInfo(), nullptr);
  }
}

TEST(SymbolMapFile, ReportsThroughTheGivenEngine) {
  DiagnosticsEngine diagnostics;
  diagnostics.Clients.clear();
  auto client = std::make_unique<StringDiagClient>(false);
  StringDiagClient *collected = client.get();
  diagnostics.Clients.push_back(std::move(client));
  SymMapObjectFile file(bufferOf("x"), std::move(diagnostics));
  EXPECT_EQ(collected->text,
            "1: error: symbol map file support not implemented\n");
}

} // namespace
