//===- DebuggingManager.h - The process-wide registry of contexts -*- C++ -*-===//
//
// One manager per process keeps the debugging contexts by image file name
// (the path exactly as given), at most one current context, and the switch
// that lets watchpoint hits resume while no context is current. The memory
// plug-in reads the fields directly, so their order is part of the plug-in
// interface.
//
// Nothing here is locked but the manager's creation: contexts are made,
// replaced and disposed of by commands on the command thread, while the
// memory models read Current and AutoResumeEnabled from the simulation.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_SUPPORT_DEBUGGING_DEBUGGINGMANAGER_H
#define VORN_SUPPORT_DEBUGGING_DEBUGGINGMANAGER_H

#include "vorn/Compiler.h"
#include "vorn/MemTransaction.h"
#include "vorn/Support/Debugging/DebuggingContext.h"

#include <map>
#include <memory>
#include <string>

namespace vorn {
namespace debugging {

class VORN_API Manager {
public:
  Manager() = default;
  ~Manager();

  Manager(const Manager &) = delete;
  Manager &operator=(const Manager &) = delete;

  /// The process-wide manager, made on first use.
  static Manager *getDebuggingManager();

  /// Reads \p file for the memory space \p mem into a new context stored
  /// under the name \p file, replacing (and destroying) one of that name.
  /// Throws what the context's construction throws; nothing changes then.
  static void createNewDwarfCtxt(const char *file, void *mem,
                                 bool makeCurrent);
  /// The same: whether DWARF queries answer depends on the image only.
  static void createNewSymtabCtxt(const char *file, void *mem,
                                  bool makeCurrent);
  /// Removes and destroys the context \p name; an unknown name is ignored.
  static void disposeCtxt(const char *name);
  /// The context stored under \p name, or null.
  static Ctxt *getCtxt(const char *name);

  /// The watchpoint hits of the memory models' break handler, defined with
  /// that handler: the current context's break manager answers; without a
  /// current context the answer is 1 (resume, after an info log) when
  /// AutoResumeEnabled is set and 0 otherwise.
  static int notifyWatchRHit(void *cpu, vorn_MemTransaction *mt);
  static int notifyWatchWHit(void *cpu, vorn_MemTransaction *mt);

  /// Lets read and write watchpoint hits resume while no context is current.
  bool AutoResumeEnabled = false;
  std::map<std::string, std::unique_ptr<Ctxt>> Contexts;
  /// A context in Contexts, or null.
  Ctxt *Current = nullptr;

private:
  static void createCtxt(const char *file, void *mem, bool makeCurrent);
};

} // namespace debugging
} // namespace vorn

#endif
