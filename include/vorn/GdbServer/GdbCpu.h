//===- GdbCpu.h - What the GDB server asks of one processor ---------------===//
//
// The packet handlers see a processor only through this adapter: register
// numbering in GDB's order, memory at virtual addresses, break and watch
// attributes, run and step. Processor and memory are reached through their
// interface tables only. Failures throw std::invalid_argument.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_GDBSERVER_GDBCPU_H
#define VORN_GDBSERVER_GDBCPU_H

#include "vorn/Compiler.h"
#include "vorn/CpuAccess.h"
#include "vorn/MemAccess.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

class GdbServer;

/// The tables an adapter works through; filled by lookup or by a test.
struct GdbCpuParts {
  std::string Name;
  void *Cpu = nullptr;
  vorn_CpuIface *CpuIface = nullptr;
  void *MemoryObject = nullptr;
};

class VORN_API GdbCpu {
public:
  GdbCpu(GdbServer *Server, GdbCpuParts Parts);
  virtual ~GdbCpu();

  virtual bool isBigEndian() const = 0;
  virtual int getRegBytes() = 0;
  /// The bytes of register N in the register packets.
  virtual int getRegSize(int N) {
    (void)N;
    return getRegBytes();
  }
  virtual int getNumRegs() = 0;
  virtual int getAllCommandNumRegs() { return getNumRegs(); }
  /// False for a number GDB asks for that the processor has no value for;
  /// GDB shows it as unavailable.
  virtual bool isRegAvailable(int N) {
    (void)N;
    return true;
  }
  virtual void setReg(int N, uint64_t Value) = 0;
  virtual uint64_t getReg(int N) = 0;
  virtual uint64_t getPc();
  virtual bool isAlive();
  virtual void wakeUp();
  virtual void setPc(uint64_t Pc);
  virtual void reset();
  virtual std::vector<uint8_t> getData(uint64_t Address, uint64_t Size,
                                       bool Windows);
  virtual void writeData(uint64_t Address, uint64_t Size,
                         const std::vector<uint8_t> &Data, bool Windows);
  virtual void setMemAttr(uint64_t Address, uint64_t Size,
                          vorn_MemoryAttr Attr);
  virtual void clearMemAttr(uint64_t Address, uint64_t Size,
                            vorn_MemoryAttr Attr);
  virtual int run(double Seconds);
  virtual int step(uint64_t Count);

  /// Virtual to physical by the server's translation mechanism.
  virtual uint64_t translateAddress(uint64_t Address);
  /// 1 for a new hit to report, 0 when it repeats the previous one.
  int handleBreakpoint(uint64_t Steps, uint64_t Address);

  const std::string &name() const { return Name; }
  /// The processor object the adapter works on.
  void *object() const { return Cpu; }

protected:
  /// Sets or clears Attr over a physical range of the memory space; throws
  /// for a range beyond the space or a memory that is not a space.
  void changePhysicalAttr(uint64_t Pa, uint64_t Size, vorn_MemoryAttr Attr,
                          bool Set);
  /// Physical memory; overridden by tests.
  virtual bool readPhysical(uint64_t Pa, uint8_t *Buffer, uint64_t Size);
  virtual bool writePhysical(uint64_t Pa, const uint8_t *Data, uint64_t Size);

  std::string Name;
  GdbServer *Server;
  void *Cpu;
  vorn_CpuIface *CpuIface;
  void *MemoryObject;
  uint64_t LastBreakSteps = ~uint64_t(0);
  uint64_t LastBreakAddress = ~uint64_t(0);
};

/// SPARC V8: 72 registers of 4 bytes (g, o, l, i, f0-f31, y, psr, wim,
/// tbr, pc, npc, fsr, csr) and memory that shows unspilled windows.
class VORN_API GdbCpuSparcV8 : public GdbCpu {
public:
  GdbCpuSparcV8(GdbServer *Server, GdbCpuParts Parts, vorn_SparcIface *Sparc);
  bool isBigEndian() const override { return true; }
  int getRegBytes() override { return 4; }
  int getNumRegs() override { return 72; }
  void setReg(int N, uint64_t Value) override;
  uint64_t getReg(int N) override;
  std::vector<uint8_t> getData(uint64_t Address, uint64_t Size,
                               bool Windows) override;
  void writeData(uint64_t Address, uint64_t Size,
                 const std::vector<uint8_t> &Data, bool Windows) override;
  void setMemAttr(uint64_t Address, uint64_t Size,
                  vorn_MemoryAttr Attr) override;
  void clearMemAttr(uint64_t Address, uint64_t Size,
                    vorn_MemoryAttr Attr) override;

protected:
  /// MMU registers; properties of the processor object.
  virtual uint64_t mmuProperty(const char *Property);
  virtual bool translateWithRoot(uint64_t Address, uint64_t Root,
                                 uint64_t &Physical);

private:
  template <typename Fn> void forEachValidWindow(Fn &&Visit);
  void changeAttr(uint64_t Address, uint64_t Size, vorn_MemoryAttr Attr,
                  bool Set);

  vorn_SparcIface *Sparc;
};

/// PowerPC in the numbering of GDB's powerpc:e500 and powerpc:750. With
/// the SPE (its instruction set "powerpc32/spe"): 75 registers, 70 of them
/// in the g block, the 8-byte accumulator at 73 and SPEFSCR at 74.
/// Classic: r0-r31, f0-f31 of 8 bytes, pc, msr, cr, lr, ctr, xer and fpscr
/// in the g block, then the segment registers and the 750's SPRs up to 142.
class VORN_API GdbCpuPowerPC : public GdbCpu {
public:
  GdbCpuPowerPC(GdbServer *Server, GdbCpuParts Parts,
                vorn_PowerPCIface *PowerPC);
  bool isBigEndian() const override { return true; }
  int getRegBytes() override { return 4; }
  int getRegSize(int N) override;
  int getNumRegs() override { return Classic ? 143 : 75; }
  int getAllCommandNumRegs() override { return Classic ? 71 : 70; }
  bool isRegAvailable(int N) override;
  void setReg(int N, uint64_t Value) override;
  uint64_t getReg(int N) override;

protected:
  /// The SPE accumulator; a property of the processor object.
  virtual uint64_t accumulator();
  virtual void setAccumulator(uint64_t Value);

private:
  vorn_PowerPCIface *PowerPC;
  bool Classic;
};

} // namespace vorn

#endif
