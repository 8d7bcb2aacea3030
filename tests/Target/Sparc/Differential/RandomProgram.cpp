//===- RandomProgram.cpp - SPARC programs written from a seed -------------===//

#include "RandomProgram.h"

#include "Target/Sparc/Sparc32Isa.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <utility>
#include <stdexcept>

namespace vorn {
namespace difftest {

using sparc::InstructionForm;
using sparc::InstructionKind;
using sparc::OperandField;

namespace {

// Register numbers.
constexpr unsigned G0 = 0, G1 = 1, G5 = 5, G6 = 6, G7 = 7, O0 = 8, SP = 14,
                   O7 = 15, L0 = 16, L1 = 17, L2 = 18, L3 = 19, L4 = 20,
                   L5 = 21, L6 = 22, L7 = 23, I0 = 24, I6 = 30, I7 = 31;
constexpr unsigned Windows = 8;

/// What random code may write: every register but %g0, %g5 (the pieces'
/// pointer), %g6 (the data base), %g7 (the trap log), the stack and frame
/// pointers, the return addresses and %l6, %l7 (the loop counters).
constexpr uint32_t WritableMask = ~((1u << G0) | (1u << G5) | (1u << G6) |
                                    (1u << G7) | (1u << SP) | (1u << O7) |
                                    (1u << L6) | (1u << L7) | (1u << I6) |
                                    (1u << I7));

const InstructionForm &form(const char *name) {
  static const std::map<std::string, const InstructionForm *> byName = [] {
    std::map<std::string, const InstructionForm *> m;
    for (size_t i = 0; i < sparc::instructionFormCount; ++i)
      m[sparc::instructionForms()[i].name] = &sparc::instructionForms()[i];
    return m;
  }();
  auto it = byName.find(name);
  if (it == byName.end())
    throw std::logic_error(std::string("no instruction form ") + name);
  return *it->second;
}

struct Operand {
  OperandField field;
  uint32_t value;
};

uint32_t encode(const InstructionForm &f, std::initializer_list<Operand> ops) {
  uint32_t word = f.match;
  for (const Operand &op : ops)
    word |= sparc::fieldPlaced(op.field, op.value);
  return word;
}
uint32_t encode(const char *name, std::initializer_list<Operand> ops) {
  return encode(form(name), ops);
}

Operand rd(unsigned r) { return {OperandField::rd, r}; }
Operand rs1(unsigned r) { return {OperandField::rs1, r}; }
Operand rs2(unsigned r) { return {OperandField::rs2, r}; }
Operand simm(int32_t v) { return {OperandField::simm13, uint32_t(v)}; }

uint32_t nop() { return encode("sethi", {}); }
uint32_t aluRi(const char *name, unsigned d, unsigned s, int32_t imm) {
  return encode(name, {rd(d), rs1(s), simm(imm)});
}
uint32_t aluRr(const char *name, unsigned d, unsigned s1, unsigned s2) {
  return encode(name, {rd(d), rs1(s1), rs2(s2)});
}
uint32_t mov(unsigned d, int32_t imm) { return aluRi("or_ri", d, G0, imm); }
uint32_t sethi(unsigned d, uint32_t value) {
  return encode("sethi", {rd(d), {OperandField::imm22, value >> 10}});
}

/// The register class that the syntax of \p f gives operand \p field:
/// "" for a general register or an immediate, none when the syntax lacks
/// the field (whose bits then stay 0).
std::optional<std::string> syntaxClass(const InstructionForm &f,
                                       const char *field) {
  std::string syntax = f.syntax, name = field;
  size_t at = 0;
  while ((at = syntax.find(name, at)) != std::string::npos) {
    bool starts = at == 0 || syntax[at - 1] == ' ';
    size_t end = at + name.size();
    if (starts && (end == syntax.size() || syntax[end] == ' '))
      return "";
    if (starts && syntax[end] == ':') {
      size_t stop = syntax.find(' ', end);
      return syntax.substr(end + 1, stop == std::string::npos
                                         ? std::string::npos
                                         : stop - end - 1);
    }
    at = end;
  }
  return std::nullopt;
}

bool isMemory(InstructionKind k) {
  return k == InstructionKind::Load || k == InstructionKind::Store ||
         k == InstructionKind::Atomic || k == InstructionKind::FpLoad ||
         k == InstructionKind::FpStore || k == InstructionKind::Flush;
}

/// The kinds of instruction a run of random code draws from.
enum class Mix { Any, Integer, Memory, Float };

/// The forms of one variant that random code may use, by what they do.
struct FormPools {
  std::vector<const InstructionForm *> alu, sethi, memory, stateRead, writeY,
      fpop, quad, fcmp, barrier, traps, bicc, fbfcc;

  explicit FormPools(sparc::Variant v) {
    for (size_t i = 0; i < sparc::instructionFormCount; ++i) {
      const InstructionForm &f = sparc::instructionForms()[i];
      if (!f.inVariant(v))
        continue;
      std::string name = f.name;
      switch (f.kind) {
      case InstructionKind::Alu:
        alu.push_back(&f);
        break;
      case InstructionKind::Sethi:
        sethi.push_back(&f);
        break;
      case InstructionKind::StateRead:
        stateRead.push_back(&f);
        break;
      case InstructionKind::StateWrite:
        if (name.rfind("wry", 0) == 0)
          writeY.push_back(&f);
        break;
      case InstructionKind::Fpop:
        (name.rfind("fcmp", 0) == 0 ? fcmp
         : name.find('q') != std::string::npos ? quad
                                               : fpop)
            .push_back(&f);
        break;
      case InstructionKind::Barrier:
        barrier.push_back(&f);
        break;
      case InstructionKind::Trap:
        traps.push_back(&f);
        break;
      case InstructionKind::Branch:
        bicc.push_back(&f);
        break;
      case InstructionKind::FpBranch:
        fbfcc.push_back(&f);
        break;
      default:
        if (isMemory(f.kind) && name != "stdfq_ri" && name != "stdfq_rr")
          memory.push_back(&f);
        break;
      }
    }
  }
};

class Generator {
public:
  Generator(sparc::Variant variant, uint64_t seed)
      : Variant(variant), State(mixed(seed ^ (uint64_t(variant) << 48))),
        OwnState(mixed(~seed ^ (uint64_t(variant) << 48))),
        TableState(mixed(seed ^ 0x7ab1e ^ (uint64_t(variant) << 48))),
        FramedState(mixed(seed ^ 0x5a5a5a5a ^ (uint64_t(variant) << 40))),
        TimerState(mixed(seed ^ 0x7131e4 ^ (uint64_t(variant) << 44))),
        MappingState(mixed(seed ^ 0x3a9e5 ^ (uint64_t(variant) << 36))),
        FlushState(mixed(seed ^ 0xf1054 ^ (uint64_t(variant) << 32))),
        HandOffState(mixed(seed ^ 0x4a4d0ff ^ (uint64_t(variant) << 28))),
        MmuChangeState(mixed(seed ^ 0xc4a96e ^ (uint64_t(variant) << 28))),
        WriteState(mixed(seed ^ 0xc0de5 ^ (uint64_t(variant) << 24))),
        RemapState(mixed(seed ^ 0x7e3a95 ^ (uint64_t(variant) << 20))),
        ShapeState(mixed(seed ^ 0x5ea1 ^ (uint64_t(variant) << 20))),
        Set(sparc::sparc32Isa::instructionSet(variant)), Pools(variant) {}

  Program generate(uint64_t seed) {
    Program p;
    p.variant = Variant;
    p.seed = seed;
    p.threshold = 1 + below(3);
    p.onPageProfiles = chance(80);
    // The mapping first: the changes of the MMU's registers need it on.
    p.mapping = drawsFrom(MappingState, [&] { return mapping(); });
    FarCaseDrawn = false;
    TablesApart = 0;
    makePool(p);
    makeData(p);
    int rounds = newLabel();
    p.pieces.push_back(setUp(rounds));
    unsigned pieces = 6 + below(18);
    // Leaf calls on another page come from a stream of their own, so that
    // every other shape keeps the draws of its seed.
    std::vector<unsigned> farLeaves = ownDraws([&] {
      std::vector<unsigned> at;
      for (unsigned n = chance(40) ? 1 + below(2) : 0; n; --n)
        at.push_back(below(pieces + 1));
      return at;
    });
    // So do switches through a table.
    std::vector<unsigned> tables = drawsFrom(TableState, [&] {
      std::vector<unsigned> at;
      for (unsigned n = chance(35) ? 1 + below(2) : 0; n; --n)
        at.push_back(below(pieces + 1));
      return at;
    });
    // And calls of routines that open a window of their own.
    std::vector<unsigned> framed = drawsFrom(FramedState, [&] {
      std::vector<unsigned> at;
      for (unsigned n = chance(40) ? 1 + below(2) : 0; n; --n)
        at.push_back(below(pieces + 1));
      return at;
    });
    // And, on the variants with an SRMMU, flushes of its whole cache.
    std::vector<unsigned> flushes = drawsFrom(FlushState, [&] {
      std::vector<unsigned> at;
      bool srmmu = Variant & sparc::variantsFrom(sparc::SPARC_MAC);
      for (unsigned n = srmmu && chance(30) ? 1 + below(3) : 0; n; --n)
        at.push_back(below(pieces + 1));
      return at;
    });
    // And blocks linked on the page that enter each other with registers
    // held.
    std::vector<unsigned> handOffs = drawsFrom(HandOffState, [&] {
      std::vector<unsigned> at;
      for (unsigned n = chance(40) ? 1 + below(2) : 0; n; --n)
        at.push_back(below(pieces + 1));
      return at;
    });
    // And stores into the running code through an alternate space, flushes
    // of one kind or another and registers of the MMU written with what
    // they hold.
    std::vector<unsigned> changes = drawsFrom(MmuChangeState, [&] {
      std::vector<unsigned> at;
      for (unsigned n = chance(30) ? 1 + below(2) : 0; n; --n)
        at.push_back(below(pieces + 1));
      return at;
    });
    // And words of code that a debugger or a device rewrites.
    std::vector<unsigned> rewrites = drawsFrom(WriteState, [&] {
      std::vector<unsigned> at;
      for (unsigned n = chance(30) ? 1 + below(2) : 0; n; --n)
        at.push_back(below(pieces + 1));
      return at;
    });
    // And the shapes of compiled programs the others lack: call chains
    // past the windows, returns by rett into a delay slot, switches to
    // cases on another page, data beside the code.
    std::vector<unsigned> compiled = drawsFrom(ShapeState, [&] {
      std::vector<unsigned> at;
      for (unsigned n = chance(50) ? 1 + below(2) : 0; n; --n)
        at.push_back(below(pieces + 1));
      return at;
    });
    ChainDrawn = NextPageDrawn = false;
    std::vector<PlannedWrite> planned;
    for (unsigned i = 0; i <= pieces; ++i) {
      for (unsigned at : handOffs)
        if (at == i)
          p.pieces.push_back(
              drawsFrom(HandOffState, [&] { return handedOverBlocks(); }));
      for (unsigned at : rewrites)
        if (at == i)
          p.pieces.push_back(
              drawsFrom(WriteState, [&] { return rewrittenFiller(planned); }));
      for (unsigned at : flushes)
        if (at == i)
          p.pieces.push_back(drawsFrom(FlushState, [&] { return mmuFlush(); }));
      for (unsigned at : changes)
        if (at == i)
          p.pieces.push_back(
              drawsFrom(MmuChangeState, [&] { return mmuChange(p.mapping); }));
      for (unsigned at : farLeaves)
        if (at == i)
          p.pieces.push_back(
              ownDraws([&] { return leafCallsOnAnotherPage(); }));
      for (unsigned at : tables)
        if (at == i)
          p.pieces.push_back(
              drawsFrom(TableState, [&] { return tableSwitch(); }));
      for (unsigned at : framed)
        if (at == i)
          p.pieces.push_back(
              drawsFrom(FramedState, [&] { return framedCalls(); }));
      for (unsigned at : compiled)
        if (at == i)
          p.pieces.push_back(
              drawsFrom(ShapeState, [&] { return compiledShape(); }));
      if (i < pieces)
        p.pieces.push_back(randomPiece());
    }
    // And, with the MMU on, atomics on a data page mapped anew twice, after
    // the rest, so that the pieces before lie where they lay without them.
    for (Piece &piece : drawsFrom(RemapState, [&] {
           std::vector<Piece> made;
           for (unsigned n = p.mapping.on && chance(30) ? 1 + below(2) : 0; n;
                --n)
             made.push_back(atomicsAcrossRemaps(p.mapping));
           return made;
         }))
      p.pieces.push_back(std::move(piece));
    Piece end{"end", {}, false};
    word(end, aluRi("subcc_ri", I7, I7, 1));
    transfer(end, "bne_", rounds);
    word(end, nop());
    word(end, encode("ta_ri", {rs1(G0), {OperandField::uimm13, EndTrap}}));
    p.pieces.push_back(end);
    static const uint64_t spacings[] = {7, 13, 61, 211};
    if (chance(40))
      p.checkpointSteps = spacings[below(4)];
    p.timer = drawsFrom(TimerState, [&] { return timer(); });
    // A call chain's window traps meet interrupts.
    if (ChainDrawn && !p.timer.level)
      p.timer = drawsFrom(ShapeState, [&] { return frequentTimer(); });
    // And, with the MMU on, a long block that runs onto a page the first
    // fetch from it maps.
    if (p.mapping.on)
      drawsFrom(ShapeState, [&] { return blockOntoAPagedInPage(p); });
    placeWrites(p, planned);
    return p;
  }

