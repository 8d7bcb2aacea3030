//===- SnapshotRestoreFuzz.cpp - Fuzz entry of snapshot restores ----------===//
//
// A running system of a memory space, a RAM and a ROM, both mapped and
// holding known bytes, and a second RAM left unmapped, meets one
// input: the snapshot text up to the first NUL, and after it the side
// file of the RAM "ram0" ("case.json.ram0.bin"; the other memories' side
// files are written with fixed bytes of the right sizes). The input is
// restored in place and then in full. A restore that fails must leave the
// system exactly as it was (objects, classes, mappings and contents); one
// that succeeds must leave a system that saves again, each of its memories
// of the size the file gives. A broken rule aborts.
//
// An input whose first line names a board ("leon2" or "e500") is instead
// the snapshot of that whole board, built by its own script with small
// memories and saved once as "board.json" (its side files beside it, where
// the input's names find them): each case starts from that save, restored
// in full, and a failed restore must leave the board's own save of itself
// as it was, every side file included.
//
// Built with libFuzzer (VORN_FUZZ) this file also defines the libFuzzer
// entry; otherwise the corpus replay calls vorn_fuzzSnapshotRestore.
//
//===----------------------------------------------------------------------===//

#include "vorn/Commands.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/MemAccess.h"
#include "vorn/Memory/MemorySpace.h"
#include "vorn/Objsys.h"
#include "vorn/Plugin.h"
#include "vorn/Propval.h"
#include "vorn/Snapshot.h"
#include "vorn/Support/NewObjectSystem.h"

#include "FuzzCheck.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

int vorn_fuzzSnapshotRestore(const uint8_t *data, size_t size);

