//===- DwarfTestSupport.h - Hand-made DWARF for the reader's tests -*- C++ -*-===//
//
// Bytes builds big-endian section contents (fixed-width numbers, LEB128,
// strings); FakeImage is an object file that holds nothing but named
// sections, laid out one after another in its own buffer, so a test can
// hand the container exactly the sections it needs. Output helpers capture
// what the console streams write.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_SUPPORT_DEBUGGING_DWARF_DWARFTESTSUPPORT_H
#define VORN_TESTS_SUPPORT_DEBUGGING_DWARF_DWARFTESTSUPPORT_H

#include "vorn/Support/Debugging/DWARF/DebugInfo.h"
#include "vorn/Support/Debugging/DWARF/DwarfConstants.h"
#include "vorn/Support/Debugging/ObjectFile.h"
#include "SectionImage.h"
#include "vorn/Support/OutStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace test {

struct Bytes {
  std::vector<uint8_t> data;

  Bytes &u8(uint64_t v) {
    data.push_back(uint8_t(v));
    return *this;
  }
  Bytes &u16(uint64_t v) { return u8(v >> 8).u8(v); }
  Bytes &u32(uint64_t v) { return u16(v >> 16).u16(v); }
  Bytes &u64(uint64_t v) { return u32(v >> 32).u32(v); }
  Bytes &uleb(uint64_t v) {
    do {
      uint8_t byte = v & 0x7f;
      v >>= 7;
      data.push_back(byte | (v ? 0x80 : 0));
    } while (v);
    return *this;
  }
  Bytes &sleb(int64_t v) {
    for (;;) {
      uint8_t byte = v & 0x7f;
      v >>= 7;
      bool done = (v == 0 && !(byte & 0x40)) || (v == -1 && (byte & 0x40));
      data.push_back(byte | (done ? 0 : 0x80));
      if (done)
        return *this;
    }
  }
  Bytes &str(const std::string &s) {
    data.insert(data.end(), s.begin(), s.end());
    data.push_back(0);
    return *this;
  }
  Bytes &raw(const std::vector<uint8_t> &bytes) {
    data.insert(data.end(), bytes.begin(), bytes.end());
    return *this;
  }
  size_t size() const { return data.size(); }
  /// Overwrites a 4-byte big-endian word at \p at.
  void patch32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
      data[at + i] = uint8_t(v >> (24 - 8 * i));
  }
};

/// An abbreviation declaration: code, tag, children, (attr, form) pairs.
inline Bytes &abbrev(Bytes &b, uint64_t code, uint64_t tag, bool children,
                     std::vector<std::pair<uint64_t, uint64_t>> forms) {
  b.uleb(code).uleb(tag).u8(children ? 1 : 0);
  for (auto &f : forms)
    b.uleb(f.first).uleb(f.second);
  return b.uleb(0).uleb(0);
}

/// A 32-bit unit: header with a placeholder length, then \p body; the
/// length is filled in.
inline Bytes unit32(uint16_t version, uint32_t abbrevOffset,
                    const Bytes &body) {
  Bytes b;
  b.u32(0).u16(version).u32(abbrevOffset).u8(4).raw(body.data);
  b.patch32(0, uint32_t(b.size() - 4));
  return b;
}

/// What \p body writes to the console output stream; an exception from
/// \p body ends the capture and passes on.
inline std::string captureOuts(const std::function<void()> &body) {
  outs().flush();
  testing::internal::CaptureStdout();
  try {
    body();
  } catch (...) {
    outs().flush();
    testing::internal::GetCapturedStdout();
    throw;
  }
  outs().flush();
  return testing::internal::GetCapturedStdout();
}

/// What \p body writes to the console error stream and standard error.
inline std::string captureErrs(const std::function<void()> &body) {
  errs().flush();
  fflush(stderr);
  testing::internal::CaptureStderr();
  try {
    body();
  } catch (...) {
    errs().flush();
    fflush(stderr);
    testing::internal::GetCapturedStderr();
    throw;
  }
  errs().flush();
  fflush(stderr);
  return testing::internal::GetCapturedStderr();
}

