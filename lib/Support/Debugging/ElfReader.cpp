//===- ElfReader.cpp - 32-bit ELF images as object files ------------------===//
//
// The reader decodes the ELF header, the program and section headers and the
// symbol entries into host-order copies, checking each table against the
// file before it touches it: images come from users and build systems, and a
// truncated download or a stray file must be refused, never read past its
// end. The bytes of the file are left as they are.
//
// The same file holds the table of machine names behind the target string
// and the "experimental-elf-load" command, which builds an object file from
// a file and throws it away again to show whether the reader accepts it.
//
//===----------------------------------------------------------------------===//

#include "vorn/Support/Debugging/ElfReader.h"

#include "vorn/CmdError.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/Debugging/DWARF/DebugInfo.h"
#include "vorn/Support/OutStream.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <stdexcept>

namespace vorn {

namespace {

struct EmString {
  uint16_t Machine;
  const char *Name;
};

// The machine numbers of the System V ABI's e_machine list, sorted. Where
// the list gives one number two machines, the first is kept.
const EmString EmStrings[] = {
    {0, "No machine"},
    {1, "AT&T WE 32100"},
    {2, "SPARC"},
    {3, "Intel 80386"},
    {4, "Motorola 68000"},
    {5, "Motorola 88000"},
    {6, "Intel MCU"},
    {7, "Intel 80860"},
    {8, "MIPS R3000"},
    {9, "IBM System/370"},
    {10, "MIPS R3000 little-endian"},
    {15, "HPPA"},
    {17, "Fujitsu VPP500"},
    {18, "SPARC32+"},
    {19, "Intel 80960"},
    {20, "PowerPC"},
    {21, "PowerPC64"},
    {22, "IBM S390"},
    {23, "IBM SPU/SPC"},
    {36, "NEC V800 series"},
    {37, "Fujitsu FR20"},
    {38, "TRW RH-32"},
    {39, "Motorola RCE"},
    {40, "ARM"},
    {41, "Digital Alpha"},
    {42, "Hitachi SH"},
    {43, "SPARCv9"},
    {44, "Siemens Tricore"},
    {45, "Argonaut RISC Core"},
    {46, "Hitachi H8/300"},
    {47, "Hitachi H8/300H"},
    {48, "Hitachi H8S"},
    {49, "Hitachi H8/500"},
    {50, "Intel Merced"},
    {51, "Stanford MIPS-X"},
    {52, "Motorola Coldfire"},
    {53, "Motorola M68HC12"},
    {54, "Fujitsu MMA Multimedia Accelerator"},
    {55, "Siemens PCP"},
    {56, "Sony nCPU"},
    {57, "Denso NDR1 microprocessor"},
    {58, "Motorola Start*Core processor"},
    {59, "Toyota ME16 processor"},
    {60, "STMicroelectronic ST100 processor"},
    {61, "Advanced Logic TinyJ"},
    {62, "AMD x86-64"},
    {63, "Sony DSP Processor"},
    {64, "Digital PDP-10"},
    {65, "Digital PDP-11"},
    {66, "Siemens FX66 microcontroller"},
    {67, "STMicroelectronics ST9+ 8/16 mc"},
    {68, "STmicroelectronics ST7 8 bit mc"},
    {69, "Motorola MC68HC16 microcontroller"},
    {70, "Motorola MC68HC11 microcontroller"},
    {71, "Motorola MC68HC08 microcontroller"},
    {72, "Motorola MC68HC05 microcontroller"},
    {73, "Silicon Graphics SVx"},
    {74, "STMicroelectronics ST19 8 bit mc"},
    {75, "Digital VAX"},
    {76, "Axis Communications 32-bit emb.proc"},
    {77, "Infineon Technologies 32-bit emb.proc"},
    {78, "Element 14 64-bit DSP Processor"},
    {79, "LSI Logic 16-bit DSP Processor"},
    {80, "Donald Knuth's educational 64-bit proc"},
    {81, "Harvard machine-independent"},
    {82, "SiTera Prism"},
    {83, "Atmel AVR 8-bit microcontroller"},
    {84, "Fujitsu FR30"},
    {85, "Mitsubishi D10V"},
    {86, "Mitsubishi D30V"},
    {87, "NEC v850"},
    {88, "Mitsubishi M32R"},
    {89, "Matsushita MN10300"},
    {90, "Matsushita MN10200"},
    {91, "picoJava"},
    {92, "OpenRISC 32-bit embedded processor"},
    {93, "ARC International ARCompact"},
    {94, "Tensilica Xtensa Architecture"},
    {95, "Alphamosaic VideoCore"},
    {96, "Thompson Multimedia General Purpose Proc"},
    {97, "National Semi. 32000"},
    {98, "Tenor Network TPC"},
    {99, "Trebia SNP 1000"},
    {100, "STMicroelectronics ST200"},
    {101, "Ubicom IP2xxx"},
    {102, "MAX processor"},
    {103, "National Semi. CompactRISC"},
    {104, "Fujitsu F2MC16"},
    {105, "Texas Instruments msp430"},
    {106, "Analog Devices Blackfin DSP"},
    {107, "Seiko Epson S1C33 family"},
    {108, "Sharp embedded microprocessor"},
    {109, "Arca RISC"},
    {110, "PKU-Unity & MPRC Peking Uni. mc series"},
    {111, "eXcess configurable cpu"},
    {112, "Icera Semi. Deep Execution Processor"},
    {113, "Altera Nios II"},
    {114, "National Semi. CompactRISC CRX"},
    {115, "Motorola XGATE"},
    {116, "Infineon C16x/XC16x"},
    {117, "Renesas M16C"},
    {118, "Microchip Technology dsPIC30F"},
    {119, "Freescale Communication Engine RISC"},
    {120, "Renesas M32C"},
    {131, "Altium TSK3000"},
    {132, "Freescale RS08"},
    {133, "Analog Devices SHARC family"},
    {134, "Cyan Technology eCOG2"},
    {135, "Sunplus S+core7 RISC"},
    {136, "New Japan Radio (NJR) 24-bit DSP"},
    {137, "Broadcom VideoCore III"},
    {138, "RISC for Lattice FPGA"},
    {139, "Seiko Epson C17"},
    {140, "Texas Instruments TMS320C6000 DSP"},
    {141, "Texas Instruments TMS320C2000 DSP"},
    {142, "Texas Instruments TMS320C55x DSP"},
    {143, "Texas Instruments App. Specific RISC"},
    {144, "Texas Instruments Prog. Realtime Unit"},
    {160, "STMicroelectronics 64bit VLIW DSP"},
    {161, "Cypress M8C"},
    {162, "Renesas R32C"},
    {163, "NXP Semi. TriMedia"},
    {164, "QUALCOMM DSP6"},
    {165, "Intel 8051 and variants"},
    {166, "STMicroelectronics STxP7x"},
    {167, "Andes Tech. compact code emb. RISC"},
    {168, "Cyan Technology eCOG1X"},
    {169, "Dallas Semi. MAXQ30 mc"},
    {170, "New Japan Radio (NJR) 16-bit DSP"},
    {171, "M2000 Reconfigurable RISC"},
    {172, "Cray NV2 vector architecture"},
    {173, "Renesas RX"},
    {174, "Imagination Tech. META"},
    {175, "MCST Elbrus"},
    {176, "Cyan Technology eCOG16"},
    {177, "National Semi. CompactRISC CR16"},
    {178, "Freescale Extended Time Processing Unit"},
    {179, "Infineon Tech. SLE9X"},
    {180, "Intel L10M"},
    {181, "Intel K10M"},
    {183, "AArch64"},
    {185, "Atmel AVR32"},
    {186, "STMicroelectronics STM8"},
    {187, "Tilera TILE64"},
    {188, "Tilera TILEPro"},
    {189, "Xilinx MicroBlaze"},
    {190, "NVIDIA CUDA"},
    {191, "Tilera TILE-Gx"},
    {192, "CloudShield"},
    {193, "KIPO-KAIST Core-A 1st gen"},
    {194, "KIPO-KAIST Core-A 2nd gen"},
    {195, "Synopsys ARCv2 ISA"},
    {196, "Open8 RISC"},
    {197, "Renesas RL78"},
    {198, "Broadcom VideoCore V"},
    {199, "Renesas 78KOR"},
    {200, "Freescale 56800EX DSC"},
    {201, "Beyond BA1"},
    {202, "Beyond BA2"},
    {203, "XMOS xCORE"},
    {204, "Microchip 8-bit PIC(r)"},
    {205, "Intel Graphics Technology"},
    {206, "Reserved (Intel)"},
    {207, "Reserved (Intel)"},
    {208, "Reserved (Intel)"},
    {209, "Reserved (Intel)"},
    {210, "KM211 KM32"},
    {211, "KM211 KMX32"},
    {212, "KM211 KMX16"},
    {213, "KM211 KMX8"},
    {214, "KM211 KVARC"},
    {215, "Paneve CDP"},
    {216, "Cognitive Smart Memory Processor"},
    {217, "Bluechip CoolEngine"},
    {218, "Nanoradio Optimized RISC"},
    {219, "CSR Kalimba"},
    {220, "Zilog Z80"},
    {221, "Controls and Data Services VISIUMcore"},
    {222, "FTDI Chip FT32"},
    {223, "Moxie processor"},
    {224, "AMD GPU"},
    {243, "RISC-V"},
};

constexpr size_t ElfHeaderSize = 52;
constexpr size_t ProgramHeaderSize = 32;
constexpr size_t SectionHeaderSize = 40;
constexpr size_t SymbolEntrySize = 16;

constexpr uint32_t SHT_SYMTAB = 2;
constexpr uint32_t SHT_NOBITS = 8;
constexpr unsigned STT_OBJECT = 1;
constexpr unsigned STT_FUNC = 2;
constexpr unsigned STT_FILE = 4;
constexpr unsigned STB_LOCAL = 0;
constexpr unsigned STB_GLOBAL = 1;
constexpr unsigned STB_WEAK = 2;

/// Reads the multi-byte fields of an image in its declared byte order; an
/// image that declares none is read in host order.
class FieldReader {
public:
  explicit FieldReader(uint32_t byteOrder) {
    bool hostBig = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;
    Swap = (byteOrder == ObjectFile::EndianBig && !hostBig) ||
           (byteOrder == ObjectFile::EndianLittle && hostBig);
  }

