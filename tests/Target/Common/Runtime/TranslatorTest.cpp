//===- TranslatorTest.cpp - Settings, call saves, errors and listings -----===//

#include "RuntimeTestSupport.h"

#include "Support/TestPluginPaths.h"
#include "Target/Common/Runtime/TranslatorStatistics.h"

#include "vorn/Cpu.h"
#include "vorn/HostDisassembleIface.h"
#include "vorn/Logging.h"
#include "vorn/Memory/CodeFragment.h"
#include "vorn/Memory/CodeFragmentManager.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Support/OutStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <functional>
#include <string>
#include <unistd.h>

using namespace asmjit;
using emugen::Runtime;
using vorn::test::ListedRuntime;

namespace {

const char *const missingPluginWarning =
    "Could not load HostDisassembler plugin. The plugin is known to require "
    "a higher version of GLIBC (minimum 2.27) than VORN in general.\n";

struct Switch {
  const char *name;
  bool Runtime::*member;
};

const Switch switches[] = {
    {"hardCodeReset", &Runtime::hardCodeReset},
    {"logBlockEntries", &Runtime::logBlockEntries},
    {"logTranslation", &Runtime::logTranslation},
    {"countAtcHitsAndMisses", &Runtime::countAtcHitsAndMisses},
    {"jitTiming", &Runtime::jitTiming},
    {"perBlockJitTiming", &Runtime::perBlockJitTiming},
    {"countExecutedInstructions", &Runtime::countExecutedInstructions},
    {"countExecutedBlocks", &Runtime::countExecutedBlocks},
    {"chainBlocks", &Runtime::chainBlocks},
    {"noFloatingPoint", &Runtime::noFloatingPoint},
    {"traceBlock", &Runtime::traceBlock},
    {"traceInstructions", &Runtime::traceInstructions},
    {"fragmentCrc", &Runtime::fragmentCrc},
};

/// The names of the switches that are set.
std::string setSwitches(const Runtime &rt) {
  std::string names;
  for (const Switch &s : switches)
    if (rt.*s.member)
      names += std::string(names.empty() ? "" : " ") + s.name;
  return names;
}

TEST(TranslatorTest, FreshTranslatorChainsBlocksAndLeavesFloatingPointAlone) {
  Runtime rt;
  EXPECT_EQ(setSwitches(rt), "chainBlocks noFloatingPoint");
  EXPECT_EQ(rt.blockVa, 0u);
  EXPECT_EQ(rt.totalJitTime, 0u);
  EXPECT_EQ(rt.traceBlockPa, 0u);
  EXPECT_EQ(rt.traceInstructionsPa, 0u);
  EXPECT_EQ(rt.cpu, nullptr);
  EXPECT_EQ(rt.fragments, nullptr);
  EXPECT_EQ(rt.memAccess.Obj, nullptr);
  EXPECT_EQ(rt.memAccess.Iface, nullptr);
  EXPECT_FALSE(rt.exitNotTakenSlot.isValid());
  EXPECT_FALSE(rt.exitTakenSlot.isValid());

  vorn_MemTransaction fourByteProbe;
  std::memset(&fourByteProbe, 0, sizeof fourByteProbe);
  fourByteProbe.Size = 2;
  EXPECT_EQ(std::memcmp(&rt.probeTransaction, &fourByteProbe,
                        sizeof fourByteProbe),
            0);

  EXPECT_EQ(&rt.target.runtime, &rt);
  EXPECT_EQ(&rt.regalloc.runtime, &rt);
  EXPECT_EQ(rt.target.pseudoTrampoline, 0u);
  EXPECT_EQ(rt.target.pseudoProfile, 0u);
  EXPECT_EQ(rt.assembler.code(), &rt.code);
  EXPECT_EQ(rt.code.environment().arch(), Arch::kX64);
  EXPECT_EQ(rt.code.baseAddress(), Globals::kNoBaseAddress);
  EXPECT_TRUE(rt.assembler.hasEncodingOption(EncodingOptions::kOptimizedAlign));
}

TEST(TranslatorTest, ResetStartsAnEmptyBlockWithEitherPolicy) {
  for (bool hard : {false, true}) {
    SCOPED_TRACE(hard);
    ListedRuntime l;
    l.Rt.hardCodeReset = hard;
    l.Rt.assembler.nop();
    l.Ra.allocVirtualRegister(emugen::RS_32, 3);
    l.reset();
    EXPECT_EQ(l.Rt.code.codeSize(), 0u);
    EXPECT_TRUE(l.Ra.vregs.empty());
    EXPECT_EQ(l.Rt.assembler.code(), &l.Rt.code);
    EXPECT_EQ(l.Rt.code.errorHandler(), &l.Rt.errorHandler);
    EXPECT_EQ(l.Rt.assembler.errorHandler(), &l.Rt.errorHandler);
    EXPECT_TRUE(
        l.Rt.assembler.hasEncodingOption(EncodingOptions::kOptimizedAlign));
    l.Rt.assembler.ret();
    EXPECT_EQ(l.take(), "ret\n");
  }
}

TEST(TranslatorTest, CallsSaveTheCallerSavedAndPinnedRegisters) {
  struct Case {
    uint64_t mask;
    const char *spill;
    const char *restore;
  };
  const char *pinnedOnly = "push rdx\npush rsi\npush rdi\nsub rsp, 8\n";
  const char *pinnedRestore = "add rsp, 8\npop rdi\npop rsi\npop rdx\n";
  const Case cases[] = {
      {0, pinnedOnly, pinnedRestore},
      // rax, rbx, rsp, rbp and r12-r15 are never saved.
      {0xf03d, pinnedOnly, pinnedRestore},
      {0xffffffff00000000ull, pinnedOnly, pinnedRestore},
      {1u << 8, "push rdx\npush rsi\npush rdi\npush r8\n",
       "pop r8\npop rdi\npop rsi\npop rdx\n"},
      {(1u << 1) | (1u << 9) | (1u << 11),
       "push rcx\npush rdx\npush rsi\npush rdi\npush r9\npush r11\n",
       "pop r11\npop r9\npop rdi\npop rsi\npop rdx\npop rcx\n"},
      {0xffff,
       "push rcx\npush rdx\npush rsi\npush rdi\npush r8\npush r9\npush r10\n"
       "push r11\n",
       "pop r11\npop r10\npop r9\npop r8\npop rdi\npop rsi\npop rdx\n"
       "pop rcx\n"},
  };
  // After the restores the call's return empties the ATC copies of the
  // loops, which the call may have made stale.
  std::string emptied;
  for (int at = -504; at < -312; at += 16)
    emptied += "mov qword ptr [rbp" + std::to_string(at) + "], -1\n";
  ListedRuntime l;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.mask);
    l.Rt.spillBeforeCall(c.mask);
    EXPECT_EQ(l.take(), c.spill);
    l.Rt.restoreAfterCall(c.mask);
    EXPECT_EQ(l.take(), c.restore + emptied);
  }
}

