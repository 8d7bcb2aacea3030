//===- SpiRom.cpp - The SPI ROM the boot sequencer can boot from ----------===//
//
// "P2020TestSpiRom" offers "vorn::SpiRomIface": its contents are the file
// named by its "file" property, read whole when the property is written.
// The board script makes one for its spirom option and connects it to the
// boot sequencer's bootRom; the class keeps the name that scripts use.
//
//===----------------------------------------------------------------------===//

#include "P2020Device.h"
#include "SpiRomIface.h"

#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vorn {
namespace p2020 {
namespace spirom {
namespace {

struct SpiRom {
  vorn_Object Super;
  std::string File;
  std::vector<uint8_t> Data;
};

SpiRom *rom(void *Obj) { return static_cast<SpiRom *>(Obj); }

void writeFile(void *Obj, vorn_Propval V, int) {
  SpiRom *r = rom(Obj);
  r->File = V.Typ == voTY_String && V.String ? V.String : "";
  r->Data.clear();
  std::ifstream in(r->File, std::ios::binary);
  if (!in) {
    vorn_logConfigError(Obj, "cannot open '%s'", r->File.c_str());
    return;
  }
  r->Data.assign(std::istreambuf_iterator<char>(in),
                 std::istreambuf_iterator<char>());
}
vorn_Propval readFile(void *Obj, int) {
  vorn_Propval v = {};
  v.Typ = voTY_String;
  v.String = rom(Obj)->File.c_str();
  return v;
}

void romData(void *Obj, int, uint64_t *Size, const uint8_t **Data) {
  SpiRom *r = rom(Obj);
  *Size = r->Data.size();
  *Data = r->Data.empty() ? nullptr : r->Data.data();
}

vorn::SpiRomIface RomIface = {romData};

} // namespace

void init() {
  vorn_Class *romClass = vorn_registerClass(
      "P2020TestSpiRom",
      [](const char *, int32_t, const vorn_CreateArg *) -> vorn_Object * {
        return &(new SpiRom())->Super;
      },
      [](void *Obj) { delete rom(Obj); });
  if (!romClass)
    return;
  vorn_addPseudoProperty(romClass, "file", voTY_String, 1, writeFile, readFile,
                         writeFile, readFile, "Image file the ROM holds");
  vorn_addInterface(romClass, "SpiRomIface", "vorn::SpiRomIface", &RomIface, 0,
                    "ROM contents");
}

} // namespace spirom
} // namespace p2020
} // namespace vorn