namespace snapshot_restore_fuzz {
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
  // Another fuzz entry of the same replay may have loaded it already.
  check(vorn_classForName("MemorySpace") || vorn_loadPlugin("Memory") == 0,
        "the memory plug-in loads");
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

std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

/// A whole board: its name (also that of its directory) and its script.
struct Board {
  const char *Name;
  const char *Script;
};

const Board Boards[] = {{"leon2", "leon2.vorn"}, {"e500", "e500.vorn"}};

std::string boardDir(const Board &board) {
  return workDir() + "/" + board.Name;
}

/// The board's own save of itself: the file, then every side file by name.
/// Objects made anew hold other host addresses: \p anew leaves out the
/// pointer-sized properties, which hold them.
std::string boardFingerprint(const Board &board, bool anew) {
  std::string file = boardDir(board) + "/fp.json";
  check(vorn_serialiseJSON(file.c_str()) == 0, "the board saves itself");
  nlohmann::json doc = nlohmann::json::parse(readFile(file));
  if (anew)
    for (auto &entry : doc["objects"].items()) {
      nlohmann::json &props = entry.value()["properties"];
      if (!props.is_object())
        continue;
      for (auto it = props.begin(); it != props.end();) {
        const nlohmann::json &type = (*it)["type"];
        if (type == "uintptr_t" || type == "intptr_t")
          it = props.erase(it);
        else
          ++it;
      }
    }
  std::string out = doc.dump();
  namespace fsys = std::filesystem;
  for (const auto &entry : fsys::directory_iterator(boardDir(board))) {
    std::string name = entry.path().filename().string();
    if (name.compare(0, 8, "fp.json.") == 0)
      out += "\n" + name + "\n" + readFile(entry.path().string());
  }
  return out;
}

/// Builds the board once with its script, then saves it as "board.json";
/// later calls restore that save in full.
void buildBoard(const Board &board) {
  static bool built[sizeof Boards / sizeof Boards[0]];
  size_t index = size_t(&board - Boards);
  std::string base = boardDir(board) + "/board.json";
  if (built[index]) {
    check(vorn_deserialiseJSON(base.c_str()) == 0,
          "the board's own save restores");
    return;
  }
  built[index] = true;
  vorn_objsysClearObjects();
  std::filesystem::create_directories(boardDir(board));
  // The ROM is larger than the LEON2 component makes it by default, as a
  // restore makes it before it takes the saved size.
  vorn_cmdSetVariable("ramsize", "0x10000");
  vorn_cmdSetVariable("romsize", "0x4000");
  std::string script = std::string(VORN_SYSCONFIG_DIR) + "/" + board.Script;
  check(vorn_execCommandFile(script.c_str()) == 0, "the board script runs");
  check(vorn_serialiseJSON(base.c_str()) == 0, "the board saves");
}

/// After a restore that succeeded: every RAM and ROM of the file has the
/// size that the file gives, its two numbers taken whole.
bool memoriesHaveTheirSavedSizes(const std::string &path) {
  using nlohmann::json;
  json doc = json::parse(readFile(path), nullptr, false, false);
  if (!doc.is_object() || !doc["objects"].is_object())
    return true;
  for (auto &entry : doc["objects"].items()) {
    const json &node = entry.value();
    if (!node.is_object())
      continue;
    json cls = node.value("className", json());
    if (cls != "Ram" && cls != "Rom")
      continue;
    const json *data = &node;
    for (const char *key : {"properties", "size", "data"})
      data = data->is_object() && data->contains(key) ? &(*data)[key]
                                                       : nullptr;
    if (!data || !data->is_array() || data->size() != 2 ||
        !(*data)[0].is_number_unsigned() || !(*data)[1].is_number_unsigned())
      continue;
    uint64_t high = (*data)[0].get<uint64_t>();
    uint64_t low = (*data)[1].get<uint64_t>();
    bool whole = high <= 0xffffffffu && low <= 0xffffffffu;
    vorn_Object *obj = vorn_objectForName(entry.key().c_str());
    if (obj && (!whole || vorn_getValueUnsigned(obj, "size", 0) !=
                              (high << 32 | low)))
      return false;
  }
  return true;
}

/// Restores \p path into the system that \p setUp makes, checked as the
/// file comment says.
template <class SetUp, class Fingerprint>
void restoreOnce(const std::string &path, bool inPlace, SetUp setUp,
                 Fingerprint fingerprintOf, const std::string &again) {
  setUp();
  std::string before = fingerprintOf();
  int result = inPlace ? vorn_inlineDeserialiseJSON(path.c_str())
                       : vorn_deserialiseJSON(path.c_str());
  check(result == 0 || result == 1, "a restore answers 0 or 1");
  if (result != 0) {
    check(fingerprintOf() == before, "a failed restore changes nothing");
    return;
  }
  check(memoriesHaveTheirSavedSizes(path),
        "a memory has the size its file gives");
  int saved = vorn_serialiseJSON(again.c_str());
  check(saved == 0 || saved == 1, "a restored system saves");
}

/// The board whose name is the first line of the input, or null.
const Board *boardOf(const char *text, size_t size) {
  for (const Board &board : Boards) {
    size_t length = std::strlen(board.Name);
    if (size > length && std::memcmp(text, board.Name, length) == 0 &&
        text[length] == '\n')
      return &board;
  }
  return nullptr;
}

void restoreIntoBoard(const Board &board, const char *text, size_t size) {
  std::string path = boardDir(board) + "/case.json";
  size_t skip = std::strlen(board.Name) + 1;
  // The board is built before the case is written, into its directory.
  buildBoard(board);
  writeFile(path, text + skip, size - skip);
  for (bool inPlace : {true, false})
    restoreOnce(
        path, inPlace, [&] { buildBoard(board); },
        [&] { return boardFingerprint(board, !inPlace); },
        boardDir(board) + "/again.json");
}

} // namespace
} // namespace snapshot_restore_fuzz

int vorn_fuzzSnapshotRestore(const uint8_t *data, size_t size) {
  using namespace snapshot_restore_fuzz;
  setUpOnce();
  vorn_logSetAdvancedFunc(quiet, nullptr);
  const char *text = reinterpret_cast<const char *>(data);
  const void *nul = std::memchr(data, 0, size);
  size_t textSize = nul ? size_t(static_cast<const uint8_t *>(nul) - data) : size;
  if (const Board *board = boardOf(text, textSize)) {
    restoreIntoBoard(*board, text, textSize);
    vorn_objsysClearObjects();
    vorn_logSetAdvancedFunc(nullptr, nullptr);
    return 0;
  }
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

  for (bool inPlace : {true, false})
    restoreOnce(path, inPlace, build, fingerprint, workDir() + "/again.json");
  vorn_objsysClearObjects();
  vorn_logSetAdvancedFunc(nullptr, nullptr);
  return 0;
}

#ifdef VORN_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return vorn_fuzzSnapshotRestore(data, size);
}
#endif