TEST(TranslatorTest, CallsGoToTheAbsoluteAddressWithTheArgumentInEsi) {
  ListedRuntime l;
  void *fn = reinterpret_cast<void *>(&std::strlen);
  std::string address = std::to_string(reinterpret_cast<uint64_t>(fn));
  l.Rt.emitCall(vorn::test::unusedState(), fn, 7);
  EXPECT_EQ(l.take(), "mov esi, 7\ncall " + address + "\n");
  l.Rt.emitCall(vorn::test::unusedState(), fn);
  EXPECT_EQ(l.take(), "call " + address + "\n");
}

TEST(TranslatorTest, PatternMatcherIsTheProcessorsCodePatternRoot) {
  vorn_Cpu record;
  std::memset(&record, 0, sizeof record);
  RootPattern *root = reinterpret_cast<RootPattern *>(&record);
  record.CodePatterns = root;
  Runtime rt;
  rt.cpu = reinterpret_cast<cpu_t *>(&record);
  EXPECT_EQ(rt.getPatternMatcher(), root);
}

TEST(TranslatorTest, StatisticsNamesSwitchTheirCounters) {
  struct Case {
    const char *name;
    const char *switched;
    const char *leftOn; ///< after switching it off again
  };
  const Case cases[] = {
      {"executed-translated-instructions", "countExecutedInstructions", ""},
      {"executed-translated-blocks", "countExecutedBlocks", ""},
      {"total-jit-timing", "jitTiming", ""},
      // Per-block timing off keeps the total timing on.
      {"per-block-jit-timing", "jitTiming perBlockJitTiming", "jitTiming"},
      {"atc-hits-and-misses", "countAtcHitsAndMisses", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Runtime rt;
    rt.chainBlocks = rt.noFloatingPoint = false;
    EXPECT_TRUE(emugen::setStatistic(rt, c.name, true));
    EXPECT_EQ(setSwitches(rt), c.switched);
    EXPECT_TRUE(emugen::setStatistic(rt, c.name, false));
    EXPECT_EQ(setSwitches(rt), c.leftOn);
  }
  Runtime rt;
  for (const char *name : {"executed-translated", "", "ATC-HITS-AND-MISSES",
                           "total-jit-timing "}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(emugen::setStatistic(rt, name, true));
  }
  EXPECT_FALSE(emugen::setStatistic(rt, nullptr, true));
  EXPECT_EQ(setSwitches(rt), "chainBlocks noFloatingPoint");
}

TEST(TranslatorTest, ValidationIsAddedAndCleared) {
  Runtime rt;
  EXPECT_FALSE(
      rt.assembler.hasDiagnosticOption(DiagnosticOptions::kValidateAssembler));
  emugen::setInstructionValidation(rt, true);
  EXPECT_TRUE(
      rt.assembler.hasDiagnosticOption(DiagnosticOptions::kValidateAssembler));
  emugen::setInstructionValidation(rt, false);
  EXPECT_FALSE(
      rt.assembler.hasDiagnosticOption(DiagnosticOptions::kValidateAssembler));
}

TEST(TranslatorDeathTest, AssemblerErrorsAreFatal) {
  auto fatal = [](const std::function<void(Runtime &)> &emit) {
    vorn_logSetDefaultFile(stderr);
    vorn_logSetColour(0);
    Runtime rt;
    emit(rt);
  };
  EXPECT_DEATH(fatal([](Runtime &rt) {
                 rt.assembler.mov(x86::eax, x86::rbx);
               }),
               ":fatal:: translator: [A-Za-z]");
  EXPECT_DEATH(fatal([](Runtime &rt) {
                 rt.reset();
                 rt.assembler.jmp(Label(12345));
               }),
               ":fatal:: translator: [A-Za-z]");
  EXPECT_DEATH(fatal([](Runtime &rt) {
                 Label twice = rt.assembler.newLabel();
                 rt.assembler.bind(twice);
                 rt.assembler.bind(twice);
               }),
               ":fatal:: translator: [A-Za-z]");
}

//===-- Host-code listings ------------------------------------------------===//

/// Runs \p body in a fresh process, since the plug-in and the listing
/// object, once found, stay for the process; \p body returns what went
/// wrong, or nothing.
void inFreshProcess(const std::function<std::string()> &body) {
  EXPECT_EXIT(
      {
        std::string failure = body();
        std::fputs(failure.c_str(), stderr);
        std::fflush(stderr);
        _exit(failure.empty() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

/// What \p make writes to standard error.
std::string stderrOf(const std::function<void()> &make) {
  testing::internal::CaptureStderr();
  make();
  vorn::errs().flush();
  return testing::internal::GetCapturedStderr();
}

#ifdef VORN_LLVM_DISASSEMBLER
TEST(TranslatorListingTest, WithoutThePluginLlvmListsInEitherSyntax) {
  inFreshProcess([] {
    // mov %rax, %rdi; imul %rdi, %rax; ret. LLVM lists only latencies of
    // two cycles or more, and imul's is three in every scheduling model,
    // "generic" (a host it does not know) included.
    const uint8_t code[] = {0x48, 0x89, 0xc7, 0x48, 0x0f, 0xaf, 0xc7, 0xc3};
    std::string made = stderrOf([] { Runtime rt; });
    if (made.find("HostDisassembler") != std::string::npos)
      return "a translator's creation wrote: " + made;
    std::string att, intel, latency;
    std::string text = stderrOf([&] {
      att = vorn::memory::disassemble(code, sizeof code, 0);
      intel = vorn::memory::disassemble(code, sizeof code,
                                        voHDF_AlternateSyntax);
      latency = vorn::memory::disassemble(code, sizeof code, voHDF_Latency);
    });
    if (text.find("warning") != std::string::npos)
      return "the listings wrote: " + text;
    char address[32];
    std::snprintf(address, sizeof address, "0x%016llx:",
                  static_cast<unsigned long long>(uintptr_t(code)));
    if (att.find(address) != 0 || att.find("movq\t%rax, %rdi\n") ==
                                      std::string::npos ||
        att.find("ret") == std::string::npos)
      return "AT&T listing: " + att;
    if (intel.find("mov\trdi, rax\n") == std::string::npos ||
        intel.find('%') != std::string::npos)
      return "Intel listing: " + intel;
    if (latency.find("Latency") == std::string::npos)
      return "listing with latencies: " + latency;
    return std::string();
  });
}
#else
TEST(TranslatorListingTest, WithoutThePluginTheFirstListingWarnsOnce) {
  inFreshProcess([] {
    const uint8_t ret = 0xc3;
    std::string made = stderrOf([] { Runtime rt; });
    if (made.find("HostDisassembler") != std::string::npos)
      return "a translator's creation wrote: " + made;
    for (int n = 0; n < 2; ++n) {
      std::string listing;
      std::string text =
          stderrOf([&] { listing = vorn::memory::disassemble(&ret, 1, 0); });
      bool warned = text.find("warning") != std::string::npos &&
                    text.find(missingPluginWarning) != std::string::npos;
      if (warned != (n == 0))
        return "listing " + std::to_string(n) + " wrote: " + text;
      if (!listing.empty())
        return std::string("a listing without the plug-in");
    }
    return std::string();
  });
}
#endif

TEST(TranslatorListingTest, AMissingPluginIsNoErrorOfTheLoader) {
  inFreshProcess([] {
    const uint8_t ret = 0xc3;
    testing::internal::CaptureStdout();
    std::string errors = stderrOf([&] {
      vorn::memory::disassemble(&ret, 1, 0);
      vorn::outs().flush();
      std::fflush(stdout);
    });
    std::string out = testing::internal::GetCapturedStdout();
    // The loader's error names each file it tried.
    if ((out + errors).find("libVORNHostDisassembler") != std::string::npos)
      return "the first listing wrote: " + out + errors;
    return std::string();
  });
}

/// Installs the stand-in listing plug-in as "HostDisassembler".
void installFakeDisassembler() {
  const char *tmp = std::getenv("VORN_TEST_TMP");
  std::string dir = std::string(tmp ? tmp : "/tmp") + "/host-disassembler-" +
                    std::to_string(getpid());
  vorn::test::installPlugin(vorn::test::testPluginDir() +
                                "/libVORNFakeHostDisassembler.so",
                            dir, "libVORNHostDisassembler.so");
  vorn_pluginPathAppend(dir.c_str());
}

TEST(TranslatorListingTest, AFragmentsDataIsListedAsWordsBetweenItsCode) {
  inFreshProcess([] {
    installFakeDisassembler();
    // 16 bytes of code, two 8-byte words of data, 8 bytes of code.
    uint8_t code[40];
    std::memset(code, 0x90, sizeof code);
    const uint64_t words[2] = {0x1122334455667788, 0x0102030405060708};
    std::memcpy(code + 16, words, sizeof words);
    code[32] = 0xc3;
    vorn::memory::CodeFragment fragment;
    fragment.Code = {code, sizeof code};
    fragment.DataOffset = 16;
    fragment.DataSize = 16;
    std::ostringstream os;
    fragment.disassemble(os, voHDF_Latency);
    char want[256];
    std::snprintf(want, sizeof want,
                  "16 bytes from 90 with flags 2\n"
                  "0x%016llx:\t.quad\t0x1122334455667788\n"
                  "0x%016llx:\t.quad\t0x0102030405060708\n"
                  "8 bytes from c3 with flags 2\n\n",
                  static_cast<unsigned long long>(uintptr_t(code + 16)),
                  static_cast<unsigned long long>(uintptr_t(code + 24)));
    if (os.str() != want)
      return "listing: " + os.str();
    return std::string();
  });
}

TEST(TranslatorListingTest, ThePluginListsAndItsObjectIsShared) {
  inFreshProcess([] {
    installFakeDisassembler();
    if (vorn_objectForName("hostDisassembler"))
      return std::string("a listing object before any translator");
    const uint8_t code[] = {0x90, 0xc3};
    for (int n = 0; n < 2; ++n) {
      // The support library may report a missing configuration file on its
      // first use; the translator itself says nothing.
      std::string text = stderrOf([] { Runtime rt; });
      if (text.find("warning") != std::string::npos ||
          text.find("HostDisassembler") != std::string::npos)
        return "translator " + std::to_string(n) + " wrote: " + text;
      std::string listing =
          vorn::memory::disassemble(code, 2, voHDF_AlternateSyntax);
      if (listing != "2 bytes from 90 with flags 1")
        return "listing: " + listing;
    }
    const char *made = std::getenv("VORN_TEST_HOSTDISASSEMBLER_OBJECTS");
    if (!made || std::string(made) != "1")
      return std::string("objects made: ") + (made ? made : "none");
    return std::string();
  });
}

} // namespace
