//===- RuntimeTestSupport.h - A translator whose emitted code is read -----===//
//
// Tests read what a translator emits as assembly text, one instruction a
// line, from a logger on its code holder. The logger is attached again after
// every reset, which detaches it.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_TARGET_COMMON_RUNTIME_RUNTIMETESTSUPPORT_H
#define VORN_TESTS_TARGET_COMMON_RUNTIME_RUNTIMETESTSUPPORT_H

#include "Target/Common/Runtime/Translator.h"

#include <string>

namespace vorn {
namespace test {

class ListedRuntime {
public:
  ListedRuntime() { listen(); }

  /// The instructions emitted since the last call, and forgets them.
  std::string take() {
    std::string text = Logger.data();
    Logger.clear();
    return text;
  }

  /// Resets the translator and listens again.
  void reset() {
    Rt.reset();
    listen();
  }

  emugen::Runtime Rt;
  emugen::Regalloc &Ra = Rt.regalloc;

private:
  void listen() {
    Logger.clear();
    Rt.code.setLogger(&Logger);
  }

  asmjit::StringLogger Logger;
};

/// emitCall takes the block's emission state but does not read it.
inline emugen::InstructionState &unusedState() {
  alignas(16) static unsigned char storage[512];
  return *reinterpret_cast<emugen::InstructionState *>(storage);
}

/// \p text as a regular expression that matches it literally.
inline std::string literal(const std::string &text) {
  std::string pattern;
  for (char c : text) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
      pattern += '\\';
    pattern += c;
  }
  return pattern;
}

/// The report of a failed check with the source text \p condition in the
/// allocator or the translator.
inline std::string assertionReport(const std::string &condition) {
  return "Assertion failed: " + literal(condition) +
         ", function [^\n]*, file lib/Target/Common/Runtime/";
}

} // namespace test
} // namespace vorn

#endif
