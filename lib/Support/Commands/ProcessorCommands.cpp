//===- ProcessorCommands.cpp - Registers, reset, PC, traps and time -------===//
//
// The global commands that act on one processor or machine outside a run:
// "cpu-set-reg" (set-reg), "cpu-show-regs" (regs), "cpu-reset" (reset),
// "machine-reset", "cpu-set-pc", "cpu-raise-trap" (raise-trap) and
// "object-time" (time). Each looks the interface up on the object, calls
// one or two of its operations and turns a missing interface into a
// message on the error stream.
//
// A processor class may leave operations of its table null; a command that
// needs one reports it rather than calling through a null pointer.
//
//===----------------------------------------------------------------------===//

#include "ProcessorCommandSupport.h"

#include "vorn/Clock.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/OutStream.h"

#include <cmath>

namespace vorn {
namespace cpucmd {

int missingOperation(vorn_Object *obj, const char *what) {
  errs() << "'" << objectName(obj) << "' does not implement " << what
         << "\n";
  return 1;
}

} // namespace cpucmd
} // namespace vorn

using namespace vorn;
using namespace vorn::cpucmd;

namespace {

/// The processor named by option "cpu", or null after the message.
const vorn_CpuIface *cpuOption(const Named &named, vorn_Object *&cpu) {
  cpu = objectArg(named, "cpu");
  const vorn_CpuIface *iface = cpuIfaceOf(cpu);
  if (!iface)
    errs() << "object does not conform to CpuIface: '" << objectName(cpu)
           << "'\n";
  return iface;
}

/// A processor operation that takes one integer after the processor.
template <class Arg> using IntOperation = void (*)(void *, Arg);

/// The body of a command that hands its integer option \p name (0 when
/// absent) to one operation of the processor; \p what names the operation
/// when the processor's table leaves it null.
template <class Arg>
int callWithInt(const Named &named, IntOperation<Arg> vorn_CpuIface::*operation,
                const char *what, const char *name) {
  vorn_Object *cpu;
  const vorn_CpuIface *iface = cpuOption(named, cpu);
  if (!iface)
    return 1;
  if (!(iface->*operation))
    return missingOperation(cpu, what);
  int64_t value = 0;
  intArg(named, name, value);
  (iface->*operation)(cpu, static_cast<Arg>(value));
  return 0;
}

/// One processor's time line: name, seconds and cycles. \p freq is the
/// divisor already in the form the caller wants.
void printTimeLine(vorn_Object *obj, uint64_t cycles, double freq) {
  outs() << objectName(obj) << ": time = " << double(cycles) / freq << " s, "
         << static_cast<unsigned long long>(cycles) << " cycles\n";
}

/// The time line of a processor; false when its table lacks the counters.
bool printCpuTime(vorn_Object *obj, const vorn_CpuIface &cpu) {
  if (!cpu.getCycles || !cpu.getFreq)
    return false;
  printTimeLine(obj, static_cast<uint64_t>(cpu.getCycles(obj)),
                double(cpu.getFreq(obj)));
  return true;
}

cl::Command set_reg(
    "cpu-set-reg",
    {cl::Option("cpu", voCOK_Obj, true, "Processor.", "DEFAULT_CPU", false),
     cl::Option("reg", voCOK_String, true, "Register name.", "", false),
     cl::Option("value", voCOK_Int, true, "Value to set.", "", false)},
    [](cl::Interpreter *, const Named &named, const Positional &) {
      vorn_Object *cpu;
      const vorn_CpuIface *iface = cpuOption(named, cpu);
      if (!iface)
        return 1;
      if (!iface->getRegId || !iface->setGpr)
        return missingOperation(cpu, "register access");
      const vorn_CmdArg *reg = findArg(named, "reg", voCOK_String);
      int64_t value = 0;
      intArg(named, "value", value);
      int id = reg && reg->String ? iface->getRegId(cpu, reg->String) : -1;
      if (id < 0) {
        errs() << "invalid register\n";
        return -1;
      }
      iface->setGpr(cpu, id, static_cast<uint64_t>(value));
      return 0;
    },
    "set register", {"set-reg"}, {});

cl::Command show_regs(
    "cpu-show-regs",
    {cl::Option("cpu", voCOK_Obj, true, "Processor.", "DEFAULT_CPU", false),
     cl::Option("decimal", voCOK_Int, false, "Print in decimal", "", false)},
    [](cl::Interpreter *, const Named &named, const Positional &) {
      vorn_Object *cpu;
      const vorn_CpuIface *iface = cpuOption(named, cpu);
      if (!iface)
        return 1;
      if (!iface->getRegName || !iface->getGpr)
        return missingOperation(cpu, "register access");
      // Only the presence of "decimal" counts, whatever its value.
      bool decimal = named.count("decimal") != 0;
      OutStream &os = outs();
      for (int n = 0; n < 32; ++n) {
        const char *name = iface->getRegName(cpu, n);
        if (!name)
          continue;
        os.width = 3;
        os << name << " = ";
        uint64_t value = iface->getGpr(cpu, static_cast<unsigned>(n));
        if (decimal) {
          os.width = 10;
        } else {
          os.base = OutStream::Hexadecimal;
          os.width = 8;
          os.fill = '0';
        }
        os << static_cast<unsigned long long>(value) << "\n";
      }
      return 0;
    },
    "Pretty print registers.", {"regs"}, {});

cl::Command CpuReset(
    "cpu-reset",
    {cl::Option("cpu", voCOK_Obj, true, "Processor.", "DEFAULT_CPU", false),
     cl::Option("warm", voCOK_Int, false, "Set to 1 for warm reset.", "",
                false)},
    [](cl::Interpreter *, const Named &named, const Positional &) {
      return callWithInt(named, &vorn_CpuIface::reset, "reset", "warm");
    },
    "Resets the given CPU", {"reset"}, {});

cl::Command MachineReset(
    "machine-reset",
    {cl::Option("machine", voCOK_Obj, true, "Machine to reset.",
                "DEFAULT_MACHINE", false),
     cl::Option("warm", voCOK_Int, false, "Warm or cold reset", "", false)},
    [](cl::Interpreter *, const Named &named, const Positional &) {
      vorn_Object *machine = objectArg(named, "machine");
      const vorn_MachineIface *iface = machineIfaceOf(machine);
      if (!iface) {
        errs() << "object does not conform to MachineIface: '"
               << objectName(machine) << "'\n";
        return 1;
      }
      if (!iface->reset)
        return missingOperation(machine, "reset");
      int64_t warm = 0;
      intArg(named, "warm", warm);
      iface->reset(machine, static_cast<int>(warm));
      return 0;
    },
    "Resets the given machine", {}, {});

cl::Command ObjecTimeCommand(
    "object-time",
    {cl::Option("obj", voCOK_Obj, true, "Object to get time from.",
                "DEFAULT_RUNNABLE", false)},
    [](cl::Interpreter *, const Named &named, const Positional &) {
      vorn_Object *obj = objectArg(named, "obj");
      const vorn_CpuIface *cpu = cpuIfaceOf(obj);
      const vorn_MachineIface *machine = machineIfaceOf(obj);
      if (cpu && machine) {
        errs() << "object cannot support both CpuIface and MachineIface\n";
        return 1;
      }
      if (cpu)
        return printCpuTime(obj, *cpu) ? 0 : missingOperation(obj, "time");
      if (machine) {
        if (!machine->getTime || !machine->getCpu)
          return missingOperation(obj, "time");
        outs() << objectName(obj) << ": time = "
               << double(machine->getTime(obj)) / 1e9 << " s\n";
        for (unsigned idx = 0;; ++idx) {
          vorn_CpuRef ref = machine->getCpu(obj, idx);
          if (!ref.Obj || !ref.Iface)
            break;
          if (!printCpuTime(ref.Obj, *ref.Iface))
            return missingOperation(ref.Obj, "time");
        }
        return 0;
      }
      auto *clock =
          obj ? static_cast<const vorn_ClockIface *>(
                    vorn_getInterface(obj, "ClockIface", 0))
              : nullptr;
      if (clock) {
        if (!clock->getCycles || !clock->getFreq)
          return missingOperation(obj, "time");
        printTimeLine(obj, clock->getCycles(obj),
                      std::trunc(clock->getFreq(obj)));
      }
      return 0;
    },
    "Get the simualted time for a machine or cpu", {"time"}, {});

cl::Command CpuSetPcCommand(
    "cpu-set-pc",
    {cl::Option("cpu", voCOK_Obj, true,
                "Processor to set program counter in.", "DEFAULT_CPU", false),
     cl::Option("pc", voCOK_Int, true, "The new PC value.", "", false)},
    [](cl::Interpreter *, const Named &named, const Positional &) {
      return callWithInt(named, &vorn_CpuIface::setPc, "setPc", "pc");
    },
    "Set the program counter (and Next-PC)", {}, {});

cl::Command RaiseTrapCmd(
    "cpu-raise-trap",
    {cl::Option("cpu", voCOK_Obj, true, "Processor.", "DEFAULT_CPU", false),
     cl::Option("trap", voCOK_Int, true, "Trap number.", "", false)},
    [](cl::Interpreter *, const Named &named, const Positional &) {
      return callWithInt(named, &vorn_CpuIface::raiseTrapNoJmp,
                         "raiseTrapNoJmp", "trap");
    },
    "Raise trap as if triggered by current instruction", {"raise-trap"}, {});

} // namespace
