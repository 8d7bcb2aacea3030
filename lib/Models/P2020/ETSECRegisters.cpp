//===- ETSECRegisters.cpp - eTSEC register map of the 4 KiB block ----------===//
//
// One table from block offset to register: its label (the access trace),
// its storage and how reads and writes act. It is built once when the
// plug-in loads and only read afterwards.
//
//===----------------------------------------------------------------------===//

#include "ETSEC.h"

#include <cstddef>
#include <map>
#include <string>

namespace vorn {
namespace p2020 {
namespace eth {
namespace {

// Routes guest accesses to the eTSEC block through one map keyed by exact byte offset.
// buildRegisterNames has to fill the map first, since an access that finds no entry is logged as
// unknown and changes no register. memRead copies a stored word out without altering it, while
// memWrite switches on the kind of the entry and either updates the word itself or passes the
// value to a handler that may start transmission or management traffic. Entries hold offsets into
// the device record instead of pointers, so the same map serves every ETSEC object.
enum class Kind {
  Plain,
  ReadOnly,
  WriteOnly,
  ClearOnes,
  Ecntrl,
  Dmactrl,
  Tctrl,
  Tstat,
  TxPointer,
  TxBase,
  RxPointer,
  RxBase,
  Maccfg,
  Miimcom,
  Miimcon,
};

// Describes one register without naming a device: Field becomes an address only when storage()
// adds it to a record.
struct Register {
  std::string Name;
  uint32_t Field; ///< byte offset of the storage in the record
  Kind How;
};

// The table is a function-local static, so it exists by the time the first caller needs it,
// whatever order other static objects are set up in.
std::map<uint32_t, Register> &registers() {
  static std::map<uint32_t, Register> table;
  return table;
}

// Assigning through operator[] means that a second add at the same offset silently replaces the
// first, so offsets must be kept distinct by hand.
void add(uint32_t Offset, std::string Name, size_t Field,
         Kind How = Kind::Plain) {
  registers()[Offset] = {"ETSEC_" + Name, uint32_t(Field), How};
}

// Pads to two digits so that the labels line up: 1 becomes "01" and 15 stays "15".
std::string twoDigits(unsigned N) {
  char b[8];
  std::snprintf(b, sizeof b, "%02u", N);
  return b;
}

// The result is a byte offset, so element n of an array of 32-bit words is written as AT(Array) +
// 4 * n.
#define AT(Name) offsetof(ETSEC, Name)
// The counters sit in a nested struct, so two offsets are added: that of Stats in the record and
// that of the counter in Stats.
#define STAT(Name) (offsetof(ETSEC, Stats) + offsetof(Counters, Name))

// There is no range check here. Field must be the offset of an aligned 32-bit word inside ETSEC,
// which holds as long as entries are built with AT and STAT.
uint32_t &storage(ETSEC *E, const Register &R) {
  return *reinterpret_cast<uint32_t *>(reinterpret_cast<char *>(E) + R.Field);
}
// Undoes the AT(Array) + 4 * n of the table: a Field 12 bytes past Base gives 3. Base must be the
// start of the same array, or the unsigned subtraction yields a meaningless index.
unsigned index(const Register &R, size_t Base) {
  return unsigned((R.Field - Base) / 4);
}

// Returns a printable text for unknown offsets too, because memWrite traces before it knows
// whether the offset exists.
const char *label(uint32_t Offset) {
  auto it = registers().find(Offset);
  return it == registers().end() ? "<unknown register name>"
                                 : it->second.Name.c_str();
}

} // namespace

// A table that already has entries is left alone, so repeated calls cost nothing.
void buildRegisterNames() {
  if (!registers().empty())
    return;
  add(0x000, "TSEC_ID", AT(TSEC_ID[0]), Kind::ReadOnly);
  add(0x004, "TSEC_ID2", AT(TSEC_ID[1]), Kind::ReadOnly);
  add(0x010, "IEVENT", AT(IEVENT), Kind::ClearOnes);
  add(0x014, "IMASK", AT(IMASK));
  add(0x018, "EDIS", AT(EDIS));
  add(0x020, "ECNTRL", AT(ECNTRL), Kind::Ecntrl);
  add(0x028, "PTV", AT(PVT));
  add(0x02C, "DMACTRL", AT(DMACTRL), Kind::Dmactrl);
  add(0x030, "TBIPA", AT(TBIPA));
  add(0x100, "TCTRL", AT(TCTRL), Kind::Tctrl);
  add(0x104, "TSTAT", AT(TSTAT), Kind::Tstat);
  add(0x108, "DFVLAN", AT(DFVLAN));
  add(0x110, "TXIC", AT(TXIC));
  add(0x114, "TQUEUE", AT(TQUEUE));
  add(0x140, "TR03WT", AT(TR03WT));
  add(0x144, "TR47WT", AT(TR47WT));
  add(0x180, "TBDBPH", AT(TBDBPH));
  // Ring registers are 8 bytes apart in the block but 4 bytes apart in the record. For n = 3,
  // TBPTR3 is at 0x19C while its storage is 12 bytes into TBPTR.
  for (unsigned n = 0; n < 8; ++n) {
    add(0x184 + 8 * n, "TBPTR" + std::to_string(n), AT(TBPTR) + 4 * n,
        Kind::TxPointer);
    add(0x204 + 8 * n, "TBASE" + std::to_string(n), AT(TBASE) + 4 * n,
        Kind::TxBase);
    add(0x384 + 8 * n, "RBPTR" + std::to_string(n), AT(RBPTR) + 4 * n,
        Kind::RxPointer);
    add(0x404 + 8 * n, "RBASE" + std::to_string(n), AT(RBASE) + 4 * n,
        Kind::RxBase);
  }
  add(0x200, "TBASEH", AT(TBASEH));
  add(0x280, "TMR_TXTS1_ID", AT(TMR_TXTS_ID[0]), Kind::ReadOnly);
  add(0x284, "TMR_TXTS2_ID", AT(TMR_TXTS_ID[1]), Kind::ReadOnly);
  // The block interleaves high and low words per timestamp, whereas the record keeps one array of
  // high words and one of low words. Hence 0x2C8 maps to TMR_TXTS_H[1].
  add(0x2C0, "TMR_TXTS1_H", AT(TMR_TXTS_H[0]), Kind::ReadOnly);
  add(0x2C4, "TMR_TXTS1_L", AT(TMR_TXTS_L[0]), Kind::ReadOnly);
  add(0x2C8, "TMR_TXTS2_H", AT(TMR_TXTS_H[1]), Kind::ReadOnly);
  add(0x2CC, "TMR_TXTS2_L", AT(TMR_TXTS_L[1]), Kind::ReadOnly);
  add(0x300, "RCTRL", AT(RCTRL));
  add(0x304, "RSTAT", AT(RSTAT), Kind::ClearOnes);
  add(0x310, "RXIC", AT(RXIC));
  add(0x314, "RQUEUE", AT(RQUEUE));
  add(0x330, "RBIFX", AT(RBIFX));
  add(0x334, "RQFAR", AT(RQFAR));
  add(0x338, "RQFCR", AT(RQFCR));
  add(0x33C, "RQFPR", AT(RQFPR));
  add(0x340, "MRBLR", AT(MRBLR));
  add(0x380, "RBDBPH", AT(RBDBPH));
  add(0x400, "RBASEH", AT(RBASEH));
  add(0x4C0, "TMR_RXTS_H", AT(TMR_RXTS_H), Kind::ReadOnly);
  add(0x4C4, "TMR_RXTS_L", AT(TMR_RXTS_L), Kind::ReadOnly);
  add(0x500, "MACCFG0", AT(MACCFG[0]), Kind::Maccfg);
  add(0x504, "MACCFG1", AT(MACCFG[1]), Kind::Maccfg);
  add(0x508, "IPGIFG", AT(IPGIFG));
  add(0x50C, "HAFDUP", AT(HAFDUP));
  add(0x510, "MAXFRM", AT(MAXFRM));
  add(0x520, "MIIMCFG", AT(MIIMCFG));
  add(0x524, "MIIMCOM", AT(MIIMCOM), Kind::Miimcom);
  add(0x528, "MIIMADD", AT(MIIMADD));
  add(0x52C, "MIIMCON", AT(MIIMCON), Kind::Miimcon);
  add(0x530, "MIIMSTAT", AT(MIIMSTAT), Kind::ReadOnly);
  add(0x534, "MIIMIND", AT(MIIMIND), Kind::ReadOnly);
  add(0x53C, "IFSTAT", AT(IFSTAT), Kind::ReadOnly);
  add(0x540, "MACSTNADDR0", AT(MACSTNADDR[0]));
  add(0x544, "MACSTNADDR1", AT(MACSTNADDR[1]));
  // Numbering starts at 1 but storage at 0, hence k - 1. The last pair, k = 15, lands at 0x5B8 and
  // 0x5BC.
  for (unsigned k = 1; k <= 15; ++k) {
    add(0x548 + 8 * (k - 1), "MAC" + twoDigits(k) + "ADDR1",
        AT(MACnADDR1) + 4 * (k - 1));
    add(0x54C + 8 * (k - 1), "MAC" + twoDigits(k) + "ADDR2",
        AT(MACnADDR2) + 4 * (k - 1));
  }
  // Used for runs of consecutive registers, where the position in the array decides the offset.
  struct Named {
    const char *Name;
    size_t Field;
  };
  // The order is significant: inserting or removing an entry moves the ones after it by 4 bytes.
  // These 17 entries cover 0x680 to 0x6C0.
  const Named receiveCounters[] = {
      {"TR64", STAT(TR64)},   {"TR127", STAT(TR127)}, {"TR255", STAT(TR255)},
      {"TR511", STAT(TR511)}, {"TR1k", STAT(TR1K)},   {"TRMAX", STAT(TRMAX)},
      {"TRMGV", STAT(TRMGV)}, {"RBYT", STAT(RBYT)},   {"RPKT", STAT(RPKT)},
      {"RFCS", STAT(RFCS)},   {"RMCA", STAT(RMCA)},   {"RBCA", STAT(RBCA)},
      {"RXCF", STAT(RXCF)},   {"RXPF", STAT(RXPF)},   {"RXUO", STAT(RXUO)},
      {"RALN", STAT(RALN)},   {"RFLR", STAT(RFLR)}};
  uint32_t at = 0x680;
  // The expression advances the offset and yields its old value, so the first counter gets 0x680
  // and the next 0x684.
  for (const Named &c : receiveCounters)
    add((at += 4) - 4, c.Name, c.Field);
  const Named receiveErrors[] = {{"RCSE", STAT(RCSE)}, {"RUND", STAT(RUND)},
                                 {"ROVR", STAT(ROVR)}, {"RFRG", STAT(RFRG)},
                                 {"RJBR", STAT(RJBR)}, {"RDRP", STAT(RDRP)}};
  // Set afresh because the previous run ended with 0x6C4, which has no entry.
  at = 0x6C8;
  for (const Named &c : receiveErrors)
    add((at += 4) - 4, c.Name, c.Field);
  const Named transmitCounters[] = {
      {"TBYT", STAT(TBYT)}, {"TPKT", STAT(TPKT)}, {"TMCA", STAT(TMCA)},
      {"TBCA", STAT(TBCA)}, {"TXPF", STAT(TXPF)}, {"TDFR", STAT(TDRF)},
      {"TEDF", STAT(TEDF)}, {"TSCL", STAT(TSCL)}, {"TMCL", STAT(TMCL)},
      {"TLCL", STAT(TLCL)}, {"TXCL", STAT(TXCL)}, {"TNCL", STAT(TNCL)}};
  // The twelve entries end at 0x70C. The offset 0x710 has no entry, so the next run needs its own
  // start.
  at = 0x6E0;
  for (const Named &c : transmitCounters)
    add((at += 4) - 4, c.Name, c.Field);
  const Named transmitErrors[] = {
      {"TDRP", STAT(TDRP)}, {"TJBR", STAT(TJBR)}, {"TFCS", STAT(TFCS)},
      {"TXCF", STAT(TXCF)}, {"TOVR", STAT(TOVR)}, {"TUND", STAT(TUND)},
      {"TFRG", STAT(TFRG)}};
  // Seven entries from here reach 0x72C, directly below CAR1.
  at = 0x714;
  for (const Named &c : transmitErrors)
    add((at += 4) - 4, c.Name, c.Field);
  add(0x730, "CAR1", AT(CAR[0]), Kind::ClearOnes);
  add(0x734, "CAR2", AT(CAR[1]));
  add(0x738, "CAM1", AT(CAM[0]));
  add(0x73C, "CAM2", AT(CAM[1]));
  add(0x740, "RREJ", AT(RREJ));
  for (unsigned n = 0; n < 8; ++n) {
    add(0x800 + 4 * n, "IGADDR" + std::to_string(n), AT(IGADDR) + 4 * n);
    add(0x880 + 4 * n, "GADDR" + std::to_string(n), AT(GADDR) + 4 * n);
    add(0xC00 + 4 * n, "RQPRM" + std::to_string(n), AT(RQPRM) + 4 * n);
    add(0xC44 + 8 * n, "RFBPTR" + std::to_string(n), AT(RFBPTR) + 4 * n);
  }
  add(0xBF8, "ATTR", AT(ATTR));
  add(0xBFC, "ATTRELI", AT(ATTRELI));
  add(0xE00, "1588_TMR_CTRL", AT(TMR_CTRL));
  add(0xE04, "1588_TMR_TEVENT", AT(TMR_TEVENT), Kind::ClearOnes);
  const Named timer[] = {{"TMR_TEMASK", AT(TMR_TEMASK)},
                         {"TMR_PEVENT", AT(TMR_PEVENT)},
                         {"TMR_PEMASK", AT(TMR_PEMASK)},
                         {"TMR_STAT", AT(TMR_STAT)},
                         {"TMR_CNT_H", AT(TMR_CNT_H)},
                         {"TMR_CNT_L", AT(TMR_CNT_L)},
                         {"TMR_ADD", AT(TMR_ADD)},
                         {"TMR_ACC", AT(TMR_ACC)},
                         {"TMR_PRSC", AT(TMR_PRSC)}};
  // Nine entries, from 0xE08 to 0xE28. The labels get their "1588_" prefix in the loop.
  at = 0xE08;
  for (const Named &c : timer)
    add((at += 4) - 4, std::string("1588_") + c.Name, c.Field);
  add(0xE30, "1588_TMROFF_H", AT(TMROFF_H));
  add(0xE34, "1588_TMROFF_L", AT(TMROFF_L));
  add(0xE40, "1588_TMR_ALARM1_H", AT(TMR_ALARM_H[0]));
  add(0xE44, "1588_TMR_ALARM1_L", AT(TMR_ALARM_L[0]));
  add(0xE48, "1588_TMR_ALARM2_H", AT(TMR_ALARM_H[1]));
  add(0xE4C, "1588_TMR_ALARM2_L", AT(TMR_ALARM_L[1]));
  add(0xE80, "1588_TMR_FIPER1", AT(TMR_FIPER[0]));
  add(0xE84, "1588_TMR_FIPER2", AT(TMR_FIPER[1]));
  add(0xEA0, "1588_TMR_ETTS1_H", AT(TMR_ETTS_H[0]));
  add(0xEA4, "1588_TMR_ETTS1_L", AT(TMR_ETTS_L[0]));
  add(0xEA8, "1588_TMR_ETTS2_H", AT(TMR_ETTS_H[1]));
  add(0xEAC, "1588_TMR_ETTS2_L", AT(TMR_ETTS_L[1]));
}

// On an unknown or write-only offset the handler returns before assigning Mt->Value, which keeps
// whatever the caller had put there.
void memRead(void *Obj, vorn_MemTransaction *Mt) {
  ETSEC *e = self(Obj);
  uint32_t offset = uint32_t(Mt->Offset);
  auto it = registers().find(offset);
  if (it == registers().end()) {
    vorn_logError(e, "Unknown register at offset 0x%x", offset);
    return;
  }
  // MIIMCON has a kind of its own because its write goes to a handler, so it has to be named here
  // to be refused on reads.
  if (it->second.How == Kind::WriteOnly || it->second.How == Kind::Miimcon) {
    vorn_logError(e, "Read from a write-only register 0x%x", offset);
    return;
  }
  Mt->Value = storage(e, it->second);
  if (e->LogRegisterAccess)
    vorn_logTrace(e, "Reading %s %.8x %.8x %x = %.8x", label(offset),
                  unsigned(Mt->Va), unsigned(Mt->Pa), offset,
                  unsigned(Mt->Value));
}

void memWrite(void *Obj, vorn_MemTransaction *Mt) {
  ETSEC *e = self(Obj);
  uint32_t offset = uint32_t(Mt->Offset);
  uint32_t v = uint32_t(Mt->Value);
  // Traced before the lookup, so writes that are then rejected show up as well.
  if (e->LogRegisterAccess)
    vorn_logTrace(e, "Writing %s %.8x %.8x %x = %.8x", label(offset),
                  unsigned(Mt->Va), unsigned(Mt->Pa), offset, v);
  auto it = registers().find(offset);
  if (it == registers().end()) {
    vorn_logError(e, "Unknown register at offset 0x%x", offset);
    return;
  }
  const Register &r = it->second;
  // Handlers reached from the switch ignore this reference and work on the record themselves.
  uint32_t &field = storage(e, r);
  switch (r.How) {
  case Kind::Plain:
    field = v;
    break;
  case Kind::ReadOnly:
    vorn_logError(e, "Write to a read-only register 0x%x", offset);
    break;
  case Kind::WriteOnly:
    field = v;
    break;
  // Ones clear and zeros keep: with 0x90 stored, writing 0x10 leaves 0x80, and writing 0 changes
  // nothing.
  case Kind::ClearOnes:
    field &= ~v;
    break;
  case Kind::Ecntrl:
    writeEcntrl(e, v);
    break;
  case Kind::Dmactrl:
    writeDmactrl(e, v);
    break;
  case Kind::Tctrl:
    writeTctrl(e, v);
    break;
  case Kind::Tstat:
    writeTstat(e, v);
    break;
  // Descriptors are 8 bytes long, so the low three address bits are dropped.
  case Kind::TxPointer:
    field = v & ~7u;
    break;
  // Setting the base also moves the current pointer to it, so the next pass starts at the first
  // descriptor. A write of 0x1007 stores 0x1000 in both.
  case Kind::TxBase: {
    unsigned n = index(r, AT(TBASE));
    e->TBASE[n] = e->TBPTR[n] = v & ~7u;
    break;
  }
  case Kind::RxPointer:
    vorn_logWarning(e, "Write RBPTR %u %.8x", index(r, AT(RBPTR)), v);
    field = v & ~7u;
    break;
  case Kind::RxBase: {
    unsigned n = index(r, AT(RBASE));
    e->RBASE[n] = e->RBPTR[n] = v & ~7u;
    break;
  }
  // MACCFG0 and MACCFG1 share a handler, and the index tells it which one was written.
  case Kind::Maccfg:
    writeMaccfg(e, index(r, AT(MACCFG)), v);
    break;
  case Kind::Miimcom:
    writeMiimcom(e, v);
    break;
  case Kind::Miimcon:
    writeMiimcon(e, v);
    break;
  }
}

// The structure is filled in once, on the first call, and stays valid for the life of the program,
// so callers can be given its address.
const vorn_MemAccessCapabilities *getCapabilities(void *) {
  static const vorn_MemAccessCapabilities caps = [] {
    vorn_MemAccessCapabilities c = {};
    c.TransactionBaseSizes = 0x0FF0;
    c.LargeTransactions = 0;
    c.Kind = voMK_MMIO;
    c.Endianness = voME_BigEndian;
    return c;
  }();
  return &caps;
}

} // namespace eth
} // namespace p2020
} // namespace vorn