  uint16_t u16(const unsigned char *p) const {
    uint16_t value;
    std::memcpy(&value, p, sizeof(value));
    return Swap ? __builtin_bswap16(value) : value;
  }
  uint32_t u32(const unsigned char *p) const {
    uint32_t value;
    std::memcpy(&value, p, sizeof(value));
    return Swap ? __builtin_bswap32(value) : value;
  }

private:
  bool Swap;
};

/// A string table whose entries are only handed out when their terminating
/// NUL lies inside the table.
class StringTable {
public:
  StringTable() = default;
  StringTable(const unsigned char *data, size_t size)
      : Data(reinterpret_cast<const char *>(data)) {
    if (const void *last = size ? ::memrchr(Data, '\0', size) : nullptr)
      Terminated = size_t(static_cast<const char *>(last) - Data) + 1;
  }

  /// The string at \p offset, or null when it does not end in the table.
  const char *get(uint64_t offset) const {
    return offset < Terminated ? Data + offset : nullptr;
  }

private:
  const char *Data = nullptr;
  /// Strings that start below this end before it.
  size_t Terminated = 0;
};

/// The byte-order code of an EI_DATA value.
uint32_t byteOrderOf(unsigned char elfData) {
  return elfData == 1   ? ObjectFile::EndianLittle
         : elfData == 2 ? ObjectFile::EndianBig
                        : ObjectFile::EndianUnknown;
}

[[noreturn]] void reject(const std::string &what) {
  throw std::runtime_error(what);
}

/// True when \p count entries of \p entrySize bytes at \p offset lie within
/// a file of \p size bytes.
bool tableFits(uint64_t offset, uint64_t count, uint64_t entrySize,
               uint64_t size) {
  return offset <= size && count * entrySize <= size - offset;
}

} // namespace

const char *getElfMachineName(unsigned machine) {
  auto it = std::lower_bound(
      std::begin(EmStrings), std::end(EmStrings), machine,
      [](const EmString &row, unsigned key) { return row.Machine < key; });
  if (it == std::end(EmStrings) || it->Machine != machine)
    return nullptr;
  return it->Name;
}

ELFSegment::~ELFSegment() = default;
ELFSection::~ELFSection() = default;
ELFSymbol::~ELFSymbol() = default;

ELFObjectFile::ELFObjectFile(std::unique_ptr<MemoryBuffer> buffer,
                             const std::string &fileName)
    : ObjectFile(OFT_ELF, std::move(buffer)), FileName(fileName) {
  const unsigned char *file = Buffer->start;
  const size_t size = Buffer->size();

  if (size < ElfHeaderSize)
    reject("file lacks ELFHeader");
  if (std::memcmp(file, "\x7f"
                        "ELF",
                  4) != 0)
    reject("Invalid ELF magic");
  if (file[4] != 1)
    reject("64 bit elfs not supported yet");
  Is32Bit = true;
  ByteOrder = byteOrderOf(file[5]);

  FieldReader read(ByteOrder);
  std::memcpy(Header.e_ident, file, sizeof(Header.e_ident));
  Header.e_type = read.u16(file + 16);
  Header.e_machine = read.u16(file + 18);
  Header.e_version = read.u32(file + 20);
  Header.e_entry = read.u32(file + 24);
  Header.e_phoff = read.u32(file + 28);
  Header.e_shoff = read.u32(file + 32);
  Header.e_flags = read.u32(file + 36);
  Header.e_ehsize = read.u16(file + 40);
  Header.e_phentsize = read.u16(file + 42);
  Header.e_phnum = read.u16(file + 44);
  Header.e_shentsize = read.u16(file + 46);
  Header.e_shnum = read.u16(file + 48);
  Header.e_shstrndx = read.u16(file + 50);

  if (Header.e_phnum != 0) {
    if (Header.e_phentsize < ProgramHeaderSize)
      reject("program header entries are too small");
    if (!tableFits(Header.e_phoff, Header.e_phnum, Header.e_phentsize, size))
      reject("program headers lie outside the file");
  }
  Segments.reserve(Header.e_phnum);
  for (unsigned i = 0; i < Header.e_phnum; ++i) {
    const unsigned char *p =
        file + Header.e_phoff + size_t(i) * Header.e_phentsize;
    ELFProgramHeader ph;
    ph.p_type = read.u32(p);
    ph.p_offset = read.u32(p + 4);
    ph.p_vaddr = read.u32(p + 8);
    ph.p_paddr = read.u32(p + 12);
    ph.p_filesz = read.u32(p + 16);
    ph.p_memsz = read.u32(p + 20);
    ph.p_flags = read.u32(p + 24);
    ph.p_align = read.u32(p + 28);
    // A segment without file bytes may name any offset; it gets an empty
    // range inside the file.
    if (ph.p_filesz != 0 && !tableFits(ph.p_offset, 1, ph.p_filesz, size))
      reject("segment " + std::to_string(i) + " lies outside the file");
    const unsigned char *data = file + std::min<uint64_t>(ph.p_offset, size);
    Segments.emplace_back(data, data + ph.p_filesz, ph);
  }

  std::vector<ELFSectionHeader> headers(Header.e_shnum);
  if (Header.e_shnum != 0) {
    if (Header.e_shentsize < SectionHeaderSize)
      reject("section header entries are too small");
    if (!tableFits(Header.e_shoff, Header.e_shnum, Header.e_shentsize, size))
      reject("section headers lie outside the file");
  }
  for (unsigned i = 0; i < Header.e_shnum; ++i) {
    const unsigned char *p =
        file + Header.e_shoff + size_t(i) * Header.e_shentsize;
    ELFSectionHeader &sh = headers[i];
    sh.sh_name = read.u32(p);
    sh.sh_type = read.u32(p + 4);
    sh.sh_flags = read.u32(p + 8);
    sh.sh_addr = read.u32(p + 12);
    sh.sh_offset = read.u32(p + 16);
    sh.sh_size = read.u32(p + 20);
    sh.sh_link = read.u32(p + 24);
    sh.sh_info = read.u32(p + 28);
    sh.sh_addralign = read.u32(p + 32);
    sh.sh_entsize = read.u32(p + 36);
  }

  StringTable names;
  bool haveNames = false;
  if (Header.e_shnum != 0 && Header.e_shstrndx != 0) {
    if (Header.e_shstrndx >= Header.e_shnum)
      reject("section name table index is out of range");
    const ELFSectionHeader &sh = headers[Header.e_shstrndx];
    if (sh.sh_type == SHT_NOBITS ||
        !tableFits(sh.sh_offset, 1, sh.sh_size, size))
      reject("section name table lies outside the file");
    names = StringTable(file + sh.sh_offset, sh.sh_size);
    haveNames = true;
  }

  Sections.reserve(headers.size());
  for (size_t i = 0; i < headers.size(); ++i) {
    const ELFSectionHeader &sh = headers[i];
    const char *name = nullptr;
    if (haveNames) {
      name = names.get(sh.sh_name);
      if (!name)
        reject("the name of section " + std::to_string(i) +
               " lies outside the section name table");
      SectionIndex.emplace(name, i);
    }
    // A section that occupies no file space (.bss) has no bytes to show.
    if (sh.sh_type == SHT_NOBITS) {
      const unsigned char *data = file + std::min<uint64_t>(sh.sh_offset, size);
      Sections.emplace_back(data, data, sh, name);
      continue;
    }
    if (!tableFits(sh.sh_offset, 1, sh.sh_size, size))
      reject("section " + std::to_string(i) + " lies outside the file");
    const unsigned char *data = file + sh.sh_offset;
    Sections.emplace_back(data, data + sh.sh_size, sh, name);
  }

  StartAddress = Header.e_entry;
  buildSymbolMap();
}

ELFObjectFile::~ELFObjectFile() = default;

void ELFObjectFile::buildSymbolMap() {
  const ELFSection *strtab = getNamedSection(".strtab");
  if (!strtab)
    return;
  // Names come from .strtab whichever string table a symbol table links
  // to: the tool chains of the targets write one string table.
  StringTable strings(strtab->data, strtab->getFileSize());
  FieldReader read(ByteOrder);

  size_t entries = 0;
  for (const ELFSection &section : Sections)
    if (section.getHeader().sh_type == SHT_SYMTAB)
      entries += section.getFileSize() / SymbolEntrySize;
  Symbols.reserve(entries);

  const char *currentFile = FileName.c_str();
  for (size_t i = 0; i < Sections.size(); ++i) {
    const ELFSection &section = Sections[i];
    if (section.getHeader().sh_type != SHT_SYMTAB)
      continue;
    // One write, so that the line never interleaves with other output.
    errs() << ("section " + std::to_string(i) + " is symtab\n");
    if (section.getFileSize() % SymbolEntrySize != 0)
      reject("symbol table " + std::to_string(i) + " ends in a partial entry");

    for (const unsigned char *p = section.data; p < section.dataEnd;
         p += SymbolEntrySize) {
      ELFSymbolEntry entry;
      entry.st_name = read.u32(p);
      entry.st_value = read.u32(p + 4);
      entry.st_size = read.u32(p + 8);
      entry.st_info = p[12];
      entry.st_other = p[13];
      entry.st_shndx = read.u16(p + 14);
      unsigned type = entry.st_info & 0xF;
      unsigned binding = entry.st_info >> 4;

      if (type == STT_FILE) {
        const char *name =
            entry.st_name != 0 ? strings.get(entry.st_name) : "";
        if (!name)
          reject("a file symbol of symbol table " + std::to_string(i) +
                 " names a string outside .strtab");
        currentFile = *name ? name : FileName.c_str();
        continue;
      }
      if ((type != STT_FUNC && type != STT_OBJECT) || binding > STB_WEAK)
        continue;

      const char *name = strings.get(entry.st_name);
      if (!name)
        reject("a symbol of symbol table " + std::to_string(i) +
               " names a string outside .strtab");
      size_t index = Symbols.size();
      if (binding == STB_GLOBAL)
        GlobalSymbols.emplace(name, index);
      else if (binding == STB_WEAK)
        WeakSymbols.emplace(name, index);
      else
        LocalSymbols.emplace(std::make_pair(std::string(currentFile), name),
                             index);
      SymbolByAddress.emplace(entry.st_value, index);
      Symbols.emplace_back(entry, name,
                           binding == STB_LOCAL ? currentFile : nullptr);
    }
  }
}

std::vector<const Symbol *>
ELFObjectFile::getSymbolsForAddress(uint64_t address) const {
  auto it = SymbolByAddress.upper_bound(address);
  if (it == SymbolByAddress.begin())
    return {};
  --it;
  const ELFSymbol &symbol = Symbols[it->second];
  // The end bound is included: start + size still finds the symbol.
  if (it->first + symbol.getSize() < address)
    return {};
  return {&symbol};
}

std::optional<size_t> ELFObjectFile::getSymbolId(std::string_view name) const {
  auto it = GlobalSymbols.find(name);
  if (it == GlobalSymbols.end())
    return std::nullopt;
  return it->second;
}

std::optional<size_t>
ELFObjectFile::getLocalSymbolId(std::string_view fileName,
                                std::string_view name) const {
  auto it = LocalSymbols.find(
      std::make_pair(std::string(fileName), std::string(name)));
  if (it == LocalSymbols.end())
    return std::nullopt;
  return it->second;
}

const Symbol *ELFObjectFile::getSymbol(size_t index) const {
  return &Symbols.at(index);
}

const Segment *ELFObjectFile::getSegment(size_t index) const {
  return &Segments.at(index);
}

const Section *ELFObjectFile::getSection(size_t index) const {
  return &Sections.at(index);
}

const Section *ELFObjectFile::getSectionByName(std::string_view name) const {
  return getNamedSection(name);
}

bool ELFObjectFile::hasNamedSection(std::string_view name) const {
  return SectionIndex.find(name) != SectionIndex.end();
}

const ELFSection *ELFObjectFile::getNamedSection(std::string_view name) const {
  auto it = SectionIndex.find(name);
  if (it == SectionIndex.end())
    return nullptr;
  return &Sections[it->second];
}

std::string ELFObjectFile::getTargetString() const {
  return ElfIdentity{Header.e_machine, Header.e_ident[4], Header.e_ident[5]}
      .targetString();
}

std::string ElfIdentity::targetString() const {
  const char *name = getElfMachineName(Machine);
  if (!name)
    throw std::out_of_range("map::at:  key not found");
  std::string text = name;
  text += Class == 1 ? " 32-bit" : Class == 2 ? " 64-bit" : " unknown-bits";
  text += Data == 2   ? " big-endian"
          : Data == 1 ? " little-endian"
                      : " unknown-endian";
  return text;
}

std::optional<ElfIdentity> readElfIdentity(const unsigned char *bytes,
                                           size_t size) {
  constexpr size_t MachineEnd = 20; // e_machine ends here in both classes
  if (!bytes || size < MachineEnd || std::memcmp(bytes, "\x7f"
                                                        "ELF",
                                                 4) != 0)
    return std::nullopt;
  ElfIdentity identity;
  identity.Class = bytes[4];
  identity.Data = bytes[5];
  identity.Machine = FieldReader(byteOrderOf(bytes[5])).u16(bytes + 18);
  return identity;
}

dwarf::DebugInfo *ELFObjectFile::getDebugInfo() {
  if (!Dwarf && hasDwarf()) {
    // Once per image, also when reading its DWARF throws and is retried.
    if (!DwarfVersionsChecked) {
      DwarfVersionsChecked = true;
      dwarf::warnUnreadVersions(*this, FileName);
    }
    Dwarf = std::make_unique<dwarf::DebugInfo>(*this);
  }
  return Dwarf.get();
}

namespace {

using NamedArgs = std::map<std::string, vorn_CmdArg>;
using PositionalArgs = std::vector<vorn_CmdArg>;

cl::Command ElfLoadCommand(
    "experimental-elf-load",
    {cl::Option("file", voCOK_Path, true, "", "", false)},
    [](cl::Interpreter *interp, const NamedArgs &named,
       const PositionalArgs &) {
      auto it = named.find("file");
      const char *path = it != named.end() ? it->second.String : nullptr;
      if (!path)
        return vorn_raiseCmdError(interp, "Required option file is not set.");
      try {
        ELFObjectFile image(MemoryBuffer::mapFile(path, true), path);
      } catch (const std::exception &error) {
        return vorn_raiseCmdError(interp, "'%s' is not a readable elf-file: %s",
                                  path, error.what());
      }
      return 0;
    },
    "Load ELF file for debugging new ELF loader.", {"elf-load"}, {});

} // namespace

} // namespace vorn
