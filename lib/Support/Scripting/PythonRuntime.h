//===- PythonRuntime.h - The Python runtime opened at run time -*- C++ -*-===//
//
// Nothing links the Python library: the bridge opens the Python 3 runtime by
// its usual names on the first use of scripting and looks every function it
// calls up by name. The few records passed to the runtime (method and module
// definitions) are declared here with the layout of the runtime's stable
// interface; every other runtime object stays opaque. Without the runtime
// every entry point is null and scripting reports that it was never loaded.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_LIB_SUPPORT_PYTHONRUNTIME_H
#define VORN_LIB_SUPPORT_PYTHONRUNTIME_H

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn {
namespace python {

struct Object; // a runtime object; its type pointer follows the count

using CFunction = Object *(*)(Object *self, Object *args);

struct MethodDef {
  const char *Name;
  CFunction Function;
  int Flags;
  const char *Doc;
};

constexpr int MethVarArgs = 0x0001;
constexpr unsigned long TypeFlagLongSubclass = 1ul << 24;
constexpr int ApiVersion = 1013;
/// The start symbol of a module's text (Py_file_input).
constexpr int FileInput = 257;

struct ModuleDef {
  // The definition's object header and module-state slots, all zero but
  // the count.
  intptr_t RefCount = 1;
  void *Type = nullptr;
  Object *(*Init)() = nullptr;
  intptr_t Index = 0;
  Object *Copy = nullptr;
  const char *Name;
  const char *Doc;
  intptr_t Size = -1;
  MethodDef *Methods;
  void *Slots = nullptr;
  void *Traverse = nullptr;
  void *Clear = nullptr;
  void *Free = nullptr;
};

} // namespace python

/// The opened runtime and its entry points, in the order they are looked
/// up. Python 2 names map to their Python 3 equivalents (string from C
/// string: PyUnicode_FromString; int from long: PyLong_FromLong; int as
/// long: PyLong_AsUnsignedLongMask, which truncates; module creation:
/// PyModule_Create2 entered in sys.modules; the integer check: the type's
/// long-subclass flag).
struct PythonInterpreter {
  using Obj = python::Object;

  Obj *NoneValue = nullptr;
  void *Handle = nullptr;
  void (*Initialize)(int) = nullptr;
  int (*Finalize)() = nullptr;
  int (*RunString)(const char *, void *) = nullptr;
  Obj *(*SysGetObject)(const char *) = nullptr;
  Obj *(*StringFromString)(const char *) = nullptr;
  int (*ListAppend)(Obj *, Obj *) = nullptr;
  int (*ArgParseTuple)(Obj *, const char *, ...) = nullptr;
  Obj *(*TupleNew)(intptr_t) = nullptr;
  int (*TupleSetItem)(Obj *, intptr_t, Obj *) = nullptr;
  void (*IncRef)(Obj *) = nullptr;
  void (*DecRef)(Obj *) = nullptr;
  Obj *(*IntFromLong)(long) = nullptr;
  unsigned long (*IntAsLong)(Obj *) = nullptr;
  Obj *(*FloatFromDouble)(double) = nullptr;
  Obj *(*DictNew)() = nullptr;
  int (*DictSetItemString)(Obj *, const char *, Obj *) = nullptr;
  Obj *(*ObjectCall)(Obj *, Obj *, Obj *) = nullptr;
  void (*ErrClear)() = nullptr;
  int (*DictNext)(Obj *, intptr_t *, Obj **, Obj **) = nullptr;
  Obj *(*ModuleCreate)(python::ModuleDef *, int) = nullptr;
  // Python 3 additions: the module table, printing a pending exception,
  // a type's flags and the runtime's lock.
  Obj *(*ImportGetModuleDict)() = nullptr;
  void (*ErrPrint)() = nullptr;
  unsigned long (*TypeGetFlags)(void *) = nullptr;
  // Holding the runtime's lock: a script that reached the simulator
  // through ctypes has released it.
  int (*GilEnsure)() = nullptr;
  void (*GilRelease)(int) = nullptr;
  // A script's SystemExit is taken apart here rather than by the runtime,
  // which would end the process from inside the call.
  int (*IsInitialized)() = nullptr;
  Obj *(*ImportAddModule)(const char *) = nullptr;
  Obj *(*ModuleGetDict)(Obj *) = nullptr;
  // A script is compiled under its file's name, so that its traceback
  // names the file and its lines.
  Obj *(*CompileString)(const char *, const char *, int) = nullptr;
  Obj *(*EvalCode)(Obj *, Obj *, Obj *) = nullptr;
  int (*ErrExceptionMatches)(Obj *) = nullptr;
  Obj **ExcSystemExit = nullptr;
  void (*ErrFetch)(Obj **, Obj **, Obj **) = nullptr;
  void (*ErrNormalizeException)(Obj **, Obj **, Obj **) = nullptr;
  Obj *(*ObjectGetAttrString)(Obj *, const char *) = nullptr;
  Obj *(*ObjectStr)(Obj *) = nullptr;
  const char *(*UnicodeAsUTF8)(Obj *) = nullptr;
  // ^C while a script runs: the runtime's own signal handlers are not
  // installed, so the simulator's handler asks for the KeyboardInterrupt.
  void (*SetInterrupt)() = nullptr;

  /// Holds the runtime's lock for a scope.
  class Lock {
  public:
    explicit Lock(PythonInterpreter &py) : Py(py), State(py.GilEnsure()) {}
    ~Lock() { Py.GilRelease(State); }
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;

  private:
    PythonInterpreter &Py;
    int State;
  };

  /// While Python code runs: ^C raises KeyboardInterrupt in it and is
  /// also handed to the SIGINT handler it replaced (a run's, or the batch's
  /// that ends vorn with status 130 afterwards).
  class InterruptScope {
  public:
    explicit InterruptScope(PythonInterpreter &py);
    ~InterruptScope();
    InterruptScope(const InterruptScope &) = delete;
    InterruptScope &operator=(const InterruptScope &) = delete;

  private:
    bool Installed = false;
    struct sigaction Previous;
    const struct sigaction *Outer;
  };

  PythonInterpreter();
  ~PythonInterpreter();
  PythonInterpreter(const PythonInterpreter &) = delete;
  PythonInterpreter &operator=(const PythonInterpreter &) = delete;

  bool loaded() const { return RunString != nullptr; }
  /// Loaded and not finalised: the runtime may be called.
  bool alive() const { return loaded() && IsInitialized(); }
  /// True when `value` is a Python integer (bool included).
  bool isInteger(Obj *value) const;
  /// Runs `text` in the main module (taking the runtime's lock), then
  /// flushes Python's standard streams so that its output stays in order
  /// with the simulator's; 0, -1 when the script raised (the traceback is
  /// printed, naming `fileName` and the line), or the status a SystemExit
  /// carried.
  int run(const std::string &text, const std::string &fileName = "<string>");
  /// After a call that raised: the status of a SystemExit (its code: None
  /// is 0, an integer itself, anything else is printed and gives 1), with
  /// the exception cleared; otherwise the traceback is printed and the
  /// result is -1.
  int takeException();
  /// The name of the type of \p value ("?" when it cannot be had).
  std::string typeName(Obj *value);
};

/// The library names tried, in order: VORN_PYTHON_LIBRARY alone when it is
/// set, otherwise the stable-interface library and each Python 3 release,
/// newest first.
std::vector<std::string> pythonLibraryNames();

/// The bridge, created on first use.
PythonInterpreter &pythonRuntime();
/// True when the bridge exists and its runtime may still be called (not at
/// exit, not after the runtime finalised itself).
bool pythonRuntimeAlive();

/// The error logged when scripting is used without the runtime.
extern const char *const PythonNotLoadedMessage;

} // namespace vorn

#endif
