//===- SparcClassTestSupport.h - Processors a class test makes --*- C++ -*-===//
//
// The tests of one processor class make its objects through the object
// system: a fixture that registers the class, makes processors with create
// arguments and disposes of them after the test; the values those
// arguments take; and reads and writes of the system registers (ASI 2).
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_TARGET_SPARC_SPARCCLASSTESTSUPPORT_H
#define VORN_TESTS_TARGET_SPARC_SPARCCLASSTESTSUPPORT_H

#include "Target/Sparc/SparcCpu.h"

#include "vorn/MemTransaction.h"
#include "vorn/Objsys.h"
#include "vorn/Propval.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {
namespace sparctest {

inline vorn_Propval text(const char *s) {
  vorn_Propval v{};
  v.Typ = voTY_String;
  v.String = s;
  return v;
}
inline vorn_Propval real(double d) {
  return vorn_floatingPointPropval(voTY_Double, d);
}
inline vorn_Propval integer(int64_t n) {
  return vorn_signedPropval(voTY_I64, n);
}
inline vorn_Propval natural(uint64_t n) {
  return vorn_unsignedPropval(voTY_U64, n);
}

/// A system-register read at \p pa through the processor's ASI 2 handler;
/// bits the handler leaves alone read as those of a poisoned value.
inline uint32_t asiRead(cpu_t *cpu, uint64_t pa) {
  vorn_MemTransaction mt{};
  mt.Pa = pa;
  mt.Value = 0xdeadbeefcafef00dull;
  cpu->asi_handler[0][2](cpu, &mt);
  return uint32_t(mt.Value);
}

inline void asiWrite(cpu_t *cpu, uint64_t pa, uint32_t v) {
  vorn_MemTransaction mt{};
  mt.Pa = pa;
  mt.Value = v;
  cpu->asi_handler[1][2](cpu, &mt);
}

/// A system register: what it reads, and what it reads after a write.
struct SystemRegisterCase {
  uint64_t Addr;
  uint32_t Before, Write, After;
};

/// Reads, writes and reads again each case's address through ASI 2.
template <typename Cases>
void expectSystemRegisters(cpu_t *cpu, const Cases &cases) {
  for (const SystemRegisterCase &c : cases) {
    SCOPED_TRACE(c.Addr);
    EXPECT_EQ(asiRead(cpu, c.Addr), c.Before);
    asiWrite(cpu, c.Addr, c.Write);
    EXPECT_EQ(asiRead(cpu, c.Addr), c.After);
  }
}

/// Makes processors of the class \p className, which \p registerOnce
/// registers the first time it is called, named "<prefix>_<n>"; they are
/// disposed of after the test.
class ProcessorClassTest : public ::testing::Test {
protected:
  ProcessorClassTest(vorn_Class *(*registerOnce)(), const char *className,
                     const char *prefix)
      : RegisterOnce(registerOnce), ClassName(className), Prefix(prefix) {}

  void SetUp() override { ASSERT_NE(RegisterOnce(), nullptr); }
  void TearDown() override {
    for (vorn_Object *o : Made)
      vorn_disposeObject(o);
  }

  cpu_t *make(std::vector<vorn_CreateArg> args = {}) {
    args.push_back({nullptr, {}});
    std::string name = Prefix + "_" + std::to_string(Made.size());
    vorn_Object *o = vorn_createObject(ClassName, name.c_str(), args.data());
    EXPECT_NE(o, nullptr);
    Made.push_back(o);
    return sparc::sparcCpu(o);
  }

  vorn_Class *(*const RegisterOnce)();
  const char *const ClassName;
  const std::string Prefix;
  std::vector<vorn_Object *> Made;
};

} // namespace sparctest
} // namespace vorn

#endif