// A small unit in the shape compilers write, used by several tests:
//
//   compile_unit "/src/m.c" (C99, low 0x1000, high +0x100, stmt_list 0)
//     base_type "int"                      at unit offset IntOffset
//     structure_type "pt" { x : int; y : int; nested_fn (a subprogram) }
//     subprogram "f" [0x1000, 0x1040), frame base DW_OP_breg30 0
//       formal_parameter "n"   DW_OP_reg8
//       variable "v"           DW_OP_fbreg -20
//       variable "v"           DW_OP_fbreg -24    (the later one wins)
//     namespace
//       subprogram "hidden" [0x1080, 0x1090)
enum SmallCodes : uint64_t {
  A_CU = 1,
  A_Base,
  A_Struct,
  A_Member,
  A_Sub,
  A_Param,
  A_Var,
  A_Namespace,
  A_InnerSub,
};

struct SmallProgram {
  Bytes Abbrev, Info, Str;
  uint64_t IntOffset = 0;
  uint64_t StructOffset = 0;
  uint64_t FunctionOffset = 0;

  SmallProgram() {
    using namespace dwarf;
    abbrev(Abbrev, A_CU, DW_TAG_compile_unit, true,
           {{DW_AT_name, DW_FORM_strp},
            {DW_AT_language, DW_FORM_data1},
            {DW_AT_low_pc, DW_FORM_addr},
            {DW_AT_high_pc, DW_FORM_data4},
            {DW_AT_stmt_list, DW_FORM_sec_offset}});
    abbrev(Abbrev, A_Base, 0x24, false, {{DW_AT_name, DW_FORM_string}});
    abbrev(Abbrev, A_Struct, DW_TAG_structure_type, true,
           {{DW_AT_name, DW_FORM_string}});
    abbrev(Abbrev, A_Member, DW_TAG_member, false,
           {{DW_AT_name, DW_FORM_string}, {DW_AT_type, DW_FORM_ref4}});
    abbrev(Abbrev, A_Sub, DW_TAG_subprogram, true,
           {{DW_AT_name, DW_FORM_string},
            {DW_AT_low_pc, DW_FORM_addr},
            {DW_AT_high_pc, DW_FORM_data4},
            {DW_AT_frame_base, DW_FORM_exprloc}});
    abbrev(Abbrev, A_Param, DW_TAG_formal_parameter, false,
           {{DW_AT_name, DW_FORM_string}, {DW_AT_location, DW_FORM_exprloc}});
    abbrev(Abbrev, A_Var, DW_TAG_variable, false,
           {{DW_AT_name, DW_FORM_string}, {DW_AT_location, DW_FORM_exprloc}});
    abbrev(Abbrev, A_Namespace, 0x39, true, {});
    abbrev(Abbrev, A_InnerSub, DW_TAG_subprogram, false,
           {{DW_AT_name, DW_FORM_string},
            {DW_AT_low_pc, DW_FORM_addr},
            {DW_AT_high_pc, DW_FORM_addr}});
    Abbrev.u8(0);

    Str.str("/src/m.c");
    Bytes body;
    const size_t header = 11;
    body.uleb(A_CU).u32(0).u8(0x0c).u32(0x1000).u32(0x100).u32(0);
    IntOffset = header + body.size();
    body.uleb(A_Base).str("int");
    StructOffset = header + body.size();
    body.uleb(A_Struct).str("pt");
    body.uleb(A_Member).str("x").u32(uint32_t(IntOffset));
    body.uleb(A_Member).str("y").u32(uint32_t(IntOffset));
    body.uleb(A_InnerSub).str("nested_fn").u32(0x10f0).u32(0x10f4);
    body.u8(0);
    FunctionOffset = header + body.size();
    body.uleb(A_Sub).str("f").u32(0x1000).u32(0x40).uleb(2).u8(0x8e).u8(0);
    body.uleb(A_Param).str("n").uleb(1).u8(0x58);
    body.uleb(A_Var).str("v").uleb(2).u8(0x91).sleb(-20);
    body.uleb(A_Var).str("v").uleb(2).u8(0x91).sleb(-24);
    body.u8(0);
    body.uleb(A_Namespace);
    body.uleb(A_InnerSub).str("hidden").u32(0x1080).u32(0x1090);
    body.u8(0);
    body.u8(0);
    Info = unit32(4, 0, body);
  }

  std::vector<std::pair<std::string, std::vector<uint8_t>>> sections() const {
    return {{".debug_abbrev", Abbrev.data},
            {".debug_info", Info.data},
            {".debug_str", Str.data}};
  }
};

} // namespace test
} // namespace vorn

#endif
