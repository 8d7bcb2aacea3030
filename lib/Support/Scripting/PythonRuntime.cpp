//===- PythonRuntime.cpp - Opening the Python runtime and its start-up ----===//
//
// The bridge is made once, under the singleton lock, on the first use of
// scripting: open the library with immediate binding and global symbols (so
// that extension modules such as ctypes find the runtime), look the entry
// points up, start the runtime, extend the module search list with the
// wrapper directory and the --python-path values, and create the module
// "vornbuiltin". The runtime is started without its own signal handlers so
// that Ctrl-C stays the simulator's; its SIGINT slot is given the handler
// that raises KeyboardInterrupt, which the simulator's handler triggers
// while a script runs.
//
//===----------------------------------------------------------------------===//

#include "PythonRuntime.h"

#include "vorn/Logging.h"
#include "vorn/Support/CommandLine/SupportOptions.h"
#include "vorn/Support/ManagedStatic.h"
#include "vorn/Support/OutStream.h"
#include "vorn/Support/Paths.h"
#include "vorn/Support/Scripting.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace vorn {

const char *const PythonNotLoadedMessage =
    "Attempted to run Python script, but the Python 3 runtime (libpython3) was never "
    "loaded.\n\tPlease make sure that it is in your library load path";

namespace {

python::MethodDef Methods[] = {
    {"addCommand", reinterpret_cast<python::CFunction>(vorn_addPythonCommand),
     python::MethVarArgs, "register python command object"},
    {nullptr, nullptr, 0, nullptr},
};

python::ModuleDef BuiltinModule = [] {
  python::ModuleDef def;
  def.Name = "vornbuiltin";
  def.Doc = "scripting support";
  def.Methods = Methods;
  return def;
}();

ManagedStatic<PythonInterpreter> Bridge;

/// The runtime's interrupt request, and the handler the innermost running
/// script replaced; read by the signal handler.
void (*InterruptRequest)() = nullptr;
std::atomic<const struct sigaction *> ReplacedHandler{nullptr};

void interruptScript(int signal) {
  if (InterruptRequest)
    InterruptRequest();
  const struct sigaction *replaced = ReplacedHandler.load();
  if (replaced && !(replaced->sa_flags & SA_SIGINFO) &&
      replaced->sa_handler != SIG_DFL && replaced->sa_handler != SIG_IGN)
    replaced->sa_handler(signal);
}

template <typename F> bool lookUp(void *handle, const char *name, F &entry) {
  entry = reinterpret_cast<F>(dlsym(handle, name));
  return entry != nullptr;
}

} // namespace

std::vector<std::string> pythonLibraryNames() {
  if (const char *chosen = std::getenv("VORN_PYTHON_LIBRARY"))
    return {chosen};
  std::vector<std::string> names{"libpython3.so"};
  for (int minor = 40; minor >= 6; --minor)
    names.push_back("libpython3." + std::to_string(minor) + ".so.1.0");
  return names;
}

