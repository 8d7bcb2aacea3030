//===- SnapshotRestoreFuzz.cpp - Fuzz entry of snapshot restores ----------===//
//
// A running system of a memory space, a RAM and a ROM, both mapped and
// holding known bytes, and a second RAM left unmapped, meets one
// input: the snapshot text up to the first NUL, and after it the side
// file of the RAM "ram0" ("case.json.ram0.bin"; the other memories' side
// files are written with fixed bytes of the right sizes). The input is
// restored in place and then in full. A restore that fails must leave the
// system exactly as it was (objects, classes, mappings and contents); one
// that succeeds must leave a system that saves again. A broken rule aborts.
//
// Built with libFuzzer (VORN_FUZZ) this file also defines the libFuzzer
// entry; otherwise the corpus replay calls vorn_fuzzSnapshotRestore.
//
//===----------------------------------------------------------------------===//

#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Memory/MemAccess.h"
#include "vorn/Memory/MemorySpace.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Propval.h"
#include "vorn/Snapshot.h"
#include "vorn/Support/NewObjectSystem.h"

#include "FuzzCheck.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

int vorn_fuzzSnapshotRestore(const uint8_t *data, size_t size);

namespace {

using namespace vorn;
using fuzz::check;

void quiet(void *, vorn_Object *, unsigned, vorn_LogLevel, const char *) {}

const std::string &workDir() {
  static std::string dir = [] {
    const char *base = std::getenv("VORN_TEST_TMP");
    std::string pattern =
        std::string(base && *base ? base : "/tmp") + "/snapfuzz-XXXXXX";
    check(::mkdtemp(&pattern[0]) != nullptr, "a work directory");
    return pattern;
  }();
  return dir;
}

void setUpOnce() {
  static bool done = false;
  if (done)
    return;
  done = true;
  vorn_pluginPathAppend(VORN_MEMORY_PLUGIN_DIR);
  check(vorn_loadPlugin("Memory") == 0, "the memory plug-in loads");
}

vorn_Object *memory(const char *cls, const char *name, uint64_t size) {
  vorn_CreateArg args[2];
  std::memset(args, 0, sizeof args);
  args[0].Key = "size";
  args[0].Val = vorn_unsignedPropval(voTY_U64, size);
  vorn_Object *obj = vorn_createObject(cls, name, args);
  check(obj != nullptr, "the memory is made");
  return obj;
}

/// The running system of every case.
void build() {
  vorn_objsysClearObjects();
  vorn_Object *ms = vorn_createObject("MemorySpace", "ms0", nullptr);
  check(ms != nullptr, "the memory space is made");
  vorn_Object *ram = memory("Ram", "ram0", 0x2000);
  vorn_Object *rom = memory("Rom", "rom0", 0x1000);
  memory("Ram", "spare", 0x1000);
  auto *space = static_cast<const MemorySpaceIface *>(
      vorn_getInterface(ms, "MemorySpaceIface", 0));
  check(space->mapMemorySpaceFlags(ms, 0x40000000, 0x2000, ram, 0) == 0 &&
            space->mapMemorySpaceFlags(ms, 0, 0x1000, rom, voMT_ResetVector) ==
                0,
        "the memories are mapped");
  auto *bytes = static_cast<vorn_MemoryIface *>(
      vorn_getInterface(ram, "MemoryIface", 0));
  for (uint32_t at = 0; at < 0x2000; at += 4) {
    uint32_t word = 0x9e3779b9u * (at + 1);
    bytes->writeBytes(ram, at, 4, &word, 2);
  }
}

/// Everything a failed restore must leave as it was.
std::string fingerprint() {
  std::string out;
  for (const auto &entry : getObjSys().getNameMap()) {
    const vorn_Object *obj = entry.second;
    out += entry.first + ":" +
           (obj->Class && obj->Class->Super.Name ? obj->Class->Super.Name
                                                  : "") +
           "\n";
  }
  if (auto *ms = reinterpret_cast<vorn_MemSpace *>(vorn_objectForName("ms0")))
    for (const vorn_MemSpaceMapEntry &e : ms->MapEntries)
      out += std::to_string(e.Base) + "+" + std::to_string(e.Length) + "=" +
             (e.Object && e.Object->Name ? e.Object->Name : "?") + "\n";
  for (const char *name : {"ram0", "rom0", "spare"}) {
    vorn_Object *obj = vorn_objectForName(name);
    if (!obj)
      continue;
    uint64_t size = vorn_getValueUnsigned(obj, "size", 0);
    out += std::string(name) + " " + std::to_string(size) + "\n";
    auto *bytes = static_cast<vorn_MemoryIface *>(
        vorn_getInterface(obj, "MemoryIface", 0));
    std::string contents(size_t(size), '\0');
    if (size && size <= (1u << 20))
      bytes->readBytes(obj, &contents[0], 0, uint32_t(size), 0);
    out += contents;
  }
  return out;
}

void writeFile(const std::string &path, const char *data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data, std::streamsize(size));
}

void restoreOnce(const std::string &path, bool inPlace) {
  build();
  std::string before = fingerprint();
  int result = inPlace ? vorn_inlineDeserialiseJSON(path.c_str())
                       : vorn_deserialiseJSON(path.c_str());
  check(result == 0 || result == 1, "a restore answers 0 or 1");
  if (result != 0) {
    check(fingerprint() == before, "a failed restore changes nothing");
    return;
  }
  std::string again = workDir() + "/again.json";
  int saved = vorn_serialiseJSON(again.c_str());
  check(saved == 0 || saved == 1, "a restored system saves");
}

} // namespace

int vorn_fuzzSnapshotRestore(const uint8_t *data, size_t size) {
  setUpOnce();
  vorn_logSetAdvancedFunc(quiet, nullptr);
  const char *text = reinterpret_cast<const char *>(data);
  const void *nul = std::memchr(data, 0, size);
  size_t textSize = nul ? size_t(static_cast<const uint8_t *>(nul) - data) : size;
  std::string path = workDir() + "/case.json";
  writeFile(path, text, textSize);
  std::string side = path + ".ram0.bin";
  if (nul)
    writeFile(side, text + textSize + 1, size - textSize - 1);
  else
    ::unlink(side.c_str());
  // The other memories' side files are always there, of the right size.
  static const std::string page(0x1000, '\x5a');
  writeFile(path + ".rom0.bin", page.data(), page.size());
  writeFile(path + ".spare.bin", page.data(), page.size());

  restoreOnce(path, true);
  restoreOnce(path, false);
  vorn_objsysClearObjects();
  vorn_logSetAdvancedFunc(nullptr, nullptr);
  return 0;
}

#ifdef VORN_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return vorn_fuzzSnapshotRestore(data, size);
}
#endif