  /// A word of code that a writer replaces while the program runs, found
  /// by the label in front of it.
  struct PlannedWrite {
    int label;
    uint32_t word;
    uint64_t step; ///< about when
    bool byDevice;
  };

  /// Fillers one of which the debugger or a device's block transfer
  /// rewrites with another filler (or a nop) in the first few thousand
  /// steps, so that later rounds run the new word.
  Piece rewrittenFiller(std::vector<PlannedWrite> &planned) {
    Piece p{"rewritten filler", {}};
    fillers(p, below(3));
    Item mark;
    mark.kind = Item::Label;
    mark.target = newLabel();
    p.items.push_back(mark);
    word(p, filler(Mix::Any));
    fillers(p, below(3));
    uint32_t word = chance(20) ? nop() : filler(Mix::Any);
    planned.push_back({mark.target, word, 1 + below(4000), chance(50)});
    return p;
  }

  /// The planned writes after the checkpoints before their steps.
  static void placeWrites(Program &p, const std::vector<PlannedWrite> &planned) {
    if (planned.empty())
      return;
    Image image = layOut(p);
    for (const PlannedWrite &w : planned)
      p.debuggerWrites.push_back({size_t(w.step / p.checkpointSteps),
                                  uint32_t(image.labels[size_t(w.label)]),
                                  w.word, w.byDevice});
  }

private:
  // Random numbers: splitmix64, the same on every host, started from the
  // seed mixed so that near seeds start far apart.
  static uint64_t mixed(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint64_t next() { return mixed(State += 0x9E3779B97F4A7C15ull); }
  uint32_t below(uint32_t n) { return uint32_t(next() % n); }
  bool chance(unsigned percent) { return below(100) < percent; }
  template <class T> const T &pick(const std::vector<T> &v) {
    return v[below(uint32_t(v.size()))];
  }

  /// What \p draw makes from the stream of random numbers \p stream.
  template <class Draw>
  auto drawsFrom(uint64_t &stream, Draw draw) -> decltype(draw()) {
    std::swap(State, stream);
    auto made = draw();
    std::swap(State, stream);
    return made;
  }
  /// What \p draw makes from the second stream.
  template <class Draw> auto ownDraws(Draw draw) -> decltype(draw()) {
    return drawsFrom(OwnState, draw);
  }

  int newLabel() { return ++Labels; }

  // Items.
  static void word(Piece &p, uint32_t bits, Item::Shrink s = Item::Keep) {
    Item i;
    i.bits = bits;
    i.shrink = s;
    p.items.push_back(i);
  }
  static void label(Piece &p, int l) {
    Item i;
    i.kind = Item::Label;
    i.target = l;
    p.items.push_back(i);
  }
  static void pageStart(Piece &p) {
    Item i;
    i.kind = Item::PageStart;
    p.items.push_back(i);
  }
  static void transfer(Piece &p, const InstructionForm &f, int l) {
    Item i;
    i.kind = Item::Transfer;
    i.bits = f.match;
    i.target = l;
    p.items.push_back(i);
  }
  static void transfer(Piece &p, const char *name, int l) {
    transfer(p, form(name), l);
  }
  static void setAddress(Piece &p, unsigned reg, int l) {
    Item i;
    i.kind = Item::SetAddress;
    i.reg = uint8_t(reg);
    i.target = l;
    p.items.push_back(i);
  }
  static void address(Piece &p, int l) {
    Item i;
    i.kind = Item::Address;
    i.target = l;
    p.items.push_back(i);
  }
  static void setValue(Piece &p, unsigned reg, uint32_t value,
                       Item::Shrink s = Item::Keep) {
    Item i;
    i.kind = Item::SetValue;
    i.reg = uint8_t(reg);
    i.value = value;
    i.shrink = s;
    p.items.push_back(i);
  }

  // Operands.
  /// A register random code may write; with \p pair, one whose odd
  /// register of its pair (which a doubleword load writes too) it may
  /// write as well.
  unsigned writable(bool pair = false) {
    uint32_t free = WritableMask & ~Protected;
    for (;;) {
      unsigned r = below(32);
      if (((free >> r) & 1) && (!pair || ((free >> (r | 1)) & 1)))
        return r;
    }
  }
  unsigned fpRegister() {
    unsigned r = below(32);
    return chance(92) ? r & ~1u : r;
  }
  int32_t immediate() {
    static const int32_t edges[] = {0, 1, -1, 2, 31, 32, 4095, -4096, 255};
    switch (below(4)) {
    case 0:
      return int32_t(below(33)) - 16;
    case 1:
      return edges[below(sizeof edges / sizeof edges[0])];
    default:
      return int32_t(below(8192)) - 4096;
    }
  }
  int32_t offset(int32_t span) {
    int32_t o = int32_t(below(uint32_t(2 * span))) - span;
    return chance(85) ? o & ~7 : o;
  }
  uint32_t value() {
    static const uint32_t edges[] = {0,          1,          0xffffffff,
                                     0x7fffffff, 0x80000000, 0x80000001,
                                     0xfffff000, 0x3ff};
    switch (below(3)) {
    case 0:
      return edges[below(sizeof edges / sizeof edges[0])];
    case 1:
      return below(64);
    default:
      return uint32_t(next());
    }
  }

  /// An instance of \p f: registers, immediates and address operands
  /// chosen for random code; memory forms address [base + offset].
  /// A memory form takes \p index as rs2 where it has one.
  uint32_t instance(const InstructionForm &f, unsigned base, int32_t span,
                    unsigned index = G0) {
    bool memory = isMemory(f.kind);
    bool writesRd = !(f.kind == InstructionKind::Store ||
                      f.kind == InstructionKind::FpStore ||
                      f.kind == InstructionKind::StateWrite);
    bool writesPair = f.kind == InstructionKind::Load &&
                      std::strncmp(f.mnemonic, "ldd", 3) == 0;
    for (int attempt = 0; attempt < 16; ++attempt) {
      uint32_t w = f.match;
      auto place = [&](OperandField field, uint32_t v) {
        w |= sparc::fieldPlaced(field, v);
      };
      if (auto cls = syntaxClass(f, "rd"))
        place(OperandField::rd, *cls == "fpr" ? fpRegister()
                                : writesRd   ? writable(writesPair)
                                             : below(32));
      if (auto cls = syntaxClass(f, "rs1"))
        place(OperandField::rs1, memory         ? base
                                 : *cls == "fpr" ? fpRegister()
                                 : *cls == "asr" ? 1 + below(31)
                                                 : below(32));
      if (auto cls = syntaxClass(f, "rs2"))
        place(OperandField::rs2, memory         ? index
                                 : *cls == "fpr" ? fpRegister()
                                                 : below(32));
      if (syntaxClass(f, "simm13"))
        place(OperandField::simm13,
              uint32_t(memory ? offset(span) : immediate()));
      if (syntaxClass(f, "asi"))
        place(OperandField::asi, chance(50) ? 0x0a : 0x0b);
      if (syntaxClass(f, "imm22"))
        place(OperandField::imm22, uint32_t(next()));
      if (!f.matches(w))
        continue;
      const sparc::sparc32Isa::InstDef *def = Set.lookup(w);
      if (def && def->form->kind == f.kind)
        return w;
    }
    return nop();
  }

  const InstructionForm &randomForm(Mix mix) {
    for (;;) {
      unsigned roll = below(100);
      const std::vector<const InstructionForm *> *pool = nullptr;
      switch (mix) {
      case Mix::Integer:
        pool = roll < 85 ? &Pools.alu : roll < 92 ? &Pools.sethi
               : roll < 97                        ? &Pools.stateRead
                                                  : &Pools.writeY;
        break;
      case Mix::Memory:
        pool = roll < 80 ? &Pools.memory : &Pools.alu;
        break;
      case Mix::Float:
        pool = roll < 58   ? &Pools.fpop
               : roll < 60 ? &Pools.quad
               : roll < 70 ? &Pools.fcmp
               : roll < 85 ? &Pools.memory
                           : &Pools.alu;
        break;
      case Mix::Any:
        pool = roll < 45   ? &Pools.alu
               : roll < 50 ? &Pools.sethi
               : roll < 75 ? &Pools.memory
               : roll < 80 ? &Pools.stateRead
               : roll < 83 ? &Pools.writeY
               : roll < 95 ? &Pools.fpop
               : roll < 98 ? &Pools.fcmp
                           : &Pools.barrier;
        break;
      }
      if (!pool->empty())
        return *pick(*pool);
    }
  }

  uint32_t filler(Mix mix, unsigned base = G6, int32_t span = 2048) {
    return instance(randomForm(mix), base, span);
  }
  void fillers(Piece &p, unsigned n, Mix mix = Mix::Any) {
    for (unsigned i = 0; i < n; ++i)
      word(p, filler(mix), Item::Remove);
  }
  void delaySlot(Piece &p, Mix mix = Mix::Any) {
    word(p, chance(15) ? nop() : filler(mix), Item::MakeNop);
  }
  const InstructionForm &storeForm() {
    for (;;) {
      const InstructionForm &f = *pick(Pools.memory);
      if (f.kind == InstructionKind::Store || f.kind == InstructionKind::Atomic)
        return f;
    }
  }

  // The pool: FSR words, then doubles of every class.
  void makePool(Program &p) {
    p.pool.push_back(0); // the set-up's FSR: no traps, nearest
    for (unsigned i = 1; i < PoolFsrWords; ++i) {
      uint32_t rd = below(4) << 30;
      uint32_t tem = chance(70) ? 0 : below(32) << 23;
      p.pool.push_back(rd | tem);
    }
    static const uint64_t doubles[] = {
        0x0000000000000000, 0x8000000000000000, 0x3ff0000000000000,
        0xbff0000000000000, 0x7ff0000000000000, 0xfff0000000000000,
        0x7ff8000000000000, 0x7ff4000000000000, 0x0000000000000001,
        0x000fffffffffffff, 0x7fefffffffffffff, 0x4000000000000000,
        0x3fe5555555555555, 0x41dfffffffc00000, 0xc1e0000000000000,
        0x47efffffe0000000};
    for (unsigned i = 0; i < 32; ++i) {
      uint64_t d = chance(60) ? doubles[below(sizeof doubles / 8)] : next();
      p.pool.push_back(uint32_t(d >> 32));
      p.pool.push_back(uint32_t(d));
    }
  }

  void makeData(Program &p) {
    for (uint32_t a = DataBase - 0x800; a < DataBase + 0x800; a += 4)
      if (chance(70))
        p.data.push_back({a, uint32_t(value())});
  }

  // Shapes.
  /// The registers' first values, and the count of the rounds that the
  /// program's pieces run, in %i7 of the first window, with the label of
  /// the rounds' start.
  Piece setUp(int rounds) {
    Piece p{"set-up", {}, false};
    for (unsigned r = 1; r < 32; ++r)
      if ((WritableMask >> r) & 1)
        setValue(p, r, value(), Item::Remove);
    setValue(p, G5, Pool);
    word(p, encode("ldfsr_ri", {rs1(G5), simm(0)}));
    for (unsigned f = 0; f < 32; f += 2)
      word(p,
           encode("lddf_ri", {rd(f), rs1(G5),
                              simm(int32_t(4 * PoolFsrWords + 8 * below(32)))}),
           Item::Remove);
    word(p, encode("wry_ri", {rs1(G0), simm(immediate())}), Item::Remove);
    word(p, aluRr("subcc_rr", G0, writable(), writable()), Item::Remove);
    word(p, mov(I7, int32_t(4 + below(37))));
    label(p, rounds);
    return p;
  }

  Piece randomPiece() {
    switch (below(18)) {
    case 17:
      return compareOfMadeValue();
    case 16:
      return storedWord();
    case 15:
      if (!FarCaseDrawn && chance(30)) {
        FarCaseDrawn = true;
        return switchWithFarCase();
      }
      return switchJump();
    case 12:
    case 13:
      return tangledLoop();
    case 14:
      return leafCalls();
    case 0:
      return straight();
    case 1:
      return loopEnteredInTheMiddle();
    case 2:
      return loopsSharingABranch();
    case 3:
      return branches();
    case 4:
      return deepCalls();
    case 5:
      return softwareTrap();
    case 6:
      return ownCodeStore();
    case 7:
      return strides();
    case 8:
    case 9:
      return floatingPoint();
    case 10:
      if (chance(50))
        return userMode();
      return stateRegisters();
    default:
      return stateRegisters();
    }
  }

  Piece straight() {
    Piece p{"straight", {}};
    fillers(p, 4 + below(16));
    return p;
  }

  // A loop of %l7 rounds whose first round starts at its second half.
  Piece loopEnteredInTheMiddle() {
    Piece p{"loop entered in the middle", {}};
    int top = newLabel(), middle = newLabel();
    word(p, mov(L7, int32_t(2 + below(5))));
    transfer(p, chance(50) ? "ba_a" : "ba_", middle);
    delaySlot(p);
    label(p, top);
    fillers(p, 1 + below(5));
    if (chance(35))
      divisionByConstant(p);
    label(p, middle);
    fillers(p, 1 + below(5));
    word(p, aluRi("subcc_ri", L7, L7, 1));
    transfer(p, chance(70) ? "bne_" : "bne_a", top);
    delaySlot(p, Mix::Memory);
    return p;
  }

  // Two loops that share a compare's branch: the first entered at its
  // compare, the second branching back to the shared branch, whose delay
  // slot stores, with the first loop's compare in its own delay slot.
  Piece loopsSharingABranch() {
    Piece p{"loops sharing a branch", {}};
    int first = newLabel(), compare = newLabel(), shared = newLabel();
    word(p, mov(L7, int32_t(1 + below(4))));
    word(p, mov(L6, int32_t(1 + below(4))));
    transfer(p, "ba_", compare);
    delaySlot(p);
    label(p, first);
    fillers(p, 1 + below(4));
    word(p, aluRi("sub_ri", L7, L7, 1));
    label(p, compare);
    word(p, aluRi("subcc_ri", G0, L7, 0));
    label(p, shared);
    transfer(p, chance(75) ? "bg_" : "bg_a", first);
    word(p, instance(storeForm(), G6, 2048), Item::MakeNop);
    fillers(p, below(4));
    word(p, aluRi("subcc_ri", L6, L6, 1));
    transfer(p, "bg_", shared);
    word(p, aluRi("add_ri", L7, L7, 2));
    return p;
  }

  // Segments that branch forward to later segments on random conditions
  // and back to earlier ones (or their own start) on %l7, which each way
  // back counts down first: loops of several blocks that share branches
  // and are entered in the middle, with random code (a compare, say) in
  // the delay slots that decides the branch at the target.
  Piece tangledLoop() {
    Piece p{"tangled loop", {}};
    unsigned n = 3 + below(5);
    std::vector<int> segments;
    for (unsigned i = 0; i <= n; ++i)
      segments.push_back(newLabel()); // the last one is the way out
    word(p, mov(L7, int32_t(2 + below(7))));
    if (chance(40)) {
      transfer(p, "ba_", segments[1 + below(n - 1)]);
      delaySlot(p);
    }
    for (unsigned k = 0; k < n; ++k) {
      label(p, segments[k]);
      fillers(p, chance(25) ? 0 : 1 + below(4));
      if (chance(20))
        divisionByConstant(p);
      switch (below(3)) {
      case 0: { // forward, on whatever icc holds
        const InstructionForm *f = pick(Pools.bicc);
        transfer(p, *f, segments[k + 1 + below(n - k)]);
        delaySlot(p);
        break;
      }
      case 1: // back, counted
        word(p, aluRi("subcc_ri", L7, L7, 1));
        transfer(p, chance(70) ? "bg_" : "bg_a", segments[below(k + 1)]);
        delaySlot(p, chance(50) ? Mix::Integer : Mix::Memory);
        break;
      default:
        break;
      }
    }
    label(p, segments[n]);
    return p;
  }

  // A division by a constant as a compiler makes it, where the variant
  // multiplies: a multiply by an immediate, then rd %y for the quotient.
  void divisionByConstant(Piece &p) {
    const char *name = chance(50) ? "umul_ri" : "smul_ri";
    if (!form(name).inVariant(Variant))
      return;
    word(p, aluRi(name, chance(30) ? G0 : writable(), below(32), immediate()));
    fillers(p, below(2), Mix::Integer);
    word(p, encode("rdy", {rd(writable())}));
  }

  // A switch: a loop of %l7 rounds that jumps through a register into a
  // table of four cases of four words, one case per round by the round
  // count, so that the jump's target changes from round to round; each
  // case branches to the loop's count.
  Piece switchJump() {
    Piece p{"switch", {}};
    int top = newLabel(), cases = newLabel(), join = newLabel();
    Protected = (1u << L4) | (1u << L5);
    word(p, mov(L7, int32_t(2 + below(7))));
    label(p, top);
    setAddress(p, L5, cases);
    word(p, aluRi("and_ri", L4, L7, 3));
    word(p, aluRi("sll_ri", L4, L4, 4));
    word(p, encode("jmpl_rr", {rd(G0), rs1(L5), rs2(L4)}));
    delaySlot(p, Mix::Integer);
    switchCases(p, cases, join);
    Protected = 0;
    word(p, aluRi("subcc_ri", L7, L7, 1));
    transfer(p, chance(70) ? "bne_" : "bne_a", top);
    delaySlot(p);
    return p;
  }

  // The four cases of a switch at cases, of four words each (the jump's
  // index is the round count's low bits times 16), each going on to join.
  void switchCases(Piece &p, int cases, int join) {
    constexpr unsigned CaseWords = 4;
    label(p, cases);
    for (unsigned c = 0; c < 4; ++c) {
      for (unsigned w = 0; w + 2 < CaseWords; ++w)
        word(p, filler(Mix::Any), Item::MakeNop);
      transfer(p, "ba_", join);
      delaySlot(p, Mix::Integer);
    }
    label(p, join);
  }

  // A switch whose dispatch, before the loop and reached by a conditional
  // branch back after a branch out to the loop's count, first leaves on a
  // condition for a case a page away, as a state machine's default does;
  // each case goes on to the loop's count.
  Piece switchWithFarCase() {
    Piece p{"switch with a far case", {}};
    static const char *const conditional[] = {"bne_", "be_",   "bg_",
                                              "ble_", "bgu_",  "bleu_",
                                              "bcc_", "bcs_"};
    int top = newLabel(), dispatch = newLabel(), cases = newLabel(),
        join = newLabel(), far = newLabel(), past = newLabel();
    constexpr unsigned PageWords = 1024;
    Protected = (1u << L4) | (1u << L5);
    word(p, mov(L7, int32_t(2 + below(7))));
    transfer(p, "ba_", top);
    word(p, nop());
    label(p, dispatch);
    transfer(p, *pick(Pools.bicc), far);
    delaySlot(p, Mix::Integer);
    fillers(p, below(3), Mix::Integer);
    word(p, encode("jmpl_rr", {rd(G0), rs1(L5), rs2(L4)}));
    delaySlot(p, Mix::Integer);
    label(p, top);
    setAddress(p, L5, cases);
    word(p, aluRi("and_ri", L4, L7, 3));
    word(p, aluRi("sll_ri", L4, L4, 4));
    word(p, aluRi("subcc_ri", G0, L7, int32_t(below(6))));
    transfer(p, conditional[below(8)], join);
    delaySlot(p, Mix::Integer);
    fillers(p, below(3), Mix::Integer);
    transfer(p, conditional[below(8)], dispatch);
    delaySlot(p, Mix::Integer);
    transfer(p, "ba_", dispatch);
    delaySlot(p, Mix::Integer);
    switchCases(p, cases, join);
    word(p, aluRi("subcc_ri", L7, L7, 1));
    transfer(p, chance(70) ? "bne_" : "bne_a", top);
    delaySlot(p);
    transfer(p, "ba_", past);
    word(p, nop());
    // Never run: it puts the far case a page after the count, at the same
    // offset in its page.
    for (unsigned w = 0; w + 5 < PageWords; ++w)
      word(p, nop());
    label(p, far);
    fillers(p, 1 + below(3), Mix::Integer);
    transfer(p, "ba_", join);
    delaySlot(p, Mix::Integer);
    label(p, past);
    Protected = 0;
    return p;
  }

  // A switch through a table of case addresses, as a compiler makes a
  // dense one: a loop of %l7 rounds that loads its case's address by the
  // round count and jumps to it. The table lies on the code's page after
  // the cases, or apart, filled before the loop; a case may store another
  // case's address into it, so that later rounds find their targets
  // changed. Each case goes on to the loop's count, some on a condition
  // first.
  Piece tableSwitch(bool casesOnNextPage = false) {
    Piece p{casesOnNextPage ? "table switch to the next page" : "table switch",
            {}};
    constexpr unsigned Entries = 4;
    unsigned caseCount = 2 + below(4);
    int top = newLabel(), join = newLabel(), table = newLabel();
    std::vector<int> cases, entries;
    for (unsigned c = 0; c < caseCount; ++c)
      cases.push_back(newLabel());
    for (unsigned e = 0; e < Entries; ++e)
      entries.push_back(
          cases[e < caseCount && chance(70) ? e : below(caseCount)]);
    bool apart = chance(50);
    Protected = (1u << L4) | (1u << L5);
    word(p, mov(L7, int32_t(2 + below(7))));
    if (apart) {
      setValue(p, L5, Tables + 4 * Entries * TablesApart++);
      for (unsigned e = 0; e < Entries; ++e) {
        setAddress(p, L3, entries[e]);
        word(p, encode("st_ri", {rd(L3), rs1(L5), simm(int32_t(4 * e))}));
      }
    } else {
      setAddress(p, L5, table);
    }
    label(p, top);
    word(p, aluRi("and_ri", L4, L7, Entries - 1));
    word(p, aluRi("sll_ri", L4, L4, 2));
    fillers(p, below(2), Mix::Integer);
    word(p, encode("ld_rr", {rd(L4), rs1(L5), rs2(L4)}));
    word(p, encode("jmpl_ri", {rd(G0), rs1(L4), simm(0)}));
    delaySlot(p);
    if (casesOnNextPage)
      pageStart(p);
    for (unsigned c = 0; c < caseCount; ++c) {
      label(p, cases[c]);
      fillers(p, below(4));
      if (chance(25)) {
        setAddress(p, L3, cases[below(caseCount)]);
        word(p,
             encode("st_ri", {rd(L3), rs1(L5),
                              simm(int32_t(4 * below(Entries)))}),
             Item::Remove);
      }
      if (chance(30)) {
        word(p, aluRr("subcc_rr", G0, writable(), writable()), Item::Remove);
        transfer(p, *pick(Pools.bicc), join);
        delaySlot(p, Mix::Integer);
        fillers(p, below(2), Mix::Integer);
      }
      transfer(p, chance(80) ? "ba_" : "ba_a", join);
      delaySlot(p, Mix::Integer);
    }
    if (!apart) {
      label(p, table);
      for (int e : entries)
        address(p, e);
    }
    label(p, join);
    word(p, aluRi("subcc_ri", L7, L7, 1));
    transfer(p, chance(70) ? "bne_" : "bne_a", top);
    delaySlot(p);
    Protected = 0;
    return p;
  }

  // A forward conditional branch; sometimes a branch before it goes to
  // its delay slot.
  Piece branches() {
    Piece p{"branches", {}};
    int slot = newLabel(), past = newLabel();
    fillers(p, 1 + below(3), Mix::Integer);
    bool intoSlot = chance(40);
    if (intoSlot) {
      transfer(p, chance(50) ? "ba_" : "ba_a", slot);
      delaySlot(p);
      fillers(p, below(3));
    }
    transfer(p, *pick(Pools.bicc), past);
    label(p, slot);
    word(p, filler(chance(60) ? Mix::Memory : Mix::Any), Item::MakeNop);
    fillers(p, below(5));
    label(p, past);
    fillers(p, below(3));
    return p;
  }

  // A function that calls itself %o0 deep, so that windows spill and fill;
  // half the time through a register.
  Piece deepCalls() {
    Piece p{"deep calls", {}};
    int function = newLabel(), after = newLabel(), back = newLabel();
    transfer(p, "ba_a", after);
    word(p, nop());
    label(p, function);
    word(p, aluRi("save_ri", SP, SP, -96));
    Protected = (1u << I0) | (1u << O0);
    fillers(p, below(5), Mix::Integer);
    word(p, aluRi("subcc_ri", O0, I0, 1));
    transfer(p, "ble_", back);
    word(p, nop());
    bool indirect = chance(50);
    if (indirect) {
      setAddress(p, G5, function);
      word(p, encode("jmpl_ri", {rd(O7), rs1(G5), simm(0)}));
    } else {
      transfer(p, "call", function);
    }
    delaySlot(p, Mix::Integer);
    label(p, back);
    Protected = 0;
    fillers(p, below(4), Mix::Integer);
    word(p, encode("jmpl_ri", {rd(G0), rs1(I7), simm(8)}));
    word(p, aluRr("restore_rr", G0, G0, G0));
    label(p, after);
    word(p, mov(O0, int32_t(1 + below(12))));
    transfer(p, "call", function);
    Protected = 1u << O0;
    delaySlot(p, Mix::Integer);
    Protected = 0;
    return p;
  }

  // A few calls of \p routine, each a word longer past its delay slot when
  // the routine \p moved its return point past that word.
  void callsOf(Piece &p, int routine, bool moved) {
    for (unsigned calls = 1 + below(3); calls > 0; --calls) {
      transfer(p, "call", routine);
      delaySlot(p);
      if (moved)
        fillers(p, 1);
      fillers(p, below(3));
    }
  }

  // A routine that keeps its caller's window, called a few times: straight
  // code up to its retl. At times it moves its return point past the word
  // after the call's delay slot, which its callers then skip.
  Piece leafCalls() {
    Piece p{"leaf calls", {}};
    int routine = newLabel(), after = newLabel();
    transfer(p, "ba_a", after);
    word(p, nop());
    label(p, routine);
    fillers(p, below(12));
    bool moved = chance(25);
    if (moved)
      word(p, aluRi("add_ri", O7, O7, 4));
    word(p, encode("jmpl_ri", {rd(G0), rs1(O7), simm(8)}));
    delaySlot(p);
    label(p, after);
    callsOf(p, routine, moved);
    return p;
  }

  // A routine that opens a window of its own, called a few times: straight
  // code up to its ret and restore, at times with a conditional branch to
  // a second return of the same kind. At times it moves its return point
  // past the word after the call's delay slot, which its callers then skip.
  Piece framedCalls() {
    Piece p{"framed calls", {}};
    int routine = newLabel(), other = newLabel(), after = newLabel();
    transfer(p, "ba_a", after);
    word(p, nop());
    label(p, routine);
    word(p, aluRi("save_ri", SP, SP, -96));
    fillers(p, below(6));
    bool side = chance(60);
    if (side) {
      transfer(p, *pick(Pools.bicc), other);
      delaySlot(p);
      fillers(p, below(3));
    }
    bool moved = chance(20);
    auto back = [&] {
      if (moved)
        word(p, aluRi("add_ri", I7, I7, 4));
      word(p, encode("jmpl_ri", {rd(G0), rs1(I7), simm(8)}));
      word(p, chance(50) ? aluRr("restore_rr", G0, G0, G0)
                         : aluRr("restore_rr", O0, I0, L1));
    };
    back();
    if (side) {
      label(p, other);
      fillers(p, below(3));
      back();
    }
    label(p, after);
    callsOf(p, routine, moved);
    return p;
  }

  // A routine that keeps its caller's window on another page than its
  // callers, the page after theirs or the one before: called by call or by
  // jmpl through a register, from one place or several, so that its retl
  // returns across pages; at times it is called from its own page too, so
  // that a return predicted from that call misses at the others.
  Piece leafCallsOnAnotherPage() {
    Piece p{"leaf calls on another page", {}};
    int routine = newLabel(), past = newLabel();
    auto calls = [&](unsigned n) {
      for (; n; --n) {
        fillers(p, below(3));
        if (chance(50)) {
          transfer(p, "call", routine);
        } else {
          unsigned target = writable();
          setAddress(p, target, routine);
          word(p, encode("jmpl_ri", {rd(O7), rs1(target), simm(0)}));
        }
        delaySlot(p);
      }
    };
    // The routine, jumped over, with the page break before or after it.
    auto routineAndPageBreak = [&](bool breakFirst) {
      transfer(p, "ba_a", past);
      word(p, nop());
      if (breakFirst)
        pageStart(p);
      label(p, routine);
      fillers(p, below(12));
      word(p, encode("jmpl_ri", {rd(G0), rs1(O7), simm(8)}));
      delaySlot(p);
      if (!breakFirst)
        pageStart(p);
      label(p, past);
    };
    bool routineFirst = chance(35);
    unsigned far = chance(50) ? 1 : 2 + below(2);
    unsigned near = chance(40) ? 1 : 0;
    if (routineFirst) {
      calls(near);
      routineAndPageBreak(false);
      calls(far);
    } else {
      calls(far);
      routineAndPageBreak(true);
      calls(near);
    }
    return p;
  }

  Piece softwareTrap() {
    Piece p{"software trap", {}};
    fillers(p, below(3), Mix::Integer);
    const InstructionForm &f = *pick(Pools.traps);
    uint32_t w = f.hasField(OperandField::uimm13)
                     ? encode(f, {rs1(G0),
                                  {OperandField::uimm13, 1 + below(SupervisorTrap - 1)}})
                     : encode(f, {rs1(G0), rs2(G0)});
    word(p, w);
    fillers(p, below(3));
    return p;
  }

  // A loop whose word at its label is rewritten each round by a store, a
  // swap or an ldstub, or with \p alternate by a store to a data space:
  // before the word, after it, or in the delay slot of the loop's branch.
  Piece ownCodeStore(bool alternate = false) {
    Piece p{alternate ? "alternate-space store into own code"
                      : "store into own code",
            {}};
    int top = newLabel(), patched = newLabel();
    // The alternate forms' byte offset 3, in a register kept for it.
    unsigned three = alternate ? writable() : G0;
    if (alternate)
      Protected = 1u << three;
    uint32_t original = 0;
    for (int i = 0; i < 16 && !original; ++i) {
      const InstructionForm &f = *pick(Pools.alu);
      if (f.hasField(OperandField::simm13))
        original = instance(f, G6, 0);
    }
    if (!original)
      original = mov(G1, 0);
    std::vector<uint32_t> stores = {
        encode("st_ri", {rd(L6), rs1(G5), simm(0)})};
    if (form("swap_ri").inVariant(Variant))
      stores.push_back(encode("swap_ri", {rd(L6), rs1(G5), simm(0)}));
    if (form("ldstub_ri").inVariant(Variant))
      stores.push_back(encode("ldstub_ri", {rd(L6), rs1(G5), simm(3)}));
    if (alternate) {
      // Supervisor or user data, the word or its low byte.
      setValue(p, three, 3);
      stores.clear();
      for (uint32_t asi : {0x0bu, 0x0au}) {
        stores.push_back(encode("sta", {rd(L6), rs1(G5), rs2(G0),
                                        {OperandField::asi, asi}}));
        stores.push_back(encode("stba", {rd(L6), rs1(G5), rs2(three),
                                         {OperandField::asi, asi}}));
      }
    }
    uint32_t store = pick(stores);
    unsigned where = below(3);
    setAddress(p, G5, patched);
    word(p, mov(L7, int32_t(2 + below(4))));
    setValue(p, L6, original);
    label(p, top);
    fillers(p, below(3));
    if (where == 0)
      word(p, store);
    label(p, patched);
    word(p, original);
    fillers(p, below(3));
    if (where == 1)
      word(p, store);
    word(p, aluRi("add_ri", L6, L6, 1));
    word(p, aluRi("subcc_ri", L7, L7, 1));
    transfer(p, "bne_", top);
    word(p, where == 2 ? store : nop());
    Protected = 0;
    return p;
  }

  // A loop that loads a word, changes it and stores it back each round,
  // as a counter in memory is kept: the word in the data, or beside the
  // loop on its own page. Between the store and the next round's load
  // there may be a store to the same word through another register, a
  // byte store into it, a load, a write of the stored register, or a
  // change of the base, which moves the word from round to round.
  Piece storedWord() {
    Piece p{"stored word", {}};
    int top = newLabel(), beside = newLabel(), past = newLabel();
    bool onCodePage = chance(25);
    int32_t at = onCodePage ? 0 : offset(256) & ~3;
    if (onCodePage)
      setAddress(p, G5, beside);
    else
      setValue(p, G5, DataBase + uint32_t(at));
    // The other pointer to the word stays one.
    unsigned other = writable();
    Protected = 1u << other;
    unsigned counter = writable(), addend = writable();
    word(p, aluRi("add_ri", other, G5, 0));
    word(p, mov(L7, int32_t(3 + below(30))));
    label(p, top);
    fillers(p, below(2), Mix::Integer);
    word(p, encode("ld_ri", {rd(counter), rs1(G5), simm(0)}));
    if (chance(70))
      word(p, aluRr("add_rr", counter, counter, addend));
    else
      fillers(p, 1 + below(2), Mix::Integer);
    word(p, encode("st_ri", {rd(counter), rs1(G5), simm(0)}));
    std::vector<uint32_t> between = {
        encode("st_ri", {rd(addend), rs1(other), simm(0)}),
        encode("stb_ri", {rd(addend), rs1(G5), simm(int32_t(below(4)))}),
        encode("ld_ri", {rd(addend), rs1(G6), simm(offset(256) & ~3)}),
        aluRi("add_ri", counter, counter, 1),
        aluRi("xor_ri", G5, G5, 4)};
    unsigned ways = below(3);
    for (unsigned k = 0; k < ways; ++k)
      word(p, chance(60) ? pick(between) : filler(Mix::Integer),
           Item::Remove);
    word(p, aluRi("subcc_ri", L7, L7, 1));
    transfer(p, "bne_", top);
    word(p, chance(70) ? nop() : pick(between), Item::MakeNop);
    transfer(p, "ba_", past);
    word(p, nop());
    // Words of code that never run, so that every word is a form; the
    // word beside is one of them whichever way the base's xor moves it,
    // not the branch's delay slot.
    word(p, nop());
    label(p, beside);
    word(p, filler(Mix::Integer));
    word(p, filler(Mix::Integer));
    label(p, past);
    Protected = 0;
    return p;
  }

  // Loads and stores through %g5, which steps by a constant across page
  // ends; or at %g6 plus %g5 as an index, stepping up or down by as little
  // as a byte, perhaps across the end of the RAM; a round may skip an
  // access in the delay slot of a branch over it.
  Piece strides() {
    Piece p{"strides", {}};
    static const int32_t steps[] = {4, 8, 12, 16, 24, 60, 64, 4092, 4096, 4100};
    static const int32_t indexSteps[] = {1, -1, 2, -2, 4, -4, 8, -8, 4096};
    bool indexed = chance(40);
    int32_t stride =
        indexed ? indexSteps[below(sizeof indexSteps / sizeof indexSteps[0])]
                : steps[below(sizeof steps / sizeof steps[0])];
    uint32_t magnitude = uint32_t(stride < 0 ? -stride : stride);
    uint32_t rounds = 3 + below(indexed ? 12 : 6);
    while (rounds > 2 && magnitude * rounds > 0x3000)
      --rounds;
    // An index may walk past the end of the RAM, where each access traps.
    uint32_t pageEnd = indexed && chance(25)
                           ? RamBase + RamSize
                           : DataBase + (below(4) - 2) * 0x1000;
    uint32_t start =
        pageEnd - uint32_t(stride) * below(rounds) - 4 * below(4);
    start &= ~3u;
    if (chance(20))
      start += 1 + below(3);
    setValue(p, G5, indexed ? start - DataBase : start);
    word(p, mov(L7, int32_t(rounds)));
    int top = newLabel();
    label(p, top);
    // Mostly the plain loads and stores, which the translator's page runs
    // take.
    static const char *const plain[] = {"ld_rr",   "ldub_rr", "lduh_rr",
                                        "ldsb_rr", "ldsh_rr", "st_rr",
                                        "stb_rr",  "sth_rr"};
    auto access = [&] {
      if (!indexed)
        return instance(*pick(Pools.memory), G5, 16);
      const InstructionForm *f = &form(plain[below(8)]);
      while (chance(20) && (f = pick(Pools.memory), !syntaxClass(*f, "rs2")))
        f = &form(plain[below(8)]);
      return chance(50) ? instance(*f, G6, 0, G5) : instance(*f, G5, 0, G6);
    };
    for (unsigned n = 1 + below(3); n; --n)
      word(p, access(), Item::Remove);
    // A branch over its delay slot alone, which runs in some rounds only.
    if (chance(30)) {
      static const char *const over[] = {"bleu_a", "bne_a", "bcs_a",
                                         "bg_a",   "be_",   "bneg_a"};
      int past = newLabel();
      transfer(p, over[below(6)], past);
      word(p, access(), Item::MakeNop);
      label(p, past);
    }
    fillers(p, below(3), Mix::Integer);
    word(p, aluRi("add_ri", G5, G5, stride));
    word(p, aluRi("subcc_ri", L7, L7, 1));
    transfer(p, "bne_", top);
    word(p, access(), Item::MakeNop);
    return p;
  }

  // A scan of words, each turned by a shift or a logic operation into the
  // value that a compare with 0 tests, and a branch on that compare back
  // to the load, as a string loop makes: the compare's host flags may be
  // the operation's. A word planted some rounds on ends the scan there at
  // the latest.
  Piece compareOfMadeValue() {
    Piece p{"compare of a made value", {}};
    struct Condition {
      const char *name;
      bool (*holds)(int32_t);
    };
    static const Condition conditions[] = {
        {"be_", [](int32_t v) { return v == 0; }},
        {"bne_", [](int32_t v) { return v != 0; }},
        {"bneg_", [](int32_t v) { return v < 0; }},
        {"bpos_", [](int32_t v) { return v >= 0; }},
        {"bl_", [](int32_t v) { return v < 0; }},
        {"bge_", [](int32_t v) { return v >= 0; }},
        {"bg_", [](int32_t v) { return v > 0; }},
        {"ble_", [](int32_t v) { return v <= 0; }},
        {"bgu_", [](int32_t v) { return v != 0; }},
        {"bleu_", [](int32_t v) { return v == 0; }},
        {"bcs_", [](int32_t) { return false; }},
        {"bvs_", [](int32_t) { return false; }}};
    static const char *const setters[] = {"sll_ri", "srl_ri", "sra_ri",
                                          "and_ri", "or_ri",  "xor_ri"};
    unsigned kind = below(6);
    int32_t k = kind < 3 ? int32_t(below(32)) : immediate();
    auto made = [&](uint32_t w) {
      uint32_t n = uint32_t(k) & 31;
      switch (kind) {
      case 0:
        return int32_t(w << n);
      case 1:
        return int32_t(w >> n);
      case 2:
        return int32_t(w) >> n;
      case 3:
        return int32_t(w & uint32_t(k));
      case 4:
        return int32_t(w | uint32_t(k));
      default:
        return int32_t(w ^ uint32_t(k));
      }
    };
    static const uint32_t ends[] = {0,          1,          0x80000000,
                                    0x7fffffff, 0xffffffff, 0x00000100,
                                    0x01800000, 0x00800000};
    const Condition *c = &conditions[below(12)];
    uint32_t end = 0;
    for (unsigned tries = 0;; ++tries) {
      unsigned e = 0;
      while (e < 8 && c->holds(made(ends[e])))
        ++e;
      if (e < 8) {
        end = ends[e];
        break;
      }
      c = &conditions[tries < 4 ? below(12) : 10];
    }
    unsigned value = writable();
    unsigned rounds = 1 + below(12);
    setValue(p, G5, DataBase + 4 * below(256));
    setValue(p, value, end);
    word(p, encode("st_ri", {rd(value), rs1(G5), simm(int32_t(4 * rounds))}));
    int top = newLabel();
    label(p, top);
    word(p, encode("ld_ri", {rd(value), rs1(G5), simm(0)}));
    word(p, aluRi(setters[kind], value, value, k));
    word(p, aluRi("subcc_ri", G0, value, 0));
    transfer(p, c->name, top);
    word(p, aluRi("add_ri", G5, G5, 4));
    return p;
  }

  // Floating-point code under an FSR from the pool (traps enabled or not,
  // any rounding), ended by a compare and a floating-point branch.
  Piece floatingPoint() {
    Piece p{"floating point", {}};
    setValue(p, G5, Pool + 4 * below(PoolFsrWords));
    word(p, encode("ldfsr_ri", {rs1(G5), simm(0)}));
    fillers(p, 3 + below(8), Mix::Float);
    if (!Pools.fcmp.empty() && !Pools.fbfcc.empty()) {
      int past = newLabel();
      word(p, instance(*pick(Pools.fcmp), G6, 2048));
      word(p, nop());
      transfer(p, *pick(Pools.fbfcc), past);
      delaySlot(p, Mix::Float);
      fillers(p, below(4), Mix::Float);
      label(p, past);
    }
    return p;
  }

  // %psr read, its condition codes, PIL and EF flipped by a write, random
  // code, EF flipped back; %y written and read around multiply steps.
  Piece stateRegisters() {
    Piece p{"state registers", {}};
    unsigned r = writable();
    bool ef = chance(30);
    uint32_t flip = (below(16) << 20) | (ef ? 0x1000 : 0) |
                    (chance(20) ? below(16) << 8 : 0);
    word(p, encode("rdpsr", {rd(r)}));
    setValue(p, G5, flip);
    word(p, aluRr("wrpsr_rr", G0, r, G5));
    fillers(p, 1 + below(4));
    if (ef) {
      word(p, encode("rdpsr", {rd(r)}));
      setValue(p, G5, 0x1000);
      word(p, aluRr("wrpsr_rr", G0, r, G5));
    }
    word(p, encode("wry_ri", {rs1(below(32)), simm(immediate())}));
    for (unsigned n = below(4); n; --n)
      word(p, aluRr("mulscc_rr", writable(), below(32), below(32)),
           Item::Remove);
    fillers(p, below(3), Mix::Integer);
    word(p, encode("rdy", {rd(writable())}));
    return p;
  }

  // A timer in about a third of the programs, at any level (15 is not
  // masked), from early on and often enough to reach every shape.
  Timer timer() {
    Timer t;
    if (!chance(35))
      return t;
    t.level = 1 + below(15);
    t.firstStep = 1 + below(1500);
    switch (below(3)) {
    case 0:
      t.period = 20 + below(80);
      break;
    case 1:
      t.period = 100 + below(900);
      break;
    default:
      t.period = 1000 + below(9000);
    }
    return t;
  }

  // The MMU on in half the programs of the variants that have one.
  Mapping mapping() {
    Mapping m;
    bool srmmu = Variant & sparc::variantsFrom(sparc::SPARC_MAC);
    if (!srmmu || !chance(50))
      return m;
    m.on = true;
    m.startsAtAlias = chance(60);
    auto shuffled = [&](unsigned n) {
      std::vector<uint8_t> pages(n);
      for (unsigned i = 0; i < n; ++i)
        pages[i] = uint8_t(i);
      if (chance(80))
        for (unsigned i = n - 1; i > 0; --i)
          std::swap(pages[i], pages[below(i + 1)]);
      return pages;
    };
    m.codePages = shuffled((CodeEnd - Code) / PageSize);
    m.dataPages = shuffled((DataEnd - DataStart) / PageSize);
    return m;
  }

  // A flush of the whole MMU cache amid random code, which empties every
  // part of the translation cache while translated code runs.
  Piece mmuFlush() {
    Piece p{"mmu flush", {}};
    unsigned r = writable();
    fillers(p, below(4));
    word(p, mov(r, 0x400));
    word(p, encode("sta", {rd(G0), rs1(r), rs2(G0), {OperandField::asi, 0x18}}));
    fillers(p, below(4));
    return p;
  }

  // Random code in user mode, where the privileged forms trap; the
  // supervisor trap comes back.
  // A change under the running code: a store into it through an
  // alternate space, on any variant; on those with an SRMMU also a flush
  // of any type (a bad one too) at a page of the code or the data, or,
  // with the MMU on, a register of the MMU written with what it holds,
  // which keeps every translation, or a data page mapped anew.
  Piece mmuChange(const Mapping &mapping) {
    bool srmmu = Variant & sparc::variantsFrom(sparc::SPARC_MAC);
    unsigned kind = srmmu ? below(mapping.on ? 4 : 2) : 0;
    if (kind == 0)
      return ownCodeStore(true);
    if (kind == 3)
      return dataPageRemapped(mapping);
    Piece p{kind == 1 ? "mmu flush of a type" : "mmu register kept", {}};
    unsigned r = writable();
    fillers(p, below(3));
    if (kind == 1) {
      uint32_t type = chance(90) ? below(5) : 5 + below(11);
      uint32_t page = chance(50) ? Code + PageSize * below((CodeEnd - Code) / PageSize)
                                 : DataStart + PageSize * below((DataEnd - DataStart) / PageSize);
      if (chance(30))
        page += AliasOffset;
      setValue(p, r, page | type << 8);
      word(p, encode("sta", {rd(G0), rs1(r), rs2(G0), {OperandField::asi, 0x18}}));
    } else {
      // Control (enabled), the context table pointer, the context (0).
      static const uint32_t registers[][2] = {
          {0x000, 1}, {0x100, PageTables >> 4}, {0x200, 0}};
      const uint32_t *reg = registers[below(3)];
      unsigned v = writable();
      while (v == r)
        v = writable();
      setValue(p, r, reg[0]);
      setValue(p, v, reg[1]);
      word(p, encode("sta", {rd(v), rs1(r), rs2(G0), {OperandField::asi, 0x19}}));
    }
    fillers(p, below(3));
    return p;
  }

  // A data page mapped onto the physical page of another, as the guest
  // finds its PTE: from the context table pointer down the tables through
  // the MMU's bypass, written there, then mostly the whole MMU cache
  // flushed.
  Piece dataPageRemapped(const Mapping &mapping) {
    Piece p{"data page remapped", {}};
    unsigned pages = (DataEnd - DataStart) / PageSize;
    unsigned from = below(pages), to = (from + 1 + below(pages - 1)) % pages;
    uint32_t va = DataStart + PageSize * from;
    uint32_t pa = physicalOf(mapping, DataStart + PageSize * to);
    PteRegisters regs = pteRegisters();
    fillers(p, below(3));
    storePte(p, regs, va, pa);
    // Without the flush the old mapping holds until its entries go.
    if (chance(75))
      flushAll(p, regs.index);
    fillers(p, below(3));
    return p;
  }

  /// The registers that storePte works in.
  struct PteRegisters {
    unsigned at, entry, index;
  };
  PteRegisters pteRegisters() {
    unsigned at = writable(), entry = writable(), index = writable();
    while (entry == at)
      entry = writable();
    while (index == at || index == entry)
      index = writable();
    return {at, entry, index};
  }
  static void alternate(Piece &p, const char *name, unsigned d, unsigned s1,
                        unsigned s2, uint32_t asi) {
    word(p, encode(name, {rd(d), rs1(s1), rs2(s2), {OperandField::asi, asi}}));
  }
  /// Maps \p va onto \p pa as the guest finds its PTE: from the context
  /// table pointer down the tables through the MMU's bypass, written there.
  static void storePte(Piece &p, const PteRegisters &r, uint32_t va,
                       uint32_t pa) {
    constexpr uint32_t Registers = 0x19, Bypass = 0x1c;
    setValue(p, r.index, 0x100);
    alternate(p, "lda", r.at, r.index, G0, Registers); // the table pointer >> 4
    word(p, aluRi("sll_ri", r.at, r.at, 4));
    for (uint32_t offset : {0u, 4 * (va >> 24), 4 * ((va >> 18) & 63)}) {
      setValue(p, r.index, offset);
      alternate(p, "lda", r.entry, r.at, r.index, Bypass); // a PTD
      word(p, aluRi("andn_ri", r.entry, r.entry, 3));
      word(p, aluRi("sll_ri", r.at, r.entry, 4));
    }
    setValue(p, r.index, 4 * ((va >> 12) & 63));
    setValue(p, r.entry, (pa >> 12) << 8 | 3 << 2 | 2);
    alternate(p, "sta", r.entry, r.at, r.index, Bypass);
  }
  /// A flush of the whole MMU cache, through \p scratch.
  static void flushAll(Piece &p, unsigned scratch) {
    constexpr uint32_t FlushProbe = 0x18;
    setValue(p, scratch, 0x400);
    alternate(p, "sta", G0, scratch, G0, FlushProbe);
  }

  // Swap and ldstub on a data page whose PTE the guest rewrites to one
  // page and then to another with no flush between, loads and stores of
  // the word around them, then a flush: the atomics reach the page that
  // the ATC's read and write entries hold, else what the tables give now,
  // and until the flush the translation cached stays, in every run alike.
  Piece atomicsAcrossRemaps(const Mapping &mapping) {
    Piece p{"atomics across remaps", {}};
    unsigned pages = (DataEnd - DataStart) / PageSize;
    uint32_t va = DataStart + PageSize * below(pages);
    PteRegisters regs = pteRegisters();
    unsigned address = writable(), value = writable();
    auto taken = [&](unsigned r) {
      return r == regs.at || r == regs.entry || r == regs.index;
    };
    while (taken(address))
      address = writable();
    while (taken(value) || value == address)
      value = writable();
    setValue(p, address, va + 4 * below(PageSize / 4));
    // Each round starts with an atomic; the first finds the page in both
    // parts of the ATC, which a store of a word that no page holds yet and
    // a load filled.
    setValue(p, value, 0x5a000000u | below(1u << 24));
    word(p, encode("st_ri", {rd(value), rs1(address), simm(0)}));
    word(p, encode("ld_ri", {rd(value), rs1(address), simm(0)}));
    auto accesses = [&] {
      for (unsigned n = 1 + below(3), first = 1; n; --n, first = 0) {
        switch (below(first ? 2 : 4)) {
        case 0:
          word(p, encode("swap_ri", {rd(value), rs1(address), simm(0)}));
          break;
        case 1:
          word(p, encode("ldstub_ri", {rd(value), rs1(address),
                                       simm(int32_t(below(4)))}));
          break;
        case 2:
          word(p, encode("ld_ri", {rd(value), rs1(address), simm(0)}));
          break;
        default:
          word(p, encode("st_ri", {rd(value), rs1(address), simm(0)}));
        }
      }
    };
    for (unsigned remap = 0; remap < 2; ++remap) {
      storePte(p, regs, va,
               physicalOf(mapping, DataStart + PageSize * below(pages)));
      accesses();
    }
    // The code after sees one mapping of the page.
    flushAll(p, regs.index);
    return p;
  }

  Piece userMode() {
    Piece p{"user mode", {}};
    unsigned r = writable();
    word(p, encode("rdpsr", {rd(r)}));
    word(p, encode("wrpsr_ri", {rs1(r), simm(0x80)}));
    fillers(p, 2 + below(8));
    word(p, encode("ta_ri", {rs1(G0), {OperandField::uimm13, SupervisorTrap}}));
    return p;
  }

  // Blocks on one page whose exits go to each other's starts, so that a
  // block translated after its neighbour takes the registers that
  // neighbour leaves in host registers: a round of rounds in %l7 whose
  // block at top copies a register into another before its ba to next,
  // which reads both and is also reached with them apart, and goes on to
  // a block that calls its own start %l6 times with its registers in
  // other hosts than it found them in, its way out an inner branch to the
  // round's end. Words never run lie between, so that no block goes on
  // into the next past a transfer to a target a little ahead.
  Piece handedOverBlocks() {
    Piece p{"handed-over blocks", {}};
    int top = newLabel(), next = newLabel(), self = newLabel(),
        out = newLabel();
    unsigned a = writable(), b = writable(), c = writable();
    auto gap = [&] {
      for (unsigned i = 0; i < 9; ++i)
        word(p, nop());
    };
    word(p, mov(L7, int32_t(2 + below(6))));
    transfer(p, "ba_a", top);
    word(p, nop());
    gap();
    label(p, next);
    word(p, aluRr(chance(50) ? "add_rr" : "xor_rr", c, a, b));
    fillers(p, below(3), Mix::Integer);
    word(p, mov(L6, int32_t(1 + below(4))));
    transfer(p, "ba_", self);
    delaySlot(p, Mix::Integer);
    gap();
    label(p, top);
    fillers(p, below(3), Mix::Integer);
    if (chance(50)) {
      word(p, aluRi("andcc_ri", G0, L7, 1));
      transfer(p, *pick(Pools.bicc), next);
      word(p, aluRi("add_ri", b, a, int32_t(below(9))), Item::MakeNop);
    }
    word(p, aluRr("or_rr", b, G0, a));
    transfer(p, "ba_", next);
    delaySlot(p, Mix::Integer);
    // Its copy of b makes the b of its call another host's.
    label(p, self);
    word(p, aluRr("add_rr", a, a, b));
    word(p, aluRr("or_rr", c, G0, b));
    word(p, aluRi("subcc_ri", L6, L6, 1));
    transfer(p, "be_", out);
    delaySlot(p, Mix::Integer);
    transfer(p, "call", self);
    word(p, aluRi("add_ri", b, a, int32_t(below(9))));
    label(p, out);
    word(p, aluRi("subcc_ri", L7, L7, 1));
    transfer(p, "bne_", top);
    delaySlot(p, Mix::Integer);
    return p;
  }

  Piece compiledShape() {
    switch (below(4)) {
    case 0:
      if (!ChainDrawn)
        return callChain();
      return rettIntoADelaySlot();
    case 1:
      return rettIntoADelaySlot();
    case 2:
      if (!NextPageDrawn) {
        NextPageDrawn = true;
        return tableSwitch(true);
      }
      return dataBesideCode();
    default:
      return dataBesideCode();
    }
  }

  // Routines that each open a window and call the next, a chain deeper
  // than the windows, as nested calls of a compiled program are: random
  // code before and after each call, at times a software trap amid the
  // chain; ret and restore back. A loop of %l7 rounds enters the chain at
  // its head or further down, so that window overflows and underflows
  // alternate at other depths from round to round (between interrupts:
  // a program with a chain has a timer).
  Piece callChain() {
    Piece p{"call chain", {}};
    ChainDrawn = true;
    unsigned depth = 5 + below(8);
    std::vector<int> routines;
    for (unsigned k = 0; k < depth; ++k)
      routines.push_back(newLabel());
    int after = newLabel(), top = newLabel();
    transfer(p, "ba_a", after);
    word(p, nop());
    for (unsigned k = 0; k < depth; ++k) {
      label(p, routines[k]);
      word(p, aluRi("save_ri", SP, SP, -96));
      fillers(p, below(3), Mix::Integer);
      if (chance(10))
        word(p, encode("ta_ri", {rs1(G0),
                                 {OperandField::uimm13,
                                  1 + below(SupervisorTrap - 1)}}),
             Item::Remove);
      if (k + 1 < depth) {
        transfer(p, "call", routines[k + 1]);
        delaySlot(p, Mix::Integer);
      }
      fillers(p, below(3));
      word(p, encode("jmpl_ri", {rd(G0), rs1(I7), simm(8)}));
      word(p, chance(50) ? aluRr("restore_rr", G0, G0, G0)
                         : aluRr("restore_rr", O0, I0, L1));
    }
    label(p, after);
    word(p, mov(L7, int32_t(1 + below(3))));
    label(p, top);
    fillers(p, below(2), Mix::Integer);
    transfer(p, "call", routines[chance(60) ? 0 : below(depth)]);
    delaySlot(p, Mix::Integer);
    word(p, aluRi("subcc_ri", L7, L7, 1));
    transfer(p, "bne_", top);
    delaySlot(p, Mix::Integer);
    return p;
  }

  // A timer that interrupts every hundred steps or so.
  Timer frequentTimer() {
    Timer t;
    t.level = 1 + below(15);
    t.firstStep = 1 + below(200);
    t.period = 40 + below(120);
    return t;
  }

  // A return by jmpl and rett, as a trap handler makes it, to a pc and
  // npc that are not one word apart: into the delay slot of a branch with
  // its target next, to a word followed by one elsewhere, or to a branch
  // (annulling or not) whose delay slot is that word elsewhere. A window
  // is opened first, which rett gives back, and traps are disabled
  // (supervisor mode kept) for it.
  Piece rettIntoADelaySlot() {
    Piece p{"rett into a delay slot", {}};
    int at = newLabel(), next = newLabel(), target = newLabel(),
        join = newLabel();
    unsigned kind = below(3);
    word(p, aluRi("save_ri", SP, SP, -96));
    word(p, encode("rdpsr", {rd(L0)}));
    word(p, aluRi("andn_ri", L0, L0, 0x20)); // ET
    word(p, aluRi("or_ri", L0, L0, 0x40));   // PS
    word(p, encode("wrpsr_ri", {rs1(L0), simm(0)}));
    for (unsigned i = 0; i < 3; ++i)
      word(p, nop());
    setAddress(p, L1, at);
    setAddress(p, L2, kind == 0 ? target : next);
    word(p, encode("jmpl_ri", {rd(G0), rs1(L1), simm(0)}));
    word(p, encode("rett_ri", {rs1(L2), simm(0)}));
    // Never run as it stands: the branch whose slot is the first kind's pc.
    transfer(p, *pick(Pools.bicc), target);
    label(p, at);
    if (kind == 2)
      transfer(p, *pick(Pools.bicc), target);
    else
      word(p, filler(Mix::Integer), Item::MakeNop);
    transfer(p, "ba_", join); // never run
    word(p, nop());
    label(p, next);
    word(p, filler(Mix::Integer), Item::MakeNop);
    fillers(p, below(3), Mix::Integer);
    transfer(p, "ba_", join);
    delaySlot(p, Mix::Integer);
    label(p, target);
    fillers(p, below(3));
    transfer(p, "ba_", join);
    delaySlot(p, Mix::Integer);
    label(p, join);
    return p;
  }

  // Random code that crosses from the end of a page onto the next, which
  // the MMU maps at neither address until the first fetch from it: the
  // fetch traps and the handler maps the page (Mapping::pagedIn). Words
  // never run, jumped over, put the crossing a few words into the block.
  bool blockOntoAPagedInPage(Program &p) {
    if (!chance(40))
      return false;
    Piece piece{"block onto a paged-in page", {}};
    int start = newLabel();
    unsigned before = 1 + below(12);
    transfer(piece, "ba_a", start);
    word(piece, nop());
    size_t padAt = piece.items.size();
    label(piece, start);
    fillers(piece, before + 4 + below(20));
    auto at = p.pieces.begin() + 1 + below(uint32_t(p.pieces.size() - 2));
    size_t index = size_t(at - p.pieces.begin());
    p.pieces.insert(at, piece);
    try {
      uint32_t crossing = uint32_t(layOut(p).labels[size_t(start)]) + 4 * before;
      unsigned pad = (PageSize - crossing % PageSize) % PageSize / 4;
      std::vector<Item> &items = p.pieces[index].items;
      items.insert(items.begin() + long(padAt), pad, Item{});
      for (size_t i = padAt; i < padAt + pad; ++i)
        items[i].bits = nop();
      p.mapping.pagedIn = uint32_t(layOut(p).labels[size_t(start)]) + 4 * before;
      return true;
    } catch (const std::length_error &) {
      p.pieces.erase(p.pieces.begin() + long(index));
      return false;
    }
  }

  // An even register random code may write, and its odd one.
  unsigned writablePair() {
    for (;;)
      if (unsigned r = writable(true); !(r & 1))
        return r;
  }

  // A loop that keeps its data in words beside its code on the code's
  // page, as a compiled routine's literal pool or a small stack does:
  // words, halfwords, bytes and doublewords stored and loaded there, at
  // times misaligned (which traps), through a base that moves by a
  // doubleword from round to round.
  Piece dataBesideCode() {
    Piece p{"data beside code", {}};
    constexpr unsigned BufferWords = 24;
    int top = newLabel(), buffer = newLabel(), past = newLabel();
    setAddress(p, G5, buffer);
    // A doubleword boundary 8 to 12 bytes into the buffer.
    word(p, aluRi("add_ri", G5, G5, 15));
    word(p, aluRi("andn_ri", G5, G5, 7));
    word(p, mov(L7, int32_t(2 + below(6))));
    label(p, top);
    static const char *const accesses[] = {"st_ri",   "std_ri",  "sth_ri",
                                           "stb_ri",  "ld_ri",   "ldd_ri",
                                           "lduh_ri", "ldsb_ri", "swap_ri"};
    static const unsigned sizes[] = {4, 8, 2, 1, 4, 8, 2, 1, 4};
    for (unsigned n = 1 + below(4); n; --n) {
      unsigned a = below(9);
      if (!form(accesses[a]).inVariant(Variant))
        a = 0;
      static const int32_t misaligned[] = {1, 2, 4};
      int32_t off = int32_t(8 * below(8));
      if (chance(15))
        off += misaligned[below(3)];
      else
        off += int32_t(sizes[a] * below(8 / sizes[a]));
      bool store = a < 4;
      unsigned r = store ? (a == 1 ? 2 * below(16) : below(32))
                   : a == 5 ? writablePair()
                            : writable();
      word(p, encode(accesses[a], {rd(r), rs1(G5), simm(off)}), Item::Remove);
    }
    fillers(p, below(3), Mix::Integer);
    if (chance(50))
      word(p, aluRi("xor_ri", G5, G5, 8), Item::Remove);
    word(p, aluRi("subcc_ri", L7, L7, 1));
    transfer(p, "bne_", top);
    delaySlot(p, Mix::Integer);
    transfer(p, "ba_", past);
    word(p, nop());
    label(p, buffer);
    for (unsigned i = 0; i < BufferWords; ++i)
      word(p, nop());
    label(p, past);
    return p;
  }

  sparc::Variant Variant;
  uint64_t State;
  uint64_t OwnState; ///< the second stream, of the shapes drawn apart
  uint64_t TableState; ///< the third, of the switches through a table
  uint64_t FramedState; ///< the fourth, of the calls of framed routines
  uint64_t TimerState;  ///< the fifth, of the timer
  uint64_t MappingState; ///< the sixth, of the MMU's mapping
  uint64_t FlushState;   ///< the seventh, of the MMU cache's flushes
  uint64_t HandOffState; ///< the eighth, of the blocks that hand registers over
  uint64_t MmuChangeState; ///< the ninth, of the other changes under code
  uint64_t WriteState;   ///< the tenth, of the rewrites of code words
  uint64_t RemapState;   ///< the eleventh, of the atomics across remaps
  uint64_t ShapeState;   ///< the twelfth, of the compiled programs' shapes
  const sparc::sparc32Isa::InstructionSet &Set;
  FormPools Pools;
  int Labels = 0;
  uint32_t Protected = 0; ///< registers random code must leave alone now
  bool FarCaseDrawn = false; ///< a program has one page-long piece at most
  unsigned TablesApart = 0;  ///< the tables the program has at Tables
  bool ChainDrawn = false;   ///< a call chain, which wants a timer
  bool NextPageDrawn = false; ///< one switch to the next page at most
};

/// The trap handlers: every trap is logged as (tt, pc) at %g7 and left
/// after the trapping instruction, but for interrupts, which resume at the
/// interrupted instruction, the window traps, which spill and fill a window
/// of 8, the supervisor trap, which leaves in supervisor mode, the end
/// trap, which traps again with traps disabled and so halts the processor,
/// and an instruction access exception where the program has a page
/// mapped at its first fetch, whose handler maps it and fetches again.
struct TrapHandlers {
  std::vector<uint32_t> words;
  uint32_t logAndSkip, overflow, underflow, supervisor, end, logAndResume,
      pageIn;