PythonInterpreter::PythonInterpreter() {
  std::string failure;
  for (const std::string &name : pythonLibraryNames()) {
    Handle = dlopen(name.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (Handle)
      break;
    if (failure.empty())
      failure = dlerror();
  }
  if (!Handle) {
    errs() << "python: " << failure << "\n";
    return;
  }
  bool complete = lookUp(Handle, "_Py_NoneStruct", NoneValue) &&
                  lookUp(Handle, "Py_InitializeEx", Initialize) &&
                  lookUp(Handle, "Py_FinalizeEx", Finalize) &&
                  lookUp(Handle, "PyRun_SimpleStringFlags", RunString) &&
                  lookUp(Handle, "PySys_GetObject", SysGetObject) &&
                  lookUp(Handle, "PyUnicode_FromString", StringFromString) &&
                  lookUp(Handle, "PyList_Append", ListAppend) &&
                  lookUp(Handle, "PyArg_ParseTuple", ArgParseTuple) &&
                  lookUp(Handle, "PyTuple_New", TupleNew) &&
                  lookUp(Handle, "PyTuple_SetItem", TupleSetItem) &&
                  lookUp(Handle, "Py_IncRef", IncRef) &&
                  lookUp(Handle, "Py_DecRef", DecRef) &&
                  lookUp(Handle, "PyLong_FromLong", IntFromLong) &&
                  lookUp(Handle, "PyLong_AsUnsignedLongMask", IntAsLong) &&
                  lookUp(Handle, "PyFloat_FromDouble", FloatFromDouble) &&
                  lookUp(Handle, "PyDict_New", DictNew) &&
                  lookUp(Handle, "PyDict_SetItemString", DictSetItemString) &&
                  lookUp(Handle, "PyObject_Call", ObjectCall) &&
                  lookUp(Handle, "PyErr_Clear", ErrClear) &&
                  lookUp(Handle, "PyDict_Next", DictNext) &&
                  lookUp(Handle, "PyModule_Create2", ModuleCreate) &&
                  lookUp(Handle, "PyImport_GetModuleDict", ImportGetModuleDict) &&
                  lookUp(Handle, "PyErr_Print", ErrPrint) &&
                  lookUp(Handle, "PyType_GetFlags", TypeGetFlags) &&
                  lookUp(Handle, "PyGILState_Ensure", GilEnsure) &&
                  lookUp(Handle, "PyGILState_Release", GilRelease) &&
                  lookUp(Handle, "Py_IsInitialized", IsInitialized) &&
                  lookUp(Handle, "PyImport_AddModule", ImportAddModule) &&
                  lookUp(Handle, "PyModule_GetDict", ModuleGetDict) &&
                  lookUp(Handle, "Py_CompileString", CompileString) &&
                  lookUp(Handle, "PyEval_EvalCode", EvalCode) &&
                  lookUp(Handle, "PyErr_ExceptionMatches", ErrExceptionMatches) &&
                  lookUp(Handle, "PyExc_SystemExit", ExcSystemExit) &&
                  lookUp(Handle, "PyErr_Fetch", ErrFetch) &&
                  lookUp(Handle, "PyErr_NormalizeException", ErrNormalizeException) &&
                  lookUp(Handle, "PyObject_GetAttrString", ObjectGetAttrString) &&
                  lookUp(Handle, "PyObject_Str", ObjectStr) &&
                  lookUp(Handle, "PyUnicode_AsUTF8", UnicodeAsUTF8) &&
                  lookUp(Handle, "PyErr_SetInterrupt", SetInterrupt);
  if (!complete) {
    // A runtime without every entry point is not used at all.
    errs() << "python: " << dlerror() << "\n";
    RunString = nullptr;
    return;
  }

  Initialize(0);
  InterruptRequest = SetInterrupt;
  // Python's handler of SIGINT is entered in its table only: the process's
  // disposition stays the simulator's. Off the main thread the runtime
  // refuses, and ^C then only stops what the simulator runs.
  struct sigaction kept;
  sigaction(SIGINT, nullptr, &kept);
  RunString("import signal as _vorn_signal\n"
            "try:\n"
            "    _vorn_signal.signal(_vorn_signal.SIGINT,\n"
            "                        _vorn_signal.default_int_handler)\n"
            "except ValueError:\n"
            "    pass\n"
            "del _vorn_signal\n",
            nullptr);
  sigaction(SIGINT, &kept, nullptr);
  // A script's lines and the simulator's stay in order on a pipe too.
  RunString("import sys as _vorn_sys\n"
            "for _vorn_stream in (_vorn_sys.stdout, _vorn_sys.stderr):\n"
            "    try:\n"
            "        _vorn_stream.reconfigure(line_buffering=True)\n"
            "    except Exception:\n"
            "        pass\n"
            "del _vorn_sys, _vorn_stream\n",
            nullptr);
  Obj *path = SysGetObject("path");
  auto append = [&](const std::string &dir) {
    Obj *text = StringFromString(dir.c_str());
    if (path && text)
      ListAppend(path, text);
    if (text)
      DecRef(text);
  };
  std::string wrappers = os::path::findWrapperDir("Python");
  if (!wrappers.empty())
    append(wrappers);
  for (const std::string &dir : PyPaths)
    append(dir);

  Obj *module = ModuleCreate(&BuiltinModule, python::ApiVersion);
  if (module) {
    DictSetItemString(ImportGetModuleDict(), "vornbuiltin", module);
    DecRef(module);
  } else {
    ErrPrint();
  }
}

PythonInterpreter::~PythonInterpreter() {
  // A runtime that finalised itself is not touched again.
  if (alive()) {
    GilEnsure();
    Finalize();
  }
}

bool PythonInterpreter::isInteger(Obj *value) const {
  // The type pointer follows the reference count in every object.
  void *type = reinterpret_cast<void *const *>(value)[1];
  return (TypeGetFlags(type) & python::TypeFlagLongSubclass) != 0;
}

int PythonInterpreter::takeException() {
  if (!ErrExceptionMatches(*ExcSystemExit)) {
    ErrPrint(); // the traceback, on standard error
    return -1;
  }
  // What the runtime would do with it at top level, but without ending
  // the process: only the status is kept.
  Obj *type = nullptr, *value = nullptr, *trace = nullptr;
  ErrFetch(&type, &value, &trace);
  ErrNormalizeException(&type, &value, &trace);
  Obj *code = value ? ObjectGetAttrString(value, "code") : nullptr;
  int status = 1;
  if (!code) {
    ErrClear();
  } else if (code == NoneValue) {
    status = 0;
  } else if (isInteger(code)) {
    status = int(uint32_t(IntAsLong(code)));
  } else {
    Obj *text = ObjectStr(code);
    const char *utf8 = text ? UnicodeAsUTF8(text) : nullptr;
    if (utf8)
      errs() << utf8 << "\n";
    else
      ErrClear();
    DecRef(text);
  }
  DecRef(code);
  DecRef(type);
  DecRef(value);
  DecRef(trace);
  return status;
}

std::string PythonInterpreter::typeName(Obj *value) {
  Obj *type = ObjectGetAttrString(value, "__class__");
  Obj *name = type ? ObjectGetAttrString(type, "__name__") : nullptr;
  const char *utf8 = name ? UnicodeAsUTF8(name) : nullptr;
  std::string text = utf8 ? utf8 : "?";
  if (!utf8)
    ErrClear();
  DecRef(name);
  DecRef(type);
  return text;
}

int PythonInterpreter::run(const std::string &text,
                           const std::string &fileName) {
  outs().flush();
  errs().flush();
  Lock lock(*this);
  InterruptScope interrupts(*this);
  int result = -1;
  Obj *main = ImportAddModule("__main__");
  Obj *globals = main ? ModuleGetDict(main) : nullptr;
  Obj *code = globals ? CompileString(text.c_str(), fileName.c_str(),
                                      python::FileInput)
                      : nullptr;
  Obj *done = code ? EvalCode(code, globals, globals) : nullptr;
  if (done) {
    DecRef(done);
    result = 0;
  } else if (!globals) {
    ErrPrint();
  } else {
    result = takeException(); // a syntax error or what the script raised
  }
  if (code)
    DecRef(code);
  RunString("import sys as _vorn_sys\n"
            "for _vorn_stream in (_vorn_sys.stdout, _vorn_sys.stderr):\n"
            "    try:\n"
            "        _vorn_stream.flush()\n"
            "    except Exception:\n"
            "        pass\n"
            "del _vorn_sys, _vorn_stream\n",
            nullptr);
  return result;
}

PythonInterpreter::InterruptScope::InterruptScope(PythonInterpreter &py)
    : Outer(ReplacedHandler.load()) {
  if (!py.SetInterrupt)
    return;
  struct sigaction action = {};
  action.sa_handler = interruptScript;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGINT, nullptr, &Previous) != 0)
    return;
  ReplacedHandler = &Previous;
  Installed = sigaction(SIGINT, &action, nullptr) == 0;
  if (!Installed)
    ReplacedHandler = Outer;
}

PythonInterpreter::InterruptScope::~InterruptScope() {
  if (!Installed)
    return;
  sigaction(SIGINT, &Previous, nullptr);
  ReplacedHandler = Outer;
}

PythonInterpreter &pythonRuntime() { return *Bridge; }

bool pythonRuntimeAlive() { return Bridge.isConstructed() && Bridge->alive(); }

} // namespace vorn
