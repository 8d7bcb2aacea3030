//===- FakeGdbCpu.h - A processor adapter of the GDB server's tests -------===//
//
// The fake adapter keeps registers and 64 KiB of memory of its own and logs
// the attribute calls. The unit tests and the packet fuzz entry share it.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_GDBSERVER_FAKEGDBCPU_H
#define VORN_TESTS_GDBSERVER_FAKEGDBCPU_H

#include "vorn/GdbServer/GdbCpu.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorn {
namespace test {

// Stands in for a processor with plain public state, which a test presets or inspects directly.
// Addresses meet two separate limits: translateAddress throws from Mapped upwards, while
// readPhysical and writePhysical return false beyond the end of Memory.
class FakeCpu : public GdbCpu {
public:
  // Mapped starts equal to the memory size; lowering it makes translation fail for addresses that
  // Memory still holds.
  explicit FakeCpu(int Regs = 72, size_t MemoryBytes = 0x10000)
      : GdbCpu(nullptr, {}), Regs(Regs, 0), Memory(MemoryBytes, 0),
        Mapped(MemoryBytes) {}
  bool isBigEndian() const override { return true; }
  int getRegBytes() override { return RegBytes; }
  int getNumRegs() override { return static_cast<int>(Regs.size()); }
  // A register number outside the vector throws std::out_of_range, here and in getReg.
  void setReg(int N, uint64_t Value) override { Regs.at(N) = Value; }
  uint64_t getReg(int N) override { return Regs.at(N); }
  // The server's thread sets it while a test's thread may look.
  uint64_t getPc() override { return __atomic_load_n(&Pc, __ATOMIC_ACQUIRE); }
  bool isAlive() override { return Alive; }
  void wakeUp() override { ++WakeUps; }
  // The release store pairs with the acquire load in getPc: a thread that sees the new value also
  // sees what was written before it.
  void setPc(uint64_t Value) override {
    __atomic_store_n(&Pc, Value, __ATOMIC_RELEASE);
  }
  void reset() override {}
  uint64_t translateAddress(uint64_t Address) override {
    if (Address >= Mapped)
      throw std::invalid_argument("vorn_cpuTranslateAddress failed");
    return Address;
  }
  // The address is translated while the text is built, so a failing translation throws before
  // anything is logged. Attribute 1 on 4 bytes at 0x100 logs "set 1 256 4", in decimal.
  void setMemAttr(uint64_t Address, uint64_t Size,
                  vorn_MemoryAttr Attr) override {
    Attrs.push_back("set " + std::to_string(Attr) + " " +
                    std::to_string(translateAddress(Address)) + " " +
                    std::to_string(Size));
  }
  void clearMemAttr(uint64_t Address, uint64_t Size,
                    vorn_MemoryAttr Attr) override {
    Attrs.push_back("clear " + std::to_string(Attr) + " " +
                    std::to_string(translateAddress(Address)) + " " +
                    std::to_string(Size));
  }
  // The argument is ignored. Preset results are handed out front first, then 0 for good: {5, 7}
  // gives 5, 7, 0.
  int run(double) override {
    ++Runs;
    return RunResults.empty() ? 0 : popResult();
  }
  int step(uint64_t Count) override {
    Steps += Count;
    return 0;
  }

  std::vector<uint64_t> Regs;
  std::vector<uint8_t> Memory;
  /// Addresses below this translate (to themselves).
  uint64_t Mapped;
  std::vector<std::string> Attrs;
  std::vector<int> RunResults;
  int RegBytes = 4;
  uint64_t Pc = 0;
  bool Alive = true;
  int WakeUps = 0;
  int Runs = 0;
  uint64_t Steps = 0;

protected:
  bool readPhysical(uint64_t Pa, uint8_t *Buffer, uint64_t Size) override {
    // A range may end exactly at the end of Memory: with the default size, 4 bytes at 0xfffc pass
    // and 4 at 0xfffd are refused before any byte is copied.
    if (Pa + Size > Memory.size())
      return false;
    std::copy(Memory.begin() + Pa, Memory.begin() + Pa + Size, Buffer);
    return true;
  }
  bool writePhysical(uint64_t Pa, const uint8_t *Data, uint64_t Size) override {
    if (Pa + Size > Memory.size())
      return false;
    std::copy(Data, Data + Size, Memory.begin() + Pa);
    return true;
  }

private:
  int popResult() {
    // RunResults must not be empty here; run checks that first.
    int R = RunResults.front();
    RunResults.erase(RunResults.begin());
    return R;
  }
};

} // namespace test
} // namespace vorn

#endif