  TrapHandlers() {
    logAndSkip = here();
    logTrap();
    add(encode("jmpl_ri", {rd(G0), rs1(L2), simm(0)}));
    add(encode("rett_ri", {rs1(L2), simm(4)}));

    overflow = here();
    add(encode("rdwim", {rd(L3)}));
    add(aluRr("or_rr", L7, G1, G0));
    add(aluRi("srl_ri", G1, L3, 1));
    add(aluRi("sll_ri", L4, L3, Windows - 1));
    add(aluRr("or_rr", G1, L4, G1));
    add(aluRi("and_ri", G1, G1, (1 << Windows) - 1));
    add(aluRr("save_rr", G0, G0, G0));
    add(encode("wrwim_rr", {rs1(G1), rs2(G0)}));
    add(nop());
    add(nop());
    add(nop());
    spillOrFill("std_ri");
    add(aluRr("restore_rr", G0, G0, G0));
    add(aluRr("or_rr", G1, L7, G0));
    add(encode("jmpl_ri", {rd(G0), rs1(L1), simm(0)}));
    add(encode("rett_ri", {rs1(L2), simm(0)}));

    underflow = here();
    add(encode("rdwim", {rd(L3)}));
    add(aluRi("sll_ri", L4, L3, 1));
    add(aluRi("srl_ri", L5, L3, Windows - 1));
    add(aluRr("or_rr", L5, L5, L4));
    add(aluRi("and_ri", L5, L5, (1 << Windows) - 1));
    add(encode("wrwim_rr", {rs1(L5), rs2(G0)}));
    add(nop());
    add(nop());
    add(nop());
    add(aluRr("restore_rr", G0, G0, G0));
    add(aluRr("restore_rr", G0, G0, G0));
    spillOrFill("ldd_ri");
    add(aluRr("save_rr", G0, G0, G0));
    add(aluRr("save_rr", G0, G0, G0));
    add(encode("jmpl_ri", {rd(G0), rs1(L1), simm(0)}));
    add(encode("rett_ri", {rs1(L2), simm(0)}));

    supervisor = here();
    add(aluRi("or_ri", L0, L0, 0x40)); // PS
    add(encode("wrpsr_ri", {rs1(L0), simm(0)}));
    add(nop());
    add(nop());
    add(nop());
    add(encode("jmpl_ri", {rd(G0), rs1(L2), simm(0)}));
    add(encode("rett_ri", {rs1(L2), simm(4)}));

    end = here();
    add(encode("ta_ri", {rs1(G0), {OperandField::uimm13, 0}}));

    logAndResume = here();
    logTrap();
    add(encode("jmpl_ri", {rd(G0), rs1(L1), simm(0)}));
    add(encode("rett_ri", {rs1(L2), simm(0)}));

    // The PTEs written through the MMU's bypass, its cache flushed, icc
    // given back by the PSR of the trap; without PTEs, as logAndSkip.
    constexpr uint32_t Bypass = 0x1c, FlushProbe = 0x18;
    pageIn = here();
    logTrap();
    add(sethi(L4, PageInSlot));
    add(aluRi("or_ri", L4, L4, int32_t(PageInSlot & 0x3ff)));
    add(encode("ld_ri", {rd(L5), rs1(L4), simm(0)}));
    add(aluRr("orcc_rr", G0, L5, G0));
    add(encode("be_", {{OperandField::disp22, 9}}));
    add(encode("ld_ri", {rd(L6), rs1(L4), simm(4)}));
    add(encode("sta", {rd(L6), rs1(L5), rs2(G0), {OperandField::asi, Bypass}}));
    add(encode("ld_ri", {rd(L5), rs1(L4), simm(8)}));
    add(encode("ld_ri", {rd(L6), rs1(L4), simm(12)}));
    add(encode("sta", {rd(L6), rs1(L5), rs2(G0), {OperandField::asi, Bypass}}));
    add(mov(L5, 0x400));
    add(encode("sta", {rd(G0), rs1(L5), rs2(G0), {OperandField::asi, FlushProbe}}));
    add(encode("ba_a", {{OperandField::disp22, 3}})); // the fetch again
    add(aluRr("or_rr", L1, L2, G0));                  // the be's: past it
    add(aluRi("add_ri", L2, L2, 4));
    add(encode("wrpsr_ri", {rs1(L0), simm(0)}));
    add(nop());
    add(nop());
    add(nop());
    add(encode("jmpl_ri", {rd(G0), rs1(L1), simm(0)}));
    add(encode("rett_ri", {rs1(L2), simm(0)}));
  }

