//===- DebuggingManager.cpp - The process-wide registry of contexts -------===//
//
// The manager is a ManagedStatic: made on first use under the singleton
// lock, and destroyed with every context it holds when the support library
// is unloaded at exit. Current never names a context that is gone: it is
// cleared before a current context is replaced or disposed of.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/Debugging/DebuggingManager.h"

#include "vorn/Support/ManagedStatic.h"

#include <utility>

namespace vorn {
namespace debugging {

namespace {
ManagedStatic<Manager> TheManager;
} // namespace

Manager::~Manager() {
  Current = nullptr;
  Contexts.clear();
}

Manager *Manager::getDebuggingManager() { return &*TheManager; }

void Manager::createCtxt(const char *file, void *mem, bool makeCurrent) {
  // Built first: a failure leaves the manager as it was.
  auto context = std::make_unique<Ctxt>(file, mem, false);
  Manager &manager = *getDebuggingManager();
  std::unique_ptr<Ctxt> &slot = manager.Contexts[file];
  if (slot && manager.Current == slot.get())
    manager.Current = nullptr;
  slot = std::move(context);
  if (makeCurrent)
    manager.Current = slot.get();
}

void Manager::createNewDwarfCtxt(const char *file, void *mem,
                                 bool makeCurrent) {
  createCtxt(file, mem, makeCurrent);
}

void Manager::createNewSymtabCtxt(const char *file, void *mem,
                                  bool makeCurrent) {
  createCtxt(file, mem, makeCurrent);
}

void Manager::disposeCtxt(const char *name) {
  if (!name)
    return;
  Manager &manager = *getDebuggingManager();
  auto it = manager.Contexts.find(name);
  if (it == manager.Contexts.end())
    return;
  if (manager.Current == it->second.get())
    manager.Current = nullptr;
  manager.Contexts.erase(it);
}

Ctxt *Manager::getCtxt(const char *name) {
  if (!name)
    return nullptr;
  Manager &manager = *getDebuggingManager();
  auto it = manager.Contexts.find(name);
  return it == manager.Contexts.end() ? nullptr : it->second.get();
}

} // namespace debugging
} // namespace vorn