  uint32_t handlerOf(unsigned tt) const {
    return tt > 0x10 && tt < 0x20         ? logAndResume
           : tt == 1                      ? pageIn
           : tt == 5                      ? overflow
           : tt == 6                      ? underflow
           : tt == 0x80 + SupervisorTrap ? supervisor
           : tt == 0x80 + EndTrap         ? end
                                          : logAndSkip;
  }

private:
  uint32_t here() const { return Handlers + 4 * uint32_t(words.size()); }
  void add(uint32_t w) { words.push_back(w); }
  /// (tt, pc) into the ring at %g7.
  void logTrap() {
    add(encode("st_ri", {rd(L3), rs1(G7), simm(0)}));
    add(encode("st_ri", {rd(L1), rs1(G7), simm(4)}));
    add(aluRi("add_ri", L6, G7, 8));
    add(aluRi("and_ri", L6, L6, 0xff8));
    add(sethi(L5, TrapLog));
    add(aluRr("or_rr", G7, L6, L5));
  }
  /// The window's locals and ins to or from its stack frame.
  void spillOrFill(const char *name) {
    const unsigned regs[] = {L0, L2, L4, L6, I0, I0 + 2, I0 + 4, I6};
    for (unsigned i = 0; i < 8; ++i)
      add(encode(name, {rd(regs[i]), rs1(SP), simm(int32_t(8 * i))}));
  }
};

const TrapHandlers &trapHandlers() {
  static const TrapHandlers handlers;
  return handlers;
}

/// The words of an item at \p pc, with labels resolved.
std::vector<uint32_t> itemWords(const Item &item, uint32_t pc,
                                const std::vector<int64_t> &labels) {
  auto address = [&](int l) {
    if (l <= 0 || size_t(l) >= labels.size() || labels[l] < 0)
      throw std::logic_error("a label without a place");
    return uint32_t(labels[l]);
  };
  switch (item.kind) {
  case Item::Word:
    return {item.bits};
  case Item::Address:
    return {address(item.target)};
  case Item::Label:
  case Item::PageStart:
    return {};
  case Item::Transfer: {
    uint32_t disp = (address(item.target) - pc) >> 2;
    bool call = (item.bits >> 30) == 1;
    return {item.bits | (call ? disp & 0x3fffffff : disp & 0x3fffff)};
  }
  case Item::SetAddress:
  case Item::SetValue: {
    uint32_t v =
        item.kind == Item::SetValue ? item.value : address(item.target);
    return {sethi(item.reg, v), aluRi("or_ri", item.reg, item.reg,
                                      int32_t(v & 0x3ff))};
  }
  }
  return {};
}

/// \p text with "%sp" and "%fp" written "%o6" and "%i6", the names of
/// those registers that the assembler reads.
std::string assemblerText(std::string text) {
  for (auto [from, to] : {std::pair{"%sp", "%o6"}, std::pair{"%fp", "%i6"}})
    for (size_t at; (at = text.find(from)) != std::string::npos;)
      text.replace(at, 3, to);
  return text;
}

/// Where an item laid out from \p pc starts.
uint32_t itemStart(const Item &item, uint32_t pc) {
  return item.kind == Item::PageStart ? (pc + PageSize - 1) & ~(PageSize - 1)
                                      : pc;
}

size_t itemSize(const Item &item) {
  return item.kind == Item::Label || item.kind == Item::PageStart ? 0
         : item.kind == Item::SetAddress || item.kind == Item::SetValue ? 2
                                                                       : 1;
}

} // namespace

uint32_t physicalOf(const Mapping &mapping, uint32_t va) {
  if (!mapping.on)
    return va;
  uint32_t offset = va & (PageSize - 1);
  if (va - AliasOffset >= RamBase && va - AliasOffset < RamBase + 0x40000)
    va -= AliasOffset;
  auto shuffled = [&](uint32_t start, uint32_t end,
                      const std::vector<uint8_t> &pages) {
    return va >= start && va < end
               ? start + PageSize * pages[(va - start) / PageSize] + offset
               : 0;
  };
  if (uint32_t pa = shuffled(Code, CodeEnd, mapping.codePages))
    return pa;
  if (uint32_t pa = shuffled(DataStart, DataEnd, mapping.dataPages))
    return pa;
  return va;
}

Program generateProgram(sparc::Variant variant, uint64_t seed) {
  return Generator(variant, seed).generate(seed);
}

Image layOut(const Program &program) {
  Image image;
  const TrapHandlers &h = trapHandlers();
  for (unsigned tt = 0; tt < 256; ++tt) {
    uint32_t entry = TrapTable + 16 * tt, target = h.handlerOf(tt);
    uint32_t words[] = {
        encode("rdpsr", {rd(L0)}), sethi(L4, target),
        encode("jmpl_ri", {rd(G0), rs1(L4), simm(int32_t(target & 0x3ff))}),
        mov(L3, int32_t(tt))};
    for (unsigned i = 0; i < 4; ++i)
      image.words.push_back({entry + 4 * i, words[i]});
  }
  for (size_t i = 0; i < h.words.size(); ++i)
    image.words.push_back({Handlers + 4 * uint32_t(i), h.words[i]});
  for (size_t i = 0; i < program.pool.size(); ++i)
    image.words.push_back({Pool + 4 * uint32_t(i), program.pool[i]});
  for (const auto &d : program.data)
    image.words.push_back(d);

  uint32_t pc = Code;
  for (const Piece &piece : program.pieces)
    for (const Item &item : piece.items) {
      pc = itemStart(item, pc);
      if (item.kind == Item::Label) {
        if (image.labels.size() <= size_t(item.target))
          image.labels.resize(size_t(item.target) + 1, -1);
        image.labels[size_t(item.target)] = pc;
      }
      pc += 4 * uint32_t(itemSize(item));
    }
  if (pc > CodeEnd)
    throw std::length_error("a program longer than its code area");
  image.codeEnd = pc;
  pc = Code;
  for (const Piece &piece : program.pieces)
    for (const Item &item : piece.items) {
      pc = itemStart(item, pc);
      for (uint32_t w : itemWords(item, pc, image.labels)) {
        image.words.push_back({pc, w});
        pc += 4;
      }
    }
  return image;
}

std::string listing(const Program &program) {
  const sparc::sparc32Isa::InstructionSet &set =
      sparc::sparc32Isa::instructionSet(program.variant);
  Image image = layOut(program);
  std::map<uint32_t, uint32_t> words(image.words.begin(), image.words.end());
  std::string out;
  char line[160];
  std::snprintf(line, sizeof line,
                "! seed %llu, translation threshold %u, on-page profiles %s, "
                "checkpoints every %llu steps\n",
                static_cast<unsigned long long>(program.seed),
                program.threshold, program.onPageProfiles ? "on" : "off",
                static_cast<unsigned long long>(program.checkpointSteps));
  out += line;
  if (program.mapping.on) {
    out += std::string("! MMU on, the run starting at the ") +
           (program.mapping.startsAtAlias ? "second" : "first") +
           " mapping; code pages at";
    for (uint8_t page : program.mapping.codePages)
      out += " " + std::to_string(page);
    out += ", data pages at";
    for (uint8_t page : program.mapping.dataPages)
      out += " " + std::to_string(page);
    if (program.mapping.pagedIn) {
      std::snprintf(line, sizeof line, "; %08x mapped at its first fetch",
                    program.mapping.pagedIn);
      out += line;
    }
    out += "\n";
  }
  if (program.timer.level) {
    std::snprintf(line, sizeof line,
                  "! interrupt %u at step %llu and every %llu steps after\n",
                  program.timer.level,
                  static_cast<unsigned long long>(program.timer.firstStep),
                  static_cast<unsigned long long>(program.timer.period));
    out += line;
  }
  for (const DebuggerWrite &w : program.debuggerWrites) {
    std::snprintf(line, sizeof line,
                  "! %s writes %08x to %08x after checkpoint %zu\n",
                  w.byDevice ? "a device" : "the debugger", w.word, w.address,
                  w.atCheckpoint);
    out += line;
  }
  out += "! data: address word\n";
  for (const auto &d : program.data) {
    std::snprintf(line, sizeof line, "!   %08x %08x\n", d.first, d.second);
    out += line;
  }
  uint32_t pc = Code;
  for (const Piece &piece : program.pieces) {
    out += std::string("! ") + piece.shape + "\n";
    for (const Item &item : piece.items) {
      pc = itemStart(item, pc);
      if (item.kind == Item::PageStart) {
        std::snprintf(line, sizeof line, "! the next page, from %08x\n", pc);
        out += line;
        continue;
      }
      if (item.kind == Item::Label) {
        std::snprintf(line, sizeof line, "L%d:\n", item.target);
        out += line;
        continue;
      }
      for (size_t i = 0; i < itemSize(item); ++i, pc += 4) {
        uint32_t w = words[pc];
        std::string text = assemblerText(set.disassemble(w));
        std::snprintf(line, sizeof line, "  %-36s ! %08x: %08x", text.c_str(),
                      pc, w);
        out += line;
        if (item.kind == Item::Transfer || item.kind == Item::SetAddress ||
            item.kind == Item::Address) {
          std::snprintf(line, sizeof line, " L%d", item.target);
          out += line;
        }
        out += "\n";
      }
    }
  }
  return out;
}

uint32_t nopWord() { return nop(); }

size_t programSize(const Program &program) {
  size_t n = 0;
  for (const Piece &piece : program.pieces)
    n += piece.items.size();
  return n;
}

} // namespace difftest
} // namespace vorn
